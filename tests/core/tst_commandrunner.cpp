// The one-shot command runner against the fake bridge: line cutting for the
// callback and for the output list, the time limit and its callback, children
// left running and their end when the program quits, the 1 MiB cap, and runs
// on a worker thread that is asked to stop.

#include "adb/adbcommand.h"
#include "adb/commandrunner.h"
#include "base/threadsync.h"
#include "fakeadbfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <signal.h>
#include <stdexcept>

namespace {

struct TCall
{
    QString line;
    int seconds = 0;
};

// Everything one run gives back.
struct TRun
{
    quint32 result = 0;
    QStringList output;
    quint32 exitCode = 0;
    QList<TCall> calls;
    QThread* callbackThread = nullptr;
    qint64 elapsedMs = 0;
};

bool Alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Ended and reaped: a zombie still answers kill(pid, 0).
bool Gone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

// The callback value -1 leaves the seconds alone; any other value is set.
TNewLineCallback Recorder(TRun& run, int setSeconds = -1)
{
    return [&run, setSeconds](const QString& line, int& seconds) {
        run.calls.append({line, seconds});
        run.callbackThread = QThread::currentThread();
        if (setSeconds >= 0)
            seconds = setSeconds;
    };
}

QStringList Lines(const QList<TCall>& calls)
{
    QStringList lines;
    for (const TCall& c : calls)
        lines.append(c.line);
    return lines;
}

} // namespace

class TestCommandRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void lines_data();
    void lines();
    void notStarted();
    void argumentsPassedAsGiven();
    void timeLimitLeavesChildRunning();
    void callbackTimeBudget_data();
    void callbackTimeBudget();
    void bufferLimit_data();
    void bufferLimit();
    void callbackExceptionPropagates();
    void workerThread();
    void killLeftChildren();
    void quitKillsLeftChildren_data();
    void quitKillsLeftChildren();

private:
    void UseScenario(const QByteArray& script);
    qint64 ReadPid() const { return TFakeBridge::ReadPid(m_bridge.PidPath()); }
    TRun Run(int limit, int setSeconds = -1, bool withCallback = true);

    TFakeBridge m_bridge;
};

void TestCommandRunner::initTestCase()
{
    QVERIFY(m_bridge.IsValid());
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
}

// Qt's warnings point at misuse across threads (timers, parents).
void TestCommandRunner::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

// A failed check must not leave a hanging child behind.
void TestCommandRunner::cleanup()
{
    const qint64 pid = ReadPid();
    if (QTest::currentTestFailed() && Alive(pid))
        ::kill(pid_t(pid), SIGKILL);
}

// `PIDFILE` in a script becomes the test's pid file.
void TestCommandRunner::UseScenario(const QByteArray& script)
{
    QFile::remove(m_bridge.PidPath());
    QByteArray text = script;
    QVERIFY(m_bridge.SetScenario(text.replace("PIDFILE", QFile::encodeName(m_bridge.PidPath()))));
}

TRun TestCommandRunner::Run(int limit, int setSeconds, bool withCallback)
{
    TRun run;
    QElapsedTimer timer;
    timer.start();
    run.result = DSiExecuteAndCapture(TFakeBridge::Program(), {QStringLiteral("devices")}, run.output,
                                      QString(), run.exitCode, limit,
                                      withCallback ? Recorder(run, setSeconds) : TNewLineCallback());
    run.elapsedMs = timer.elapsed();
    return run;
}

