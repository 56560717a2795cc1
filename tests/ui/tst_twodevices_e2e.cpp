// The main window with two phones, through the real adb client and server and
// the fake devices of tests/fakedevice: the selection is the user's, every
// command reaches the selected device only (each device's own log shows it),
// and devices come and go without a listing being asked for.

#include "adb/devicelisting.h"
#include "adb/devicetracker.h"
#include "adb/ui/devicecommands.h"
#include "adb/ui/devicelist.h"
#include "adb/ui/deviceradiogroup.h"
#include "adb/ui/packagelistform.h"
#include "adb/ui/packagetablemodel.h"
#include "app/mainform.h"
#include "core/fakedevicefixture.h"
#include "devicecommandsfixture.h"
#include "logcat/recordstore.h"
#include "logcat/ui/capture.h"
#include "logcat/ui/logstatusbar.h"
#include "mainformfixture.h"
#include "settings/config.h"
#include "shell/alertmanager.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The services a device opened that hold `text`.
int Opens(const QByteArray& fakeLog, const QByteArray& text)
{
    // Counts the lines of one device's fake log that record a service being opened and that
    // contain `text`. Tests take a count before a command and another after it, so the difference
    // shows whether that device was reached. For example, a log holding two "OPEN service=exec
    // logcat '-c'" lines gives 2 for ClearService.
    int n = 0;
    for (const QByteArray& line : fakeLog.split('\n'))
        if (line.contains("OPEN service=") && line.contains(text))
            ++n;
    return n;
}

// Matches on the button's "value" property, not its caption, and returns null when the serial is
// not listed, so Select can report failure instead of clicking nothing.
QRadioButton* ItemOf(TDeviceRadioGroup* chooser, const QString& serial)
{
    for (QRadioButton* button : chooser->findChildren<QRadioButton*>())
        if (button->property("value").toString() == serial)
            return button;
    return nullptr;
}

// The text must equal the alert's text exactly, and every window the form's alert manager holds at
// the moment is checked.
bool AlertShown(TMainForm& form, const QString& text)
{
    for (const TAlertWindow* alert : form.Alerts()->Windows())
        if (alert->Text() == text)
            return true;
    return false;
}

// Used only in failure messages, joined with '|', so that a failed check shows which alerts were
// actually on screen.
QStringList AlertTexts(TMainForm& form)
{
    QStringList texts;
    for (const TAlertWindow* alert : form.Alerts()->Windows())
        texts << alert->Text();
    return texts;
}

// The clear-log service written the way the fake log records it, with its quotes escaped; Opens
// counts it per device.
const QByteArray ClearService = R"(exec logcat \'-c\')";

} // namespace

// The tests share one set of fake devices, started once in initTestCase, and each test builds its
// own window in m_form, which cleanup closes and drops.
class TestTwoDevicesE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void selectionSurvivesRefreshAndHotPlug();
    void commandsReachTheSelectedDeviceOnly();
    void connectedDeviceComesAndGoesLive();
    void serialAtStart();
    void captureOfAnotherDeviceAsksFirst();

private:
    // A main window on the real bridge with both devices listed.
    std::unique_ptr<TMainForm> Open(const QString& serialAtStart = QString());
    bool Select(TMainForm& form, const QString& serial);
    // Runs the uninstall command; `drive` works the package window while it is open.
    void WithPackageWindow(TMainForm& form, const std::function<void(TPackageListForm*)>& drive);

    // Drives the fake devices: the one started first is A, and AddDevice and ConnectDevice bring
    // in the others.
    TFakeDevice m_device;
    // Holds the generated apk for the whole run.
    QTemporaryDir m_dir;
    QString m_serialA;
    QString m_serialB;
    // The second device's port, from which its serial is derived; it stays 0 until initTestCase
    // adds that device.
    int m_portB = 0;
    QString m_apk;
    // Kept as a member so that cleanup still closes the window when a QVERIFY leaves a test early.
    std::unique_ptr<TMainForm> m_form;
};

