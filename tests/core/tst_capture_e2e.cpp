// A capture through the real adb client and server, from the fake device of
// tests/fakedevice (a private server on its own port, a fake emulator that
// streams a log file and then holds the stream open).

#include "adb/adbcommand.h"
#include "connecteddevice.h"
#include "fakedevicefixture.h"
#include "logcat/logcatthread.h"
#include "logcat/logparser.h"
#include "logcat/recordstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

#include <signal.h>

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
    void mixedLineEndsThroughRealAdb();
    void captureGoesOnAfterReconnect();
    void stopMidFloodKeepsWholeLines();
    void cliStopMidFloodKeepsWholeLines();
    void cliSaysDeviceWentAway();
    void cliEndsLogcatStorm();

private:
    TFakeDevice m_device;
    QString m_sample;
};

void TestCaptureE2e::initTestCase()
{
    const QString why = TFakeDevice::Unavailable();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    m_sample = TFakeDevice::File(QStringLiteral("sample_logcat.txt"));
}

void TestCaptureE2e::cleanup()
{
    m_device.Stop();
}

void TestCaptureE2e::captureSampleThroughRealAdb()
{
    QByteArray output;
    QVERIFY2(m_device.Start({QStringLiteral("--logcat"), m_sample}, &output), output.constData());
    const QString serial = m_device.Serial();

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
    TLogcatThread thread(&host, serial, QStringLiteral("V"), cmd.program, cmd.arguments,
                         m_device.StatePath());
    thread.start();

    QTRY_COMPARE_WITH_TIMEOUT(host.lines.size(), expected.size(), 30000);
    // The stream stays open after the sample; the capture runs on until stopped.
    QVERIFY(thread.isRunning());
    QCOMPARE(host.lines, expected);

    thread.requestInterruption();
    QVERIFY(thread.WaitDelivering(10000));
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
    QByteArray service;
    for (const QByteArray& line : m_device.FakeLog().split('\n'))
        if (line.contains("OPEN service=") && line.contains("exec logcat"))
            service = line;
    QVERIFY2(service.contains("-v") && service.contains("time") && service.contains("*:V"),
             service.constData());
}

// A device whose app message ends in CR prints CR CR LF for that line and LF
// or CR LF for the others. Every line must still become its own record: once
// a first line ending CR CR LF made the capture pile all later lines into one.
void TestCaptureE2e::mixedLineEndsThroughRealAdb()
{
    // Each line with the line end the device prints after it.
    const QList<std::pair<QByteArray, QByteArray>> printed = {
        {"12-13 10:00:00.123 I/Tag( 123): msg ends in CR", "\r\r\n"},
        {"12-13 10:00:00.124 D/Tag( 123): lf one", "\n"},
        {"12-13 10:00:00.125 D/Other( 456): lf two", "\n"},
        {"12-13 10:00:00.126 W/Tag( 123): crlf line", "\r\n"},
        {"12-13 10:00:00.127 E/Other( 456): lf three", "\n"},
        {"12-13 10:00:00.128 I/Tag( 123): lf four", "\n"},
        {"12-13 10:00:00.129 V/Tag( 123): lf five", "\n"},
    };
    QByteArray log;
    QList<QByteArray> bodies;
    for (const auto& [body, end] : printed) {
        log += body + end;
        bodies << body;
    }

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString logPath = folder.filePath(QStringLiteral("mixed.log"));
    {
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(log), log.size());
    }

    QByteArray output;
    QVERIFY2(
        m_device.Start({QStringLiteral("--logcat"), logPath, QStringLiteral("--eol"), QStringLiteral("keep")},
                       &output),
        output.constData());
    const QString serial = m_device.Serial();

    // The bridge passes the file's line ends on unchanged; otherwise this
    // test would not see the mixed stream at all.
    QProcess dump;
    dump.start(QStringLiteral("adb"), {QStringLiteral("-s"), serial, QStringLiteral("logcat"),
                                       QStringLiteral("-d"), QStringLiteral("-v"), QStringLiteral("time")});
    QVERIFY(dump.waitForFinished(30000));
    QCOMPARE(dump.readAllStandardOutput(), log);

    StoreHost host;
    host.store.CreateFieldList();
    const TAdbCommand cmd = AdbCommands::Logcat(QString(), serial, QStringLiteral("V"));
    TLogcatThread thread(&host, serial, QStringLiteral("V"), cmd.program, cmd.arguments,
                         m_device.StatePath());
    thread.start();

    // The stream stays open: the lines were cut as they arrived, not handed
    // over when the capture ended.
    QTRY_COMPARE_WITH_TIMEOUT(host.lines.size(), bodies.size(), 30000);
    QVERIFY(thread.isRunning());
    QCOMPARE(host.lines, bodies);

    // Stopping hands over no further line (nothing was pending).
    thread.requestInterruption();
    QVERIFY(thread.WaitDelivering(10000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(host.lines, bodies);

    QCOMPARE(host.store.RecordCount(), bodies.size());
    const TLogRecord first = host.store.Record(TRecordIndex{0});
    QCOMPARE(first.level, QStringLiteral("I"));
    QCOMPARE(first.tag, QStringLiteral("Tag"));
    QCOMPARE(first.text, QStringLiteral("msg ends in CR"));
    const TLogRecord crlf = host.store.Record(TRecordIndex{3});
    QCOMPARE(crlf.level, QStringLiteral("W"));
    QCOMPARE(crlf.text, QStringLiteral("crlf line"));
    const TLogRecord last = host.store.Record(TRecordIndex{quint32(bodies.size() - 1)});
    QCOMPARE(last.time, QStringLiteral("12-13 10:00:00.129"));
    QCOMPARE(last.pid, QStringLiteral("123"));
    QCOMPARE(last.text, QStringLiteral("lf five"));
}

namespace {

// Lines of `seq` as the device prints them, 10 ms apart; with `lastTwoAlike`
// the last two share a time stamp, so a replay from that time repeats both.
QList<QByteArray> SeqLines(int first, int count, bool lastTwoAlike)
{
    QList<QByteArray> lines;
    for (int i = first; i < first + count; ++i) {
        const int ms = (lastTwoAlike && i == first + count - 1 ? i - 1 : i) * 10;
        lines << QStringLiteral("01-02 10:%1:%2.%3 I/Seq( 4321): seq=%4")
                     .arg(ms / 60000, 2, 10, QLatin1Char('0'))
                     .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                     .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                     .arg(i, 4, 10, QLatin1Char('0'))
                     .toUtf8();
    }
    return lines;
}

bool AppendLines(const QString& path, const QList<QByteArray>& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    for (const QByteArray& line : lines)
        file.write(line + "\n");
    return true;
}

// The `text` column of the TSV records printed so far.
QList<QByteArray> PrintedTexts(const QByteArray& out)
{
    QList<QByteArray> texts;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 7)
            texts << fields[6];
    }
    return texts;
}

} // namespace

