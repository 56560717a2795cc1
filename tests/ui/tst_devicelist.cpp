/*
 * Drives TDeviceList against a scripted bridge program. Each test sets a scenario on m_bridge and
 * builds a list on a FakeHost. It then triggers refreshes and checks the radio group's items and
 * selection, the host's recorded calls and alerts, and how often the bridge ran. init gives every
 * test a new host whose AdbPath reaches the bridge, and cleanup destroys it, so recorded calls
 * never carry over between tests. Most tests turn tracking off so that only the refreshes they
 * start run, and several then wait on to prove that no further refresh follows.
 */
#include "adb/adbcommand.h"
#include "adb/commandrunner.h"
#include "adb/ui/devicelist.h"
#include "adb/ui/deviceradiogroup.h"
#include "shell/alertmanager.h"
#include "settings/config.h"
#include "devicelistfixture.h"
#include "fakeadbfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/types.h>
#endif

using namespace DeviceListFixture;

// Shares one m_bridge across the whole run; each test gets a fresh m_host.
class TestDeviceList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listing_data();
    void listing();
    void captureKeepsActionsAndSerial_data();
    void captureKeepsActionsAndSerial();
    void bridgeCannotRun_data();
    void bridgeCannotRun();
    void chosenProgramFolderBecomesAdbPath();
    void refreshKeepsTheSelection();
    void selectWhenListed();
    void triggerWhileRunningDoesNothing();
    void timeLimitUsesLinesSoFarLeavesChild();
    void floodIsAnError();
    void stopWhileListing_data();
    void stopWhileListing();
    void locationDialog();
    void adbDialogFolder();
    void arrivalRetries_data();
    void arrivalRetries();
    void arrivalWithoutBridgeAsksOnce();
    void timerGivesOneRefresh();

private:
    void Refresh(TDeviceList& list);

    // Lives for the whole run; each test changes its scenario and reads its run count.
    TFakeBridge m_bridge;
    // Recreated by init and released by cleanup; TDeviceList only gets a raw pointer to it, so the
    // list must not outlive the test.
    std::unique_ptr<FakeHost> m_host;
};

void TestDeviceList::initTestCase()
{
    QVERIFY(m_bridge.IsValid());
    // Stops the run early with TFakeBridge::Missing as the message when the bridge program cannot
    // be found.
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    m_bridge.LogArguments();
}

void TestDeviceList::init()
{
    m_bridge.ClearArgLog();
    m_host = std::make_unique<FakeHost>();
    // Tests that need the program to be missing overwrite AdbPath after this.
    m_host->config.AdbPath = TFakeBridge::AdbPath();
}

void TestDeviceList::cleanup()
{
    m_host.reset();
}

// Triggers the refresh action, then demands exactly one RefreshFinished and the action enabled
// again.
void TestDeviceList::Refresh(TDeviceList& list)
{
    QSignalSpy finished(&list, &TDeviceList::RefreshFinished);
    list.actRefreshDevice->trigger();
    // A listing that fails at once may already have signalled inside trigger, so wait only while
    // the spy is still empty; waiting after the signal would run into the timeout.
    if (finished.isEmpty())
        QVERIFY(finished.wait(15000));
    QCOMPARE(finished.size(), 1);
    QVERIFY(list.actRefreshDevice->isEnabled());
}