void TestTwoDevicesE2e::initTestCase()
{
    // A non-empty reason means the fake devices cannot run here, so the whole case is skipped
    // rather than failed.
    const QString why = TFakeDevice::Unavailable();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    const QString log = TFakeDevice::File(QStringLiteral("sample_logcat.txt"));
    QByteArray output;
    // Both devices play the same logcat sample but report different ro.product.model values, which
    // is what tells their captions and alert labels apart.
    QVERIFY2(m_device.Start({QStringLiteral("--logcat"), log, QStringLiteral("--prop"),
                             QStringLiteral("ro.product.model=Pixel_7")},
                            &output),
             output.constData());
    m_portB = m_device.AddDevice({QStringLiteral("--logcat"), log, QStringLiteral("--prop"),
                                  QStringLiteral("ro.product.model=Moto_G")},
                                 &output);
    // AddDevice returns a port greater than 0 on success; otherwise `output` carries the reason
    // into the failure message.
    QVERIFY2(m_portB > 0, output.constData());
    m_serialA = m_device.Serial();
    m_serialB = TFakeDevice::SerialOf(m_portB);
    // The apk for package com.test.fakeapp that the install command later sends, and whose name
    // the fake log must then report.
    m_apk = m_dir.filePath(QStringLiteral("fake app.apk"));
    QVERIFY(TFakeDevice::MakeTestData({QStringLiteral("apk"), QStringLiteral("com.test.fakeapp"), m_apk}));
}

void TestTwoDevicesE2e::cleanupTestCase()
{
    // The window goes before the fake devices are stopped.
    m_form.reset();
    m_device.Stop();
}

void TestTwoDevicesE2e::cleanup()
{
    if (m_form)
        m_form->close();
    m_form.reset();
}

std::unique_ptr<TMainForm> TestTwoDevicesE2e::Open(const QString& serialAtStart)
{
    auto form = std::make_unique<TMainForm>();
    // The bridge on the search path, as the settings' empty AdbPath means.
    form->Config()->AdbPath.clear();
    form->Capture()->AutoReconnectAction()->setChecked(false);
    form->DeviceCommands()->SetReadingPause(10);
    // An empty serial leaves the window's own choice of device at start.
    if (!serialAtStart.isEmpty())
        form->SelectDeviceAtStart(serialAtStart);
    form->show();
    // A window that never becomes active yields null, which the caller's QVERIFY(m_form) turns
    // into a failure.
    if (!QTest::qWaitForWindowActive(form.get()))
        return nullptr;
    // Each applied listing wakes the loop, and wait(500) also bounds every pass, so the conditions
    // are checked again at least twice a second for up to 60 s. For example, a listing at 3 s that
    // holds both serials while the tracker is not yet streaming keeps the loop going.
    QSignalSpy listed(form->DeviceList(), &TDeviceList::ListingApplied);
    QElapsedTimer waited;
    waited.start();
    // The start-up timer's listing, then the stream.
    while (waited.elapsed() < 60000) {
        const QStringList items = form->DeviceList()->cxBarDeviceList()->Items();
        if (items.contains(m_serialA) && items.contains(m_serialB) &&
            form->DeviceList()->Tracker()->IsStreaming())
            return form;
        listed.wait(500);
    }
    return nullptr;
}

bool TestTwoDevicesE2e::Select(TMainForm& form, const QString& serial)
{
    // Fails when the serial is not listed, or when the click did not make it the form's selected
    // device.
    QRadioButton* item = ItemOf(form.DeviceList()->cxBarDeviceList(), serial);
    if (!item)
        return false;
    // Clicks 8 pixels in from the button's left edge, halfway down.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
    return form.SelectedDevice() == serial;
}

void TestTwoDevicesE2e::WithPackageWindow(TMainForm& form,
                                          const std::function<void(TPackageListForm*)>& drive)
{
    // The uninstall action runs the package window modally: trigger returns only after that window
    // has closed. `drive` therefore has to close the window itself, as the callers do with reject,
    // or the test does not go on.
    TDeviceCommands* commands = form.DeviceCommands();
    // A zero-delay timer fires inside the modal window's event loop, once trigger has opened the
    // window and PackageListForm returns it.
    QTimer::singleShot(0, commands, [commands, drive] {
        TPackageListForm* window = commands->PackageListForm();
        if (!window)
            return;
        QSignalSpy loaded(window, &TPackageListForm::PackagesLoaded);
        // The spy is new, so it is always empty here and the code waits up to 60 s. If the
        // packages never load, `drive` is skipped and the caller's checks of what it captured
        // fail.
        if (loaded.isEmpty() && !loaded.wait(60000))
            return;
        drive(window);
    });
    QVERIFY(commands->actUninstallApk->isEnabled());
    commands->actUninstallApk->trigger();
    // Once trigger has returned, the window is gone.
    QVERIFY(!commands->PackageListForm());
}

