/*
 * Checks how device-change events are classified and what dispatching them does. Windows broadcast
 * codes and udev action strings map to Arrival, Removal or Other. Dispatching to a real device
 * list starts listing runs against the fake bridge, and an arrival keeps retrying until a device
 * shows up, six runs in the no-device case. A target that throws has its message passed to the
 * application's error reporter and still gets later events. A real listener is built twice and may
 * warn only once.
 */
#include "adb/ui/detectdevicechange.h"
#include "adb/ui/devicechangetarget.h"
#include "adb/ui/devicelist.h"
#include "adb/ui/deviceradiogroup.h"
#include "app/application.h"
#include "devicelistfixture.h"
#include "fakeadbfixture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace DeviceListFixture;

namespace {

// Counts what the listener asks for; throws on the calls it is told to.
class CountingTarget : public IDeviceChangeTarget
{
public:
    int arrivals = 0;
    int refreshes = 0;
    // The number is compared against the sum of both counters, so it counts calls of either kind
    // together.
    int throwOnCall = 0; // 1-based number of the call that throws; 0: none

    void RefreshDetectDevice() override { Call(arrivals); }
    void RefreshDeviceOnce() override { Call(refreshes); }

private:
    void Call(int& counter)
    {
        ++counter;
        // The sum is taken after the increment, so throwOnCall = 1 throws on the first call of any
        // kind. The sum only grows, so no later call throws.
        if (arrivals + refreshes == throwOnCall)
            throw std::runtime_error("target failed");
    }
};

QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void CollectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
    // Every message is still passed on, so collecting warnings does not hide the test's output.
    g_previousHandler(type, context, message);
}

} // namespace

class TestDetectDeviceChange : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void eventCodes_data();
    void eventCodes();
    void listingsPerEvent_data();
    void listingsPerEvent();
    void targetErrorIsReported();
    void realListener();

private:
    TFakeBridge m_bridge;
};

void TestDetectDeviceChange::initTestCase()
{
    QVERIFY(m_bridge.IsValid());
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    // Argument logging is turned on once for all tests, and init clears the log before each one.
    m_bridge.LogArguments();
}

void TestDetectDeviceChange::init()
{
    m_bridge.ClearArgLog();
}

void TestDetectDeviceChange::eventCodes_data()
{
    QTest::addColumn<bool>("udev");
    QTest::addColumn<quintptr>("code");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<DeviceChange>("change");

    // Only arrival and remove-complete count. Query-remove, remove-pending and node changes all
    // map to Other.
    QTest::newRow("DBT_DEVICEARRIVAL") << false << quintptr(0x8000) << QByteArray() << DeviceChange::Arrival;
    QTest::newRow("DBT_DEVICEREMOVECOMPLETE")
        << false << quintptr(0x8004) << QByteArray() << DeviceChange::Removal;
    QTest::newRow("DBT_DEVICEQUERYREMOVE")
        << false << quintptr(0x8001) << QByteArray() << DeviceChange::Other;
    QTest::newRow("DBT_DEVICEREMOVEPENDING")
        << false << quintptr(0x8003) << QByteArray() << DeviceChange::Other;
    QTest::newRow("DBT_DEVNODES_CHANGED")
        << false << quintptr(0x0007) << QByteArray() << DeviceChange::Other;
    QTest::newRow("add") << true << quintptr(0) << QByteArray("add") << DeviceChange::Arrival;
    QTest::newRow("remove") << true << quintptr(0) << QByteArray("remove") << DeviceChange::Removal;
    QTest::newRow("bind") << true << quintptr(0) << QByteArray("bind") << DeviceChange::Other;
    QTest::newRow("change") << true << quintptr(0) << QByteArray("change") << DeviceChange::Other;
    // "added" maps to Other, so the action must match exactly, not by prefix.
    QTest::newRow("added") << true << quintptr(0) << QByteArray("added") << DeviceChange::Other;
    // A null action is passed as nullptr (see eventCodes) and must not be read as any action.
    QTest::newRow("no action") << true << quintptr(0) << QByteArray() << DeviceChange::Other;
}

void TestDetectDeviceChange::eventCodes()
{
    QFETCH(bool, udev);
    QFETCH(quintptr, code);
    QFETCH(QByteArray, action);
    QFETCH(DeviceChange, change);
    if (udev)
        QCOMPARE(TDetectDeviceChange::FromUdevAction(action.isNull() ? nullptr : action.constData()), change);
    else
        QCOMPARE(TDetectDeviceChange::FromDeviceBroadcast(code), change);
}

