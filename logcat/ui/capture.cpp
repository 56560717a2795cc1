/*
 * Drives one logcat capture at a time: the Start and Stop commands run a TLogcatThread through
 * TWorkerThreads, and its hand-overs (UpdateLogList and the table calls) append lines to the
 * host's record store while THandOverScope counts the nesting in m_handOverDepth. When the thread
 * ends on its own and automatic reconnection is on, a wait begins. A repeating timer asks the host
 * for device listings, a single-shot timer waits out the restart pause, and DevicesReady decides
 * from each listing whether to resume, keep waiting or treat the device as gone. Resuming starts
 * logcat again from m_resume's last time, filters replayed lines and, after a gap, inserts a
 * separator before the first new record.
 */
#include "logcat/ui/capture.h"

#include "adb/adbcommand.h"
#include "base/levelletter.h"
#include "base/workerthreads.h"
#include "shell/command.h"
#include "shell/infoboxform.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"
#include "logcat/recordstore.h"
#include "logcat/ui/capturehost.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QWidgetAction>

#include <algorithm>

#include <utility>

namespace {

// Two seconds between device listings while a wait lasts.
constexpr int ReconnectListMs = 2000;
// 10 * 60 * 1000 = 600000 ms, ten minutes, counted from the listing that first shows the device
// gone, since DevicesReady restarts m_waiting then.
constexpr qint64 ReconnectWaitMs = 10 * 60 * 1000;
// Listings in a row that never answered (the bridge cannot run, its dialog is
// up): the wait ends rather than ask again and again.
constexpr int UnansweredListings = 5;
// Each tick emits StateChanged so the shown elapsed time moves once a second.
constexpr int WaitClockMs = 1000;
const char* const ReconnectCaption = "자동 재연결";

// `value` is the level letter kept as the item's data; `hint` is shown beside it in the list and
// as the item's tooltip.
struct LevelChoice
{
    const char* value;
    const char* hint;
};
// The list shows the choices in this order; an unknown current level falls back to the first one,
// V.
constexpr LevelChoice LevelChoices[] = {
    {"V", "모든 로그 (Verbose)"}, {"D", "디버그 이상 (Debug)"}, {"I", "정보 이상 (Info)"},
    {"W", "경고 이상 (Warning)"}, {"E", "오류 이상 (Error)"},   {"F", "치명적 오류만 (Fatal)"},
    {"S", "표시 안 함 (Silent)"},
};

// The level box: the list shows each letter with its hint, the closed box
// the letter alone, so that it stays narrow in the ribbon.
class TLevelComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // Draws the closed box by hand so it shows the item's data (the letter) instead of the full
    // "letter  hint" text of the item.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText = currentData().toString();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// Marks the main thread as inside a hand-over for the length of a scope.
class THandOverScope
{
public:
    // Nested scopes count up, and the destructor restores the depth on every way out of the scope,
    // early returns included.
    explicit THandOverScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~THandOverScope() { --m_depth; }

private:
    int& m_depth;
};

} // namespace

// The wait limit starts at ten minutes; ReconnectTick compares m_waiting against it.
TCapture::TCapture(ICaptureHost* host, QObject* parent)
    : QObject(parent), m_host(host), m_threads(new TWorkerThreads(this)), m_waitLimitMs(ReconnectWaitMs)
{
    actStart = CreateCommand(this, "actStart", QStringLiteral("시작"), QStringLiteral("LOGCAT 캡처를 시작합니다."),
                             "start", QKeySequence(Qt::Key_F5));
    connect(actStart, &QAction::triggered, this, &TCapture::actStartExecute);
    actStop = CreateCommand(this, "actStop", QStringLiteral("중지"), QStringLiteral("LOGCAT 캡처를 중지합니다."),
                            "stop", QKeySequence(Qt::Key_F6));
    connect(actStop, &QAction::triggered, this, &TCapture::actStopExecute);

    m_autoReconnect = CreateCommand(this, "AutoReconnect", QStringLiteral("자동 재연결"),
                                    QStringLiteral("기기 연결이 끊겼다가 다시 연결되면 캡처를 이어서 합니다."),
                                    "reconnect", QKeySequence(), true);
    // The command mirrors the host's saved setting; turning it off also ends a wait already under
    // way.
    m_autoReconnect->setChecked(m_host->AutoReconnect());
    connect(m_autoReconnect, &QAction::toggled, this, [this](bool on) {
        m_host->SetAutoReconnect(on);
        if (!on)
            CancelReconnect();
    });

    // The listing timer repeats; the restart timer fires once, started in BeginWait with the
    // restart pause.
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setInterval(ReconnectListMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, &TCapture::ReconnectTick);
    m_restartTimer = new QTimer(this);
    m_restartTimer->setSingleShot(true);
    connect(m_restartTimer, &QTimer::timeout, this, &TCapture::RestartDue);
    // The status bar shows how long the wait has lasted.
    m_waitClock = new QTimer(this);
    m_waitClock->setInterval(WaitClockMs);
    connect(m_waitClock, &QTimer::timeout, this, &TCapture::StateChanged);
}