void TestCommandRunner::lines_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("callbackLines");
    QTest::addColumn<bool>("endsInFragment");
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<int>("exitCode");

    const QString han = QString::fromUtf8("\xED\x95\x9C");
    QTest::newRow("crlf, last line unterminated")
        << QByteArray(R"(out a\r\nb\r\nc)") << QStringList{"a", "b", "c"} << true
        << QStringList{"a", "b", "c"} << 0;
    QTest::newRow("bare lf") << QByteArray(R"(out x\ny\n)") << QStringList{"x", "y"} << false
                             << QStringList{"x", "y"} << 0;
    QTest::newRow("cr cr lf") << QByteArray(R"(out p\r\r\nq\r\n)") << QStringList{"p\r", "q"} << false
                              << QStringList{"p", "", "q"} << 0;
    // Every LF ends a line for the callback, whatever the first line end was.
    QTest::newRow("mixed, first line cr cr lf")
        << QByteArray(R"(out p\r\r\nb\nc\r\nd\n)") << QStringList{"p\r", "b", "c", "d"} << false
        << QStringList{"p", "", "b", "c", "d"} << 0;
    QTest::newRow("crlf inside an lf stream") << QByteArray(R"(out x\ny\r\nz)") << QStringList{"x", "y", "z"}
                                              << true << QStringList{"x", "y", "z"} << 0;
    QTest::newRow("character split across writes")
        << QByteArray("out A\\xED\\x95\nsleep 150\nout \\x9C B\\r\\n\\xED\\x95\\x9C\\r\\n")
        << QStringList{"A" + han + " B", han} << false << QStringList{"A" + han + " B", han} << 0;
    QTest::newRow("line end split across writes")
        << QByteArray("out a\\r\nsleep 150\nout \\nb\\r\\n") << QStringList{"a", "b"} << false
        << QStringList{"a", "b"} << 0;
    QTest::newRow("output stops at nul") << QByteArray(R"(out a\r\nb\0c\r\nd\r\n)")
                                         << QStringList{"a", "b", "d"} << false << QStringList{"a", "b"} << 0;
    QTest::newRow("stderr merged") << QByteArray("out o\\r\\n\nsleep 50\nerr e\\r\\n")
                                   << QStringList{"o", "e"} << false << QStringList{"o", "e"} << 0;
    QTest::newRow("no output") << QByteArray("exit 3") << QStringList{} << false << QStringList{} << 3;
}

void TestCommandRunner::lines()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, callbackLines);
    QFETCH(bool, endsInFragment);
    QFETCH(QStringList, output);
    QFETCH(int, exitCode);
    UseScenario(script);

    TRun run;
    run.output = QStringList{"stale"};
    // A limit far beyond any run: a line handed over while the child runs has
    // seconds left; only the fragment after the loop gets 0.
    const int limit = 60;
    run.result = DSiExecuteAndCapture(TFakeBridge::Program(), {QStringLiteral("devices")}, run.output,
                                      QString(), run.exitCode, limit, Recorder(run));
    QVERIFY(run.result != 0);
    QVERIFY(LastRunnerError().isEmpty());
    QCOMPARE(Lines(run.calls), callbackLines);
    QCOMPARE(run.output, output);
    QCOMPARE(run.exitCode, quint32(exitCode));
    for (qsizetype i = 0; i < run.calls.size(); ++i) {
        const bool fragment = endsInFragment && i == run.calls.size() - 1;
        const int seconds = run.calls[i].seconds;
        if (fragment)
            QCOMPARE(seconds, 0);
        else
            QVERIFY2(seconds > 0 && seconds <= limit, qPrintable(QString::number(seconds)));
    }

    // Without a callback the output list is the same.
    UseScenario(script);
    const TRun plain = Run(10, -1, false);
    QCOMPARE(plain.output, output);
}

void TestCommandRunner::notStarted()
{
    TRun run;
    run.output = QStringList{"keep"};
    run.exitCode = 1234;
    run.result =
        DSiExecuteAndCapture(m_bridge.FilePath(QStringLiteral("missing/adb")), {QStringLiteral("devices")},
                             run.output, QString(), run.exitCode, 5, Recorder(run));
    QCOMPARE(run.result, 0u);
    QCOMPARE(run.output, QStringList{"keep"});
    QCOMPARE(run.exitCode, 1234u);
    QVERIFY(run.calls.isEmpty());
    QVERIFY(!LastRunnerError().isEmpty());

    // A working folder that does not exist keeps the child from starting too.
    QStringList output;
    quint32 exitCode = 7;
    QCOMPARE(DSiExecuteAndCapture(TFakeBridge::Program(), {}, output,
                                  m_bridge.FilePath(QStringLiteral("nowhere")), exitCode, 5),
             0u);
    QVERIFY(!LastRunnerError().isEmpty());
    QCOMPARE(exitCode, 7u);

    // The next call that starts its child clears the message.
    UseScenario("out ok\\n");
    const TRun ok = Run(5);
    QVERIFY(ok.result != 0);
    QVERIFY(LastRunnerError().isEmpty());
}

