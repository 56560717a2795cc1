// Devices, names and the command-line tool through the real adb client and
// server, with the fake device of tests/fakedevice behind a private server.

#include "adb/adbcommand.h"
#include "adb/devicelisting.h"
#include "fakedevicefixture.h"
#include "logcat/appnames.h"
#include "logcat/logcatthread.h"
#include "logcat/recordstore.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

class StoreHost : public ILogcatHost
{
public:
    TRecordStore store;
    QList<QByteArray> lines;

    void TableView_BeginUpdate() override {}
    void TableView_EndUpdate() override {}
    void TableView_AutoScroll() override {}
    void MainForm_SohwInfoBox() override {}
    void MainForm_CloseInfoBox() override {}
    void UpdateLogList(const TLogLines& batch) override
    {
        for (qsizetype i = 0; i < batch.Count(); ++i)
            lines.append(batch.Line(i).toByteArray());
        store.AppendLines(batch);
    }
};

QList<QByteArray> FileLines(const QString& path)
{
    QList<QByteArray> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (QByteArray line : file.readAll().split('\n')) {
        while (!line.isEmpty() && quint8(line.back()) <= 32)
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QString CliPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tessaview-cli");
}

// The names of the fake device's default process table, by pid.
const QHash<QString, QString> FakeNames = {
    {QStringLiteral("4321"), QStringLiteral("com.example.app")},
    {QStringLiteral("612"), QStringLiteral("system_server")},
    {QStringLiteral("801"), QStringLiteral("com.android.systemui")},
    {QStringLiteral("4400"), QStringLiteral("com.example.other")},
    {QStringLiteral("950"), QStringLiteral("com.android.phone")},
};

int CountOpens(const QByteArray& fakeLog, const QByteArray& service)
{
    int n = 0;
    for (const QByteArray& line : fakeLog.split('\n'))
        if (line.contains("OPEN service=") && line.contains(service))
            ++n;
    return n;
}

} // namespace

class TestDevicesE2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void listingShowsTheDevice();
    void captureLosesNothingAndNamesRecords();
    void cliDevicesAndCapture();
    void listingWithoutDeviceIsEmptyNotUnrunnable();

private:
    TFakeDevice m_device;
    QTemporaryDir m_dir;
    QString m_log;
    QList<QByteArray> m_expected;
};

void TestDevicesE2e::initTestCase()
{
    const QString why = TFakeDevice::Unavailable();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(QFile::exists(CliPath()));
    m_log = m_dir.filePath(QStringLiteral("device.log"));
    QVERIFY(TFakeDevice::MakeTestData({QStringLiteral("log"), QStringLiteral("3000"), m_log}));
    m_expected = FileLines(m_log);
    QCOMPARE(m_expected.size(), 3000);
    QByteArray output;
    // After the file the device logs a tick line of pid 4321 every 100 ms.
    QVERIFY2(m_device.Start({QStringLiteral("--logcat"), m_log, QStringLiteral("--tick-ms"), QStringLiteral("100")},
                            &output),
             output.constData());
}

void TestDevicesE2e::cleanupTestCase()
{
    m_device.Stop();
}

void TestDevicesE2e::listingShowsTheDevice()
{
    const TDeviceListing listing = RunDeviceListing(QString());
    QVERIFY(listing.error.isEmpty());
    QVERIFY(listing.started);
    QVERIFY(listing.lines.contains(QStringLiteral("List of devices attached")));
    QCOMPARE(listing.serials, QStringList{m_device.Serial()});
}