TCapture::~TCapture()
{
    Shutdown();
}

// Built on the first call and cached, so every later call returns the same action and the same
// box; the action owns the row widget as its default widget.
QWidgetAction* TCapture::LevelChooserAction()
{
    if (m_levelAction)
        return m_levelAction;
    const QString hint =
        QStringLiteral("캡처할 로그의 최소 레벨입니다.\n캡처 중에 바꾸면 다음 시작부터 적용됩니다.");
    auto* row = new QWidget;
    row->setToolTip(hint);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(3, 1, 2, 1);
    layout->setSpacing(4);
    auto* caption = new QLabel(QStringLiteral("레벨"), row);
    layout->addWidget(caption);
    auto* box = new TLevelComboBox(row);
    box->setObjectName(QStringLiteral("cxBarEditFiltering"));
    box->setToolTip(hint);
    caption->setBuddy(box);
    const QString current = ValidLevelLetter(m_host->CaptureLevel());
    for (const LevelChoice& c : LevelChoices) {
        const QString value = QString::fromLatin1(c.value);
        box->addItem(value + QStringLiteral("  ") + QString::fromUtf8(c.hint), value);
        box->setItemData(box->count() - 1, QString::fromUtf8(c.hint), Qt::ToolTipRole);
    }
    // findData gives -1 for a letter no item holds, and std::max turns that into index 0.
    box->setCurrentIndex(std::max(0, box->findData(current)));
    // Closed it shows one letter; the list is as wide as its hints.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(2);
    // The popup list is made as wide as its widest item plus 24 pixels, while the closed box keeps
    // room for about two characters.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
    layout->addWidget(box);
    m_levelBox = box;
    // activated is emitted only for a choice the user makes, so SetLevelChooserValue's
    // setCurrentIndex does not write the level back to the host.
    connect(box, &QComboBox::activated, this,
            [this, box](int index) { m_host->SetCaptureLevel(box->itemData(index).toString()); });

    m_levelAction = new QWidgetAction(this);
    m_levelAction->setObjectName(QStringLiteral("cxBarEditFilteringItem"));
    m_levelAction->setText(QStringLiteral("레벨"));
    m_levelAction->setToolTip(hint);
    m_levelAction->setDefaultWidget(row);
    return m_levelAction;
}

// Does nothing before the chooser exists; a letter no item holds leaves the current choice as it
// is.
void TCapture::SetLevelChooserValue(const QString& level)
{
    if (!m_levelBox)
        return;
    const int index = m_levelBox->findData(ValidLevelLetter(level));
    if (index >= 0)
        m_levelBox->setCurrentIndex(index);
}

