#include "app/mainform.h"

#include "adb/ui/detectdevicechange.h"
#include "adb/ui/devicecommands.h"
#include "adb/ui/devicelist.h"
#include "adb/ui/deviceradiogroup.h"
#include "shell/alertmanager.h"
#include "shell/appfont.h"
#include "shell/glyphs.h"
#include "app/links.h"
#include "shell/localizer.h"
#include "app/backstage.h"
#include "shell/command.h"
#include "app/historypage.h"
#include "app/ribbon.h"
#include "app/ribbonbutton.h"
#include "app/ribbongroup.h"
#include "settings/config.h"
#include "settings/registry.h"
#include "shell/trace.h"
#include "app/version.h"
#include "shell/waitcursor.h"
#include "app/workingset.h"
#include "base/levelletter.h"
#include "logcat/appnames.h"
#include "logcat/recordstore.h"
#include "logcat/ui/capture.h"
#include "logcat/ui/columns.h"
#include "logcat/ui/logfiles.h"
#include "logcat/ui/logstatusbar.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtableview.h"
#include "logcat/ui/textfilter.h"
#include "logcat/ui/tablefilter.h"
#include "tools/ui/browserpane.h"
#include "tools/ui/datawindow.h"
#include "tools/ui/editview.h"
#include "tools/ui/sourceeditors.h"
#include "app/ribbonlook.h"
#include "shell/questions.h"
#include "themes/skincontroller.h"
#include "themes/skinfile.h"
#include "themes/thememenu.h"
#include "update/updatecheck.h"
#include "tools/ui/urltool.h"
#include "updatecheck/downloadplan.h"
#include "updatecheck/settingscipher.h"
#include "logcat/ui/logtablemodel.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QStandardPaths>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QMenu>
#include <QWidgetAction>

#include <algorithm>
#include <utility>

namespace {

constexpr int DesignedClientWidth = 1223;
constexpr int DesignedClientHeight = 706;
constexpr QPoint DesignedPosition(388, 254);
constexpr int DesignedDataWindowWidth = 432;
constexpr int NarrowDataWindowWidth = 500;
constexpr int WideDataWindowWidth = 1000;
constexpr int WorkingSetInterval = 60000;
constexpr int UpdateCheckDelay = 2000;
// Version of the pane layout in the Docking subkey; a layout of another
// version (an older or newer program) is not restored.
constexpr int DockingVersion = 1;
const QLatin1String DockingStateValue("State");
// How much of the window's top must land on a screen for a stored placement to count.
constexpr int VisibleTitleWidth = 120;
constexpr int VisibleTitleHeight = 24;

// What the settings load could not use, for the user; empty when it used everything.
QString SettingsLoadNotice(const TConfig& config)
{
    if (!config.SetAsideFile.isEmpty())
        return QStringLiteral("설정 파일이 손상되어 %1 로 옮겼습니다.")
            .arg(QDir::toNativeSeparators(config.SetAsideFile));
    if (!config.UnreadValues.isEmpty())
        return QStringLiteral("설정 값을 읽지 못해 기본값을 사용합니다: ") +
               config.UnreadValues.join(QStringLiteral(", "));
    return QString();
}

// Whether every value of the window's placement was there and readable.
bool PlacementRead(const TConfig& config)
{
    for (const char* name : {"Top", "Left", "Width", "Height", "WindowState"}) {
        const QString value = QString::fromLatin1(name);
        if (config.MissingValues.contains(value) || config.UnreadValues.contains(value))
            return false;
    }
    return true;
}

// The log table pastes into whichever editor is active when it pastes.
class TActiveEditTarget final : public ITextTarget
{
public:
    explicit TActiveEditTarget(TSourceEditors* editors) : m_editors(editors) {}
    void SetTextAndHome(const QString& text) override
    {
        if (TEditView* editor = m_editors->ActiveEditView())
            editor->ReplaceText(text);
    }

private:
    TSourceEditors* m_editors;
};

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setFont(AppFont(12));
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);

    // The settings record exists before any feature reads it; loading the
    // stored values into it is a step of FormCreate. It lives as long as the
    // window, so that nothing that runs late reads a freed record.
    FConfig = new TConfig(this);
    FConfig->RegistryKey = SettingsKey;
    cdsSource = new TRecordStore(this);
    m_alerts = new TAlertManager(this);
    m_localizer = new TLocalizer(this);
    m_logTable = new TLogTable(cdsSource, this, this);
    m_columns = new TColumns(m_logTable->View(), this, this);
    m_textFilter = new TTextFilter(cdsSource, this, this);
    m_logTable->InsertAboveRows(m_textFilter->Widget());
    // After the search box: the filter panel goes between it and the rows.
    m_tableFilter = new TTableFilter(m_logTable, this, this);
    m_capture = new TCapture(this, this);
    m_logStatusBar = new TLogStatusBar(cdsSource, m_logTable->Model(), m_capture);
    m_logTable->AddBelowRows(m_logStatusBar);
    m_logStatusBar->SetSelectionModel(m_logTable->View()->selectionModel());
    connect(m_logTable, &TLogTable::StatusMessage, m_logStatusBar, &TLogStatusBar::ShowMessage);
    m_logFiles = new TLogFiles(cdsSource, m_logTable, this, this);
    m_appNames = new TAppNames(this);
    m_appNames->SetAdbPathSource([this] { return FConfig->AdbPath; });
    m_appNames->SetDeviceNameSource([this] { return m_capture->ExecuteDeviceName(); });
    m_appNames->SetBusyHook([] { return std::shared_ptr<void>(TWaitCursor::Show()); });
    m_deviceList = new TDeviceList(this, this);
    m_deviceCommands = new TDeviceCommands(this, this);
    connect(m_deviceList, &TDeviceList::DevicesReady, m_capture, &TCapture::DevicesReady);
    if (TDeviceRadioGroup* chooser = m_deviceList->cxBarDeviceList())
        connect(chooser, &TDeviceRadioGroup::DeviceClicked, m_capture, &TCapture::DeviceChosen);
    connect(m_deviceList, &TDeviceList::ListingApplied, m_deviceCommands, &TDeviceCommands::DevicesListed);
    // The chooser marks the device being captured (or waited for).
    connect(m_capture, &TCapture::StateChanged, this, [this] {
        const bool marked = m_capture->IsCapturing() || m_capture->IsWaitingToReconnect();
        m_deviceList->SetCapturingSerial(marked ? m_capture->CaptureDevice() : QString());
    });
    // A new capture empties the table: the question before it knows whose rows they are.
    connect(cdsSource, &TRecordStore::StoreReset, this, [this] { m_tableDevice.clear(); });
    connect(m_capture, &TCapture::CaptureStarted, this,
            [this](const QString& serial) { m_tableDevice = serial; });
    m_dataWindow = new TDataWindow(this, this);
    dxSkinController = new TSkinController(this);
    m_activeEditTarget = std::make_unique<TActiveEditTarget>(m_dataWindow->SourceEditors());

    CreateActions();
    CreatePanes();
    BuildRibbon();
    m_logTable->SetMenuActions(
        {m_dataWindow->SourceEditors()->actCopyTableViewToSourceEditor,
         m_dataWindow->SourceEditors()->actCopyTableViewToSourceEditor_SingleLine},
        m_tableFilter->MenuActions(), {m_logFiles->actLoadTableView, m_logFiles->actSaveTableView});
    // A file dropped on the table or anywhere on the window loads.
    m_logFiles->AcceptFileDrops(m_logTable->View()->viewport());
    m_logFiles->AcceptFileDrops(this);
    // The title names what the table holds.
    connect(m_logFiles, &TLogFiles::LoadStarted, this,
            [this](const QString& path) { SetCaptionSubject(QFileInfo(path).fileName()); });
    connect(m_capture, &TCapture::CaptureStarted, this, &TMainForm::SetCaptionSubject);
    // Emptied, the table holds nothing of the file any more; a capture goes on filling it.
    connect(m_logTable->actClearTableView, &QAction::triggered, this, [this] {
        if (!m_capture->IsCapturing() && !m_capture->IsWaitingToReconnect())
            SetCaptionSubject(QString());
    });

    tmrProcessWorkingSetSize = new QTimer(this);
    tmrProcessWorkingSetSize->setInterval(WorkingSetInterval);
    connect(tmrProcessWorkingSetSize, &QTimer::timeout, this, &TMainForm::tmrProcessWorkingSetSizeTimer);
    tmrProcessWorkingSetSize->start();

    tmrUpdateCheck = new QTimer(this);
    tmrUpdateCheck->setObjectName(QStringLiteral("tmrUpdateCheck"));
    tmrUpdateCheck->setSingleShot(true);
    tmrUpdateCheck->setInterval(UpdateCheckDelay);
    connect(tmrUpdateCheck, &QTimer::timeout, this, &TMainForm::tmrUpdateCheckTimer);

    connect(m_alerts, &TAlertManager::beforeShow, this, [] { ProcessPendingMessages(); });
    connect(m_alerts, &TAlertManager::shown, this, [] { ProcessPendingMessages(); });

    FormCreate();
}