// Blanks, quotes and shell characters stay inside their argument; the
// command overload starts in the program's folder.
void TestCommandRunner::argumentsPassedAsGiven()
{
    m_bridge.ClearArgLog();
    m_bridge.LogArguments();
    UseScenario("out Success\\r\\n");
    const TAdbCommand command = AdbCommands::Install(TFakeBridge::Folder(), QStringLiteral("emulator 5554"),
                                                     QStringLiteral("/tmp/a \"b\"; $(x).apk"));
    QStringList output;
    quint32 exitCode = 99;
    QVERIFY(DSiExecuteAndCapture(command, output, exitCode) != 0);
    TFakeBridge::StopLoggingArguments();
    QCOMPARE(output, QStringList{"Success"});
    QCOMPARE(exitCode, 0u);

    QFile log(m_bridge.ArgLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QJsonArray args = QJsonDocument::fromJson(log.readAll().trimmed()).array();
    QCOMPARE(args.toVariantList(), QVariant(command.arguments).toList());
}

void TestCommandRunner::timeLimitLeavesChildRunning()
{
    UseScenario("pidfile PIDFILE\nout partial\\r\\nmore\nhang\n");
    const int pendingBefore = PendingReapCount();
    const TRun run = Run(1);
    QVERIFY2(run.elapsedMs < 10000, qPrintable(QString::number(run.elapsedMs)));
    QCOMPARE(run.exitCode, StillActiveExitCode);
    QCOMPARE(run.output, (QStringList{"partial", "more"}));
    QCOMPARE(Lines(run.calls), (QStringList{"partial", "more"}));
    QCOMPARE(run.calls.last().seconds, 0);

    const qint64 pid = ReadPid();
    QCOMPARE(qint64(run.result), pid);
    QVERIFY(Alive(pid));
    QCOMPARE(PendingReapCount(), pendingBefore + 1);

    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QTRY_COMPARE(PendingReapCount(), pendingBefore);
}

// The limit moves only when a callback changes the seconds it is given.
void TestCommandRunner::callbackTimeBudget_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("setSeconds");
    QTest::addColumn<int>("lineCount"); // 0: the child is still running

    // A line every 100 ms for about 1 s under a 3 s limit: recounting the
    // remaining whole seconds at each line would end the wait after ~0.3 s.
    QTest::newRow("unchanged value keeps the limit")
        << QByteArray("tick 10 100 line {n}\\r\\n") << 3 << -1 << 10;
    QTest::newRow("raised value outlasts the limit")
        << QByteArray("tick 25 100 line {n}\\r\\n") << 1 << 2 << 25;
    QTest::newRow("zero ends the wait")
        << QByteArray("pidfile PIDFILE\ntick 300 100 line {n}\\r\\n") << 30 << 0 << 0;
}

void TestCommandRunner::callbackTimeBudget()
{
    QFETCH(QByteArray, script);
    QFETCH(int, limit);
    QFETCH(int, setSeconds);
    QFETCH(int, lineCount);
    UseScenario(script);
    const int pendingBefore = PendingReapCount();

    const TRun run = Run(limit, setSeconds);
    if (lineCount > 0) {
        QCOMPARE(run.exitCode, 0u);
        QCOMPARE(run.output.size(), lineCount);
        QCOMPARE(run.output.last(), QStringLiteral("line %1").arg(lineCount));
        QCOMPARE(Lines(run.calls), run.output);
    } else {
        QCOMPARE(run.exitCode, StillActiveExitCode);
        QVERIFY2(run.elapsedMs < 10000, qPrintable(QString::number(run.elapsedMs)));
        QVERIFY(!run.calls.isEmpty());
        const qint64 pid = ReadPid();
        QVERIFY(Alive(pid));
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_COMPARE(PendingReapCount(), pendingBefore);
    }
}