void TCapture::actStartExecute()
{
    TRACE_SCOPE("actStartExecute");
    // A confirmation is asked only when a device is selected; a refusal leaves everything as it
    // was.
    if (const QString serial = m_host->SelectedDevice();
        !serial.isEmpty() && !m_host->ConfirmCaptureStart(serial))
        return;
    // Any wait to reconnect ends, and the resume, restart and separator state starts fresh so the
    // new capture replays and marks nothing.
    CancelReconnect();
    m_stopRequested = false;
    m_resume.Reset();
    m_restart.Reset();
    m_separator.clear();
    m_host->Store()->CreateFieldList();
    const auto wait = TWaitCursor::Show();
    ProcessPendingMessages();
    m_host->ActivateTablePane();

    // The selected device is read again after the pending events ran; with none, this returns
    // before Start is disabled.
    const QString device = m_host->SelectedDevice();
    if (device.isEmpty())
        return;

    m_host->EnsureAutoScroll();
    actStart->setEnabled(false);
    // An old capture still winding down must not write into the new store.
    if (FLogCatThread)
        m_threads->Detach(std::exchange(FLogCatThread, nullptr));
    m_host->InitArrayAppList();
    // Set before StartThread, which builds the logcat command and the thread from it.
    FExecuteDeviceName = device;
    StartThread(QString());
    ProcessPendingMessages();
}

// `since` is empty for a fresh start; Resume passes m_resume's last time. The level is read at
// every start, so a level changed while capturing takes effect only at the next start.
void TCapture::StartThread(const QString& since)
{
    const QString level = ValidLevelLetter(m_host->CaptureLevel());
    const TAdbCommand cmd = AdbCommands::Logcat(m_host->AdbPath(), FExecuteDeviceName, level, since);
    auto* thread = new TLogcatThread(this, FExecuteDeviceName, level, cmd.program, cmd.arguments,
                                     AdbCommands::WorkingFolder());
    FLogCatThread = thread;
    // m_restart later answers, through Ended(), whether an ended capture may wait to reconnect or
    // has ended too often.
    m_restart.Started();
    m_threads->Start(thread, [this] { OnLogcatThreadTerminate(); });

    actStart->setEnabled(false);
    actStop->setEnabled(true);
    Q_EMIT CaptureStarted(FExecuteDeviceName);
    Q_EMIT StateChanged();
}

// While waiting, the device being waited for; otherwise the device of the last start.
QString TCapture::CaptureDevice() const
{
    return IsWaitingToReconnect() ? m_reconnectSerial : FExecuteDeviceName;
}

void TCapture::DevicesReady(const QStringList& serials)
{
    // Any listing answers, so the count of unanswered listings starts again.
    m_unanswered = 0;
    if (!IsWaitingToReconnect() || m_shutdown)
        return;
    // The first listing without the device switches the wait to the gone state: the pending
    // restart is cancelled and the ten-minute limit starts from here.
    if (!serials.contains(m_reconnectSerial)) {
        // Gone or offline: from now on this is a wait for the device to come
        // back, of 10 minutes from here.
        if (!m_deviceLeft) {
            m_deviceLeft = true;
            m_restartDue = false;
            m_restartTimer->stop();
            m_waiting.start();
            Q_EMIT StateChanged();
        }
        return;
    }
    // Back after being gone resumes with a gap marker; still present once the restart pause fired
    // resumes without one; still present before then does nothing.
    if (m_deviceLeft)
        Resume(true);
    else if (m_restartDue)
        Resume(false);
}

void TCapture::DeviceChosen(const QString& serial)
{
    // Choosing another device ends the wait; the same device leaves it running.
    if (IsWaitingToReconnect() && serial != m_reconnectSerial)
        CancelReconnect();
}

void TCapture::CancelReconnect()
{
    if (!IsWaitingToReconnect())
        return;
    m_reconnectTimer->stop();
    m_restartTimer->stop();
    m_waitClock->stop();
    m_restartDue = false;
    m_reconnectSerial.clear();
    // Stop stays enabled only while a thread still runs.
    if (!FLogCatThread)
        actStop->setEnabled(false);
    Q_EMIT StateChanged();
}

// Starts a wait for `serial`: listings every two seconds, the clock for the status bar, and the
// restart pause before any restart.
void TCapture::BeginWait(const QString& serial)
{
    m_reconnectSerial = serial;
    m_unanswered = 0;
    m_deviceLeft = false;
    m_restartDue = false;
    m_lostAt = QDateTime::currentDateTime();
    m_waiting.start();
    m_reconnectTimer->start();
    m_waitClock->start();
    // Until a listing shows the device gone, it is taken to be there: logcat
    // starts again after the pause, never at once.
    m_restartTimer->start(m_restart.PauseMs());
    // Stop stays on: it ends the wait.
    actStop->setEnabled(true);
}