// The user's choice stays through F3, a device plugged in and one unplugged;
// the device announced by the emulator's way appears and goes without F3.
void TestTwoDevicesE2e::selectionSurvivesRefreshAndHotPlug()
{
    m_form = Open();
    QVERIFY(m_form);
    TDeviceRadioGroup* chooser = m_form->DeviceList()->cxBarDeviceList();
    QCOMPARE(chooser->Caption(m_serialA), QStringLiteral("Pixel_7 · ") + m_serialA);
    QCOMPARE(chooser->Caption(m_serialB), QStringLiteral("Moto_G · ") + m_serialB);
    // Recorded so the ribbon's width can be compared after a device has come and gone.
    const int width = chooser->width();
    // Device B is chosen rather than the first listed, so keeping it shows the choice is the
    // user's.
    QVERIFY(Select(*m_form, m_serialB));

    // Counts finished listings; it is cleared after F3, so any later entry would mean a listing
    // ran for the hot-plug changes.
    QSignalSpy refreshed(m_form->DeviceList(), &TDeviceList::RefreshFinished);
    m_form->DeviceList()->actRefreshDevice->trigger();
    QVERIFY(refreshed.wait(30000));
    QCOMPARE(m_form->SelectedDevice(), m_serialB);
    refreshed.clear();

    // Added with no options, so this device has no model property.
    const int portC = m_device.AddDevice();
    QVERIFY(portC > 0);
    const QString serialC = TFakeDevice::SerialOf(portC);
    QTRY_VERIFY_WITH_TIMEOUT(chooser->Items().contains(serialC), 20000);
    QCOMPARE(m_form->SelectedDevice(), m_serialB);
    // Both the form's selection and the checked radio button must still be B.
    QVERIFY(ItemOf(chooser, m_serialB)->isChecked());

    QVERIFY(m_device.RemoveDevice(portC));
    QTRY_VERIFY_WITH_TIMEOUT(!chooser->Items().contains(serialC), 20000);
    QCOMPARE(m_form->SelectedDevice(), m_serialB);
    // No listing was asked for: the stream brought both changes.
    QCOMPARE(refreshed.size(), 0);
    // The ribbon does not jump as devices come and go.
    QCOMPARE(chooser->width(), width);
}