TMainForm::~TMainForm()
{
    // Normally done by closeEvent; a window deleted without being closed
    // must still not leave a capture thread calling into it.
    if (!m_destroyed) {
        m_logFiles->Shutdown();
        m_capture->Shutdown();
        m_appNames->Shutdown();
        FormDestroy();
    }
    // QWidget's destructor still closes the window, which hides the panes and
    // toggles their actions: the form's slots are gone by then.
    for (QDockWidget* pane : {dxDockPanelData, dxDockPanelBrowser}) {
        if (pane)
            disconnect(pane->toggleViewAction(), nullptr, this, nullptr);
    }
}

void TMainForm::FormCreate()
{
    TRACE_SCOPE("FormCreate");
    m_caption =
        QStringLiteral("Tessaview") + QStringLiteral("( v") + GetFileVersionString() + QStringLiteral(" )");
    setWindowTitle(m_caption);
    FFormCreating = true;
    m_capture->ClearExecuteDeviceName();
    m_ribbon->SetCurrentTab(0);
    m_localizer->Activate(TLocalizer::KoreanLocale);
    m_tableFilter->InitTableViewFilter();
    LoadConfig();
    // Clicks the stored look or skin, so it comes after the settings.
    m_themeClick = BuildThemeMenu(dxBarTheme, dxSkinController, this, SkinFile::Location());
}

void TMainForm::LoadConfig()
{
    TRACE_SCOPE("LoadConfig");
    // The record first: its read is the one that finds a damaged file and sets it aside.
    FConfig->LoadFromRegistry();
    LoadDocking();
    m_settingsNotice = SettingsLoadNotice(*FConfig);

    // A placement with a value missing or unreadable, off every screen (a
    // monitor since unplugged) or without a size is no placement; the designed
    // one applies, as on a first start.
    const QRect stored(FConfig->Left, FConfig->Top, FConfig->Width, FConfig->Height);
    const bool placementRead = PlacementRead(*FConfig);
    if (FConfig->FirstLoad || !placementRead || !PlaceWindowAt(stored)) {
        PlaceWindow();
        FConfig->Left = x();
        FConfig->Top = y();
        FConfig->Width = width();
        FConfig->Height = height();
        if (FConfig->FirstLoad || !placementRead)
            FConfig->WindowState = FormState::wsNormal;
    }
    m_normalPlacement = QRect(pos(), size());
    // A window that starts minimized is easily lost; it starts in the normal state instead.
    setWindowState(FConfig->WindowState == FormState::wsMaximized ? Qt::WindowMaximized : Qt::WindowNoState);

    m_logTable->actAutoScroll->setChecked(FConfig->AutoScroll);
    m_capture->AutoReconnectAction()->setChecked(FConfig->AutoReconnect);
    // The panes follow the record, whatever the layout said.
    dxDockPanelData->setVisible(FConfig->ShowDataWindow);
    actShowDataWindow->setChecked(FConfig->ShowDataWindow);
    dxDockPanelBrowser->setVisible(FConfig->ShowBrowser);
    actShowWebBrowser->setChecked(FConfig->ShowBrowser);
    if (!FConfig->ShowBrowser)
        dxDockPanelTableView->raise();

    if (FConfig->FilterControl_Width < TTableFilter::MinFilterControlWidth)
        FConfig->FilterControl_Width = TTableFilter::MinFilterControlWidth;
    m_tableFilter->RestoreFilterControl();
    m_dataWindow->LoadSettings();
    m_columns->LoadSettings();
    m_tableFilter->LoadTableViewFilter();
    m_capture->SetLevelChooserValue(FConfig->FilteringLogOutput);
    // DockSite_Width applies when the data window is first laid out
    // (ShowDataWindow), SourceEditor_Height when its splitter first has a height.
}