void TCapture::ReconnectTick()
{
    if (!IsWaitingToReconnect())
        return;
    // The time limit applies only once the device was seen gone, and is checked before the
    // unanswered count.
    if (m_deviceLeft && m_waiting.elapsed() >= m_waitLimitMs) {
        WaitRanOut();
        return;
    }
    // m_unanswered is reset by each listing; ticks 1 to 5 without an answer raise it to 5 and ask
    // again, tick 6 makes it 6 and ends the wait, about twelve seconds after the last answer.
    if (++m_unanswered > UnansweredListings) {
        CancelReconnect();
        return;
    }
    m_host->RefreshDevices();
}

// Fires once after the restart pause; ignored once the device was seen gone, since then only its
// return resumes.
void TCapture::RestartDue()
{
    if (!IsWaitingToReconnect() || m_deviceLeft)
        return;
    // Only a listing that still shows the device ready starts logcat again.
    m_restartDue = true;
    m_host->RefreshDevices();
}

void TCapture::WaitRanOut()
{
    TRACE_SCOPE("WaitRanOut");
    // Copied first because CancelReconnect clears m_reconnectSerial.
    const QString serial = m_reconnectSerial;
    CancelReconnect();
    const QDateTime now = QDateTime::currentDateTime();
    // A line noting the end of the wait goes into the store before the alert is shown.
    m_host->Store()->AppendLogLine(TCaptureResume::WaitOverLine(now));
    m_host->ShowAlert(QString::fromUtf8(ReconnectCaption),
                      QStringLiteral("%1 연결을 10분 동안 기다렸지만 다시 연결되지 않았습니다.").arg(serial));
}

void TCapture::Resume(bool afterGap)
{
    TRACE_SCOPE("Resume");
    // Copied first because CancelReconnect clears m_reconnectSerial.
    const QString serial = m_reconnectSerial;
    CancelReconnect();
    // A capture started meanwhile (Start) is the user's; it stays.
    if (FLogCatThread)
        return;
    TRecordStore* store = m_host->Store();
    // Called in both cases, so m_resume records the reconnection; the separator is kept only after
    // a gap.
    const QByteArray separator = m_resume.Resumed(m_lostAt, QDateTime::currentDateTime());
    if (afterGap) {
        // The gap is marked once the device really sends something new.
        m_separator = separator;
        // After a reboot a pid may be another process: names are listed
        // afresh, and no earlier record waits for a name of the new processes.
        for (const int pid : store->UnnamedPids())
            store->FillAppNames(pid, QByteArrayView());
        m_host->InitArrayAppList();
    }
    FExecuteDeviceName = serial;
    // Logcat starts again from the last stored time, and m_resume then filters the lines it
    // replays.
    StartThread(m_resume.LastTime());
}

void TCapture::actStopExecute()
{
    TRACE_SCOPE("actStopExecute");
    // m_stopRequested tells OnLogcatThreadTerminate that this end is the user's, so no wait
    // begins; the thread is only asked to stop and ends later.
    const auto wait = TWaitCursor::Show();
    ProcessPendingMessages();
    actStop->setEnabled(false);
    FExecuteDeviceName.clear();
    m_stopRequested = true;
    CancelReconnect();
    if (FLogCatThread)
        FLogCatThread->requestInterruption();
    MainForm_CloseInfoBox();
    ProcessPendingMessages();
}

// Nothing happens without a running thread.
void TCapture::StopAndCutLoose()
{
    TRACE_SCOPE("StopAndCutLoose");
    if (!FLogCatThread)
        return;
    actStopExecute();
    // Stop alone lets the thread hand over what it still reads, into whatever
    // the store holds by then; cut loose, its hand-overs do nothing.
    m_threads->Detach(std::exchange(FLogCatThread, nullptr));
    // Called directly because the detached thread's own end no longer reaches this object; with
    // FLogCatThread already null it finds no serial and begins no wait.
    OnLogcatThreadTerminate();
}