void TestTwoDevicesE2e::commandsReachTheSelectedDeviceOnly()
{
    m_form = Open();
    QVERIFY(m_form);
    QVERIFY(Select(*m_form, m_serialB));
    // The prefix every alert about device B carries: the model, then the serial in brackets.
    const QString labelB = QStringLiteral("Moto_G (") + m_serialB + QLatin1Char(')');
    TDeviceCommands* commands = m_form->DeviceCommands();
    QSignalSpy finished(commands, &TDeviceCommands::CommandFinished);

    // Device A's clears so far, since earlier tests may have cleared it; afterwards A must still
    // show the same count while B reaches 1.
    const int clearsA = Opens(m_device.FakeLog(), ClearService);
    commands->actClearLogcat->trigger();
    QVERIFY(finished.wait(60000));
    // Polled, because the fake log can be written after CommandFinished has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(Opens(m_device.FakeLog(m_portB), ClearService), 1, 10000);
    QCOMPARE(Opens(m_device.FakeLog(), ClearService), clearsA);
    QVERIFY2(AlertShown(*m_form, labelB + QStringLiteral(": 로그가 지워졌습니다.")),
             qPrintable(AlertTexts(*m_form).join('|')));

    // Answers the file dialog with the generated apk, so no dialog opens.
    commands->SetApkFileChooser([this](QWidget*) { return m_apk; });
    commands->actInstallApk->trigger();
    QVERIFY(finished.wait(60000));
    QVERIFY(m_device.FakeLog(m_portB).contains("install: ok, package='com.test.fakeapp'"));
    // A's log must hold no successful install at all.
    QVERIFY(!m_device.FakeLog().contains("install: ok"));
    QVERIFY2(AlertShown(*m_form, labelB + QStringLiteral(": 앱이 설치 되었습니다.")),
             qPrintable(AlertTexts(*m_form).join('|')));

    // The package window lists B's packages and removes from B, whose name it bears.
    QString title;
    QStringList outcomes;
    // A's package listings so far; the package window must list from B alone.
    const int listingsA = Opens(m_device.FakeLog(), "pm list packages");
    bool listed = false;
    WithPackageWindow(*m_form, [&title, &outcomes, &listed](TPackageListForm* window) {
        title = window->windowTitle();
        // Read before SetPackages replaces the model's rows.
        listed = window->Model()->RowOf(QStringLiteral("com.test.fakeapp")) >= 0;
        // One the device does not have, to see the failure told.
        window->Model()->SetPackages({QStringLiteral("com.test.fakeapp"), QStringLiteral("com.nothere")});
        for (const QString& name : {QStringLiteral("com.test.fakeapp"), QStringLiteral("com.nothere")}) {
            const int row = window->Model()->RowOf(name);
            // The current row chooses the package that actUninstallPackage removes.
            window->TableView->setCurrentIndex(window->Model()->index(row, TPackageTableModel::NameColumn));
            QSignalSpy ended(window, &TPackageListForm::UninstallFinished);
            // The next confirmation is answered Yes; the returned object is kept for the rest of
            // this pass.
            const auto question = DeviceCommandsFixture::AnswerNextQuestion(QMessageBox::Yes);
            window->actUninstallPackage->trigger();
            // On a timeout the outcomes list stays short, so the comparison after the window
            // closes fails.
            if (!ended.wait(60000))
                return;
            // Builds "name", then "+" or "-" from UninstallFinished's second argument, then
            // whether the row remains; for example, the package the device lacks gives
            // "com.nothere- kept".
            outcomes << name + (ended.first().at(1).toBool() ? "+" : "-") +
                            (window->Model()->RowOf(name) >= 0 ? " kept" : " gone");
        }
        // Closing the window lets WithPackageWindow's trigger return.
        window->reject();
    });
    QCOMPARE(title, QStringLiteral("패키지 제거 — ") + labelB);
    QVERIFY(listed);
    QCOMPARE(Opens(m_device.FakeLog(), "pm list packages"), listingsA);
    QCOMPARE(outcomes, (QStringList{"com.test.fakeapp+ gone", "com.nothere- kept"}));
    QCOMPARE(Opens(m_device.FakeLog(m_portB), "uninstall' 'com.test.fakeapp'"), 1);
    QCOMPARE(Opens(m_device.FakeLog(), "uninstall"), 0);
    // The failure alert carries the device's reply after the line break.
    QVERIFY2(AlertShown(*m_form, labelB + QStringLiteral(": 앱이 제거 되지 않았습니다.\n\r"
                                                         "Failure [DELETE_FAILED_INTERNAL_ERROR]")),
             qPrintable(AlertTexts(*m_form).join('|')));
}

// An `adb connect` device appears without F3; when it goes while its package
// window is open, the window closes with a notice and never turns to another device.
void TestTwoDevicesE2e::connectedDeviceComesAndGoesLive()
{
    m_form = Open();
    QVERIFY(m_form);
    TDeviceRadioGroup* chooser = m_form->DeviceList()->cxBarDeviceList();
    // Returns the connected device's serial, or an empty string on failure, in which case
    // ConnectedLog explains why.
    const QString serialC =
        m_device.ConnectDevice({QStringLiteral("--prop"), QStringLiteral("ro.product.model=Tab_S9")});
    QVERIFY2(!serialC.isEmpty(), m_device.ConnectedLog().constData());
    QTRY_VERIFY_WITH_TIMEOUT(chooser->Items().contains(serialC), 20000);
    QCOMPARE(chooser->Caption(serialC), QStringLiteral("Tab_S9 · ") + serialC);
    QVERIFY(Select(*m_form, serialC));

    bool loaded = false;
    // serialC is captured by value; the lambda runs inside the modal window's loop.
    WithPackageWindow(*m_form, [this, &loaded, serialC](TPackageListForm* window) {
        loaded = window->Model()->rowCount() > 0;
        // The device leaves while its package window is still open.
        m_device.DisconnectDevice(serialC);
        // The window closes by itself; should it not, the test goes on rather than hang.
        QTimer::singleShot(20000, window, &QDialog::reject);
    });
    // True only if the window had listed at least one package before the device left.
    QVERIFY(loaded);
    QVERIFY2(AlertShown(*m_form, serialC + QStringLiteral(" 연결이 끊겼습니다")),
             qPrintable(AlertTexts(*m_form).join('|')));
    QVERIFY(!chooser->Items().contains(serialC));
    // Nothing was uninstalled on the departed device.
    QCOMPARE(Opens(m_device.ConnectedLog(), "uninstall"), 0);
    // Another listed device is selected in its place (the machine may list more than ours).
    QVERIFY(!m_form->SelectedDevice().isEmpty());
    QVERIFY(m_form->SelectedDevice() != serialC);
}