void TestDeviceList::listing_data()
{
    // Each row gives the scenario, the expected items, the edit value afterwards, and whether a
    // ready device became the target.
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("enabled");

    // TwoDevices lists a ready and an offline device; only the ready one may become selection and
    // target.
    QTest::newRow("device and offline")
        << TwoDevices << QStringList{"emulator-5554", "R58M12345"} << "emulator-5554" << true;
    // The edit value keeps the serial an earlier listing selected.
    QTest::newRow("header only") << HeaderOnly << QStringList{} << "old-serial" << false;
    // An unauthorized device is listed but never becomes the target.
    QTest::newRow("server notices, mixed line ends")
        << QByteArray("out * daemon not running; starting now at tcp:5037\\n\n"
                      "out * daemon started successfully\\r\\r\\n\n" +
                      HeaderOnly + "out 0123456789ABCDEF\\tunauthorized\n")
        << QStringList{"0123456789ABCDEF"} << "old-serial" << false;
    // Fields after the state still yield only the serial as the item.
    QTest::newRow("long form")
        << QByteArray(
               "out List of devices attached\\n"
               "emulator-5554          device product:sdk model:Pixel_7 device:emu transport_id:1\\n\n")
        << QStringList{"emulator-5554"} << "emulator-5554" << true;
    QTest::newRow("error output is read too")
        << QByteArray("err List of devices attached\\n\nerr emulator-5556\\tdevice\\n\n")
        << QStringList{"emulator-5556"} << "emulator-5556" << true;
    // A line with no state column is dropped, leaving the list empty as in the header-only row.
    QTest::newRow("a message of the bridge is no device")
        << QByteArray("out adb: something odd\\n\n") << QStringList{} << "old-serial" << false;
}

void TestDeviceList::listing()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, items);
    QFETCH(QString, selected);
    QFETCH(bool, enabled);

    TDeviceList list(m_host.get());

    // Tracking off, so the single refresh below is the only bridge run, which the Runs check
    // relies on.
    list.SetTrackingEnabled(false);
    TDeviceRadioGroup* chooser = list.cxBarDeviceList();
    // Seeded with a stale entry so each row shows whether the listing replaces the items and
    // whether the edit value survives when no ready device appears.
    chooser->SetItems({"old-serial"});
    chooser->SetEditValue(QStringLiteral("old-serial"));
    QVERIFY(m_bridge.SetScenario(scenario));
    Refresh(list);

    QCOMPARE(m_bridge.Runs(), 1);
    QCOMPARE(chooser->Items(), items);
    QCOMPARE(list.EditValue(), selected);
    // The target stays empty without a ready device, even while the edit value still names one.
    QCOMPARE(list.TargetDevice(), enabled ? selected : QString());
    if (enabled) {
        // value(0) gives null when no button exists, which the QVERIFY reports instead of
        // crashing.
        auto* first = chooser->findChildren<QRadioButton*>().value(0);
        QVERIFY(first && first->isChecked());
    }
    // One device-action update per refresh, carrying whether a target exists.
    QCOMPARE(m_host->deviceActionCalls, QList<bool>{enabled});
    // Only an empty listing clears the execute state and closes the window, once each; any listed
    // item, even an unauthorized one, prevents both.
    QCOMPARE(m_host->clearExecuteCalls, items.isEmpty() ? 1 : 0);
    QCOMPARE(m_host->closeWindowCalls, items.isEmpty() ? 1 : 0);
    QVERIFY(m_host->startCalls.isEmpty());
    QVERIFY(m_host->alerts.isEmpty());
}

void TestDeviceList::captureKeepsActionsAndSerial_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("devices") << TwoDevices << QStringList{"emulator-5554", "R58M12345"};
    QTest::newRow("no device") << HeaderOnly << QStringList{};
}

void TestDeviceList::captureKeepsActionsAndSerial()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, items);

    // While the host is capturing, a refresh must not update the device actions or end the
    // capture.
    m_host->capturing = true;
    TDeviceList list(m_host.get());
    list.SetTrackingEnabled(false);
    list.cxBarDeviceList()->SetItems({"capture-serial", "other"});
    // "other" is selected so the empty row can show that the selection is kept.
    list.cxBarDeviceList()->SetEditValue(QStringLiteral("other"));
    QVERIFY(m_bridge.SetScenario(scenario));
    Refresh(list);

    QCOMPARE(list.cxBarDeviceList()->Items(), items);
    // A listing with items moves the selection to its first entry; an empty one leaves "other".
    QCOMPARE(list.EditValue(), items.isEmpty() ? QStringLiteral("other") : items.first());
    QVERIFY(m_host->deviceActionCalls.isEmpty());
    // The commands still follow the selected device; Start stays the capture's.
    QCOMPARE(m_host->commandCalls, QList<bool>{!items.isEmpty()});
    QVERIFY(m_host->startCalls.isEmpty());
    QCOMPARE(m_host->clearExecuteCalls, 0);
    QCOMPARE(m_host->closeWindowCalls, 0);
    // An explicit serial is returned as given; an empty one falls back to the current selection.
    QCOMPARE(list.GetExecuteDeviceName(QStringLiteral("capture-serial")), QStringLiteral("capture-serial"));
    QCOMPARE(list.GetExecuteDeviceName(QString()), list.EditValue());
}

