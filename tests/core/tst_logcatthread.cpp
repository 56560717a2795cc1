// The capture thread against the fake bridge: what reaches the host, in which
// order, and how the thread ends.

#include "adb/adbcommand.h"
#include "fakeadbfixture.h"
#include "logcat/logcatthread.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

// Records every hand-over as a letter: B/E bracket open/close, S autoscroll,
// U:n a batch of n lines, I/C info box shown/closed.
class FakeHost : public ILogcatHost
{
public:
    // Lines beyond this are only counted, so an endless flood stays small.
    static constexpr qsizetype KeepLines = 200000;

    QStringList calls;
    QList<QByteArray> lines;
    qsizetype lineCount = 0;
    qsizetype largestBatchBytes = 0;
    bool offMainThread = false;

    void TableView_BeginUpdate() override { Record(QStringLiteral("B")); }
    void TableView_EndUpdate() override { Record(QStringLiteral("E")); }
    void TableView_AutoScroll() override { Record(QStringLiteral("S")); }
    void MainForm_SohwInfoBox() override { Record(QStringLiteral("I")); }
    void MainForm_CloseInfoBox() override { Record(QStringLiteral("C")); }
    void UpdateLogList(const TLogLines& batch) override
    {
        Record(QStringLiteral("U:%1").arg(batch.Count()));
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < batch.Count(); ++i) {
            bytes += batch.Line(i).size();
            if (lines.size() < KeepLines)
                lines.append(batch.Line(i).toByteArray());
        }
        lineCount += batch.Count();
        largestBatchBytes = qMax(largestBatchBytes, bytes);
    }

private:
    void Record(const QString& call)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
        calls.append(call);
    }
};

} // namespace

class TestLogcatThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void lines_data();
    void lines();
    void handOverOrder_data();
    void handOverOrder();
    void passesArgumentsWithoutShell();
    void missingBridgeEndsAtOnce();
    void stop_data();
    void stop();
    void longBurstStillRepaints();
    void detachWhileBlockedInHandOver();
    void destroyWhileRunning();

private:
    // Writes `body` as the [logcat] section and starts a capture of it.
    std::unique_ptr<TLogcatThread> Start(const QByteArray& body, FakeHost& host,
                                         const QString& program = QString(),
                                         const QString& serial = QStringLiteral("emulator-5554"),
                                         const QString& level = QStringLiteral("V"));
    // Runs a capture to its end; fails the test if it does not end in time.
    void RunToEnd(TLogcatThread& thread);
    static bool ProcessAlive(const QString& pidFile);

    TFakeBridge m_bridge;
    QString m_floodFile;
    QList<QByteArray> m_floodLines;
};

void TestLogcatThread::initTestCase()
{
    QVERIFY(m_bridge.IsValid());
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);

    // About 3.4 MB of numbered lines: more than one read pass holds.
    m_floodFile = m_bridge.FilePath(QStringLiteral("flood.txt"));
    QFile flood(m_floodFile);
    QVERIFY(flood.open(QIODevice::WriteOnly));
    for (int i = 0; i < 40000; ++i) {
        const QByteArray line =
            "01-02 10:00:00.000 I/Flood( 4321): line " + QByteArray::number(i) + ' ' + QByteArray(40, 'x');
        m_floodLines.append(line);
        flood.write(line + "\r\n");
    }
    QVERIFY(m_floodLines.join("\r\n").size() > 3 * TLogcatThread::ReadLimit / 2);
}

void TestLogcatThread::init()
{
    TFakeBridge::StopLoggingArguments();
}

std::unique_ptr<TLogcatThread> TestLogcatThread::Start(const QByteArray& body, FakeHost& host,
                                                       const QString& program, const QString& serial,
                                                       const QString& level)
{
    if (!m_bridge.SetScenario("[logcat]\n" + body + "\n"))
        qFatal("cannot write the scenario");

    TAdbCommand cmd = AdbCommands::Logcat(TFakeBridge::Folder(), serial, level);
    if (!program.isEmpty())
        cmd.program = program;
    auto thread = std::make_unique<TLogcatThread>(&host, serial, level, cmd.program, cmd.arguments,
                                                  TFakeBridge::Folder());
    thread->start();
    return thread;
}

void TestLogcatThread::RunToEnd(TLogcatThread& thread)
{
    QVERIFY(thread.WaitDelivering(60000));
    // Nothing may arrive after the end.
    QCoreApplication::sendPostedEvents();
}