void TMainForm::SaveConfig()
{
    TRACE_SCOPE("SaveConfig");
    SaveDocking();
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        FConfig->WindowState =
            windowState() & Qt::WindowMinimized ? FormState::wsMinimized : FormState::wsMaximized;
    else
        FConfig->WindowState = FormState::wsNormal;
    if (FConfig->WindowState == FormState::wsNormal)
        NoteNormalPlacement();
    if (m_normalPlacement.isValid()) {
        FConfig->Left = m_normalPlacement.x();
        FConfig->Top = m_normalPlacement.y();
        FConfig->Width = m_normalPlacement.width();
        FConfig->Height = m_normalPlacement.height();
    }
    FConfig->ShowDataWindow = actShowDataWindow->isChecked();
    FConfig->ShowBrowser = actShowWebBrowser->isChecked();
    GatherSettings();
    // The left dock site's width, once the data window has been laid out docked.
    if (m_dataWindowSized && !dxDockPanelData->isFloating() && dxDockPanelData->width() > 0)
        FConfig->DockSite_Width = dxDockPanelData->width();
    FConfig->SaveToRegistry();
}

void TMainForm::LoadDocking()
{
    TRegistry reg(FConfig->RegRootKey);
    if (!reg.OpenKey(DockingKey, false))
        return;
    // A damaged layout or one of another version is refused whole by restoreState.
    if (const std::optional<QByteArray> state = reg.ReadBinary(DockingStateValue))
        restoreState(*state, DockingVersion);
}

void TMainForm::SaveDocking()
{
    TRegistry reg(FConfig->RegRootKey);
    if (!reg.OpenKey(DockingKey, true))
        return;
    reg.WriteBinary(DockingStateValue, saveState(DockingVersion));
    reg.CloseKey();
}

bool TMainForm::PlaceWindowAt(const QRect& frame)
{
    if (frame.width() <= 0 || frame.height() <= 0)
        return false;
    const QRect title(frame.topLeft(), QSize(frame.width(), VisibleTitleHeight));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect avail = screen->availableGeometry();
        const QRect seen = avail.intersected(title);
        if (seen.width() < std::min(VisibleTitleWidth, frame.width()) || seen.height() < VisibleTitleHeight)
            continue;
        // A window larger than the screen it is on (stored on a bigger one) fits it.
        const QSize size = frame.size().boundedTo(avail.size());
        QPoint topLeft = frame.topLeft();
        if (size != frame.size()) {
            topLeft.setX(std::clamp(topLeft.x(), avail.left(), avail.right() + 1 - size.width()));
            topLeft.setY(std::clamp(topLeft.y(), avail.top(), avail.bottom() + 1 - size.height()));
        }
        resize(size);
        move(topLeft);
        return true;
    }
    return false;
}

void TMainForm::NoteNormalPlacement()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    m_normalPlacement = QRect(pos(), size());
}

void TMainForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (isVisible())
        NoteNormalPlacement();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        NoteNormalPlacement();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FFormCreating)
        FormShow();
}

void TMainForm::FormShow()
{
    TRACE_SCOPE("FormShow");
    for (QAction* a : {m_capture->actStart, m_capture->actStop})
        a->setEnabled(false);
    SetDeviceActionsEnabled(false);
    FDetectDeviceChange = new TDetectDeviceChange(m_deviceList, this);
    m_dataWindow->SelectFirstPages();
    UpdateRibbonStyle(true);
    m_deviceList->StartTimer();
    // A data window shown from the stored settings gets its stored width now that it has a place.
    if (!dxDockPanelData->isHidden())
        ShowDataWindow();
    FFormCreating = false;
    m_dataWindow->SourceEditors()->actNewSourceEditor->trigger();
    ThemeChanged();
    tmrUpdateCheck->start();
    if (!m_settingsNotice.isEmpty())
        ShowAlert(QStringLiteral("환경설정"), std::exchange(m_settingsNotice, QString()));
}

void TMainForm::SetCaptionSubject(const QString& subject)
{
    setWindowTitle(subject.isEmpty() ? m_caption : m_caption + QStringLiteral(" - ") + subject);
}

void TMainForm::PlaceWindow()
{
    QRect frame(DesignedPosition, QSize(DesignedClientWidth, DesignedClientHeight));
    // The designed place assumes a large screen; keep the window on the one we have.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        frame.setSize(frame.size().boundedTo(avail.size() - QSize(16, 48)));
        if (!avail.contains(frame))
            frame.moveCenter(avail.center());
    }
    resize(frame.size());
    move(frame.topLeft());
}