// The device goes away mid-capture (its process killed) and comes back on
// the same port, announcing itself to the server. `capture --reconnect` goes
// on from the last record's time: every line once, the gap marked.
void TestCaptureE2e::captureGoesOnAfterReconnect()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString logPath = folder.filePath(QStringLiteral("seq.log"));
    const QList<QByteArray> before = SeqLines(0, 31, true);
    const QList<QByteArray> after = SeqLines(31, 20, false);
    QVERIFY(AppendLines(logPath, before));

    const QStringList fakeArgs{QStringLiteral("--logcat"), logPath, QStringLiteral("--logcat-end"),
                               QStringLiteral("follow")};
    QByteArray output;
    QVERIFY2(m_device.Start(fakeArgs, &output), output.constData());
    const QString serial = m_device.Serial();
    const int devPort = serial.section(QLatin1Char('-'), 1).toInt() + 1;

    QProcess cli;
    cli.setProcessChannelMode(QProcess::SeparateChannels);
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tessaview-cli"),
              {QStringLiteral("capture"), QStringLiteral("-s"), serial, QStringLiteral("--reconnect")});
    QVERIFY(cli.waitForStarted(10000));
    QByteArray out;
    const auto texts = [&] {
        out += cli.readAllStandardOutput();
        return PrintedTexts(out);
    };
    const auto seqOnly = [](const QList<QByteArray>& all) {
        QList<QByteArray> seq;
        for (const QByteArray& t : all)
            if (t.startsWith("seq="))
                seq << t;
        return seq;
    };
    QTRY_COMPARE_WITH_TIMEOUT(seqOnly(texts()).size(), before.size(), 30000);

    // Gone: the device's process dies; it logs on meanwhile.
    QFile pidFile(m_device.StatePath(QStringLiteral("fake.pid")));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const qint64 fakePid = pidFile.readAll().trimmed().toLongLong();
    QVERIFY(fakePid > 0);
    QCOMPARE(::kill(pid_t(fakePid), SIGKILL), 0);
    QVERIFY(AppendLines(logPath, after));

    // Back on the same port, announced to the running server.
    QProcess fake;
    fake.start(QStringLiteral("python3"),
               QStringList{TFakeDevice::File(QStringLiteral("fake_adbd.py")), QStringLiteral("--port"),
                           QString::number(devPort), QStringLiteral("--notify-adb-port"),
                           QString::number(m_device.AdbPort())} +
                   fakeArgs);
    QVERIFY(fake.waitForStarted(10000));
    const auto stopFake = qScopeGuard([&fake] {
        fake.kill();
        fake.waitForFinished(5000);
    });

    QTRY_COMPARE_WITH_TIMEOUT(seqOnly(texts()).size(), before.size() + after.size(), 60000);
    cli.terminate();
    QVERIFY(cli.waitForFinished(15000));
    QCOMPARE(cli.exitCode(), 0);
    // One line when the wait began, one when the device was back.
    const QList<QByteArray> said = cli.readAllStandardError().trimmed().split('\n');
    QCOMPARE(said.size(), 2);
    QVERIFY2(said[0].contains("went away; waiting") && said[1].contains("is back"),
             said.join('\n').constData());
    const QList<QByteArray> all = texts();

    // Every line once, in order; one separator, between the two runs.
    QList<QByteArray> expected;
    for (const QByteArray& line : before + after)
        expected << line.mid(line.indexOf("): ") + 3);
    QCOMPARE(seqOnly(all), expected);
    QList<qsizetype> separators;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].startsWith("--------- ") && all[i].contains(QStringLiteral("연결 끊김").toUtf8()))
            separators << i;
    QCOMPARE(separators.size(), 1);
    const QByteArray& separator = all[separators[0]];
    QVERIFY2(QRegularExpression(QStringLiteral("^--------- 연결 끊김 \\d\\d:\\d\\d:\\d\\d, 다시 연결 "
                                               "\\d\\d:\\d\\d:\\d\\d$"))
                 .match(QString::fromUtf8(separator))
                 .hasMatch(),
             separator.constData());
    QCOMPARE(all.indexOf(expected[before.size() - 1]) < separators[0], true);
    QCOMPARE(all.indexOf(expected[before.size()]) > separators[0], true);

    // The second logcat asked for the log from the last stored record's time.
    const QByteArray fakeLog = fake.readAllStandardError();
    QVERIFY2(fakeLog.contains("'-T', '" + before.last().left(18) + "'"), fakeLog.constData());
    // It repeated the two stored records of that time: they were not printed again.
    QVERIFY2(fakeLog.contains("sent " + QByteArray::number(after.size() + 2) + " lines"),
             fakeLog.constData());
}