void TCapture::OnLogcatThreadTerminate()
{
    TRACE_SCOPE("OnLogcatThreadTerminate");
    // The thread's device, last line and exit code are read before FLogCatThread is cleared.
    const QString serial = FLogCatThread ? FLogCatThread->DeviceName() : QString();
    const QString reason =
        FLogCatThread ? TCaptureRestart::EndReason(FLogCatThread->LastLine(), FLogCatThread->ExitCode())
                      : QString();
    FLogCatThread = nullptr;
    actStart->setEnabled(true);
    actStop->setEnabled(false);
    // A wait begins only for an end nobody asked for, with a known device and reconnection on; if
    // m_restart refuses, the alert shows the reason instead.
    if (!m_shutdown && !m_stopRequested && !serial.isEmpty() && m_autoReconnect->isChecked()) {
        if (m_restart.Ended())
            BeginWait(serial);
        else
            m_host->ShowAlert(QString::fromUtf8(ReconnectCaption),
                              QStringLiteral("로그 캡처가 반복해서 끝났습니다: %1").arg(reason));
    }
    Q_EMIT CaptureEnded();
    Q_EMIT StateChanged();
    if (!m_shutdown)
        m_host->RefreshDevices();
}

// Runs once; m_shutdown then makes DevicesReady and later thread ends do nothing.
void TCapture::Shutdown()
{
    if (m_shutdown)
        return;
    m_shutdown = true;
    m_reconnectTimer->stop();
    m_restartTimer->stop();
    m_waitClock->stop();
    m_reconnectSerial.clear();
    FExecuteDeviceName.clear();
    // Cleared before the worker threads shut down, so a termination handled during it finds no
    // thread and no serial.
    FLogCatThread = nullptr;
    m_threads->Shutdown();
    CloseInfoBox();
}

void TCapture::TableView_BeginUpdate()
{
    THandOverScope scope(m_handOverDepth);
    m_host->TableView_BeginUpdate();
}

void TCapture::TableView_EndUpdate()
{
    THandOverScope scope(m_handOverDepth);
    m_host->TableView_EndUpdate();
}

void TCapture::TableView_AutoScroll()
{
    THandOverScope scope(m_handOverDepth);
    m_host->TableView_AutoScroll();
}

void TCapture::UpdateLogList(const TLogLines& lines)
{
    THandOverScope scope(m_handOverDepth);
    // Lines arriving after the thread was cut loose, or empty batches, are dropped.
    if (!FLogCatThread || lines.IsEmpty())
        return;
    TRecordStore* store = m_host->Store();
    const TLogLines* fresh = &lines;
    // While m_resume is replaying, only the lines it lets through into m_fresh are stored.
    if (m_resume.Replaying()) {
        m_fresh.Clear();
        m_resume.Filter(lines, m_fresh);
        fresh = &m_fresh;
    }
    // The first batch after a start that holds a real log record marks the records' arrival and
    // writes the pending separator once, ahead of those lines.
    if (!m_restart.BroughtRecords() && TCaptureRestart::HoldsLogRecord(*fresh)) {
        m_restart.RecordsArrived();
        if (!m_separator.isEmpty())
            store->AppendLogLine(std::exchange(m_separator, QByteArray()));
    }
    store->AppendLines(*fresh);
    // m_resume notes what the store now holds, from which a later resume takes its start time.
    m_resume.NoteStored(*store);
    ProcessPendingMessages();
}

void TCapture::MainForm_SohwInfoBox()
{
    THandOverScope scope(m_handOverDepth);
    ShowInfoBox(m_host->InfoBoxOwner(), QStringLiteral("불러오기"),
                QStringLiteral("데이터를 불러오는 중 입니다. 잠시만 기다려 주세요."));
}

void TCapture::MainForm_CloseInfoBox()
{
    THandOverScope scope(m_handOverDepth);
    CloseInfoBox();
}