void TMainForm::CreateActions()
{
    actExit = CreateCommand(this, "actExit", QStringLiteral("종료"), QStringLiteral("프로그램을 종료합니다."), "exit");
    connect(actExit, &QAction::triggered, this, &QWidget::close);

    actShowDataWindow = CreateCommand(this, "actShowDataWindow", QStringLiteral("데이터 창"),
                                   QStringLiteral("데이터 창을 보이거나 숨깁니다."), "data-window",
                                   QKeySequence(Qt::Key_F9), true);
    connect(actShowDataWindow, &QAction::triggered, this, &TMainForm::actShowDataWindowExecute);

    actShowTableView = CreateCommand(this, "actShowTableView", QStringLiteral("그리드 창"), QString(), "grid-pane");
    connect(actShowTableView, &QAction::triggered, this, &TMainForm::actShowTableViewExecute);

    actShowWebBrowser = CreateCommand(this, "actShowWebBrowser", QStringLiteral("브라우저 창"),
                                   QStringLiteral("브라우저 창을 보이거나 숨깁니다."), "browser",
                                   QKeySequence(Qt::Key_F8), true);
    connect(actShowWebBrowser, &QAction::triggered, this, &TMainForm::actShowWebBrowserExecute);

    actLeftDataWindow = CreateCommand(this, "actLeftDataWindow", QStringLiteral("테이터창 축소"),
                                   QStringLiteral("테이터창 넓이를 축소합니다."), "data-window-narrow",
                                   QKeySequence(Qt::Key_F11));
    connect(actLeftDataWindow, &QAction::triggered, this, &TMainForm::actLeftDataWindowExecute);

    actRightDataWindow = CreateCommand(this, "actRightDataWindow", QStringLiteral("테이터창 확대"),
                                    QStringLiteral("테이터창 넓이를 확대합니다."), "data-window-wide",
                                    QKeySequence(Qt::Key_F12));
    connect(actRightDataWindow, &QAction::triggered, this, &TMainForm::actRightDataWindowExecute);

    actDeleteRegistry = CreateCommand(this, "actDeleteRegistry", QStringLiteral("저장정보 초기화 후 종료"),
                                      QStringLiteral("저장정보를 초기화 후 종료합니다."), "delete-registry", {}, true);
    connect(actDeleteRegistry, &QAction::triggered, this, &TMainForm::actDeleteRegistryExecute);

    // Every command's shortcut works wherever the focus is in the window.
    addActions({actExit, actDeleteRegistry, actShowDataWindow, actShowTableView, actShowWebBrowser, actLeftDataWindow,
                actRightDataWindow, m_capture->actStart, m_capture->actStop, m_logTable->actAutoScroll,
                m_logTable->actClearTableView, m_deviceList->actRefreshDevice, m_columns->actCustomApplyBestFit,
                m_columns->actColumnAutoWidth, m_columns->actCellAutoHeight, m_deviceCommands->actClearLogcat,
                m_deviceCommands->actInstallApk, m_deviceCommands->actReinstallApk, m_deviceCommands->actUninstallApk,
                m_tableFilter->actShowFilterWindow, m_dataWindow->SourceEditors()->actNewSourceEditor,
                m_logFiles->actLoadTableView, m_logFiles->actSaveTableView});
}

void TMainForm::CreatePanes()
{
    // No central widget: the table and browser panes share the client area as
    // tabbed docks, the data window docks at the left.
    setCentralWidget(nullptr);
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::South);

    dxDockPanelTableView = new QDockWidget(QStringLiteral("그리드 창"), this);
    dxDockPanelTableView->setObjectName(QStringLiteral("dxDockPanelTableView"));
    // The log table can be moved and floated but never closed.
    dxDockPanelTableView->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // The filter builder docks at the table's left, inside the pane.
    dxDockPanelTableView->setWidget(m_tableFilter->TablePane());
    // Without the closable feature only the caption button is gone; a close
    // request (Alt+F4 on the floating pane, close()) is refused here.
    dxDockPanelTableView->installEventFilter(this);
    addDockWidget(Qt::RightDockWidgetArea, dxDockPanelTableView);

    dxDockPanelBrowser = new QDockWidget(QStringLiteral("브라우저 창"), this);
    dxDockPanelBrowser->setObjectName(QStringLiteral("dxDockPanelBrowser"));
    // The browser engine itself starts when the pane is first shown.
    m_browser = new TBrowserPane(this, m_dataWindow->SourceEditors(), dxDockPanelBrowser);
    m_dataWindow->SourceEditors()->SetBrowser(m_browser);
    dxDockPanelBrowser->setWidget(m_browser);
    addDockWidget(Qt::RightDockWidgetArea, dxDockPanelBrowser);
    tabifyDockWidget(dxDockPanelTableView, dxDockPanelBrowser);
    dxDockPanelBrowser->hide();

    dxDockPanelData = new QDockWidget(QStringLiteral("데이터 창"), this);
    dxDockPanelData->setObjectName(QStringLiteral("dxDockPanelData"));
    dxDockPanelData->setWidget(m_dataWindow->Widget());
    dxDockPanelData->setFocusProxy(m_dataWindow->Widget());
    addDockWidget(Qt::LeftDockWidgetArea, dxDockPanelData);
    dxDockPanelData->hide();
    dxDockPanelTableView->raise();

    // The toggles follow the panes' visibility however it changes (commands,
    // caption buttons, floating); tab switches do not count.
    connect(dxDockPanelData->toggleViewAction(), &QAction::toggled, this,
            &TMainForm::dxDockPanelDataVisibleChanged);
    connect(dxDockPanelBrowser->toggleViewAction(), &QAction::toggled, this,
            &TMainForm::dxDockPanelBrowserVisibleChanged);
}