void TestDeviceList::bridgeCannotRun_data()
{
    // missing: AdbPath names an empty folder, so nothing can start; otherwise the bridge exits
    // without printing a line.
    QTest::addColumn<bool>("missing");
    QTest::newRow("program missing") << true;
    QTest::newRow("bridge prints nothing") << false;
}

void TestDeviceList::bridgeCannotRun()
{
    QFETCH(bool, missing);
    QTemporaryDir empty;
    // The trailing separator gives the folder form that the list stores as AdbPath.
    if (missing)
        m_host->config.AdbPath = empty.path() + QDir::separator();
    else
        QVERIFY(m_bridge.SetScenario("exit 0\n"));
    // Saved to prove that a cancelled dialog leaves the setting untouched.
    const QString adbPath = m_host->config.AdbPath;

    TDeviceList list(m_host.get());

    list.SetTrackingEnabled(false);
    list.cxBarDeviceList()->SetItems({"kept"});
    list.cxBarDeviceList()->SetEditValue(QStringLiteral("kept"));
    QList<QWidget*> dialogParents;
    bool refreshingBehindDialog = false;
    // Called where the list asks for the program: records the parent, checks that the refresh
    // still counts as running while asking, and cancels by returning an empty string.
    list.SetAdbProgramChooser([&](QWidget* parent) {
        dialogParents.append(parent);
        refreshingBehindDialog = list.IsRefreshing() && !list.actRefreshDevice->isEnabled();
        return QString();
    });
    Refresh(list);

    // Both rows give the same single alert, title first and text second, so an empty run is
    // handled like a missing program.
    QCOMPARE(
        m_host->alerts,
        (QList<QStringList>{{QString::fromUtf8("adb.exe 실행오류"),
                             QString::fromUtf8("adb.exe를 실행할 수 없습니다. adb.exe를 지정해 주세요.")}}));
    QCOMPARE(m_host->startCalls, QList<bool>{false});
    // Asked exactly once, parented to the host's parent widget.
    QCOMPARE(dialogParents, QList<QWidget*>{&m_host->parent});
    QVERIFY(refreshingBehindDialog); // no other refresh may start behind the dialog
    // Cancelled: nothing else changes and no refresh is scheduled.
    QCOMPARE(m_host->config.AdbPath, adbPath);
    QVERIFY(!list.tmrDeviceList->isActive());
    QCOMPARE(list.cxBarDeviceList()->Items(), QStringList{"kept"});
    QCOMPARE(list.EditValue(), QStringLiteral("kept"));
    QVERIFY(m_host->deviceActionCalls.isEmpty());
    QCOMPARE(m_host->clearExecuteCalls, 0);
}

void TestDeviceList::chosenProgramFolderBecomesAdbPath()
{
    QTemporaryDir empty;
    m_host->config.AdbPath = empty.path() + QDir::separator();
    QVERIFY(m_bridge.SetScenario(TwoDevices));
    TDeviceList list(m_host.get());
    list.SetTrackingEnabled(false);
    // Whatever the chosen file is called, only its folder is kept.
    list.SetAdbProgramChooser(
        [](QWidget*) { return TFakeBridge::Folder() + QStringLiteral("/adb-renamed"); });
    Refresh(list);

    QCOMPARE(m_host->config.AdbPath, QDir::toNativeSeparators(TFakeBridge::Folder()) + QDir::separator());
    // Accepting a program schedules the timer instead of listing again at once, so the items are
    // still empty here.
    QVERIFY(list.tmrDeviceList->isActive());
    QVERIFY(list.cxBarDeviceList()->Items().isEmpty());

    // The timer's refresh now reaches the bridge.
    QSignalSpy finished(&list, &TDeviceList::RefreshFinished);
    QVERIFY(finished.wait(15000));
    QCOMPARE(list.cxBarDeviceList()->Items(), (QStringList{"emulator-5554", "R58M12345"}));
    QCOMPARE(m_host->deviceActionCalls, QList<bool>{true});
    // Only the first attempt's alert; the successful later listing adds none.
    QCOMPARE(m_host->alerts.size(), 1);
}

