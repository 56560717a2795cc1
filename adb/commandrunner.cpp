#include "adb/commandrunner.h"

#include "base/linecutter.h"
#include "base/text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <limits>
#include <memory>
#include <utility>

namespace {

constexpr int PollMs = 100;
constexpr int KillWaitMs = 5000;
// A killed child normally ends at once; these bounds keep a child stuck in
// the kernel from holding up a stop request or the end of the program.
constexpr int StopKillWaitMs = 1000;
constexpr int QuitKillWaitMs = 2000;
// Children started on a thread without an event dispatcher have no notifier
// that reports their end; the reaper asks them this often.
constexpr int ReapPollMs = 1000;

thread_local QString t_lastError;
std::atomic<int> g_pendingReaps{0};

// Guards the reaper's creation and the children handed to it. One lock for
// both: the application's thread takes it before it first touches a reaper
// that a worker created, so the reaper is published to it by the lock.
QMutex g_reaperLock;

// Owns children left running at a time limit, in the application's thread,
// and deletes each when it ends. Deleting a QProcess earlier would kill it.
// When the application quits (or goes away without quitting) it kills and
// reaps whatever it still holds.
class TProcessReaper : public QObject
{
public:
    // The timer is a child, so it moves along when the reaper is created off
    // the application's thread.
    TProcessReaper() : m_poll(this)
    {
        m_poll.setInterval(ReapPollMs);
        connect(&m_poll, &QTimer::timeout, this, &TProcessReaper::Poll);
    }

    ~TProcessReaper() override;

    // Any thread, with g_reaperLock held; `process` already lives in the
    // application's thread. Held from this call on, so a quit that comes
    // before the queued adoption still finds it.
    void HandOver(QProcess* process)
    {
        m_handedOver.append(process);
        QMetaObject::invokeMethod(this, &TProcessReaper::AdoptHandedOver, Qt::QueuedConnection);
    }

    // Application thread only. Starts no timer, so it also works while the
    // application is being destroyed (its event dispatcher is gone then).
    void KillAll()
    {
        QList<QProcess*> children = TakeHandedOver();
        for (QProcess* process : std::as_const(m_pending))
            children.append(process);
        m_pending.clear();
        m_poll.stop();
        // Every kill first, then one shared wait.
        for (QProcess* process : std::as_const(children)) {
            process->disconnect(this);
            process->kill();
        }
        const QDeadlineTimer deadline(QuitKillWaitMs);
        for (QProcess* process : std::as_const(children)) {
            if (process->state() != QProcess::NotRunning)
                process->waitForFinished(int(deadline.remainingTime()));
            --g_pendingReaps;
            // One that still has not ended would block its destructor for
            // 30 s; the kill was sent, so it is let go.
            if (process->state() == QProcess::NotRunning)
                delete process;
        }
    }

private:
    QList<QProcess*> TakeHandedOver()
    {
        QMutexLocker lock(&g_reaperLock);
        return std::exchange(m_handedOver, {});
    }

    void AdoptHandedOver()
    {
        const QList<QProcess*> handedOver = TakeHandedOver();
        for (QProcess* process : handedOver)
            Adopt(process);
    }

    void Adopt(QProcess* process)
    {
        m_pending.insert(process);
        if (process->state() == QProcess::NotRunning) {
            Release(process);
            return;
        }
        connect(process, &QProcess::finished, this, [this, process] { Release(process); });
        if (!m_poll.isActive())
            m_poll.start();
    }

    void Release(QProcess* process)
    {
        if (!m_pending.remove(process))
            return;
        process->disconnect(this);
        process->deleteLater();
        --g_pendingReaps;
        if (m_pending.isEmpty())
            m_poll.stop();
    }

    void Poll()
    {
        // waitForFinished notices an ended child and emits finished, which releases it.
        const QList<QProcess*> pending = m_pending.values();
        for (QProcess* process : pending) {
            if (m_pending.contains(process) && process->state() != QProcess::NotRunning)
                process->waitForFinished(0);
            if (m_pending.contains(process) && process->state() == QProcess::NotRunning)
                Release(process);
        }
    }

    QList<QProcess*> m_handedOver; // guarded by g_reaperLock
    QSet<QProcess*> m_pending;     // application thread only
    QTimer m_poll;
};

TProcessReaper* g_reaper = nullptr; // guarded by g_reaperLock

TProcessReaper::~TProcessReaper()
{
    {
        QMutexLocker lock(&g_reaperLock);
        if (g_reaper == this)
            g_reaper = nullptr;
    }
    KillAll();
}

// The one reaper, created on first use and living in the application's
// thread. It has no parent (setting one from a worker would race with the
// application's thread); the application's quit and its destruction end it.
// Called with g_reaperLock held.
TProcessReaper* Reaper(QCoreApplication* app)
{
    if (g_reaper)
        return g_reaper;
    auto* created = new TProcessReaper;
    if (QThread::currentThread() != app->thread())
        created->moveToThread(app->thread());
    // Both run in the application's thread, so they are direct calls there.
    // aboutToQuit comes only from exec(); destroyed comes always.
    QObject::connect(app, &QCoreApplication::aboutToQuit, created, &TProcessReaper::KillAll);
    QObject::connect(app, &QObject::destroyed, created, [created] { delete created; });
    g_reaper = created;
    return created;
}

// Lets a child that is still running run on by itself. Its output from now on
// is read and dropped, so a chatty child cannot fill memory.
void LeaveRunning(std::unique_ptr<QProcess> process)
{
    process->closeReadChannel(QProcess::StandardOutput);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Nobody could reap it; deleting it would kill the child.
        process.release();
        return;
    }
    QProcess* raw = process.release();
    ++g_pendingReaps;
    if (raw->thread() != app->thread())
        raw->moveToThread(app->thread());
    // Under the lock, so the reaper cannot go away in between.
    QMutexLocker lock(&g_reaperLock);
    Reaper(app)->HandOver(raw);
}