void TMainForm::BuildRibbon()
{
    m_ribbon = new TRibbon(this);
    m_ribbon->SetApplicationButtonText(QStringLiteral("Tessaview"));
    setMenuWidget(m_ribbon);

    auto* backstage = new TBackstage;
    m_historyPage = new THistoryPage;
    backstage->AddPage(QStringLiteral("History"), m_historyPage);
    backstage->SetPageVisible(backstage->AddPage(QStringLiteral("환경설정"), new QWidget), false);
    m_ribbon->SetBackstage(backstage);

    const int home = m_ribbon->AddTab(QStringLiteral("  홈  "));
    const int about = m_ribbon->AddTab(QStringLiteral("About"));

    TRibbonGroup* device = m_ribbon->AddGroup(home, QStringLiteral("디바이스"));
    device->AddWidget(m_deviceList->cxBarDeviceList());
    device->AddSmallButtons({m_deviceList->actRefreshDevice}, false);
    device->AddSmallButtons({m_deviceCommands->actInstallApk, m_deviceCommands->actUninstallApk});
    device->AddSmallButtons({m_deviceCommands->actClearLogcat, m_deviceCommands->actReinstallApk});

    TRibbonGroup* run = m_ribbon->AddGroup(home, QStringLiteral("동작"));
    run->AddLargeButton(m_capture->actStart);
    run->AddLargeButton(m_capture->actStop);
    run->AddSmallButtons({m_capture->AutoReconnectAction(), m_capture->LevelChooserAction()});

    TRibbonGroup* options = m_ribbon->AddGroup(home, QStringLiteral("옵션"));
    options->AddLargeButton(actShowTableView);
    options->AddLargeButton(actShowWebBrowser);
    options->AddLargeButton(actShowDataWindow);
    options->AddSmallButtons({actLeftDataWindow, actRightDataWindow});
    options->AddSmallButtons(
        {m_logTable->actAutoScroll, m_columns->actColumnAutoWidth, m_columns->actCellAutoHeight});

    TRibbonGroup* grid = m_ribbon->AddGroup(home, QStringLiteral("그리드"));
    grid->AddLargeButton(m_logFiles->actLoadTableView);
    grid->AddLargeButton(m_logFiles->actSaveTableView);
    grid->AddLargeButton(m_tableFilter->actShowFilterWindow);
    grid->AddSmallButtons(
        {m_columns->SelectColumnAction(), m_columns->actCustomApplyBestFit, m_logTable->actClearTableView});

    TRibbonGroup* system = m_ribbon->AddGroup(home, QStringLiteral("시스템"));
    dxBarTheme = new QMenu(QStringLiteral("테마"), this);
    dxBarTheme->setObjectName(QStringLiteral("dxBarTheme"));
    auto* theme = CreateCommand(this, "actTheme", QStringLiteral("테마"),
                             QStringLiteral("취향에 맞게 창 테마를 변경하세요."), "theme");
    system->AddLargeButton(theme, dxBarTheme, TRibbonButton::DropDown::Menu);
    auto* exitMenu = new QMenu(this);
    exitMenu->addAction(actDeleteRegistry);
    system->AddLargeButton(actExit, exitMenu);

    TRibbonGroup* links = m_ribbon->AddGroup(about, QStringLiteral("링크"));
    auto* cafe = CreateCommand(this, "dxBarGotoCafe", QStringLiteral("네이버 카페"), QStringLiteral("네이버 카페"), "cafe");
    connect(cafe, &QAction::triggered, this, &TMainForm::dxBarGotoCafeClick);
    links->AddLargeButton(cafe);

    TRibbonGroup* drivers = m_ribbon->AddGroup(about, QStringLiteral("드라이버 다운로드 링크"));
    QList<QAction*> driverActions;
    for (const TDriverLink& link : Links::DriverPages()) {
        auto* a = new QAction(TGlyphs::Icon(QStringLiteral("driver")), link.maker, this);
        a->setToolTip(link.address);
        connect(a, &QAction::triggered, this, &TMainForm::btnDriverDownloadSiteClick);
        driverActions << a;
    }
    drivers->AddSmallButtons(driverActions);
}

void TMainForm::actShowDataWindowExecute()
{
    TRACE_SCOPE("actShowDataWindowExecute");
    if (FFormCreating) {
        // The toggle has flipped itself; set-up leaves the pane as it is.
        actShowDataWindow->setChecked(!actShowDataWindow->isChecked());
        return;
    }
    // The toggle has already flipped its checked state.
    if (actShowDataWindow->isChecked()) {
        ShowDataWindow();
        dxDockPanelData->setFocus();
    } else {
        dxDockPanelData->hide();
    }
}

void TMainForm::actShowWebBrowserExecute()
{
    TRACE_SCOPE("actShowWebBrowserExecute");
    if (FFormCreating) {
        actShowWebBrowser->setChecked(!actShowWebBrowser->isChecked());
        return;
    }
    if (actShowWebBrowser->isChecked()) {
        ShowBrowserPane();
    } else {
        dxDockPanelBrowser->hide();
    }
}

void TMainForm::actDeleteRegistryExecute()
{
    TRACE_SCOPE("actDeleteRegistryExecute");
    // The action has checked itself; FormDestroy sees it and erases instead of saving.
    close();
}

void TMainForm::actShowTableViewExecute()
{
    TRACE_SCOPE("actShowTableViewExecute");
    if (FFormCreating)
        return;
    ActivateTablePane();
}

void TMainForm::SetDataWindowWidth(int width)
{
    if (dxDockPanelData->isFloating()) {
        dxDockPanelData->resize(width, dxDockPanelData->height());
    } else {
        dxDockPanelData->show();
        m_dataWindowSized = true;
        QTimer::singleShot(0, this, [this, width] {
            if (!m_destroyed)
                SizeDataWindow(width);
        });
    }
    dxDockPanelData->raise();
}

void TMainForm::SizeDataWindow(int width)
{
    // Both sides of the splitter are given, or the layout shares out the
    // difference by its own proportions.
    const int total = dxDockPanelData->width() + dxDockPanelTableView->width();
    const int data = qMin(width, qMax(0, total - 120));
    resizeDocks({dxDockPanelData, dxDockPanelTableView}, {data, total - data}, Qt::Horizontal);
}

