// The window's capture feature through the real adb client and server, with
// the fake device of tests/fakedevice: a stop in the middle of a flood, and a
// logcat that ends again and again while its device stays connected.

#include "adb/devicelisting.h"
#include "core/connecteddevice.h"
#include "core/fakedevicefixture.h"
#include "logcat/logparser.h"
#include "logcat/recordstore.h"
#include "logcat/ui/capture.h"
#include "logcat/ui/capturehost.h"

#include <QAction>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// What the main window gives the capture, with the real bridge's listing.
class LiveHost : public QObject, public ICaptureHost
{
public:
    TRecordStore store;
    QString serial;
    QStringList alerts;
    bool autoReconnect = true;
    TCapture* capture = nullptr;

    QString AdbPath() const override { return QString(); }
    QString CaptureLevel() const override { return QStringLiteral("V"); }
    void SetCaptureLevel(const QString&) override {}
    TRecordStore* Store() override { return &store; }
    QString SelectedDevice() const override { return serial; }
    bool ConfirmCaptureStart(const QString&) override { return true; }
    void ActivateTablePane() override {}
    void InitArrayAppList() override {}
    void RefreshDevices() override
    {
        // Later, as the window's listing answers after its worker ran.
        QTimer::singleShot(0, this, [this] {
            if (capture)
                capture->DevicesReady(ReadyDevices(RunDeviceListing(QString()).lines));
        });
    }
    QWidget* InfoBoxOwner() override { return &m_owner; }
    void TableView_BeginUpdate() override {}
    void TableView_EndUpdate() override {}
    void TableView_AutoScroll() override {}
    void EnsureAutoScroll() override {}
    bool AutoReconnect() const override { return autoReconnect; }
    void SetAutoReconnect(bool on) override { autoReconnect = on; }
    void ShowAlert(const QString& caption, const QString& text) override
    {
        alerts << caption + QStringLiteral(": ") + text;
    }

private:
    QWidget m_owner;
};

QByteArray RecordKey(QByteArrayView level, QByteArrayView time, QByteArrayView pid, QByteArrayView tag,
                     QByteArrayView text)
{
    return level.toByteArray() + '|' + time.toByteArray() + '|' + pid.toByteArray() + '|' +
           tag.toByteArray() + '|' + text.toByteArray();
}

int LogcatStarts(const QByteArray& fakeLog)
{
    int n = 0;
    for (const QByteArray& line : fakeLog.split('\n'))
        if (line.contains("OPEN service=") && line.contains("exec logcat"))
            ++n;
    return n;
}

} // namespace

class TestLiveCaptureE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void stopMidFloodKeepsWholeLines();
    void logcatStormEndsWithNotice();

private:
    TFakeDevice m_device;
};

void TestLiveCaptureE2e::initTestCase()
{
    const QString why = TFakeDevice::Unavailable();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestLiveCaptureE2e::cleanup()
{
    m_device.Stop();
}

// 중지 at 20 random points of a flood: every record stored is a whole line of
// the source, never one made of a line the stop cut.
void TestLiveCaptureE2e::stopMidFloodKeepsWholeLines()
{
    QTemporaryDir folder;
    const QString flood = folder.filePath(QStringLiteral("flood.log"));
    QVERIFY(TFakeDevice::MakeTestData({QStringLiteral("log"), QStringLiteral("100000"), flood}));
    QSet<QByteArray> whole;
    {
        QFile file(flood);
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The parsed fields are views of the line: it must outlive them.
            const QByteArray trimmed = line.trimmed();
            TParsedLine p;
            if (ParseLogLine(trimmed, p))
                whole.insert(RecordKey(p.level, p.time, p.pid, p.tag, p.text));
        }
    }
    QByteArray output;
    QVERIFY2(m_device.Start({QStringLiteral("--logcat"), flood}, &output), output.constData());

    LiveHost host;
    host.serial = m_device.Serial();
    host.autoReconnect = false;
    TCapture capture(&host);
    host.capture = &capture;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    for (int run = 0; run < 20; ++run) {
        const qsizetype stopAfter = 1 + qsizetype(random.bounded(quint32(whole.size() / 4)));
        QSignalSpy ended(&capture, &TCapture::CaptureEnded);
        capture.actStartExecute();
        QVERIFY(capture.IsCapturing());
        QTRY_VERIFY_WITH_TIMEOUT(host.store.RecordCount() >= stopAfter, 60000);
        capture.actStopExecute();
        QVERIFY(ended.wait(15000));
        const qsizetype count = host.store.RecordCount();
        for (qsizetype r = 0; r < count; ++r) {
            const TRecordRef i = host.store.Read(TRecordIndex{quint32(r)});
            const QByteArray key =
                RecordKey(i.Utf8(LogField::Level), i.Utf8(LogField::Time), i.Utf8(LogField::Pid),
                          i.Utf8(LogField::Tag), i.Utf8(LogField::Text));
            QVERIFY2(whole.contains(key), qPrintable(QStringLiteral("seed %1, run %2, record %3 of %4: %5")
                                                         .arg(seed)
                                                         .arg(run)
                                                         .arg(r)
                                                         .arg(count)
                                                         .arg(QString::fromUtf8(key))));
        }
    }
    capture.Shutdown();
}

// `adb connect` device whose logcat ends after the log: started again after
// 1, 2, 4, 8 and 16 s, then given up with a notice: at most six starts, no
// separator rows, nothing twice.
void TestLiveCaptureE2e::logcatStormEndsWithNotice()
{
    QVERIFY(m_device.PrepareWithoutDevice());
    TConnectedDevice device;
    QVERIFY(device.Start({QStringLiteral("--logcat"), TFakeDevice::File(QStringLiteral("sample_logcat.txt")),
                          QStringLiteral("--logcat-end"), QStringLiteral("exit")}));

    LiveHost host;
    host.serial = device.Serial();
    TCapture capture(&host);
    host.capture = &capture;
    capture.actStartExecute();
    QVERIFY(capture.IsCapturing());
    QTRY_VERIFY_WITH_TIMEOUT(!host.alerts.isEmpty(), 45000);
    QCOMPARE(host.alerts.size(), 1);
    QVERIFY2(host.alerts[0].startsWith(QStringLiteral("자동 재연결: 로그 캡처가 반복해서 끝났습니다: ")),
             qPrintable(host.alerts[0]));
    QVERIFY(!capture.IsCapturing());
    QVERIFY(!capture.IsWaitingToReconnect());
    QVERIFY(!capture.actStop->isEnabled());
    QVERIFY(capture.actStart->isEnabled());
    QCOMPARE(host.store.RecordCount(), qsizetype(41));
    const int starts = LogcatStarts(device.Log());
    QVERIFY2(starts >= 2 && starts <= 6, qPrintable(QString::number(starts)));
    capture.Shutdown();
}

QTEST_MAIN(TestLiveCaptureE2e)
#include "tst_livecapture_e2e.moc"