void TestCommandRunner::bufferLimit_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("full");
    QTest::newRow("one byte short") << qint64(CaptureBufferLimit - 1) << false;
    QTest::newRow("exactly 1 MiB") << qint64(CaptureBufferLimit) << true;
    QTest::newRow("4 MiB") << qint64(4 * CaptureBufferLimit) << true;
}

// A full buffer stops the child (it would otherwise print on) and fails.
void TestCommandRunner::bufferLimit()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, full);
    UseScenario("pidfile PIDFILE\nbig " + QByteArray::number(bytes) + " x\n" + (full ? "hang\n" : ""));
    const int pendingBefore = PendingReapCount();
    TRun run;
    run.output = QStringList{"untouched"};
    bool thrown = false;
    try {
        run.result = DSiExecuteAndCapture(TFakeBridge::Program(), {QStringLiteral("devices")}, run.output,
                                          QString(), run.exitCode, 30, Recorder(run));
    } catch (const ECaptureBufferFull& e) {
        thrown = true;
        QCOMPARE(QByteArray(e.what()), QByteArray("DSiExecuteAndCapture: Buffer full!"));
    }
    QCOMPARE(thrown, full);
    const qint64 pid = ReadPid();
    QVERIFY(pid > 0);
    if (full) {
        QCOMPARE(run.output, QStringList{"untouched"});
        QVERIFY(!Alive(pid));
        QCOMPARE(PendingReapCount(), pendingBefore);
    } else {
        QCOMPARE(run.exitCode, 0u);
        QCOMPARE(run.output, QStringList{QString(bytes, QLatin1Char('x'))});
        QCOMPARE(run.calls.size(), 1);
        QCOMPARE(run.calls.first().line.size(), bytes);
    }
}

void TestCommandRunner::callbackExceptionPropagates()
{
    UseScenario("pidfile PIDFILE\ntick forever 50 line {n}\\r\\n");
    const int pendingBefore = PendingReapCount();
    QStringList output{"untouched"};
    quint32 exitCode = 5;
    int calls = 0;
    const auto failing = [&calls](const QString&, int&) {
        ++calls;
        throw std::runtime_error("callback failed");
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DSiExecuteAndCapture(TFakeBridge::Program(), {}, output,
                                                                      QString(), exitCode, 30, failing));
    QCOMPARE(calls, 1);
    QCOMPARE(output, QStringList{"untouched"});
    QCOMPARE(exitCode, 5u);

    // The child is left to run, held by the reaper until it ends.
    const qint64 pid = ReadPid();
    QVERIFY(Alive(pid));
    QCOMPARE(PendingReapCount(), pendingBefore + 1);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QTRY_COMPARE(PendingReapCount(), pendingBefore);
}

// On a worker thread: callbacks run there, and a stop request kills the
// child instead of leaving it; a child left at the time limit there is reaped
// by the application's thread.
void TestCommandRunner::workerThread()
{
    UseScenario("out one\\r\\ntwo\\r\\n\npidfile PIDFILE\nhang\n");
    const int pendingBefore = PendingReapCount();
    TRun run;
    std::unique_ptr<QThread> worker(QThread::create([&run] {
        run.result = DSiExecuteAndCapture(TFakeBridge::Program(), {}, run.output, QString(), run.exitCode, 60,
                                          Recorder(run));
    }));
    SyncOnThreadEnd(worker.get());
    worker->start();
    QTRY_VERIFY(ReadPid() > 0);
    const qint64 pid = ReadPid();
    worker->requestInterruption();
    QVERIFY(worker->wait(30000));
    SyncAcquire(worker.get());

    QCOMPARE(qint64(run.result), pid);
    QCOMPARE(run.callbackThread, worker.get());
    QCOMPARE(Lines(run.calls), (QStringList{"one", "two"}));
    QCOMPARE(run.output, (QStringList{"one", "two"}));
    QTRY_VERIFY(Gone(pid));
    QTRY_COMPARE(PendingReapCount(), pendingBefore);

    // A child that ends on its own while its worker is gone is reaped as well.
    UseScenario("out x\\r\\n\nsleep 1500\n");
    TRun late;
    std::unique_ptr<QThread> second(QThread::create([&late] {
        late.result =
            DSiExecuteAndCapture(TFakeBridge::Program(), {}, late.output, QString(), late.exitCode, 0);
    }));
    SyncOnThreadEnd(second.get());
    second->start();
    QVERIFY(second->wait(30000));
    SyncAcquire(second.get());
    QCOMPARE(late.exitCode, StillActiveExitCode);
    QCOMPARE(PendingReapCount(), pendingBefore + 1);
    QTRY_COMPARE_WITH_TIMEOUT(PendingReapCount(), pendingBefore, 20000);
}

