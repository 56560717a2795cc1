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
#include "app/pendingcommands.h"
#include "app/backstage.h"
#include "shell/command.h"
#include "app/historypage.h"
#include "app/ribbon.h"
#include "app/ribbonbutton.h"
#include "app/ribbongroup.h"
#include "settings/config.h"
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
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtableview.h"
#include "logcat/ui/textfilter.h"
#include "logcat/ui/tablefilter.h"
#include "tools/ui/browserpane.h"
#include "tools/ui/datawindow.h"
#include "tools/ui/editview.h"
#include "tools/ui/sourceeditors.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QMenu>
#include <QWidgetAction>

namespace {

constexpr int DesignedClientWidth = 1223;
constexpr int DesignedClientHeight = 706;
constexpr QPoint DesignedPosition(388, 254);
constexpr int DesignedDataWindowWidth = 432;
constexpr int NarrowDataWindowWidth = 500;
constexpr int WideDataWindowWidth = 1000;
constexpr int WorkingSetInterval = 60000;

// The log table pastes into whichever editor is active when it pastes.
class TActiveEditTarget final : public ITextTarget
{
public:
    explicit TActiveEditTarget(TSourceEditors* editors) : m_editors(editors) {}
    void SetTextAndHome(const QString& text) override
    {
        if (TEditView* editor = m_editors->ActiveEditView())
            editor->SetTextAndHome(text);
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
    // stored values into it is a step of FormCreate.
    FConfig = new TConfig(this);
    cdsSource = new TRecordStore(this);
    m_alerts = new TAlertManager(this);
    m_localizer = new TLocalizer(this);
    m_pending = new TPendingCommands(this);
    m_logTable = new TLogTable(cdsSource, this, this);
    m_columns = new TColumns(m_logTable->View(), this, this);
    m_textFilter = new TTextFilter(cdsSource, this, this);
    m_logTable->InsertAboveRows(m_textFilter->Widget());
    // After the search box: the filter panel goes between it and the rows.
    m_tableFilter = new TTableFilter(m_logTable, this, this);
    m_capture = new TCapture(this, this);
    m_logFiles = new TLogFiles(cdsSource, m_logTable, this, this);
    m_appNames = new TAppNames(this);
    m_appNames->SetAdbPathSource([this] { return FConfig->AdbPath; });
    m_appNames->SetDeviceNameSource([this] { return m_capture->ExecuteDeviceName(); });
    m_appNames->SetBusyHook([] { return std::shared_ptr<void>(TWaitCursor::Show()); });
    m_deviceList = new TDeviceList(this, this);
    m_deviceCommands = new TDeviceCommands(this, this);
    m_dataWindow = new TDataWindow(this, this);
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

    tmrProcessWorkingSetSize = new QTimer(this);
    tmrProcessWorkingSetSize->setInterval(WorkingSetInterval);
    connect(tmrProcessWorkingSetSize, &QTimer::timeout, this, &TMainForm::tmrProcessWorkingSetSizeTimer);
    tmrProcessWorkingSetSize->start();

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
}

void TMainForm::FormCreate()
{
    TRACE_SCOPE("FormCreate");
    setWindowTitle(QStringLiteral("Tessaview") + QStringLiteral("( v") + GetFileVersionString() +
                   QStringLiteral(" )"));
    FFormCreating = true;
    m_capture->ClearExecuteDeviceName();
    m_ribbon->SetCurrentTab(0);
    m_localizer->Activate(TLocalizer::KoreanLocale);
    // Settings keep their defaults until they are stored between runs.
    m_logTable->actAutoScroll->setChecked(FConfig->AutoScroll);
    m_columns->LoadSettings();
    m_tableFilter->InitTableViewFilter();
    m_tableFilter->LoadTableViewFilter();
    m_tableFilter->RestoreFilterControl();
    m_dataWindow->LoadSettings();
    PlaceWindow();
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
    m_deviceList->StartTimer();
    FFormCreating = false;
    m_dataWindow->SourceEditors()->actNewSourceEditor->trigger();
    m_dataWindow->ApplyEditorColors();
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

    // Every command's shortcut works wherever the focus is in the window.
    addActions({actExit, actShowDataWindow, actShowTableView, actShowWebBrowser, actLeftDataWindow,
                actRightDataWindow, m_capture->actStart, m_capture->actStop, m_logTable->actAutoScroll,
                m_logTable->actClearTableView, m_deviceList->actRefreshDevice, m_columns->actCustomApplyBestFit,
                m_columns->actColumnAutoWidth, m_columns->actCellAutoHeight, m_deviceCommands->actClearLogcat,
                m_deviceCommands->actInstallApk, m_deviceCommands->actReinstallApk, m_deviceCommands->actUninstallApk,
                m_tableFilter->actShowFilterWindow, m_dataWindow->SourceEditors()->actNewSourceEditor,
                m_logFiles->actLoadTableView, m_logFiles->actSaveTableView});
    addActions(m_pending->Actions());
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
    backstage->AddPage(QStringLiteral("History"), new THistoryPage);
    backstage->SetPageVisible(backstage->AddPage(QStringLiteral("환경설정"), new QWidget), false);
    m_ribbon->SetBackstage(backstage);

    const int home = m_ribbon->AddTab(QStringLiteral("  홈  "));
    const int about = m_ribbon->AddTab(QStringLiteral("About"));
    auto pending = [this](const char* name) { return m_pending->Action(QString::fromLatin1(name)); };

    TRibbonGroup* device = m_ribbon->AddGroup(home, QStringLiteral("디바이스"));
    device->AddWidget(m_deviceList->cxBarDeviceList());
    device->AddSmallButtons({m_deviceList->actRefreshDevice}, false);
    device->AddSmallButtons({m_deviceCommands->actInstallApk, m_deviceCommands->actUninstallApk});
    device->AddSmallButtons({m_deviceCommands->actClearLogcat, m_deviceCommands->actReinstallApk});

    TRibbonGroup* run = m_ribbon->AddGroup(home, QStringLiteral("동작"));
    // The level chooser belongs to the group but stays hidden: captures run
    // with the saved level.
    QWidget* levels = m_capture->CreateLevelChooser(run);
    levels->hide();
    run->AddLargeButton(m_capture->actStart);
    run->AddLargeButton(m_capture->actStop);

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
    auto* themeMenu = new QMenu(this);
    auto* theme = CreateCommand(this, "actTheme", QStringLiteral("테마"),
                             QStringLiteral("취향에 맞게 창 테마를 변경하세요."), "theme");
    MarkPending(theme);
    system->AddLargeButton(theme, themeMenu, TRibbonButton::DropDown::Menu);
    auto* exitMenu = new QMenu(this);
    exitMenu->addAction(pending("actDeleteRegistry"));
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
        QTimer::singleShot(0, this, [this] {
            if (!m_destroyed)
                SizeDataWindow(DesignedDataWindowWidth);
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

TUrlToolInputs TMainForm::UrlToolInputs() const
{
    TUrlToolInputs inputs;
    inputs.delimiter1 = FConfig->DelimiterText_1;
    inputs.delimiter2 = FConfig->DelimiterText_2;
    inputs.join = FConfig->Join_Text;
    inputs.keepDelimiter = FConfig->Delimiter_Checked;
    inputs.urlDecode = FConfig->UrlDecode_Checked;
    inputs.urlEncode = FConfig->UrlEncode_Checked;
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
    return m_deviceList->EditValue();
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

void TMainForm::SetDeviceActionsEnabled(bool on)
{
    m_capture->actStart->setEnabled(on);
    m_deviceCommands->SetDeviceActionsEnabled(on);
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
    delete FDetectDeviceChange;
    FDetectDeviceChange = nullptr;
    m_deviceList->Shutdown();
    m_deviceCommands->Shutdown();
    if (FConfig)
        GatherSettings();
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