// The user's choice survives every listing that still holds the device;
// only when it goes does the first ready device take its place.
void TestDeviceList::refreshKeepsTheSelection()
{
    QVERIFY(m_bridge.SetScenario(TwoReady));
    TDeviceList list(m_host.get());
    list.SetTrackingEnabled(false);
    TDeviceRadioGroup* chooser = list.cxBarDeviceList();
    QSignalSpy changed(chooser, &TDeviceRadioGroup::EditValueChanged);
    Refresh(list);
    // The first listing selects once, so one change is emitted.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(list.EditValue(), QStringLiteral("emulator-5554"));

    auto buttons = chooser->findChildren<QRadioButton*>();
    QCOMPARE(buttons.size(), 2);
    // A real click is what makes the second device the user's choice.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QCOMPARE(list.EditValue(), QStringLiteral("R58M12345"));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(list.GetExecuteDeviceName(QString()), QStringLiteral("R58M12345"));

    Refresh(list);
    QCOMPARE(list.EditValue(), QStringLiteral("R58M12345"));
    QCOMPARE(list.TargetDevice(), QStringLiteral("R58M12345"));
    buttons = chooser->findChildren<QRadioButton*>();
    QVERIFY(!buttons[0]->isChecked());
    QVERIFY(buttons[1]->isChecked());
    // Keeping the choice across a refresh emits no change.
    QCOMPARE(changed.size(), 2);

    // Offline: still the user's choice, but no target for commands.
    QVERIFY(m_bridge.SetScenario(TwoDevices));
    Refresh(list);
    QCOMPARE(list.EditValue(), QStringLiteral("R58M12345"));
    QCOMPARE(list.TargetDevice(), QString());
    QCOMPARE(m_host->deviceActionCalls.last(), false);
    // The offline device's button is disabled and its caption carries the state.
    QVERIFY(!chooser->IsItemEnabled(QStringLiteral("R58M12345")));
    QCOMPARE(chooser->Caption(QStringLiteral("R58M12345")), QStringLiteral("R58M12345 (offline)"));

    // Gone: the first ready device is selected.
    QVERIFY(m_bridge.SetScenario(OneReady));
    Refresh(list);
    QCOMPARE(list.EditValue(), QStringLiteral("emulator-5554"));
    QCOMPARE(list.TargetDevice(), QStringLiteral("emulator-5554"));
    QCOMPARE(m_host->deviceActionCalls.last(), true);
}

// `tessaview -s SERIAL`: that device is selected once it is listed, unless
// the user chose another before.
void TestDeviceList::selectWhenListed()
{
    QVERIFY(m_bridge.SetScenario(OneReady));
    TDeviceList list(m_host.get());
    list.SetTrackingEnabled(false);
    list.SelectWhenListed(QStringLiteral("R58M12345"));
    Refresh(list);
    // The wanted serial is not listed yet, so the first ready device is taken while the wish
    // waits.
    QCOMPARE(list.EditValue(), QStringLiteral("emulator-5554"));
    QVERIFY(m_bridge.SetScenario(TwoReady));
    Refresh(list);
    QCOMPARE(list.EditValue(), QStringLiteral("R58M12345"));
    // Applying the wish clears it.
    QCOMPARE(list.WantedSerial(), QString());
    // Once applied, the wish is spent: the user's next choice stays.
    QTest::mouseClick(list.cxBarDeviceList()->findChildren<QRadioButton*>().value(0), Qt::LeftButton);
    Refresh(list);
    QCOMPARE(list.EditValue(), QStringLiteral("emulator-5554"));
}

