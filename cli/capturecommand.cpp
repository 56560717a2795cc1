// tessaview-cli capture: the window's live capture without the window. The
// same capture thread, line splitter, record store, parser and name table
// run; each record is printed as `parse` prints it, as soon as it arrives.

#include "adb/adbcommand.h"
#include "adb/commandrunner.h"
#include "adb/devicelisting.h"
#include "base/levelletter.h"
#include "cli/commands.h"
#include "cli/recordprinter.h"
#include "logcat/appnames.h"
#include "logcat/capturerestart.h"
#include "logcat/captureresume.h"
#include "logcat/logcatthread.h"
#include "logcat/recordstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QString>
#include <QTimer>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int InterruptPollMs = 50;
// --reconnect: a listing this often while the device is away, for this long at most.
constexpr int ReconnectListMs = 2000;
constexpr qint64 ReconnectWaitMs = 10 * 60 * 1000;
// How long the first process listing may hold the start back.
constexpr int FirstNamesWaitMs = 12000;

volatile std::sig_atomic_t InterruptRequested = 0;

extern "C" void OnInterruptSignal(int)
{
    InterruptRequested = 1;
}

void InstallInterruptHandlers()
{
    std::signal(SIGINT, OnInterruptSignal);
    std::signal(SIGTERM, OnInterruptSignal);
#ifdef SIGPIPE
    // A closed pipe shows as a failed write; the capture then ends cleanly.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// The main-thread side of the capture thread's hand-overs: appends each
// batch to the store, prints the new records and lets the store go again
// (numbering goes on), so an all-day capture does not grow.
class TPrintingHost : public ILogcatHost
{
public:
    TPrintingHost(TRecordStore& store, RecordFormat format)
        : m_store(store), m_format(format), m_out(stdout, false)
    {
    }

    void TableView_BeginUpdate() override {}
    void TableView_EndUpdate() override {}
    void TableView_AutoScroll() override {}
    void MainForm_SohwInfoBox() override {}
    void MainForm_CloseInfoBox() override {}

    void UpdateLogList(const TLogLines& lines) override
    {
        if (m_out.Failed())
            return;
        const TLogLines* fresh = &lines;
        if (m_resume.Replaying()) {
            m_fresh.Clear();
            m_resume.Filter(lines, m_fresh);
            fresh = &m_fresh;
        }
        if (!m_restart.BroughtRecords() && TCaptureRestart::HoldsLogRecord(*fresh)) {
            m_restart.RecordsArrived();
            if (!m_separator.isEmpty())
                m_store.AppendLogLine(std::exchange(m_separator, QByteArray()));
        }
        m_store.AppendLines(*fresh);
        PrintStored();
    }

    // The device came back: the separator goes before its first new record.
    void Resumed(const QDateTime& lost, const QDateTime& back) { m_separator = m_resume.Resumed(lost, back); }
    // logcat starts again on a device that stayed: the replay is skipped, no gap.
    void Restarted()
    {
        const QDateTime now = QDateTime::currentDateTime();
        m_resume.Resumed(now, now);
    }
    TCaptureRestart& Restart() { return m_restart; }

    QString LastTime() const { return m_resume.LastTime(); }

    bool Flush() { return m_out.Flush(); }
    bool Failed() const { return m_out.Failed(); }
    bool ReaderGone() const { return m_out.ReaderGone(); }

private:
    void PrintStored()
    {
        m_resume.NoteStored(m_store);
        const qsizetype count = m_store.RecordCount();
        for (qsizetype r = 0; r < count; ++r)
            PrintRecord(m_store, TRecordIndex{quint32(r)}, m_format, m_out);
        m_store.RemoveAll();
        m_out.Flush();
    }

    TCaptureResume m_resume;
    TCaptureRestart m_restart;
    TLogLines m_fresh;
    QByteArray m_separator;
    TRecordStore& m_store;
    RecordFormat m_format;
    TOutput m_out;
};

QString FromLocal(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str());
}