void TestDevicesE2e::captureLosesNothingAndNamesRecords()
{
    const int psBefore = CountOpens(m_device.FakeLog(), "ps");
    StoreHost host;
    host.store.CreateFieldList();
    TAppNames names;
    const QString serial = m_device.Serial();
    names.SetAdbPathSource([] { return QString(); });
    names.SetDeviceNameSource([serial] { return serial; });
    names.InitArrayAppList();
    host.store.SetAppLookup(&names);
    QSignalSpy updated(&names, &TAppNames::NamesUpdated);

    const TAdbCommand cmd = AdbCommands::Logcat(QString(), serial, QStringLiteral("V"));
    TLogcatThread thread(&host, serial, QStringLiteral("V"), cmd.program, cmd.arguments, m_device.StatePath());
    thread.start();

    QTRY_VERIFY_WITH_TIMEOUT(host.lines.size() >= m_expected.size(), 60000);
    QCOMPARE(host.lines.mid(0, m_expected.size()), m_expected);
    QTRY_VERIFY_WITH_TIMEOUT(updated.count() >= 1, 20000);
    // A tick logged after the listing was applied carries the name.
    const qsizetype ticksFrom = host.store.RecordCount();
    QTRY_VERIFY_WITH_TIMEOUT(host.store.RecordCount() > ticksFrom, 20000);

    // The thread may be inside a hand-over: keep the event loop running.
    thread.requestInterruption();
    QTRY_VERIFY_WITH_TIMEOUT(thread.isFinished(), 10000);
    QVERIFY(thread.wait(5000));
    QCoreApplication::sendPostedEvents();

    // One listing for all five new pids, and the table holds their names
    // ('_' included).
    QTRY_VERIFY_WITH_TIMEOUT(!names.IsRefreshing(), 20000);
    QCOMPARE(CountOpens(m_device.FakeLog(), "ps") - psBefore, 1);
    for (auto it = FakeNames.cbegin(); it != FakeNames.cend(); ++it)
        QCOMPARE(QString::fromUtf8(names.Table().AppName(it.key().toInt())), it.value());

    // The first record of each pid came before the listing; the listing
    // filled its name in, and every record after it has its pid's name.
    QCOMPARE(host.store.Field(TRecordIndex{0}, LogField::App), QStringLiteral("com.example.app"));
    QCOMPARE(host.store.UnnamedCount(), 0);
    const TLogRecord tick = host.store.Record(TRecordIndex{quint32(ticksFrom)});
    QCOMPARE(tick.tag, QStringLiteral("FakeTick"));
    QCOMPARE(tick.app, QStringLiteral("com.example.app"));
    host.store.SetAppLookup(nullptr);
}

void TestDevicesE2e::cliDevicesAndCapture()
{
    QProcess devices;
    devices.start(CliPath(), {QStringLiteral("devices")});
    QVERIFY(devices.waitForFinished(30000));
    QCOMPARE(devices.exitCode(), 0);
    QCOMPARE(devices.readAllStandardOutput(), m_device.Serial().toUtf8() + '\n');

    // The capture runs until interrupted; the first listing gives every
    // record its name, the first ones included.
    QProcess capture;
    capture.start(CliPath(), {QStringLiteral("capture"), QStringLiteral("--level"), QStringLiteral("V")});
    QVERIFY(capture.waitForStarted(10000));
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += capture.readAllStandardOutput()).count('\n') >= 3000, 60000);
    ::kill(pid_t(capture.processId()), SIGINT);
    QVERIFY(capture.waitForFinished(15000));
    QCOMPARE(capture.exitStatus(), QProcess::NormalExit);
    QCOMPARE(capture.exitCode(), 0);
    out += capture.readAllStandardOutput();

    // Every row complete (then ticks, as many as came before the interrupt).
    QVERIFY(out.endsWith('\n'));
    const QList<QByteArray> rows = out.chopped(1).split('\n');
    QVERIFY(rows.size() >= 3000);
    for (int i = 0; i < rows.size(); ++i) {
        const QList<QByteArray> cols = rows[i].split('\t');
        QCOMPARE(cols.size(), 7);
        QCOMPARE(cols[0], QByteArray::number(i + 1));
        QCOMPARE(QString::fromUtf8(cols[4]), FakeNames.value(QString::fromUtf8(cols[3])));
    }
    QVERIFY(rows[2999].contains("seq=002999"));
}

void TestDevicesE2e::listingWithoutDeviceIsEmptyNotUnrunnable()
{
    m_device.Stop();
    TFakeDevice fresh;
    QVERIFY(fresh.PrepareWithoutDevice());
    // No server runs on the port: the client starts one and says so.
    const TDeviceListing listing = RunDeviceListing(QString());
    fresh.Stop();
    QVERIFY(listing.error.isEmpty());
    QVERIFY(!listing.BridgeUnrunnable());
    QVERIFY(listing.lines.contains(QStringLiteral("List of devices attached")));
    QVERIFY2(listing.lines.first().startsWith(QLatin1Char('*')), qPrintable(listing.lines.join(QLatin1Char('|'))));
    QCOMPARE(listing.serials, QStringList());
}

QTEST_GUILESS_MAIN(TestDevicesE2e)
#include "tst_devices_e2e.moc"
