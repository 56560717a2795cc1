// A capture through the real adb client and server, from the fake device of
// tests/fakedevice (a private server on its own port, a fake emulator that
// streams a 41-line sample log and then holds the stream open).

#include "adb/adbcommand.h"
#include "fakedevicefixture.h"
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
    TLogcatThread thread(&host, serial, QStringLiteral("V"), cmd.program, cmd.arguments, m_device.StatePath());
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
    QByteArray service;
    for (const QByteArray& line : m_device.FakeLog().split('\n'))
        if (line.contains("OPEN service=") && line.contains("exec logcat"))
            service = line;
    QVERIFY2(service.contains("-v") && service.contains("time") && service.contains("*:V"),
             service.constData());
}

QTEST_GUILESS_MAIN(TestCaptureE2e)
#include "tst_capture_e2e.moc"