namespace {

// level, time, pid, tag and text of a `-v time` line, as the store keeps them.
QByteArray RecordKey(QByteArrayView level, QByteArrayView time, QByteArrayView pid, QByteArrayView tag,
                     QByteArrayView text)
{
    return level.toByteArray() + '|' + time.toByteArray() + '|' + pid.toByteArray() + '|' +
           tag.toByteArray() + '|' + text.toByteArray();
}

QSet<QByteArray> SourceKeys(const QList<QByteArray>& lines)
{
    QSet<QByteArray> keys;
    for (const QByteArray& line : lines) {
        TParsedLine p;
        if (ParseLogLine(line, p) && !p.separator)
            keys.insert(RecordKey(p.level, p.time, p.pid, p.tag, p.text));
    }
    return keys;
}

QList<QByteArray> FileLines(const QString& path)
{
    QList<QByteArray> lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                lines << RightTrimmed(line);
    return lines;
}

// A log big enough that a stop lands in the middle of the stream.
QString MakeFlood(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("flood.log"));
    return TFakeDevice::MakeTestData({QStringLiteral("log"), QStringLiteral("100000"), path}) ? path
                                                                                              : QString();
}

QString CliPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tessaview-cli");
}

// How many times the device was asked for its log.
int LogcatStarts(const QByteArray& fakeLog)
{
    int n = 0;
    for (const QByteArray& line : fakeLog.split('\n'))
        if (line.contains("OPEN service=") && line.contains("exec logcat"))
            ++n;
    return n;
}

} // namespace

// A flood stopped at 20 random points: whatever the pipe held when the stop
// came, each line handed over is a whole line of the source, never a cut one.
void TestCaptureE2e::stopMidFloodKeepsWholeLines()
{
    QTemporaryDir folder;
    const QString flood = MakeFlood(folder);
    QVERIFY(!flood.isEmpty());
    const QList<QByteArray> source = FileLines(flood);
    const QSet<QByteArray> whole(source.begin(), source.end());
    QByteArray output;
    QVERIFY2(m_device.Start({QStringLiteral("--logcat"), flood}, &output), output.constData());
    const QString serial = m_device.Serial();

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    for (int run = 0; run < 20; ++run) {
        const int stopAfter = 1 + int(random.bounded(quint32(source.size() / 4)));
        StoreHost host;
        host.store.CreateFieldList();
        const TAdbCommand cmd = AdbCommands::Logcat(QString(), serial, QStringLiteral("V"));
        TLogcatThread thread(&host, serial, QStringLiteral("V"), cmd.program, cmd.arguments,
                             m_device.StatePath());
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(host.lines.size() >= stopAfter, 60000);
        thread.requestInterruption();
        // The last hand-overs are delivered while it waits.
        QVERIFY(thread.WaitDelivering(15000));
        QCoreApplication::sendPostedEvents();
        for (const QByteArray& line : std::as_const(host.lines))
            QVERIFY2(whole.contains(line), qPrintable(QStringLiteral("seed %1, run %2: cut line '%3'")
                                                          .arg(seed)
                                                          .arg(run)
                                                          .arg(QString::fromUtf8(line))));
        // Nothing lost before the stop either: the lines are the source's head.
        QCOMPARE(host.lines, source.mid(0, host.lines.size()));
    }
}

