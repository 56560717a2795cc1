// A capture through the real adb client and server, from the fake device of
// tests/fakedevice (a private server on its own port, a fake emulator that
// streams a 41-line sample log and then holds the stream open).

#include "adb/adbcommand.h"
#include "logcat/logcatthread.h"
#include "logcat/recordstore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class StoreHost : public ILogcatHost
{
public:
    TRecordStore store;
    QList<QByteArray> lines;
    QStringList calls;

    void TableView_BeginUpdate() override { calls.append(QStringLiteral("B")); }
    void TableView_EndUpdate() override { calls.append(QStringLiteral("E")); }
    void TableView_AutoScroll() override {}
    void MainForm_SohwInfoBox() override { calls.append(QStringLiteral("I")); }
    void MainForm_CloseInfoBox() override { calls.append(QStringLiteral("C")); }
    void UpdateLogList(const TLogLines& batch) override
    {
        for (qsizetype i = 0; i < batch.Count(); ++i)
            lines.append(batch.Line(i).toByteArray());
        store.AppendLines(batch);
    }
};

QByteArray RightTrimmed(QByteArray line)
{
    while (!line.isEmpty() && quint8(line.back()) <= 32)
        line.chop(1);
    return line;
}

} // namespace

class TestCaptureE2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void captureSampleThroughRealAdb();

private:
    bool RunHarness(const QStringList& args, QByteArray* output = nullptr);
    static bool PortFree(int port);

    QString m_harness;
    QString m_sample;
    std::unique_ptr<QTemporaryDir> m_state;
    int m_adbPort = 0;
    int m_devPort = 0;
    bool m_started = false;
    QByteArray m_savedHome;
};

void TestCaptureE2e::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("adb")).isEmpty())
        QSKIP("adb is not installed (Debian package adb); the end-to-end capture needs the real bridge");
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("python3 is not installed; the fake device needs it");
    const QDir fakeDevice(qEnvironmentVariable("TESSAVIEW_FAKEDEVICE"));
    m_harness = fakeDevice.filePath(QStringLiteral("harness.sh"));
    m_sample = fakeDevice.filePath(QStringLiteral("sample_logcat.txt"));
    QVERIFY2(QFile::exists(m_harness) && QFile::exists(m_sample),
             "TESSAVIEW_FAKEDEVICE must name tests/fakedevice (set by ctest)");
    m_savedHome = qgetenv("HOME");
}

bool TestCaptureE2e::PortFree(int port)
{
    // python3 is there anyway (the fake device); the core links no network module.
    QProcess probe;
    probe.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import socket,sys\ns=socket.socket()\ns.bind(('127.0.0.1',int(sys.argv[1])))"),
         QString::number(port)});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

bool TestCaptureE2e::RunHarness(const QStringList& args, QByteArray* output)
{
    QProcess harness;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STATE_DIR"), m_state->path());
    env.insert(QStringLiteral("ADB_PORT"), QString::number(m_adbPort));
    env.insert(QStringLiteral("DEV_PORT"), QString::number(m_devPort));
    harness.setProcessEnvironment(env);
    harness.setProcessChannelMode(QProcess::MergedChannels);
    harness.start(m_harness, args);
    const bool ok = harness.waitForFinished(90000) && harness.exitStatus() == QProcess::NormalExit &&
                    harness.exitCode() == 0;
    if (output)
        *output = harness.readAll();
    return ok;
}

void TestCaptureE2e::cleanup()
{
    if (m_started)
        RunHarness({QStringLiteral("stop")});
    m_started = false;
    qunsetenv("ANDROID_ADB_SERVER_PORT");
    qputenv("HOME", m_savedHome);
}

void TestCaptureE2e::captureSampleThroughRealAdb()
{
    m_state = std::make_unique<QTemporaryDir>();
    QVERIFY(m_state->isValid());

    // Ports away from the defaults, so another fake device or server on this
    // machine is left alone. The emulator probe covers odd ports 5555..5585.
    QByteArray output;
    for (int attempt = 0; attempt < 6 && !m_started; ++attempt) {
        const int salt = int((QCoreApplication::applicationPid() + attempt * 7) % 13);
        m_devPort = 5559 + 2 * salt;
        m_adbPort = 15137 + 10 * salt + attempt;
        if (!PortFree(m_devPort) || !PortFree(m_adbPort))
            continue;
        m_started = RunHarness({QStringLiteral("start"), QStringLiteral("--logcat"), m_sample}, &output);
        if (!m_started)
            RunHarness({QStringLiteral("stop")});
    }
    QVERIFY2(m_started, output.constData());
    const QString serial = QStringLiteral("emulator-%1").arg(m_devPort - 1);

    // The client inherits these; HOME keeps a server the client might start
    // by itself away from the real home folder.
    qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(m_adbPort));
    qputenv("HOME", QFile::encodeName(m_state->filePath(QStringLiteral("home"))));

    QList<QByteArray> expected;
    {
        QFile sample(m_sample);
        QVERIFY(sample.open(QIODevice::ReadOnly));
        for (const QByteArray& line : sample.readAll().split('\n'))
            if (!line.isEmpty())
                expected.append(RightTrimmed(line));
    }
    QCOMPARE(expected.size(), 41);

    StoreHost host;
    host.store.CreateFieldList();
    const TAdbCommand cmd = AdbCommands::Logcat(QString(), serial, QStringLiteral("V"));
    TLogcatThread thread(&host, serial, QStringLiteral("V"), cmd.program, cmd.arguments, m_state->path());
    QSignalSpy finished(&thread, &QThread::finished);
    thread.start();

    QTRY_COMPARE_WITH_TIMEOUT(host.lines.size(), expected.size(), 30000);
    // The stream stays open after the sample; the capture runs on until stopped.
    QVERIFY(thread.isRunning());
    QCOMPARE(host.lines, expected);

    thread.requestInterruption();
    QVERIFY(finished.wait(10000) || thread.isFinished());
    QVERIFY(thread.wait(5000));
    QCoreApplication::sendPostedEvents();

    QCOMPARE(host.calls.first(), QStringLiteral("B"));
    QCOMPARE(host.calls.count(QStringLiteral("I")), 1);
    QCOMPARE(host.calls.count(QStringLiteral("C")), 1);
    QCOMPARE(host.calls.count(QStringLiteral("B")), host.calls.count(QStringLiteral("E")));

    QCOMPARE(host.store.RecordCount(), qsizetype(41));
    const TLogRecord first = host.store.Record(TRecordIndex{1});
    QCOMPARE(first.recid, 2u);
    QCOMPARE(first.level, QStringLiteral("V"));
    QCOMPARE(first.time, QStringLiteral("01-02 10:00:00.000"));
    QCOMPARE(first.pid, QStringLiteral("4321"));
    QCOMPARE(first.tag, QStringLiteral("MyApp"));
    QCOMPARE(first.text, QStringLiteral("seq=000000 message"));

    // The device saw the command line as the client builds it from our
    // argument list.
    QFile fakeLog(m_state->filePath(QStringLiteral("fake.log")));
    QVERIFY(fakeLog.open(QIODevice::ReadOnly));
    QByteArray service;
    for (const QByteArray& line : fakeLog.readAll().split('\n'))
        if (line.contains("OPEN service=") && line.contains("exec logcat"))
            service = line;
    QVERIFY2(service.contains("-v") && service.contains("time") && service.contains("*:V"),
             service.constData());
}

QTEST_GUILESS_MAIN(TestCaptureE2e)
#include "tst_capture_e2e.moc"