void TMainForm::actLeftDataWindowExecute()
{
    TRACE_SCOPE("actLeftDataWindowExecute");
    SetDataWindowWidth(NarrowDataWindowWidth);
}

void TMainForm::actRightDataWindowExecute()
{
    TRACE_SCOPE("actRightDataWindowExecute");
    SetDataWindowWidth(WideDataWindowWidth);
}

void TMainForm::dxDockPanelDataVisibleChanged(bool visible)
{
    TRACE_SCOPE("dxDockPanelDataVisibleChanged");
    actShowDataWindow->setChecked(visible);
    ProcessPendingMessages();
}

void TMainForm::dxDockPanelBrowserVisibleChanged(bool visible)
{
    TRACE_SCOPE("dxDockPanelBrowserVisibleChanged");
    actShowWebBrowser->setChecked(visible);
    ProcessPendingMessages();
}

void TMainForm::btnDriverDownloadSiteClick()
{
    TRACE_SCOPE("btnDriverDownloadSiteClick");
    if (auto* a = qobject_cast<QAction*>(sender()))
        Links::OpenAddress(a->toolTip());
}

void TMainForm::dxBarGotoCafeClick()
{
    TRACE_SCOPE("dxBarGotoCafeClick");
    Links::OpenAddress(Links::CommunityPage());
}

void TMainForm::tmrProcessWorkingSetSizeTimer()
{
    TRACE_SCOPE("tmrProcessWorkingSetSizeTimer");
    ProcessWorkingSetSize();
}

bool TMainForm::IsCapturing() const
{
    return m_capture->IsCapturing();
}

QString TMainForm::ExecuteDeviceName() const
{
    return m_capture->ExecuteDeviceName();
}

void TMainForm::ShowDataWindow()
{
    const bool firstShow = !m_dataWindowSized;
    dxDockPanelData->show();
    dxDockPanelData->raise();
    // A hidden dock cannot take a size; the designed width applies when it first appears.
    if (firstShow && !dxDockPanelData->isFloating()) {
        m_dataWindowSized = true;
        // The dock layout places a newly shown pane on the next pass; size it after that.
        const int width = FConfig->DockSite_Width > 0 ? FConfig->DockSite_Width : DesignedDataWindowWidth;
        QTimer::singleShot(0, this, [this, width] {
            if (!m_destroyed)
                SizeDataWindow(width);
        });
    }
}

ITextTarget* TMainForm::ActiveEditView()
{
    return m_dataWindow->SourceEditors()->ActiveEditView() ? m_activeEditTarget.get() : nullptr;
}

bool TMainForm::DataWindowVisible() const
{
    return dxDockPanelData->isVisible();
}

void TMainForm::ShowBrowserPane()
{
    dxDockPanelBrowser->show();
    dxDockPanelBrowser->raise();
}

QString TMainForm::CopyTableSelection()
{
    // As the table's copy command puts it on the clipboard.
    m_logTable->View()->setUpdatesEnabled(false);
    const QString text = m_logTable->SelectionText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
    m_logTable->View()->setUpdatesEnabled(true);
    return text;
}

QString TMainForm::ThemeType() const
{
    return FConfig->ThemeType;
}

QPalette TMainForm::TableLook() const
{
    return m_logTable->View()->palette();
}

QString TMainForm::ThemeName() const
{
    return FConfig->ThemeName;
}

void TMainForm::SetTheme(const QString& type, const QString& name)
{
    FConfig->ThemeType = type;
    FConfig->ThemeName = name;
}

void TMainForm::SetRibbonColorScheme(const QString& scheme)
{
    m_ribbonColorScheme = scheme;
}

void TMainForm::ThemeChanged()
{
    TRACE_SCOPE("ThemeChanged");
    const auto cursor = TWaitCursor::Show();
    ProcessPendingMessages();
    // Style, palette and style sheet go on the application, so that dialogs,
    // notices and the package window follow the look as well.
    dxSkinController->Apply();
    RibbonLook::SetColors(dxSkinController->RibbonColors());
    m_ribbon->ApplyLook();
    if (TBackstage* backstage = m_ribbon->Backstage())
        backstage->ApplyColors();

    // The log table: its palette roles and its level colours.
    const QPalette table = dxSkinController->TablePalette();
    m_logTable->View()->setPalette(table);
    // Under an application style sheet every widget holds the palette it was
    // polished with, so the rows' own area does not follow the view's.
    m_logTable->View()->viewport()->setPalette(table);
    TLogTableModel::SetLevelForegrounds(dxSkinController->TableLook().levels);
    m_logTable->View()->viewport()->update();

    m_dataWindow->ApplyEditorColors();
    m_historyPage->SetColors(m_dataWindow->UrlTool()->EditViewTarget->Colors());
}

void TMainForm::UpdateRibbonStyle(bool style2010)
{
    TRACE_SCOPE("UpdateRibbonStyle");
    // The ribbon draws one style; the flag keeps the backstage (2010) or
    // leaves the application button without it (2007).
    m_ribbonStyle2010 = style2010;
    if (TBackstage* backstage = m_ribbon->Backstage())
        backstage->setEnabled(style2010);
}

void TMainForm::tmrUpdateCheckTimer()
{
    TRACE_SCOPE("tmrUpdateCheckTimer");
    tmrUpdateCheck->stop();
    const double now = DateTimeToDays(QDateTime::currentDateTime());
    // Without a server no check happens, so none is recorded: a server
    // configured later is asked at the next start.
    if (!UpdateCheckDue(FConfig->LastUpdateCheckDateTime, now) ||
        DecipherSetting(FConfig->UpdateHost).isEmpty())
        return;
    FConfig->LastUpdateCheckDateTime = now;
    CreateUpdateChecker();
}