namespace {

// A hanging bridge whose first line ends the wait, so it is left running
// only once its pid file is written.
const QByteArray LeftChildScript = "pidfile PIDFILE\nout started\\r\\n\nhang\n";

quint32 LeaveChild()
{
    QStringList output;
    quint32 exitCode = 0;
    DSiExecuteAndCapture(TFakeBridge::Program(), {}, output, QString(), exitCode, 60,
                         [](const QString&, int& seconds) { seconds = 0; });
    return exitCode;
}

quint32 LeaveChildOnWorker()
{
    quint32 exitCode = 0;
    std::unique_ptr<QThread> worker(QThread::create([&exitCode] { exitCode = LeaveChild(); }));
    SyncOnThreadEnd(worker.get());
    worker->start();
    worker->wait();
    SyncAcquire(worker.get());
    return exitCode;
}

} // namespace

// Children left from the main thread and from a worker (its hand-over not yet
// delivered: no events run in between) both end.
void TestCommandRunner::killLeftChildren()
{
    const int pendingBefore = PendingReapCount();
    QList<qint64> pids;
    const auto stopLeftovers = qScopeGuard([&pids] {
        for (const qint64 pid : std::as_const(pids))
            if (Alive(pid))
                ::kill(pid_t(pid), SIGKILL);
    });
    for (const bool onWorker : {false, true}) {
        UseScenario(LeftChildScript);
        QCOMPARE(onWorker ? LeaveChildOnWorker() : LeaveChild(), StillActiveExitCode);
        pids.append(ReadPid());
        QVERIFY(Alive(pids.last()));
    }
    QCOMPARE(PendingReapCount(), pendingBefore + 2);

    KillLeftChildren();
    QVERIFY(Gone(pids[0]));
    QVERIFY(Gone(pids[1]));
    QCOMPARE(PendingReapCount(), pendingBefore);
}

// The real end of a program, in a child copy of this test (see main): the
// first child left creates the reaper on the given thread, then the program
// either returns from exec() or destroys its application without one.
void TestCommandRunner::quitKillsLeftChildren_data()
{
    QTest::addColumn<QString>("thread");
    QTest::addColumn<QString>("end");
    QTest::newRow("main thread, exec returns") << "main"
                                               << "exec";
    QTest::newRow("main thread, no event loop") << "main"
                                                << "destroy";
    QTest::newRow("worker, exec returns") << "worker"
                                          << "exec";
    QTest::newRow("worker, no event loop") << "worker"
                                           << "destroy";
}

void TestCommandRunner::quitKillsLeftChildren()
{
    QFETCH(QString, thread);
    QFETCH(QString, end);
    UseScenario(LeftChildScript);
    QProcess program;
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--leave-child"), thread, end});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Any warning (a QProcess destroyed while running, a timer touched from
    // another thread) shows a misuse.
    QCOMPARE(program.readAllStandardError(), QByteArray());
    QCOMPARE(program.exitCode(), 0);
    const qint64 pid = ReadPid();
    QVERIFY(pid > 0);
    QTRY_VERIFY(Gone(pid));
}

// --leave-child main|worker exec|destroy: leaves one child at its time limit,
// then ends. Exits 3 when the child was not left running.
static int LeaveChildAndEnd(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool onWorker = qstrcmp(argv[2], "worker") == 0;
    if ((onWorker ? LeaveChildOnWorker() : LeaveChild()) != StillActiveExitCode)
        return 3;
    if (qstrcmp(argv[3], "exec") == 0) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return app.exec();
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--leave-child") == 0)
        return LeaveChildAndEnd(argc, argv);
    QCoreApplication app(argc, argv);
    TestCommandRunner test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commandrunner.moc"