void TestDetectDeviceChange::listingsPerEvent_data()
{
    QTest::addColumn<DeviceChange>("change");
    // Example: "device on the third listing" starts on HeaderOnly. After the second run finishes
    // the lambda switches to TwoDevices, and the third run finds the device, which ends the
    // retries at 3 runs.
    QTest::addColumn<int>("deviceFromRun"); // 0: the bridge never lists a device
    QTest::addColumn<int>("runs");

    QTest::newRow("arrival, device on the third listing") << DeviceChange::Arrival << 3 << 3;
    QTest::newRow("arrival, no device ever") << DeviceChange::Arrival << 0 << 6;
    QTest::newRow("arrival, device at once") << DeviceChange::Arrival << 1 << 1;
    QTest::newRow("removal, no device left") << DeviceChange::Removal << 0 << 1;
    QTest::newRow("removal, a device left") << DeviceChange::Removal << 1 << 1;
    QTest::newRow("other event") << DeviceChange::Other << 1 << 0;
}

void TestDetectDeviceChange::listingsPerEvent()
{
    QFETCH(DeviceChange, change);
    QFETCH(int, deviceFromRun);
    QFETCH(int, runs);

    FakeHost host;
    host.config.AdbPath = TFakeBridge::AdbPath();
    TDeviceList list(&host);
    // Tracking is off so that only the dispatched event causes listings. The short retry interval
    // keeps six arrival retries well inside the timeout.
    list.SetTrackingEnabled(false);
    list.SetArrivalRetryInterval(150);
    QSignalSpy finished(&list, &TDeviceList::RefreshFinished);
    QVERIFY(m_bridge.SetScenario(deviceFromRun == 1 ? TwoDevices : HeaderOnly));
    // The bridge starts listing the device once the listing before it has ended.
    connect(&list, &TDeviceList::RefreshFinished, this, [&] {
        // The spy was connected before this lambda, so it has already counted the finish that just
        // happened. After the k-th finish the scenario changes before run k+1.
        if (finished.size() + 1 == deviceFromRun)
            QVERIFY(m_bridge.SetScenario(TwoDevices));
    });

    TDetectDeviceChange::DispatchTo(&list, change);
    if (runs > 0)
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), runs, 30000);
    // Nothing more follows.
    QVERIFY(!finished.wait(800));
    QCOMPARE(finished.size(), runs);
    QCOMPARE(m_bridge.Runs(), runs);
    // Two devices appear only if some run happened and the scenario listed them by then. A removal
    // with none left shows 0.
    QCOMPARE(list.cxBarDeviceList()->Count(), runs > 0 && deviceFromRun > 0 ? 2 : 0);
}

void TestDetectDeviceChange::targetErrorIsReported()
{
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    QVERIFY(app);
    QStringList reports;
    // The previous reporter is kept and put back by the guard, even when a check fails and returns
    // early.
    const auto previous = app->SetErrorReporter([&reports](const QString& message) { reports << message; });
    const auto restore = qScopeGuard([app, previous] { app->SetErrorReporter(previous); });

    for (DeviceChange change : {DeviceChange::Arrival, DeviceChange::Removal}) {
        reports.clear();
        CountingTarget target;
        target.throwOnCall = 1;
        TDetectDeviceChange::DispatchTo(&target, change);
        QCOMPARE(reports, QStringList{QStringLiteral("target failed")});
        // Still in service: the next events reach the target.
        TDetectDeviceChange::DispatchTo(&target, change);
        TDetectDeviceChange::DispatchTo(&target, DeviceChange::Other);
        const bool arrival = change == DeviceChange::Arrival;
        // Arrival reaches only RefreshDetectDevice and removal only RefreshDeviceOnce, while Other
        // reaches neither. The count of 2 includes the call that threw.
        QCOMPARE(target.arrivals, arrival ? 2 : 0);
        QCOMPARE(target.refreshes, arrival ? 0 : 2);
        QCOMPARE(reports.size(), 1);
    }
}

void TestDetectDeviceChange::realListener()
{
    g_warnings.clear();
    // The returned handler is kept so that CollectWarnings can forward to it and the guard can
    // reinstate it.
    g_previousHandler = qInstallMessageHandler(CollectWarnings);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(g_previousHandler); });

    CountingTarget target;
    bool listening = false;
    // Two listeners are built and destroyed in turn. Only one warning is allowed in total, so a
    // second listener must not repeat it.
    for (int i = 0; i < 2; ++i) {
        auto listener = std::make_unique<TDetectDeviceChange>(&target);
        listening = listener->IsListening();
        QCoreApplication::processEvents();
    }
    if (listening) {
        QVERIFY(g_warnings.isEmpty());
    } else {
        // Without notices the program goes on; it says so once.
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings.first().contains(QStringLiteral("Device change notices are off")),
                 qPrintable(g_warnings.first()));
    }
    // qInfo is not a warning, so it never lands in g_warnings.
    qInfo("device change notices %s here", listening ? "available" : "unavailable");
}

int main(int argc, char* argv[])
{
    // The application is built explicitly as a TApplication, because targetErrorIsReported casts
    // the instance to that type.
    TApplication app(argc, argv);
    TestDetectDeviceChange test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_detectdevicechange.moc"