void TMainForm::CreateUpdateChecker()
{
    TRACE_SCOPE("CreateUpdateChecker");
    const QString host = DecipherSetting(FConfig->UpdateHost);
    // No server configured: nothing goes on the network.
    if (host.isEmpty() || m_destroyed)
        return;
    if (!dmUpdateCheck) {
        dmUpdateCheck = new TdmUpdateCheck(this);
        connect(dmUpdateCheck, &TdmUpdateCheck::FindUpdate, this, &TMainForm::dmUpdateCheckFindUpdate);
        // The hourly repeat starts once the server has answered the first check.
        connect(dmUpdateCheck, &TdmUpdateCheck::CheckFinished, this, [this](bool reached) {
            if (reached && dmUpdateCheck && !dmUpdateCheck->AutoUpdateCheck())
                dmUpdateCheck->SetAutoUpdateCheck(true);
        });
    }
    bool portOk = false;
    const int port = DecipherSetting(FConfig->UpdatePort).toInt(&portOk);
    dmUpdateCheck->Host = host;
    dmUpdateCheck->Port = portOk ? port : 21;
    dmUpdateCheck->Passive = true;
    dmUpdateCheck->UserName = DecipherSetting(FConfig->UpdateUserName);
    dmUpdateCheck->Password = DecipherSetting(FConfig->UpdatePassword);
    dmUpdateCheck->GotoSite = true;
    dmUpdateCheck->ConfigURL = DecipherSetting(FConfig->UpdateConfigURL);
    dmUpdateCheck->DownloadPath = DecipherSetting(FConfig->UpdateDownloadPath);
    dmUpdateCheck->DownloadBaseFolder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("update"));
    dmUpdateCheck->LocalVersion = GetFileVersionString();
    dmUpdateCheck->ProbeFirst = true;
    dmUpdateCheck->ConnectType = ConnectionKind::ctFtp;
    dmUpdateCheck->Execute();
}

void TMainForm::dmUpdateCheckFindUpdate(const QString&, const QString&)
{
    TRACE_SCOPE("dmUpdateCheckFindUpdate");
    // The hourly repeat may find the update again while the question is open.
    if (m_askingUpdate || m_closing)
        return;
    m_askingUpdate = true;
    const bool go = AskYesNo(this, QStringLiteral("업데이트 확인"),
                             QStringLiteral("업데이트가 있습니다. 카페로 이동하시겠습니까?"));
    m_askingUpdate = false;
    if (!go || m_closing)
        return;
    dxBarGotoCafeClick();
    close();
}

TUrlToolInputs TMainForm::UrlToolInputs() const
{
    TUrlToolInputs inputs;
    inputs.delimiter1 = FConfig->DelimiterText_1;
    inputs.delimiter2 = FConfig->DelimiterText_2;
    inputs.join = FConfig->Join_Text;
    inputs.keepDelimiter = FConfig->Delimiter_Checked;
    inputs.urlDecode = FConfig->UrlDecode_Checked;
    inputs.urlEncode = FConfig->UrlEncode_Checked;
    inputs.perValue = FConfig->PerValueEncoding_Checked;
    return inputs;
}

void TMainForm::SetUrlToolInputs(const TUrlToolInputs& inputs)
{
    FConfig->DelimiterText_1 = inputs.delimiter1;
    FConfig->DelimiterText_2 = inputs.delimiter2;
    FConfig->Join_Text = inputs.join;
    FConfig->Delimiter_Checked = inputs.keepDelimiter;
    FConfig->UrlDecode_Checked = inputs.urlDecode;
    FConfig->UrlEncode_Checked = inputs.urlEncode;
    FConfig->PerValueEncoding_Checked = inputs.perValue;
}

bool TMainForm::WordWrapChecked() const
{
    return FConfig->WordWrap_Checked;
}

void TMainForm::SetWordWrapChecked(bool on)
{
    FConfig->WordWrap_Checked = on;
}

int TMainForm::SourceEditorHeight() const
{
    return FConfig->SourceEditor_Height;
}

void TMainForm::SetSourceEditorHeight(int pixels)
{
    FConfig->SourceEditor_Height = pixels;
}

QString TMainForm::AdbPath() const
{
    return FConfig->AdbPath;
}

void TMainForm::SetAdbPath(const QString& folder)
{
    FConfig->AdbPath = folder;
}

QString TMainForm::CaptureLevel() const
{
    return FConfig->FilteringLogOutput;
}

void TMainForm::SetCaptureLevel(const QString& level)
{
    FConfig->FilteringLogOutput = ValidLevelLetter(level);
}

QString TMainForm::SelectColumn() const
{
    return FConfig->SelectColumn;
}

void TMainForm::SetSelectColumn(const QString& value)
{
    FConfig->SelectColumn = value;
}

QString TMainForm::ColumnWidth() const
{
    return FConfig->ColumnWidth;
}

void TMainForm::SetColumnWidth(const QString& value)
{
    FConfig->ColumnWidth = value;
}

bool TMainForm::ColumnAutoWidth() const
{
    return FConfig->ColumnAutoWidth;
}

void TMainForm::SetColumnAutoWidth(bool on)
{
    FConfig->ColumnAutoWidth = on;
}

bool TMainForm::CellAutoHeight() const
{
    return FConfig->CellAutoHeight;
}

void TMainForm::SetCellAutoHeight(bool on)
{
    FConfig->CellAutoHeight = on;
}

QString TMainForm::SelectedDevice() const
{
    return m_deviceList->TargetDevice();
}

bool TMainForm::ConfirmCaptureStart(const QString& serial)
{
    if (cdsSource->RecordCount() == 0 || serial == m_tableDevice)
        return true;
    return AskYesNo(this, QStringLiteral("확인"),
                    QStringLiteral("현재 로그를 지우고 %1 캡처를 시작할까요?").arg(serial));
}

void TMainForm::SelectDeviceAtStart(const QString& serial)
{
    m_deviceList->SelectWhenListed(serial);
}

void TMainForm::ActivateTablePane()
{
    dxDockPanelTableView->show();
    dxDockPanelTableView->raise();
}