// Fills the name table with the processes already running, so the first
// records of a busy device get their names too. Gives up after a while; the
// capture's own refreshes go on from there.
void LoadFirstNames(TAppNames& names)
{
    QEventLoop loop;
    QObject::connect(&names, &TAppNames::RefreshEnded, &loop, &QEventLoop::quit);
    names.StartAppNameThread();
    if (!names.IsRefreshing())
        return;
    QTimer::singleShot(FirstNamesWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets events run (a name listing's hand-over) for `ms`, in short steps so
// that Ctrl+C is seen at once. False when stopped.
template <typename TStop> bool Pause(qint64 ms, TStop stopRequested)
{
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < ms && !stopRequested()) {
        QEventLoop step;
        QTimer::singleShot(InterruptPollMs, &step, &QEventLoop::quit);
        step.exec();
    }
    return !stopRequested();
}

bool DeviceReady(const QString& adbPath, const QString& serial)
{
    return ReadyDevices(RunDeviceListing(adbPath).lines).contains(serial);
}

enum class WaitResult
{
    Back,
    Stopped,
    TimedOut,
};

// --reconnect: lists the devices every ReconnectListMs until `serial` is ready
// again, the wait is over or the capture is stopped.
template <typename TStop>
WaitResult WaitForDevice(const QString& adbPath, const QString& serial, TStop stopRequested)
{
    QElapsedTimer waited;
    waited.start();
    while (!stopRequested()) {
        if (DeviceReady(adbPath, serial))
            return WaitResult::Back;
        if (waited.elapsed() >= ReconnectWaitMs)
            return WaitResult::TimedOut;
        Pause(ReconnectListMs, stopRequested);
    }
    return WaitResult::Stopped;
}

void Say(const QString& message)
{
    std::fprintf(stderr, "tessaview-cli: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

int RunCaptureCommand(TCliProcess process, const std::vector<std::string>& args)
{
    std::string serialArg;
    std::string level = "V";
    std::string adbPathArg;
    bool json = false;
    bool reconnect = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& target) {
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        if (a == "-s" || a == "--serial") {
            if (!value(serialArg) || serialArg.empty())
                return UsageError(a + " needs a device serial");
        } else if (const OptionTaken taken = TakeValueOption(args, i, "--level", level);
                   taken != OptionTaken::NotThisOption) {
            if (taken == OptionTaken::MissingValue)
                return UsageError("--level needs one of V D I W E F S");
        } else if (const OptionTaken taken = TakeAdbPathOption(args, i, adbPathArg);
                   taken != OptionTaken::NotThisOption) {
            if (taken == OptionTaken::MissingValue)
                return UsageError("--adb-path needs a folder");
        } else if (a == "--json") {
            json = true;
        } else if (a == "--reconnect") {
            reconnect = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else {
            return UsageError("unexpected argument '" + a + "'");
        }
    }
    for (char& c : level)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (!IsLevelLetter(QString::fromStdString(level)))
        return UsageError("--level needs one of V D I W E F S, not '" + level + "'");

    QCoreApplication app(process.argc, process.argv);
    // A bridge left running at a time limit must not outlive the tool, on any way out.
    const auto killLeftChildren = qScopeGuard(KillLeftChildren);
    const QString adbPath = FromLocal(adbPathArg);

    // The listing tells whether the bridge runs and which devices it sees.
    TDeviceListing listing;
    int status = CliExit::Done;
    if (!ListDevices(adbPath, listing, status))
        return status;
    QString serial;
    if (!ChooseDevice(listing, serialArg, serial, status))
        return status;

    InstallInterruptHandlers();

    TRecordStore store;
    store.CreateFieldList();
    TAppNames names;
    names.SetAdbPathSource([adbPath] { return adbPath; });
    names.SetDeviceNameSource([serial] { return serial; });
    names.InitArrayAppList();
    store.SetAppLookup(&names);
    LoadFirstNames(names);

    TPrintingHost host(store, json ? RecordFormat::Json : RecordFormat::Tsv);
    const QString levelLetter = QString::fromLatin1(level.c_str());
    const auto stopRequested = [&host] { return InterruptRequested || host.Failed(); };

    // One pass per start of logcat: the first, and with --reconnect one more
    // each time the device comes back or logcat is started again.
    QTimer watch;
    watch.start(InterruptPollMs);
    QString since;
    status = CliExit::Done;
    for (;;) {
        const TAdbCommand command = AdbCommands::Logcat(adbPath, serial, levelLetter, since);
        TLogcatThread thread(&host, serial, levelLetter, command.program, command.arguments,
                             AdbCommands::WorkingFolder());
        QEventLoop loop;
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // Ctrl+C, a termination request or a closed output: the thread hands
        // over the lines that are whole, ends the child, and the loop ends with it.
        const QMetaObject::Connection poll = QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (stopRequested())
                thread.requestInterruption();
        });
        host.Restart().Started();
        thread.start();
        loop.exec();
        thread.wait();
        QObject::disconnect(poll);
        // The last hand-overs may still be queued behind the end of the loop.
        QCoreApplication::sendPostedEvents();
        if (stopRequested())
            break;

        // logcat ended by itself.
        const QDateTime lost = QDateTime::currentDateTime();
        const QString reason = TCaptureRestart::EndReason(thread.LastLine(), thread.ExitCode());
        const bool mayGoOn = host.Restart().Ended();
        bool ready = DeviceReady(adbPath, serial);
        if (!reconnect) {
            Say(ready ? QStringLiteral("logcat of %1 ended: %2").arg(serial, reason)
                      : QStringLiteral("device %1 went away").arg(serial));
            status = CliExit::CaptureEnded;
            break;
        }
        if (!mayGoOn) {
            Say(QStringLiteral("logcat of %1 ended %2 times in a row without a new record: %3")
                    .arg(serial)
                    .arg(TCaptureRestart::MaxFruitlessStarts)
                    .arg(reason));
            status = CliExit::CaptureEnded;
            break;
        }
        if (ready) {
            // Still there: start logcat again after a pause, if it still is then.
            if (!Pause(host.Restart().PauseMs(), stopRequested))
                break;
            ready = DeviceReady(adbPath, serial);
            if (ready) {
                host.Restarted();
                since = host.LastTime();
                continue;
            }
        }
        Say(QStringLiteral("device %1 went away; waiting up to 10 minutes for it").arg(serial));
        const WaitResult waited = WaitForDevice(adbPath, serial, stopRequested);
        if (waited == WaitResult::Stopped)
            break;
        if (waited == WaitResult::TimedOut) {
            Say(QStringLiteral("%1 did not come back within 10 minutes").arg(serial));
            status = CliExit::CaptureEnded;
            break;
        }
        Say(QStringLiteral("device %1 is back; the capture goes on").arg(serial));
        host.Resumed(lost, QDateTime::currentDateTime());
        since = host.LastTime();
    }
    watch.stop();
    names.Shutdown();
    store.SetAppLookup(nullptr);

    // A reader that went away (`| head`) ends the capture quietly.
    if (!host.Flush() && !host.ReaderGone())
        return CliError("cannot write output", CliExit::Failure);
    return status;
}