bool TestLogcatThread::ProcessAlive(const QString& pidFile)
{
    const qint64 pid = TFakeBridge::ReadPid(pidFile);
    if (pid <= 0)
        qFatal("no pid file");
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

void TestLogcatThread::lines_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QList<QByteArray>>("expected");

    QTest::newRow("CR LF, empty line kept, trailing blanks trimmed")
        << QByteArray("out a\\r\\n\\r\\nb  \\t\\r\\n") << QList<QByteArray>{"a", "", "b"};
    QTest::newRow("last line without line break")
        << QByteArray("out a\\r\\nlast") << QList<QByteArray>{"a", "last"};
    QTest::newRow("chunk ends inside a line")
        << QByteArray("out one\\r\\ntw\nsleep 100\nout o\\r\\nthree\\r\\n")
        << QList<QByteArray>{"one", "two", "three"};
    QTest::newRow("CR CR LF") << QByteArray("out a\\r\\r\\nb\\r\\r\\n") << QList<QByteArray>{"a", "b"};
    // A first line ending CR CR LF once kept every later bare LF inside one line.
    QTest::newRow("every LF ends a line, a CR inside stays")
        << QByteArray("out a\\r\\r\\nb\\nc\\r\\nd\\re\\n") << QList<QByteArray>{"a", "b", "c", "d\re"};
    QTest::newRow("LF-only stream") << QByteArray("out a\\nb\\r\\nc\\n\\nd")
                                    << QList<QByteArray>{"a", "b", "c", "", "d"};
    // U+C548 is EC 95 88; the sleep puts the halves into different reads.
    QTest::newRow("multi-byte character split between reads")
        << QByteArray("out msg \\xEC\\x95\nsleep 100\nout \\x88!\\r\\n")
        << QList<QByteArray>{"msg \xEC\x95\x88!"};
    QTest::newRow("NUL byte does not cut the chunk")
        << QByteArray("out a\\0b\\r\\nc\\r\\n") << QList<QByteArray>{QByteArray("a\0b", 3), "c"};
    QTest::newRow("invalid UTF-8 bytes kept")
        << QByteArray("out \\xFF\\xFE\\xC3 ok\\r\\n") << QList<QByteArray>{"\xFF\xFE\xC3 ok"};
    QTest::newRow("1 MB single line") << QByteArray("big 1048576 x\nout \\r\\nend\\r\\n")
                                      << QList<QByteArray>{QByteArray(1048576, 'x'), "end"};
    QTest::newRow("error printed, exit 1")
        << QByteArray("err error: device 'emulator-5554' not found\\n\nexit 1")
        << QList<QByteArray>{"error: device 'emulator-5554' not found"};
    QTest::newRow("more than one pass written at once, then exit")
        << QByteArray("file " + QFile::encodeName(m_floodFile) + "\nexit 0") << m_floodLines;
}

void TestLogcatThread::lines()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QList<QByteArray>, expected);

    FakeHost host;
    auto thread = Start(scenario, host);
    RunToEnd(*thread);

    QCOMPARE(host.lines.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(host.lines[i] == expected[i], qPrintable(QStringLiteral("line %1 differs").arg(i)));
    QVERIFY(!host.offMainThread);
    QVERIFY(host.largestBatchBytes <= TLogcatThread::ReadLimit);
    // Bracket and info box are closed whatever the stream looked like.
    QCOMPARE(host.calls.count(QStringLiteral("B")), host.calls.count(QStringLiteral("E")));
    QCOMPARE(host.calls.count(QStringLiteral("I")), 1);
    QCOMPARE(host.calls.count(QStringLiteral("C")), 1);
    QVERIFY(host.calls.lastIndexOf(QStringLiteral("E")) > host.calls.lastIndexOf(QStringLiteral("B")));
}

void TestLogcatThread::handOverOrder_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("silent child") << QByteArray("exit 0") << QStringList{};
    QTest::newRow("one burst, child ends")
        << QByteArray("out a\\r\\nb\\r\\n\nexit 0") << QStringList{"B", "I", "U:2", "S", "E", "S", "C"};
    // The pause is a quiet poll: bracket and info box close there, the next
    // burst opens a new bracket and shows no second info box.
    QTest::newRow("burst, quiet, burst")
        << QByteArray("out a\\r\\nb\\r\\n\nsleep 500\nout c\\r\\n\nexit 0")
        << QStringList{"B", "I", "U:2", "S", "E", "S", "C", "B", "U:1", "S", "E", "S"};
    QTest::newRow("output without a line end")
        << QByteArray("out a\nsleep 500\nout b\nsleep 500")
        << QStringList{"B", "I", "E", "S", "C", "B", "E", "S", "U:1", "S"};
}

void TestLogcatThread::handOverOrder()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, expected);

    FakeHost host;
    auto thread = Start(scenario, host);
    RunToEnd(*thread);
    QCOMPARE(host.calls, expected);
}

void TestLogcatThread::passesArgumentsWithoutShell()
{
    m_bridge.LogArguments();
    FakeHost host;
    // Blanks, quotes and shell syntax stay inside one argument.
    const QString serial = QStringLiteral("odd serial; $(x) 'q'");
    auto thread = Start("out ok\\r\\n", host, QString(), serial, QStringLiteral("W"));
    RunToEnd(*thread);

    QFile log(m_bridge.ArgLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList args;
    for (const QJsonValue& v : QJsonDocument::fromJson(log.readAll()).array())
        args.append(v.toString());
    QCOMPARE(args, QStringList({"-s", serial, "logcat", "-v", "time", "*:W"}));
    QCOMPARE(host.lines, QList<QByteArray>{"ok"});
}

void TestLogcatThread::missingBridgeEndsAtOnce()
{
    FakeHost host;
    auto thread = Start("out never\\r\\n", host, m_bridge.FilePath(QStringLiteral("no-such-folder/adb")));
    RunToEnd(*thread);
    QVERIFY(host.calls.isEmpty());
}

void TestLogcatThread::stop_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QByteArray>("lastLine"); // empty: not checked

    // A stop never makes a record of a line without its end.
    QTest::newRow("silent after a fragment: it is dropped")
        << QByteArray("out a\\r\\npartial\nhang") << QByteArray("a");
    QTest::newRow("endless paced stream")
        << QByteArray("tick forever 2 01-02 I/T( 1): {n}\\r\\n") << QByteArray();
    QTest::newRow("endless flood") << QByteArray("repeat forever 01-02 I/T( 1): flood {n}\\r\\n")
                                   << QByteArray();
}