void TMainForm::InitArrayAppList()
{
    m_appNames->InitArrayAppList();
    cdsSource->SetAppLookup(m_appNames);
}

void TMainForm::StopCaptureForLoad()
{
    m_capture->StopAndCutLoose();
}

void TMainForm::DropAppList()
{
    m_appNames->DropAppList();
}

QSize TMainForm::FileDialogSize() const
{
    return QSize(FConfig->FileDialog_Width, FConfig->FileDialog_Height);
}

void TMainForm::SetFileDialogSize(QSize size)
{
    FConfig->FileDialog_Width = size.width();
    FConfig->FileDialog_Height = size.height();
}

void TMainForm::OpenFileAtStart(const QString& path)
{
    // After the first show has run, so the load finds the window as the user does.
    QTimer::singleShot(0, this, [this, path] {
        if (!m_destroyed)
            m_logFiles->LoadFile(path);
    });
}

void TMainForm::RefreshDevices()
{
    // A capture that ends while the window closes starts no listing that would
    // report to a closed window.
    if (m_closing)
        return;
    m_deviceList->actRefreshDevice->trigger();
}

void TMainForm::TableView_BeginUpdate()
{
    m_logTable->TableView_BeginUpdate();
}

void TMainForm::TableView_EndUpdate()
{
    m_logTable->TableView_EndUpdate();
}

void TMainForm::TableView_AutoScroll()
{
    m_logTable->TableView_AutoScroll();
}

void TMainForm::EnsureAutoScroll()
{
    if (!m_logTable->actAutoScroll->isChecked())
        m_logTable->actAutoScroll->setChecked(true);
}

bool TMainForm::AutoReconnect() const
{
    return FConfig->AutoReconnect;
}

void TMainForm::SetAutoReconnect(bool on)
{
    FConfig->AutoReconnect = on;
}

void TMainForm::SetDeviceActionsEnabled(bool on)
{
    m_capture->actStart->setEnabled(on);
    m_deviceCommands->SetDeviceActionsEnabled(on);
}

void TMainForm::SetDeviceCommandsEnabled(bool on)
{
    m_deviceCommands->SetDeviceActionsEnabled(on);
}

QString TMainForm::DeviceLabel(const QString& serial) const
{
    return m_deviceList->DeviceLabel(serial);
}

void TMainForm::CloseOpenWindows()
{
    m_deviceCommands->CloseOpenWindows();
}

QString TMainForm::GetExecuteDeviceName() const
{
    return m_deviceList->GetExecuteDeviceName(m_capture->ExecuteDeviceName());
}

bool TMainForm::ExcludeSystemPackage() const
{
    return FConfig->ExcludeSystemPackage;
}

void TMainForm::SetExcludeSystemPackage(bool on)
{
    FConfig->ExcludeSystemPackage = on;
}

void TMainForm::SetStartEnabled(bool on)
{
    m_capture->actStart->setEnabled(on);
}

void TMainForm::ClearExecuteDeviceName()
{
    m_capture->ClearExecuteDeviceName();
}

void TMainForm::ShowAlert(const QString& caption, const QString& text)
{
    m_alerts->Show(caption, text);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dxDockPanelTableView && event->type() == QEvent::Close) {
        dxDockPanelTableViewCloseQuery(static_cast<QCloseEvent*>(event));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::dxDockPanelTableViewCloseQuery(QCloseEvent* event)
{
    TRACE_SCOPE("dxDockPanelTableViewCloseQuery");
    event->ignore();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A close that arrives while a capture hand-over is running on this
    // thread's stack is taken up again once that hand-over has returned.
    if (m_capture->InHandOver()) {
        event->ignore();
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    m_closing = true;
    FormCloseQuery();
    m_logFiles->Shutdown();
    // From here no capture thread calls into the window any more.
    m_capture->Shutdown();
    m_appNames->Shutdown();
    FormDestroy();
    event->accept();
}

bool TMainForm::FormCloseQuery()
{
    TRACE_SCOPE("FormCloseQuery");
    if (m_capture->LogCatThread())
        m_capture->actStopExecute();
    return true;
}

void TMainForm::FormDestroy()
{
    TRACE_SCOPE("FormDestroy");
    m_destroyed = true;
    tmrProcessWorkingSetSize->stop();
    tmrUpdateCheck->stop();
    // A check still running is cut loose; its end reaches nothing. Later:
    // this may run inside the update question's own loop.
    if (dmUpdateCheck) {
        dmUpdateCheck->Shutdown();
        dmUpdateCheck->disconnect(this);
        dmUpdateCheck->deleteLater();
        dmUpdateCheck = nullptr;
    }
    FreeThemeMenu(m_themeClick);
    delete FDetectDeviceChange;
    FDetectDeviceChange = nullptr;
    m_deviceList->Shutdown();
    m_deviceCommands->Shutdown();
    if (actDeleteRegistry->isChecked())
        FConfig->DeleteRegistry();
    else
        SaveConfig();
}

void TMainForm::GatherSettings()
{
    FConfig->AutoScroll = m_logTable->actAutoScroll->isChecked();
    m_columns->SaveSettings();
    m_dataWindow->SaveSettings();
    m_tableFilter->SaveTableViewFilter();
    m_tableFilter->SaveFilterControl();
}

QByteArray TMainForm::FilterString() const
{
    return FConfig->FilterString;
}

void TMainForm::SetFilterString(const QByteArray& value)
{
    FConfig->FilterString = value;
}

int TMainForm::FilterControlWidth() const
{
    return FConfig->FilterControl_Width;
}

void TMainForm::SetFilterControlWidth(int width)
{
    FConfig->FilterControl_Width = width;
}

bool TMainForm::ShowFilterControl() const
{
    return FConfig->ShowFilterControl;
}

void TMainForm::SetShowFilterControl(bool shown)
{
    FConfig->ShowFilterControl = shown;
}

QFont TMainForm::RibbonFont() const
{
    return m_ribbon ? m_ribbon->font() : font();
}