void TestDeviceList::triggerWhileRunningDoesNothing()
{
    // The leading sleep keeps the first refresh running while the other entry points are tried.
    QVERIFY(m_bridge.SetScenario("sleep 1500\n" + TwoDevices));
    TDeviceList list(m_host.get());
    list.SetTrackingEnabled(false);
    QSignalSpy finished(&list, &TDeviceList::RefreshFinished);
    list.actRefreshDevice->trigger();
    QVERIFY(list.IsRefreshing());
    QVERIFY(!list.actRefreshDevice->isEnabled());

    // The action, its handler, the timer's slot and the detect call are each tried while busy;
    // none may start a second bridge run.
    list.actRefreshDevice->trigger();
    list.actRefreshDeviceExecute();
    list.tmrDeviceListTimer();
    list.RefreshDetectDevice(); // waits for the running refresh, starts none
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_bridge.Runs(), 1);
    QVERIFY(list.actRefreshDevice->isEnabled());
    QCOMPARE(m_host->deviceActionCalls, QList<bool>{true});
    // The arrival sequence saw a device and stops.
    QVERIFY(!finished.wait(300));
    QCOMPARE(m_bridge.Runs(), 1);
}

void TestDeviceList::timeLimitUsesLinesSoFarLeavesChild()
{
    // The bridge writes its pid here so the test can find the child that is left running.
    const QString pidFile = m_bridge.PidPath();
    QFile::remove(pidFile);
    // After its lines the bridge hangs, so only the time limit set below ends the listing; the
    // last line has no line end.
    QVERIFY(
        m_bridge.SetScenario("pidfile " + pidFile.toLocal8Bit() +
                            "\nout * daemon started successfully\\r\\n\nout List of devices attached\\r\\n\n"
                            "out emulator-5554\\tdevice\\r\\n\nout partial\\tdevice\nhang\n"));
    TDeviceList list(m_host.get());
    list.SetTrackingEnabled(false);
    list.SetListingTimeLimit(1);
    Refresh(list);

    // The unfinished last line counts as a line.
    QCOMPARE(list.cxBarDeviceList()->Items(), (QStringList{"emulator-5554", "partial"}));
    QCOMPARE(m_host->deviceActionCalls, QList<bool>{true});
    // Running out of time raises no alert; the lines read so far are used.
    QVERIFY(m_host->alerts.isEmpty());
    const qint64 pid = TFakeBridge::ReadPid(pidFile);
    QVERIFY(pid > 0);
#ifdef Q_OS_LINUX
    // Left to run on (a server the client was starting keeps starting); once
    // it ends, the runner reaps it and no zombie stays behind.
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    QVERIFY(QFile::exists(proc));
    // The child is still waiting to be reaped, so it must be counted here.
    QVERIFY(PendingReapCount() >= 1);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // After the kill the /proc entry vanishes only once the runner reaps the child.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(proc), 5000);
#endif
}

void TestDeviceList::floodIsAnError()
{
    // The big line sends more output than the capture accepts, then the bridge hangs.
    QVERIFY(m_bridge.SetScenario("out List of devices attached\\n\nbig 1100000 x\nhang\n"));
    TDeviceList list(m_host.get());
    list.SetTrackingEnabled(false);
    list.cxBarDeviceList()->SetItems({"kept"});
    Refresh(list);

    // The overflow becomes one alert whose text TAlertManager::ErrorText builds from the capture's
    // message.
    QCOMPARE(m_host->alerts,
             (QList<QStringList>{{QString::fromUtf8("오류"), TAlertManager::ErrorText(QStringLiteral(
                                                                 "DSiExecuteAndCapture: Buffer full!"))}}));
    // The failed listing leaves the earlier items in place.
    QCOMPARE(list.cxBarDeviceList()->Items(), QStringList{"kept"});
    QVERIFY(m_host->deviceActionCalls.isEmpty());
    QVERIFY(m_host->startCalls.isEmpty());
}

void TestDeviceList::stopWhileListing_data()
{
    // false stops with Shutdown, as on closing the window; true destroys the list in the middle of
    // a listing.
    QTest::addColumn<bool>("destroy");
    QTest::newRow("window closes") << false;
    QTest::newRow("feature destroyed") << true;
}