void TestLogcatThread::stop()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QByteArray, lastLine);

    const QString pidFile = m_bridge.FilePath(QStringLiteral("stop.pid"));
    QFile::remove(pidFile);
    FakeHost host;
    auto thread = Start("pidfile " + QFile::encodeName(pidFile) + "\n" + scenario, host);
    QTRY_VERIFY_WITH_TIMEOUT(host.lineCount >= 1, 30000);
    QVERIFY(ProcessAlive(pidFile));

    thread->requestInterruption();
    // One poll plus the hand-overs in progress; the bound is generous for a
    // loaded machine, not a speed figure.
    QVERIFY(thread->WaitDelivering(10000));
    RunToEnd(*thread);

    QVERIFY(!ProcessAlive(pidFile));
    if (!lastLine.isEmpty())
        QCOMPARE(host.lines.last(), lastLine);
    QCOMPARE(host.calls.count(QStringLiteral("B")), host.calls.count(QStringLiteral("E")));
    QCOMPARE(host.calls.count(QStringLiteral("I")), host.calls.count(QStringLiteral("C")));
    // Numbered lines arrive complete and in order.
    qsizetype number = 0;
    for (const QByteArray& line : host.lines) {
        const qsizetype colon = line.lastIndexOf(' ');
        if (!line.startsWith("01-02"))
            continue;
        const qsizetype n = line.mid(colon + 1).toLongLong();
        QCOMPARE(n, number + 1);
        number = n;
    }
}

void TestLogcatThread::longBurstStillRepaints()
{
    // A device that logs faster than the poll never leaves a quiet poll: the
    // view must still be released (and scrolled) while the stream goes on.
    FakeHost host;
    auto thread = Start("tick forever 2 01-02 10:00:00.000 I/Busy( 1): {n}\\r\\n", host);
    QTRY_VERIFY_WITH_TIMEOUT(host.calls.count(QStringLiteral("E")) >= 2, 30000);
    const qsizetype seen = host.lineCount;
    QTRY_VERIFY_WITH_TIMEOUT(host.lineCount > seen, 30000); // still streaming
    const qsizetype firstEnd = host.calls.indexOf(QStringLiteral("E"));
    QCOMPARE(host.calls.value(firstEnd + 1), QStringLiteral("S"));
    QCOMPARE(host.calls.value(firstEnd + 2), QStringLiteral("C")); // the loading notice goes too
    thread->requestInterruption();
    RunToEnd(*thread);
    QCOMPARE(host.calls.count(QStringLiteral("B")), host.calls.count(QStringLiteral("E")));
}

void TestLogcatThread::detachWhileBlockedInHandOver()
{
    const QString pidFile = m_bridge.FilePath(QStringLiteral("detach.pid"));
    QFile::remove(pidFile);
    FakeHost host;
    auto thread = Start("pidfile " + QFile::encodeName(pidFile) + "\ntick forever 2 line {n}\\r\\n", host);
    QTRY_VERIFY_WITH_TIMEOUT(host.lineCount >= 3, 30000);

    // The main thread now stays away from its event loop, as a window closing
    // would; the stream goes on, so the capture thread soon blocks in its
    // next hand-over. The pause only makes that likely; both paths must end.
    QThread::msleep(300);
    const QStringList before = host.calls;
    thread->Detach();
    QVERIFY(thread->WaitDelivering(10000));
    QVERIFY(thread->isFinished());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(host.calls, before);
    QVERIFY(!ProcessAlive(pidFile));
}

void TestLogcatThread::destroyWhileRunning()
{
    const QString pidFile = m_bridge.FilePath(QStringLiteral("destroy.pid"));
    QFile::remove(pidFile);
    FakeHost host;
    auto thread = Start("pidfile " + QFile::encodeName(pidFile) + "\ntick forever 2 line {n}\\r\\n", host);
    QTRY_VERIFY_WITH_TIMEOUT(host.lineCount >= 3, 30000);
    QThread::msleep(100);
    const qsizetype callsBefore = host.calls.size();
    thread.reset();
    QCoreApplication::processEvents();
    QCOMPARE(host.calls.size(), callsBefore);
    QVERIFY(!ProcessAlive(pidFile));
}

QTEST_GUILESS_MAIN(TestLogcatThread)
#include "tst_logcatthread.moc"