// The same for the command line, stopped by SIGINT or SIGTERM.
void TestCaptureE2e::cliStopMidFloodKeepsWholeLines()
{
    QTemporaryDir folder;
    const QString flood = MakeFlood(folder);
    QVERIFY(!flood.isEmpty());
    const QSet<QByteArray> whole = SourceKeys(FileLines(flood));
    QByteArray output;
    QVERIFY2(m_device.Start({QStringLiteral("--logcat"), flood}, &output), output.constData());
    const QString serial = m_device.Serial();

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    for (int run = 0; run < 20; ++run) {
        const int stopAfter = 1 + int(random.bounded(quint32(whole.size() / 4)));
        QProcess cli;
        cli.start(CliPath(), {QStringLiteral("capture"), QStringLiteral("-s"), serial});
        QVERIFY(cli.waitForStarted(10000));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += cli.readAllStandardOutput()).count('\n') >= stopAfter, 60000);
        ::kill(pid_t(cli.processId()), run % 2 ? SIGTERM : SIGINT);
        QVERIFY(cli.waitForFinished(15000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 0);
        out += cli.readAllStandardOutput();
        QVERIFY(out.endsWith('\n'));
        for (const QByteArray& line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            // recid, level, time, pid, app, tag, text
            const QList<QByteArray> f = line.split('\t');
            QVERIFY2(f.size() == 7 && whole.contains(RecordKey(f[1], f[2], f[3], f[5], f[6])),
                     qPrintable(QStringLiteral("seed %1, run %2: cut record '%3'")
                                    .arg(seed)
                                    .arg(run)
                                    .arg(QString::fromUtf8(line))));
        }
    }
}

// Without --reconnect, a device that goes away ends the capture with a word
// on standard error and exit status 3.
void TestCaptureE2e::cliSaysDeviceWentAway()
{
    QByteArray output;
    QVERIFY2(m_device.Start({QStringLiteral("--logcat"), m_sample}, &output), output.constData());
    const QString serial = m_device.Serial();
    QProcess cli;
    cli.start(CliPath(), {QStringLiteral("capture"), QStringLiteral("-s"), serial});
    QVERIFY(cli.waitForStarted(10000));
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += cli.readAllStandardOutput()).count('\n') >= 40, 30000);

    QFile pidFile(m_device.StatePath(QStringLiteral("fake.pid")));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const qint64 fakePid = pidFile.readAll().trimmed().toLongLong();
    QVERIFY(fakePid > 0);
    QCOMPARE(::kill(pid_t(fakePid), SIGKILL), 0);
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 3);
    QCOMPARE(cli.readAllStandardError(), "tessaview-cli: device " + serial.toUtf8() + " went away\n");
}

// logcat ends again and again on a device that stays connected: the capture
// starts it again after growing pauses, and gives up after five starts that
// brought nothing new, instead of starting it hundreds of times.
void TestCaptureE2e::cliEndsLogcatStorm()
{
    QVERIFY(m_device.PrepareWithoutDevice());
    TConnectedDevice device;
    QVERIFY(device.Start(
        {QStringLiteral("--logcat"), m_sample, QStringLiteral("--logcat-end"), QStringLiteral("exit")}));

    QProcess cli;
    cli.start(CliPath(), {QStringLiteral("capture"), QStringLiteral("-s"), device.Serial(),
                          QStringLiteral("--reconnect")});
    QVERIFY(cli.waitForStarted(10000));
    QVERIFY(cli.waitForFinished(45000));
    QCOMPARE(cli.exitCode(), 3);
    const QByteArray err = cli.readAllStandardError();
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.contains("ended 5 times in a row without a new record"), err.constData());
    // The sample once, and no record twice.
    QCOMPARE(PrintedTexts(cli.readAllStandardOutput()).size(), 41);
    const int starts = LogcatStarts(device.Log());
    QVERIFY2(starts >= 2 && starts <= 6, qPrintable(QString::number(starts)));
}

QTEST_GUILESS_MAIN(TestCaptureE2e)
#include "tst_capture_e2e.moc"