void TestDeviceList::stopWhileListing()
{
    QFETCH(bool, destroy);
    // A worker that ignored the stop request would be given up after 5 s with this warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("did not stop")));
    const QString pidFile = m_bridge.PidPath();
    QFile::remove(pidFile);
    QVERIFY(m_bridge.SetScenario("pidfile " + pidFile.toLocal8Bit() + "\nhang\n"));
    auto list = std::make_unique<TDeviceList>(m_host.get());
    // A long limit, so the stop and not the time limit must end the hung bridge.
    list->SetListingTimeLimit(30);
    QSignalSpy finished(list.get(), &TDeviceList::RefreshFinished);
    list->actRefreshDevice->trigger();
    // Waits until the bridge has really started and written its pid.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 5000);
    const qint64 pid = TFakeBridge::ReadPid(pidFile);
    QVERIFY(pid > 0);

    if (destroy) {
        list.reset();
    } else {
        // After Shutdown the list is idle and the action stays disabled for good.
        list->Shutdown();
        QVERIFY(!list->IsRefreshing());
        QVERIFY(!list->actRefreshDevice->isEnabled());
        // Nothing starts any more.
        list->actRefreshDeviceExecute();
        list->RefreshDetectDevice();
        list->StartTimer();
        QVERIFY(!list->tmrDeviceList->isActive());
    }
#ifdef Q_OS_LINUX
    // The stopped listing killed its bridge and reaped it (a zombie keeps its /proc entry).
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    // If the check below fails, the guard kills the hung bridge so it does not outlive the test.
    const auto stopBridge = qScopeGuard([&] {
        if (QFile::exists(proc))
            ::kill(pid_t(pid), SIGKILL);
    });
    QTRY_VERIFY(!QFile::exists(proc));
#endif
    // Results queued by the stopped listing are delivered first, so a late host call would show up
    // in the count.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(m_host->Calls(), 0);
    QCOMPARE(m_bridge.Runs(), 1);
    // Checked only for the shut-down list: no RefreshFinished may follow a stop.
    if (list)
        QCOMPARE(finished.size(), 0);
}

void TestDeviceList::locationDialog()
{
    QTemporaryDir empty;
    m_host->config.AdbPath = empty.path() + QDir::separator();
    QVERIFY(m_bridge.SetScenario(TwoDevices));
    TDeviceList list(m_host.get());
    list.SetTrackingEnabled(false);
    QString title, folder, fileName;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    // Answer the real dialog from inside its own loop.
    QTimer poll;
    poll.setInterval(20);
    // The modal dialog is looked up by object name under the host's parent on each 20 ms tick and
    // answered from inside its own event loop.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = m_host->parent.findChild<QFileDialog*>(QStringLiteral("dlgOpen"));
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        fileName = dialog->selectedFiles().value(0);
        mode = dialog->fileMode();
        dialog->selectFile(TFakeBridge::Program());
        static_cast<QDialog*>(dialog)->accept(); // as the Open button does
    });
    poll.start();
    Refresh(list);

    QCOMPARE(title, QString::fromUtf8("adb.exe를 선택해 주세요."));
    // The dialog opens in AdbDialogFolder with the program's file name preset, and only an
    // existing file is accepted.
    QCOMPARE(folder, QDir(TDeviceList::AdbDialogFolder()).absolutePath());
    QCOMPARE(QFileInfo(fileName).fileName(), AdbCommands::ProgramFileName());
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QCOMPARE(m_host->config.AdbPath, QDir::toNativeSeparators(TFakeBridge::Folder()) + QDir::separator());
    QVERIFY(list.tmrDeviceList->isActive());
}

void TestDeviceList::adbDialogFolder()
{
#ifdef Q_OS_LINUX
    // HOME points at an empty temporary folder; the guard restores it even when a check fails.
    const QByteArray home = qgetenv("HOME");
    const auto restore = qScopeGuard([home] { qputenv("HOME", home); });
    QTemporaryDir fakeHome;
    qputenv("HOME", fakeHome.path().toLocal8Bit());
    const QString packaged = QStringLiteral("/usr/lib/android-sdk/platform-tools");
    // With no SDK under the home, a packaged platform-tools folder is used if the system has one,
    // otherwise the home itself.
    QCOMPARE(TDeviceList::AdbDialogFolder(), QFileInfo(packaged).isDir() ? packaged : fakeHome.path());

    // The Android Studio SDK wins over everything else.
    const QString studio = fakeHome.path() + QStringLiteral("/Android/Sdk/platform-tools");
    QVERIFY(QDir().mkpath(studio));
    QCOMPARE(TDeviceList::AdbDialogFolder(), studio);
#else
    // Outside Linux the answer is one fixed folder.
    QCOMPARE(TDeviceList::AdbDialogFolder(),
             QStringLiteral("C:\\Program Files\\Android\\android-sdk\\platform-tools"));
#endif
}

