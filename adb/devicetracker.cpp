/*
 * Runs `adb track-devices -l` as a child QProcess, turns its stdout into ListingChanged signals,
 * and starts a new child after a growing pause whenever one ends. Start sets m_active and launches
 * the first child. StartChild wires the child's stdout to ReadOutput, its stderr into the bounded
 * m_errors buffer, and its end or failure to start to ChildEnded. ChildEnded emits StreamEnded and
 * calls ScheduleRestart, whose single-shot timer calls StartChild again. A non-null m_child means
 * a stream is live, and m_active gates every start, so a timer that fires after Stop does nothing.
 */
#include "adb/devicetracker.h"

#include "adb/adbcommand.h"
#include "base/linecutter.h"
#include "base/text.h"

#include <QProcess>
#include <QTimer>

#include <utility>

namespace {

// What stderr may hold before the oldest bytes go: only its last line is wanted.
constexpr qsizetype ErrorBytesKept = 4096;

} // namespace

// m_restart is parented to the tracker and goes with it; its timeout is the only way a pause leads
// to a new child.
TDeviceTracker::TDeviceTracker(std::function<QString()> adbPath, QObject* parent)
    : QObject(parent), m_adbPath(std::move(adbPath)), m_restart(new QTimer(this))
{
    m_restart->setSingleShot(true);
    connect(m_restart, &QTimer::timeout, this, &TDeviceTracker::StartChild);
}

TDeviceTracker::~TDeviceTracker()
{
    // Stop kills and deletes the child before the tracker goes, so no signal of the child reaches
    // a tracker being destroyed.
    Stop();
}

void TDeviceTracker::Start()
{
    if (m_active)
        return;
    m_active = true;
    // A fresh Start begins again with the 1 s pause and counts starts from zero, whatever an
    // earlier run left.
    m_pauseMs = FirstPauseMs;
    m_starts = 0;
    StartChild();
}

void TDeviceTracker::Stop()
{
    m_active = false;
    m_restart->stop();
    // m_child is cleared and the child disconnected before the kill, so the finished signal the
    // kill causes cannot reach ChildEnded and schedule a restart.
    if (QProcess* child = std::exchange(m_child, nullptr)) {
        child->disconnect(this);
        child->kill();
        // Waits up to 1 s for the killed child before deleting it.
        child->waitForFinished(1000);
        delete child;
    }
}

bool TDeviceTracker::IsStreaming() const
{
    return m_child != nullptr;
}

void TDeviceTracker::Nudge()
{
    if (m_active && !m_child) {
        m_restart->stop();
        StartChild();
    }
}

void TDeviceTracker::Restart()
{
    if (!m_active)
        return;
    // Stop clears m_active, so it is set again here; without that, StartChild would return at
    // once.
    Stop();
    m_active = true;
    m_pauseMs = FirstPauseMs;
    StartChild();
}

void TDeviceTracker::StartChild()
{
    if (!m_active || m_child)
        return;
    // Counts every child launched since Start, restarts included.
    ++m_starts;
    // Each child's stream starts a new frame sequence, so bytes and errors held from the previous
    // child must not mix in.
    m_reader.Reset();
    m_errors.clear();
    const TAdbCommand command = AdbCommands::TrackDevices(m_adbPath ? m_adbPath() : QString());
    m_child = new QProcess(this);
    m_child->setProgram(command.program);
    m_child->setArguments(command.arguments);
    m_child->setWorkingDirectory(AdbCommands::WorkingFolder());
    // Separate channels keep stderr out of the frame stream, where an error line would break the
    // reader.
    m_child->setProcessChannelMode(QProcess::SeparateChannels);
    connect(m_child, &QProcess::readyReadStandardOutput, this, &TDeviceTracker::ReadOutput);
    connect(m_child, &QProcess::readyReadStandardError, this, [this] {
        m_errors += m_child->readAllStandardError();
        // Keeps the last ErrorBytesKept bytes: 4000 held plus 200 new gives 4200, so the first 104
        // go.
        if (m_errors.size() > ErrorBytesKept)
            m_errors.remove(0, m_errors.size() - ErrorBytesKept);
    });
    connect(m_child, &QProcess::finished, this, &TDeviceTracker::ChildEnded);
    connect(m_child, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A child that never started sends no finished signal.
        if (error == QProcess::FailedToStart) {
            // The process's own error text replaces stderr and becomes the reason StreamEnded
            // reports.
            m_errors = m_child->errorString().toUtf8();
            ChildEnded();
        }
    });
    m_child->start(QIODevice::ReadOnly);
}

void TDeviceTracker::ReadOutput()
{
    if (!m_child)
        return;
    m_reader.Feed(m_child->readAllStandardOutput());
    // Take empties the reader's queue, so each listing is emitted at most once.
    const QList<TDeviceEntries> listings = m_reader.Take();
    if (!listings.isEmpty()) {
        // The stream works: the next failure starts the pauses afresh.
        m_pauseMs = FirstPauseMs;
        // Only the newest matters; the ones before it are already history.
        Q_EMIT ListingChanged(listings.last());
    }
    // m_child is tested again because receivers of ListingChanged may have stopped or restarted
    // the tracker in the meantime.
    if (m_reader.Broken() && m_child) {
        m_errors = "track-devices: unreadable output";
        // Disconnecting before the kill keeps the finished signal from reaching ChildEnded as
        // well; ChildEnded is called directly instead.
        m_child->disconnect(this);
        m_child->kill();
        ChildEnded();
    }
}

void TDeviceTracker::ChildEnded()
{
    // Clearing m_child first makes any later call for the same child return at once.
    QProcess* child = std::exchange(m_child, nullptr);
    if (!child)
        return;
    child->disconnect(this);
    if (child->state() != QProcess::NotRunning) {
        child->kill();
        child->waitForFinished(1000);
    }
    // Unread stderr is added before the reason is picked.
    m_errors += child->readAllStandardError();
    // deleteLater, because this can run inside one of the child's own signals.
    child->deleteLater();
    QString reason;
    const QStringList lines = SplitOutputLines(m_errors);
    // Walks back from the last line and stops at the first one that trims to something: for lines
    // "A", "B", "" the reason is "B".
    for (qsizetype i = lines.size() - 1; i >= 0 && reason.isEmpty(); --i)
        reason = Trim(lines[i]);
    Q_EMIT StreamEnded(reason);
    ScheduleRestart();
}

void TDeviceTracker::ScheduleRestart()
{
    if (!m_active)
        return;
    // The scale applies only to the timer. The stored pause goes 1000, 2000, 4000, 8000, 16000 and
    // then 30000 instead of 32000, so the sixth restart in a row waits 30 s.
    m_restart->start(int(m_pauseMs * m_pauseScale));
    m_pauseMs = qMin(m_pauseMs * 2, LongestPauseMs);
}