// `tessaview -s SERIAL` selects that device, not the first one listed.
void TestTwoDevicesE2e::serialAtStart()
{
    // Asks the bridge for its listing outside the window and takes the last serial, so the test
    // can tell a requested selection from the default of the first listed device.
    const TDeviceListing listing = RunDeviceListing(QString());
    QVERIFY(listing.serials.size() >= 2);
    const QString last = listing.serials.last();
    m_form = Open(last);
    QVERIFY(m_form);
    QCOMPARE(m_form->SelectedDevice(), last);

    QProcess program;
    // Runs the application's program from the folder beside the test's own, asking only for its
    // usage text.
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tessaview"),
                  {QStringLiteral("--help")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    // The usage text must offer the -s option that the first half of this test exercises.
    QVERIFY(program.readAllStandardOutput().contains("-s, --serial SERIAL"));
}

// The captured device is marked; starting another device's capture over the
// table's rows asks first, and No keeps everything.
void TestTwoDevicesE2e::captureOfAnotherDeviceAsksFirst()
{
    m_form = Open();
    QVERIFY(m_form);
    TCapture* capture = m_form->Capture();
    TDeviceRadioGroup* chooser = m_form->DeviceList()->cxBarDeviceList();
    // Device A is captured first; the wait for 40 records shows the sample log is arriving.
    QVERIFY(Select(*m_form, m_serialA));
    capture->actStart->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(m_form->Store()->RecordCount() >= 40, 60000);
    QCOMPARE(chooser->CapturingSerial(), m_serialA);
    // The status bar must name the captured device as well.
    QTRY_VERIFY(m_form->LogStatusBar()->Text().contains(m_serialA));
    capture->actStop->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!capture->IsCapturing(), 20000);
    // After the stop, the capturing mark is empty again.
    QCOMPARE(chooser->CapturingSerial(), QString());
    // The row count, kept so it can be compared after the user says No.
    const qsizetype rows = m_form->Store()->RecordCount();

    QVERIFY(Select(*m_form, m_serialB));
    // Starting B's capture would clear A's rows, so the window has to ask first; this time the
    // answer is No.
    auto question = DeviceCommandsFixture::AnswerNextQuestion(QMessageBox::No);
    capture->actStart->trigger();
    QTRY_VERIFY(question->asked);
    QCOMPARE(question->text, QStringLiteral("현재 로그를 지우고 %1 캡처를 시작할까요?").arg(m_serialB));
    QVERIFY(!capture->IsCapturing());
    // No leaves the capture stopped and the table's rows as they were.
    QCOMPARE(m_form->Store()->RecordCount(), rows);

    question = DeviceCommandsFixture::AnswerNextQuestion(QMessageBox::Yes);
    capture->actStart->trigger();
    QTRY_VERIFY(question->asked);
    QTRY_VERIFY_WITH_TIMEOUT(capture->IsCapturing(), 20000);
    // After Yes, the capture runs on B, and the mark moves to B.
    QCOMPARE(capture->ExecuteDeviceName(), m_serialB);
    QCOMPARE(chooser->CapturingSerial(), m_serialB);
    capture->actStop->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!capture->IsCapturing(), 20000);
}

int main(int argc, char** argv)
{
    // Set before QApplication is created, so the window opens on a large offscreen screen.
    MainFormFixture::UseLargeOffscreenScreen();
    QApplication app(argc, argv);
    TestTwoDevicesE2e test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twodevices_e2e.moc"