void TestDeviceList::arrivalRetries_data()
{
    QTest::addColumn<int>("deviceFromRun"); // 0: never
    QTest::addColumn<int>("runs");
    // Each row gives the listing that first shows a device and the total number of listings;
    // without a device the sequence gives up after six.
    QTest::newRow("device on the third listing") << 3 << 3;
    QTest::newRow("no device: six listings") << 0 << 6;
    QTest::newRow("device at once") << 1 << 1;
}

void TestDeviceList::arrivalRetries()
{
    QFETCH(int, deviceFromRun);
    QFETCH(int, runs);

    QVERIFY(m_bridge.SetScenario(HeaderOnly));
    TDeviceList list(m_host.get());
    list.SetTrackingEnabled(false);
    // A short retry gap, so that six listings fit well within the wait.
    list.SetArrivalRetryInterval(100);
    QSignalSpy finished(&list, &TDeviceList::RefreshFinished);
    // Swap the bridge's answer once the listing before the device's has ended.
    connect(&list, &TDeviceList::RefreshFinished, this, [&] {
        if (finished.size() + 1 == deviceFromRun)
            QVERIFY(m_bridge.SetScenario(TwoDevices));
    });
    // No listing ends before the first one, so the first row has to swap in advance.
    if (deviceFromRun == 1)
        QVERIFY(m_bridge.SetScenario(TwoDevices));

    list.RefreshDetectDevice();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), runs, 30000);
    // No listing may follow the expected ones.
    QVERIFY(!finished.wait(600));
    QCOMPARE(m_bridge.Runs(), runs);
    // TwoDevices gives two entries; a row that never saw a device keeps none.
    QCOMPARE(list.cxBarDeviceList()->Count(), deviceFromRun ? 2 : 0);
}

// A device plugged in while the bridge cannot run asks for it once, not six
// times in a row.
void TestDeviceList::arrivalWithoutBridgeAsksOnce()
{
    QVERIFY(m_bridge.SetScenario("exit 0\n"));
    TDeviceList list(m_host.get());
    list.SetTrackingEnabled(false);
    list.SetArrivalRetryInterval(100);
    int asked = 0;
    list.SetAdbProgramChooser([&](QWidget*) {
        ++asked;
        return QString();
    });
    QSignalSpy finished(&list, &TDeviceList::RefreshFinished);
    list.RefreshDetectDevice();
    QVERIFY(finished.wait(15000));
    // Quiet for several retry gaps, which proves that the sequence stopped after the failed
    // listing.
    QVERIFY(!finished.wait(800));
    QCOMPARE(asked, 1);
    QCOMPARE(m_bridge.Runs(), 1);
    QCOMPARE(m_host->alerts.size(), 1);
}

void TestDeviceList::timerGivesOneRefresh()
{
    QVERIFY(m_bridge.SetScenario(TwoDevices));
    TDeviceList list(m_host.get());
    list.SetTrackingEnabled(false);
    // The timer is idle until started, single-shot, with a one-second interval.
    QVERIFY(!list.tmrDeviceList->isActive());
    QCOMPARE(list.tmrDeviceList->interval(), 1000);
    QVERIFY(list.tmrDeviceList->isSingleShot());
    list.StartTimer();
    QSignalSpy finished(&list, &TDeviceList::RefreshFinished);
    QVERIFY(finished.wait(15000));
    // Single-shot, so no second refresh follows.
    QVERIFY(!finished.wait(1500));
    QCOMPARE(m_bridge.Runs(), 1);
    QCOMPARE(list.EditValue(), QStringLiteral("emulator-5554"));
}

QTEST_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
