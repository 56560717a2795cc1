#pragma once

#include "adb/ui/devicecommandshost.h"
#include "adb/ui/devicelisthost.h"
#include "logcat/ui/capturehost.h"
#include "logcat/ui/columnshost.h"
#include "logcat/ui/logfileshost.h"
#include "logcat/ui/logtablehost.h"
#include "logcat/ui/textfilterhost.h"
#include "logcat/ui/tablefilterhost.h"
#include "themes/themehost.h"
#include "tools/ui/datawindowhost.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QCloseEvent;
class QDockWidget;
class QTimer;
class TAlertManager;
class TAppNames;
class TBrowserPane;
class TCapture;
class TColumns;
class TConfig;
class QMenu;
class TDataWindow;
class TdmUpdateCheck;
class TdxSkinMenuClickController;
class TSkinController;
class TDetectDeviceChange;
class TDeviceCommands;
class TDeviceList;
class TLocalizer;
class TLogStatusBar;
class TLogFiles;
class TLogTable;
class TRecordStore;
class TRibbon;
class THistoryPage;
class TTextFilter;
class TTableFilter;

// The main window: builds the panes, owns the feature objects and the
// settings, keeps window state and runs start-up and shutdown. Feature logic
// lives in the feature classes it composes. Main thread only.
class TMainForm : public QMainWindow,
                  public ILogTableHost,
                  public ILogFilesHost,
                  public ICaptureHost,
                  public IDeviceListHost,
                  public IDeviceCommandsHost,
                  public IColumnsHost,
                  public ITextFilterHost,
                  public ITableFilterHost,
                  public IDataWindowHost,
                  public IThemeHost
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Shared state for the features.
    TConfig* Config() { return FConfig; }
    // ICaptureHost, IDeviceListHost: the settings the features read and write.
    QString AdbPath() const override;
    void SetAdbPath(const QString& folder) override;
    QString CaptureLevel() const override;
    void SetCaptureLevel(const QString& level) override;
    bool FormCreating() const override { return FFormCreating; }
    QString ExecuteDeviceName() const;
    ITextTarget* ActiveEditView() override;

    // Features, for tests and the screenshot run.
    TCapture* Capture() const { return m_capture; }
    TAppNames* AppNames() const { return m_appNames; }
    TLogTable* LogTable() const { return m_logTable; }
    TLogStatusBar* LogStatusBar() const { return m_logStatusBar; }
    TLogFiles* LogFiles() const { return m_logFiles; }
    TColumns* Columns() const { return m_columns; }
    TTextFilter* TextFilter() const { return m_textFilter; }
    TTableFilter* TableFilter() const { return m_tableFilter; }
    TDeviceList* DeviceList() const { return m_deviceList; }
    TDeviceCommands* DeviceCommands() const { return m_deviceCommands; }
    TAlertManager* Alerts() const { return m_alerts; }
    TRibbon* Ribbon() const { return m_ribbon; }
    TDataWindow* DataWindow() const { return m_dataWindow; }
    TBrowserPane* Browser() const { return m_browser; }
    QDockWidget* DataPane() const { return dxDockPanelData; }
    QDockWidget* TablePane() const { return dxDockPanelTableView; }
    QDockWidget* BrowserPane() const { return dxDockPanelBrowser; }

    QAction* actExit = nullptr;
    QAction* actShowDataWindow = nullptr;
    QAction* actShowTableView = nullptr;
    QAction* actShowWebBrowser = nullptr;
    QAction* actLeftDataWindow = nullptr;
    QAction* actRightDataWindow = nullptr;
    // "저장정보 초기화 후 종료": checks itself and closes; the window then erases
    // the stored settings instead of saving them.
    QAction* actDeleteRegistry = nullptr;

    void actShowDataWindowExecute();
    void actShowWebBrowserExecute();
    void actShowTableViewExecute();
    void actLeftDataWindowExecute();
    void actRightDataWindowExecute();
    void actDeleteRegistryExecute();
    void btnDriverDownloadSiteClick();
    void dxBarGotoCafeClick();

    // ILogTableHost
    bool IsCapturing() const override;
    void ShowDataWindow() override;
    // ILogFilesHost; DialogParent and ShowAlert are IDeviceListHost's
    void StopCaptureForLoad() override;
    void DropAppList() override;
    QSize FileDialogSize() const override;
    void SetFileDialogSize(QSize size) override;
    // Loads the log file named on the command line, once the window shows.
    void OpenFileAtStart(const QString& path);
    // Selects the device named on the command line (`-s`) as soon as it is listed.
    void SelectDeviceAtStart(const QString& serial);
    // ICaptureHost
    TRecordStore* Store() override { return cdsSource; }
    QString SelectedDevice() const override;
    bool ConfirmCaptureStart(const QString& serial) override;
    void ActivateTablePane() override;
    void InitArrayAppList() override;
    void RefreshDevices() override;
    QWidget* InfoBoxOwner() override { return this; }
    void TableView_BeginUpdate() override;
    void TableView_EndUpdate() override;
    void TableView_AutoScroll() override;
    void EnsureAutoScroll() override;
    bool AutoReconnect() const override;
    void SetAutoReconnect(bool on) override;
    // IDeviceListHost; ShowAlert and DialogParent serve ITextFilterHost and ITableFilterHost too
    void SetDeviceActionsEnabled(bool on) override;
    void SetDeviceCommandsEnabled(bool on) override;
    void SetStartEnabled(bool on) override;
    void ClearExecuteDeviceName() override;
    void CloseOpenWindows() override;
    void ShowAlert(const QString& caption, const QString& text) override;
    QWidget* DialogParent() override { return this; }
    // IDeviceCommandsHost
    QString DeviceLabel(const QString& serial) const override;
    // The capture's serial while it is kept, else the selected one.
    QString GetExecuteDeviceName() const;
    bool ExcludeSystemPackage() const override;
    void SetExcludeSystemPackage(bool on) override;
    // IColumnsHost
    QString SelectColumn() const override;
    void SetSelectColumn(const QString& value) override;
    QString ColumnWidth() const override;
    void SetColumnWidth(const QString& value) override;
    bool ColumnAutoWidth() const override;
    void SetColumnAutoWidth(bool on) override;
    bool CellAutoHeight() const override;
    void SetCellAutoHeight(bool on) override;
    // ITableFilterHost
    QByteArray FilterString() const override;
    void SetFilterString(const QByteArray& value) override;
    int FilterControlWidth() const override;
    void SetFilterControlWidth(int width) override;
    bool ShowFilterControl() const override;
    void SetShowFilterControl(bool shown) override;
    QFont RibbonFont() const override;

    // Writes the window's and the features' state into the settings record.
    void GatherSettings();
    // Where the settings are kept: the key of the record, and its subkey for the pane layout.
    static inline const QString SettingsKey = QStringLiteral("Software\\Tessaview");
    static inline const QString DockingKey = QStringLiteral("Software\\Tessaview\\Docking");
    // IDataWindowHost
    bool DataWindowVisible() const override;
    void ShowBrowserPane() override;
    QString CopyTableSelection() override;
    QString ThemeType() const override;
    QPalette TableLook() const override;
    // IThemeHost
    QString ThemeName() const override;
    void SetTheme(const QString& type, const QString& name) override;
    void ThemeChanged() override;
    void SetRibbonColorScheme(const QString& scheme) override;
    QString RibbonColorScheme() const { return m_ribbonColorScheme; }
    // The ribbon's 2010 style (true) or 2007 style.
    void UpdateRibbonStyle(bool style2010);
    bool RibbonStyle2010() const { return m_ribbonStyle2010; }
    TSkinController* SkinController() const { return dxSkinController; }
    QMenu* ThemeMenu() const { return dxBarTheme; }

    // The update check: one start-up check 2000 ms after the first show when
    // the last one lies two hours back, then every hour while the server answers.
    QTimer* tmrUpdateCheck = nullptr;
    void tmrUpdateCheckTimer();
    void CreateUpdateChecker();
    void dmUpdateCheckFindUpdate(const QString& updateFile, const QString& configFile);
    TdmUpdateCheck* UpdateCheck() const { return dmUpdateCheck; }
    TUrlToolInputs UrlToolInputs() const override;
    void SetUrlToolInputs(const TUrlToolInputs& inputs) override;
    bool WordWrapChecked() const override;
    void SetWordWrapChecked(bool on) override;
    int SourceEditorHeight() const override;
    void SetSourceEditorHeight(int pixels) override;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    // The title: the designed caption, then " - " and what the table holds (a file name, a serial).
    void SetCaptionSubject(const QString& subject);
    bool FormCloseQuery();
    void FormDestroy();

    void CreateActions();
    void CreatePanes();
    void BuildRibbon();
    void PlaceWindow();
    // Moves the window to `frame` when enough of it lands on a screen; false leaves it.
    bool PlaceWindowAt(const QRect& frame);
    void NoteNormalPlacement();
    void LoadConfig();
    void SaveConfig();
    void LoadDocking();
    void SaveDocking();
    void SetDataWindowWidth(int width);
    void SizeDataWindow(int width);
    void dxDockPanelDataVisibleChanged(bool visible);
    void dxDockPanelBrowserVisibleChanged(bool visible);
    // The log table pane is never closed.
    void dxDockPanelTableViewCloseQuery(QCloseEvent* event);
    void tmrProcessWorkingSetSizeTimer();

    bool FFormCreating = true;
    QString m_caption;
    // Said once the window shows: what the settings load could not use.
    QString m_settingsNotice;
    bool m_destroyed = false;
    bool m_closing = false;
    bool m_dataWindowSized = false;
    // The window's last placement in the normal state: what a maximized close keeps.
    QRect m_normalPlacement;
    TConfig* FConfig = nullptr;
    TRecordStore* cdsSource = nullptr;
    TLocalizer* m_localizer = nullptr;
    TAlertManager* m_alerts = nullptr;
    TLogTable* m_logTable = nullptr;
    TLogFiles* m_logFiles = nullptr;
    TColumns* m_columns = nullptr;
    TTextFilter* m_textFilter = nullptr;
    TTableFilter* m_tableFilter = nullptr;
    TCapture* m_capture = nullptr;
    TLogStatusBar* m_logStatusBar = nullptr;
    TAppNames* m_appNames = nullptr;
    TDeviceList* m_deviceList = nullptr;
    TDeviceCommands* m_deviceCommands = nullptr;
    TDataWindow* m_dataWindow = nullptr;
    TBrowserPane* m_browser = nullptr;
    // The log table's way into the active editor.
    std::unique_ptr<ITextTarget> m_activeEditTarget;
    // USB hot-plug notices; from the first show until FormDestroy.
    TDetectDeviceChange* FDetectDeviceChange = nullptr;
    TRibbon* m_ribbon = nullptr;
    THistoryPage* m_historyPage = nullptr;
    QDockWidget* dxDockPanelData = nullptr;
    QDockWidget* dxDockPanelTableView = nullptr;
    QDockWidget* dxDockPanelBrowser = nullptr;
    QTimer* tmrProcessWorkingSetSize = nullptr;
    TSkinController* dxSkinController = nullptr;
    QMenu* dxBarTheme = nullptr;
    TdxSkinMenuClickController* m_themeClick = nullptr;
    QString m_ribbonColorScheme = QStringLiteral("Blue");
    bool m_ribbonStyle2010 = false;
    TdmUpdateCheck* dmUpdateCheck = nullptr;
    bool m_askingUpdate = false;
    // The device whose capture filled the table; "" when the rows came from
    // elsewhere (a file) or there are none.
    QString m_tableDevice;
};
