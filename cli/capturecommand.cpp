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
    TPrintingHost(TRecordStore& store, RecordFormat format) : m_store(store), m_format(format), m_out(stdout, false)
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
        if (m_resume.Replaying()) {
            m_fresh.Clear();
            m_resume.Filter(lines, m_fresh);
            m_store.AppendLines(m_fresh);
        } else {
            m_store.AppendLines(lines);
        }
        PrintStored();
    }

    // The device came back: the separator record, then the resumed lines.
    void Resumed(const QDateTime& lost, const QDateTime& back)
    {
        m_store.AppendLogLine(m_resume.Resumed(lost, back));
        PrintStored();
    }

    QString LastTime() const { return m_resume.LastTime(); }

    bool Flush() { return m_out.Flush(); }
    bool Failed() const { return m_out.Failed(); }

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
    TLogLines m_fresh;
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

// --reconnect: lists the devices every ReconnectListMs until `serial` is ready
// again (true), or the wait is over or the capture is stopped (false).
template <typename TStop>
bool WaitForDevice(const QString& adbPath, const QString& serial, TStop stopRequested)
{
    QElapsedTimer waited;
    waited.start();
    while (!stopRequested()) {
        if (ReadyDevices(RunDeviceListing(adbPath).lines).contains(serial))
            return true;
        if (waited.elapsed() >= ReconnectWaitMs) {
            std::fprintf(stderr, "tessaview-cli: %s did not come back within 10 minutes\n", qPrintable(serial));
            return false;
        }
        // Short steps, so Ctrl+C is seen at once; events (a name listing's
        // hand-over) run meanwhile.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < ReconnectListMs && !stopRequested()) {
            QEventLoop step;
            QTimer::singleShot(InterruptPollMs, &step, &QEventLoop::quit);
            step.exec();
        }
    }
    return false;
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

    // One pass per connection: the first, and with --reconnect one more each
    // time the device comes back.
    QTimer watch;
    watch.start(InterruptPollMs);
    QString since;
    for (;;) {
        const TAdbCommand command = AdbCommands::Logcat(adbPath, serial, levelLetter, since);
        TLogcatThread thread(&host, serial, levelLetter, command.program, command.arguments,
                             AdbCommands::WorkingFolder());
        QEventLoop loop;
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // Ctrl+C, a termination request or a closed output: the thread hands
        // over what is pending, ends the child, and the loop ends with it.
        const QMetaObject::Connection poll = QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (stopRequested())
                thread.requestInterruption();
        });
        thread.start();
        loop.exec();
        thread.wait();
        QObject::disconnect(poll);
        // The last hand-overs may still be queued behind the end of the loop.
        QCoreApplication::sendPostedEvents();
        if (!reconnect || stopRequested())
            break;

        const QDateTime lost = QDateTime::currentDateTime();
        if (!WaitForDevice(adbPath, serial, stopRequested))
            break;
        host.Resumed(lost, QDateTime::currentDateTime());
        since = host.LastTime();
    }
    watch.stop();
    names.Shutdown();
    store.SetAppLookup(nullptr);

    if (!host.Flush())
        return CliError("cannot write output", CliExit::Failure);
    return CliExit::Done;
}