// Every exit from the runner passes here: an ended (or killed) child is
// deleted, a running one goes to the reaper, also when a callback throws.
struct TChildGuard
{
    std::unique_ptr<QProcess> process;
    ~TChildGuard()
    {
        if (process && process->state() != QProcess::NotRunning)
            LeaveRunning(std::move(process));
    }
};

bool StopRequested()
{
    return QThread::currentThread()->isInterruptionRequested();
}

} // namespace

ECaptureBufferFull::ECaptureBufferFull() : std::runtime_error("DSiExecuteAndCapture: Buffer full!") {}

QString LastRunnerError()
{
    return t_lastError;
}

int PendingReapCount()
{
    return g_pendingReaps.load();
}

void KillLeftChildren()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    QMutexLocker lock(&g_reaperLock);
    TProcessReaper* reaper = g_reaper;
    lock.unlock();
    if (reaper)
        reaper->KillAll();
}

quint32 DSiExecuteAndCapture(const QString& program, const QStringList& arguments, QStringList& output,
                             const QString& workingFolder, quint32& exitCode, int timeLimitSec,
                             const TNewLineCallback& onNewLine)
{
    t_lastError.clear();
    TChildGuard guard{std::make_unique<QProcess>()};
    QProcess& process = *guard.process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        t_lastError = process.errorString();
        return 0;
    }
    const quint32 pid = quint32(process.processId());

    QElapsedTimer clock;
    clock.start();
    qint64 deadline = qint64(timeLimitSec) * 1000;

    QByteArray buffer(CaptureBufferLimit, Qt::Uninitialized);
    qsizetype collected = 0;
    TLineCutter cutter;

    const auto deliverLine = [&](QByteArrayView bytes) {
        const qint64 now = clock.elapsed();
        const int seconds = int((deadline - now) / 1000);
        int value = seconds;
        onNewLine(DecodeConsoleOutput(bytes), value);
        // Only a changed value moves the deadline: recounting the whole
        // seconds at every line would cut a chatty command short.
        if (value != seconds)
            deadline = now + qint64(value) * 1000;
    };

    // Moves what the child has printed into the buffer.
    const auto drain = [&] {
        while (process.bytesAvailable() > 0) {
            const qint64 n = process.read(buffer.data() + collected, CaptureBufferLimit - collected);
            if (n <= 0)
                break;
            if (onNewLine)
                cutter.Feed(QByteArrayView(buffer.constData() + collected, n), deliverLine);
            collected += n;
            if (collected == CaptureBufferLimit) {
                process.kill();
                process.waitForFinished(KillWaitMs);
                throw ECaptureBufferFull();
            }
        }
    };

    // One poll of at most 100 ms; reads as output arrives, so the buffer
    // bounds what is held. True when the child has ended.
    const auto waitSlice = [&] {
        const QDeadlineTimer slice(PollMs);
        for (;;) {
            drain();
            if (process.state() == QProcess::NotRunning)
                return true;
            if (slice.hasExpired())
                return false;
            if (!process.waitForReadyRead(int(slice.remainingTime()))) {
                // Timed out, ended, or the child closed its output: wait out the slice.
                if (process.state() != QProcess::NotRunning)
                    process.waitForFinished(int(slice.remainingTime()));
                drain();
                return process.state() == QProcess::NotRunning;
            }
        }
    };

    for (;;) {
        if (waitSlice())
            break;
        if (StopRequested()) {
            // Whoever stops the thread wants none of this command any more.
            process.kill();
            process.waitForFinished(StopKillWaitMs);
            drain();
            break;
        }
        if (clock.elapsed() > deadline)
            break;
    }

    if (onNewLine) {
        cutter.Finish([&](QByteArrayView rest) {
            int zero = 0;
            onNewLine(DecodeConsoleOutput(rest), zero);
        });
    }

    output = SplitOutputLines(QByteArray::fromRawData(buffer.constData(), collected));
    exitCode = process.state() == QProcess::NotRunning ? quint32(process.exitCode()) : StillActiveExitCode;
    return pid;
}

quint32 DSiExecuteAndCapture(const TAdbCommand& command, QStringList& output, quint32& exitCode,
                             const TNewLineCallback& onNewLine)
{
    // A command without a limit waits as long as the runner can count.
    const int limit =
        command.timeoutMs > 0 ? (command.timeoutMs + 999) / 1000 : std::numeric_limits<int>::max();
    return DSiExecuteAndCapture(command.program, command.arguments, output, AdbCommands::WorkingFolder(),
                                exitCode, limit, onNewLine);
}
