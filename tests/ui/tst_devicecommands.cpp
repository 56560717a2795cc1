// Clear log, install, reinstall and uninstall against the fake bridge, and
// the same commands as the main window offers them.

#include "adb/ui/devicecommands.h"
#include "adb/ui/devicelist.h"
#include "adb/ui/messageform.h"
#include "adb/ui/packagelistform.h"
#include "devicecommandsfixture.h"
#include "mainformfixture.h"
#include "logcat/ui/capture.h"
#include "shell/alertmanager.h"
#include "shell/command.h"
#include "shell/infoboxform.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>
#include <sys/types.h>

using namespace DeviceCommandsFixture;

namespace {

// Drives TDeviceCommands against TFakeBridge, whose per-command scenario scripts its output and
// exit, and against FakeHost, which keeps each alert as a caption and text pair. Each test gets a
// fresh host from init, triggers an action or calls UnInstallPackage, and waits for
// CommandFinished or the uninstall callback. It then checks the notice window, the alerts and the
// argument log, which holds one line per bridge run. A chooser lambda stands in for the file
// dialog, except in installDialogRemembersTheFile, which needs the real QFileDialog. The last two
// tests work through the main window from MainFormFixture, where the device listing switches the
// commands.
const QString Caption = QStringLiteral("명령실행");
// In the first install notice, this goes between the command line and the start message; each
// later notice puts a single "\n\r" between the outcome and its reason.
const QString Separator = QStringLiteral("\n\r\n\r");
// The selected device as notices name it.
const QString Device = QStringLiteral("Pixel_7 (emulator-5554): ");
// Success and failure texts both start with Device, so a failure can be told from any other notice
// with startsWith(NotInstalled).
const QString Installed = Device + QStringLiteral("앱이 설치 되었습니다.");
const QString NotInstalled = Device + QStringLiteral("앱이 설치 되지 않았습니다.");

// Records the notice window's memo when the window goes.
class THideWatcher : public QObject
{
public:
    // The form's Lines() as copied at the last Hide, so the memo can still be checked after the
    // window has been deleted.
    QStringList lines;
    // Counts Hide events, so a test can assert that the window was hidden exactly once.
    int hides = 0;

    // Install it only on a TMessageForm: the static_cast does no type check.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            lines = static_cast<TMessageForm*>(watched)->Lines();
            ++hides;
        }
        // Returning false lets the Hide event go on to the form, so the filter never changes how
        // the window behaves.
        return false;
    }
};

bool ProcessAlive(qint64 pid)
{
    // Signal 0 only checks whether the process exists and may be signalled; nothing is delivered.
    // The pid > 0 guard matters because kill with 0 or a negative pid targets a whole process
    // group, so a missing or unreadable pid file (0) would otherwise count as alive.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

class TestDeviceCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // First: the real file dialog, before other tests leave their state behind.
    void installDialogRemembersTheFile();
    void clearLog_data();
    void clearLog();
    void install_data();
    void install();
    void cancelledDialogRunsNothing();
    void floodOfLinesFillsTheMemo();
    void hiddenNoticeWindowStillGetsLines();
    void actionsFollowDevicesAndCommands();
    void uninstall_data();
    void uninstall();
    void optionLikeNameIsRefused_data();
    void optionLikeNameIsRefused();
    void oneCommandAtATime();
    void shutdownKillsTheBridge();
    void mainWindowOwnsTheCommands();
    void unplugDuringInstall();

private:
    // Runs an install or reinstall of `file` and waits for its end.
    void Install(TDeviceCommands& commands, const QString& file, bool reinstall);

    TFakeBridge m_bridge;
    QTemporaryDir m_files;
    // A new host for each test, so alerts and adbPath never carry over from the test before.
    std::unique_ptr<FakeHost> m_host;
};

void TestDeviceCommands::initTestCase()
{
    // The bridge, the temporary folder and the program itself must all be in place before any test
    // runs.
    QVERIFY(m_bridge.IsValid());
    QVERIFY(m_files.isValid());
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    // Turns on the argument log that ArgLogLines reads, so every test can check the exact command
    // line the bridge got.
    m_bridge.LogArguments();
}

void TestDeviceCommands::init()
{
    // Clears the log so ArgLogLines and Runs count only this test's runs.
    m_bridge.ClearArgLog();
    m_host = std::make_unique<FakeHost>();
}

void TestDeviceCommands::cleanup()
{
    // Closes any info box left open, so the CurrentInfoBox checks in the next test start from
    // none.
    CloseInfoBox();
    m_host.reset();
}

void TestDeviceCommands::Install(TDeviceCommands& commands, const QString& file, bool reinstall)
{
    commands.SetApkFileChooser([file](QWidget*) { return file; });
    QSignalSpy finished(&commands, &TDeviceCommands::CommandFinished);
    (reinstall ? commands.actReinstallApk : commands.actInstallApk)->trigger();
    QVERIFY(finished.wait(20000));
}

void TestDeviceCommands::clearLog_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("bridgeThere");
    QTest::addColumn<QString>("notice");
    const QString cleared = Device + QStringLiteral("로그가 지워졌습니다.");
    const QString notCleared = Device + QStringLiteral("로그가 지워지지 않았습니다.\n\r");
    QTest::newRow("no output") << QByteArray("exit 0\n") << true << cleared;
    // Usage text on standard output with no failure wording still counts as cleared.
    QTest::newRow("usage text is no failure")
        << QByteArray("out Usage: logcat [options] [filterspecs]\r\n\nout   -c, --clear  Clear (flush) the "
                      "entire log and exit.\r\n\n")
        << true << cleared;
    // The script's "\\n" becomes a newline in what the bridge prints; the notice adds the error
    // text after "\n\r".
    QTest::newRow("error output") << QByteArray("err error: device offline\\n\nexit 1\n") << true
                                  << notCleared + "error: device offline";
    // The outcome comes from the output text as well as from the exit status: this script exits
    // normally, yet its failure line makes the clear fail.
    QTest::newRow("failure with exit 0") << QByteArray("out failed to clear the 'main' log\r\n\n") << true
                                         << notCleared + "failed to clear the 'main' log";
    // An empty script with bridgeThere false: clearLog points adbPath at a folder that is never
    // created, so nothing starts and no argument line is logged.
    QTest::newRow("bridge cannot start")
        << QByteArray() << false << notCleared + "실행할 수 없습니다: NOBRIDGE";
}

// Only the outcome is told, naming the device; the log table is not touched.
void TestDeviceCommands::clearLog()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, bridgeThere);
    QFETCH(QString, notice);
    QVERIFY(m_bridge.SetScenario("[logcat -c]\n" + script));
    if (!bridgeThere) {
        // The trailing separator makes this a folder path; ProgramPath builds the program path
        // from it, and that path, with native separators, is what the expected notice names.
        m_host->adbPath = m_files.filePath(QStringLiteral("no-bridge")) + QDir::separator();
        notice.replace(QStringLiteral("NOBRIDGE"),
                       QDir::toNativeSeparators(AdbCommands::ProgramPath(m_host->adbPath)));
    }

    TDeviceCommands commands(m_host.get());
    commands.SetDeviceActionsEnabled(true);
    QSignalSpy finished(&commands, &TDeviceCommands::CommandFinished);
    commands.actClearLogcat->trigger();
    // While the command runs, its action is off, so a second trigger does nothing.
    QVERIFY(!commands.actClearLogcat->isEnabled());
    QVERIFY(finished.wait(10000));
    QVERIFY(commands.actClearLogcat->isEnabled());

    // Clear log shows only its outcome, with no start notice, so this is the only alert.
    QCOMPARE(m_host->alerts, (QList<QStringList>{{Caption, notice}}));
    // The device serial is passed with -s before the logcat arguments.
    QCOMPARE(m_bridge.ArgLogLines(), bridgeThere ? QList<QByteArray>{R"(["-s","emulator-5554","logcat","-c"])"}
                                                 : QList<QByteArray>{});
}

void TestDeviceCommands::install_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("reinstall");
    QTest::addColumn<int>("timeLimit");
    QTest::addColumn<QStringList>("memo");
    // The notices after the first one ("앱을 설치 합니다."), in order.
    QTest::addColumn<QList<QStringList>>("notices");

    // The line end CR CR LF is fully stripped, so the memo and the success check both see a plain
    // "Success".
    QTest::newRow("success, CR CR LF")
        << QByteArray("out Performing Streamed Install\\n\nout Success\\r\\r\\n\n") << "app.apk" << false << 30
        << QStringList{"Performing Streamed Install", "Success"} << QList<QStringList>{{Caption, Installed}};
    QTest::newRow("success in lower case, reinstall")
        << QByteArray("out success\\n\n") << "app.apk" << true << 30 << QStringList{"success"}
        << QList<QStringList>{{Caption, Installed}};
    // The install failed with an exit status of 1. The failure reason is the "Failure [...]" part,
    // taken from the longer error line, while the memo keeps the whole line.
    QTest::newRow("failure line on the error stream")
        << QByteArray("out Performing Streamed Install\\n\n"
                      "err adb: failed to install app.apk: Failure [INSTALL_FAILED_INVALID_APK]\\n\nexit 1\n")
        << "app.apk" << false << 30
        << QStringList{"Performing Streamed Install", "adb: failed to install app.apk: Failure [INSTALL_FAILED_INVALID_APK]"}
        << QList<QStringList>{{Caption, NotInstalled + "\n\rFailure [INSTALL_FAILED_INVALID_APK]"}};
    QTest::newRow("failure of an old device, CR LF")
        << QByteArray("out \\tpkg: /data/local/tmp/app.apk\\r\\n\nout Failure [INSTALL_FAILED_OLDER_SDK]\\r\\n\n")
        << "app.apk" << false << 30
        << QStringList{"\tpkg: /data/local/tmp/app.apk", "Failure [INSTALL_FAILED_OLDER_SDK]"}
        << QList<QStringList>{{Caption, NotInstalled + "\n\rFailure [INSTALL_FAILED_OLDER_SDK]"}};
    // With the time limit at 1 and a script that hangs, the install ends with the time-limit
    // reason; the memo keeps what came before.
    QTest::newRow("time limit")
        << QByteArray("out Performing Streamed Install\\n\nhang\n") << "app.apk" << false << 1
        << QStringList{"Performing Streamed Install"}
        << QList<QStringList>{{Caption, NotInstalled + QStringLiteral("\n\r1초 안에 끝나지 않았습니다.")}};
    // The capture's buffer fills before the command ends, so the only later alert is a general
    // error under its own caption, not the install outcome. That notice doesn't start with
    // NotInstalled, so the window is not kept open and closes itself.
    QTest::newRow("1 MiB of output")
        << QByteArray("out Performing Streamed Install\\n\nbig 1048576 x\n") << "app.apk" << false << 30
        << QStringList{"Performing Streamed Install"}
        << QList<QStringList>{{QStringLiteral("오류"), QStringLiteral("다음과 같은 오류가 발생하였습니다.\n\r"
                                                                  "DSiExecuteAndCapture: Buffer full!")}};
    QTest::newRow("bridge cannot start")
        << QByteArray() << "app.apk" << false << 30 << QStringList()
        << QList<QStringList>{{Caption, NotInstalled + QStringLiteral("\n\r실행할 수 없습니다: NOBRIDGE")}};
    // The blanks, double quotes, single quotes and Korean in the path must reach the bridge as one
    // unchanged argument.
    QTest::newRow("path with blanks, quotes and Korean, reinstall")
        << QByteArray("out Success\\n\n") << QString::fromUtf8("My \"Builds\"/앱 빌드 'v2'.apk") << true << 30
        << QStringList{"Success"} << QList<QStringList>{{Caption, Installed}};
}

void TestDeviceCommands::install()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, fileName);
    QFETCH(bool, reinstall);
    QFETCH(int, timeLimit);
    QFETCH(QStringList, memo);
    QFETCH(QList<QStringList>, notices);

    QVERIFY(m_bridge.SetScenario("[install]\n" + script));
    // Only the "bridge cannot start" row has an empty script.
    const bool bridgeThere = !script.isEmpty();
    const QString missing = m_files.filePath(QStringLiteral("no-bridge")) + QDir::separator();
    if (!bridgeThere) {
        m_host->adbPath = missing;
        // The last expected notice is the one that names the missing program.
        notices.last().last().replace(QStringLiteral("NOBRIDGE"),
                                      QDir::toNativeSeparators(AdbCommands::ProgramPath(missing)));
    }
    const QString file = QDir::toNativeSeparators(m_files.filePath(fileName));
    // The folders in a file name like "My \"Builds\"/..." must exist; the package file itself is
    // never created.
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    TDeviceCommands commands(m_host.get());
    commands.SetDeviceActionsEnabled(true);
    commands.SetTimeLimit(timeLimit);
    commands.SetReadingPause(100);

    commands.SetApkFileChooser([file](QWidget*) { return file; });
    QSignalSpy finished(&commands, &TDeviceCommands::CommandFinished);
    (reinstall ? commands.actReinstallApk : commands.actInstallApk)->trigger();
    // A QPointer becomes null once the form is deleted, which is how the checks below see it go.
    const QPointer<TMessageForm> form = commands.MessageForm();
    QVERIFY(form);
    THideWatcher watcher;
    form->installEventFilter(&watcher);
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("안내창"));
    // The notice window is a child of the host's parent widget.
    QCOMPARE(form->parentWidget(), &m_host->parent);
    QCOMPARE(form->PackageFile(), file);
    QVERIFY(!commands.actInstallApk->isEnabled());

    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.size(), 1);
    // Chooses the failure rows by their last expected notice.
    if (notices.last().last().startsWith(NotInstalled)) {
        // A failure stays on screen with its reason until the user closes it.
        QVERIFY(form && form->isVisible());
        QCOMPARE(commands.MessageForm(), form.data());
        QCOMPARE(form->Lines(), memo);
        QCOMPARE(form->mmMessage->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(form->mmMessage->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Outcome drops the device prefix and joins the outcome to its reason with ": ". For the
        // invalid-package row, NotInstalled + "\n\rFailure [INSTALL_FAILED_INVALID_APK]" becomes
        // "앱이 설치 되지 않았습니다: Failure [INSTALL_FAILED_INVALID_APK]".
        QCOMPARE(form->Outcome(), QString(notices.last().last()).remove(Device).replace(".\n\r", ": "));
        form->close();
    }
    // After a success the window closes on its own; after a failure it closes only because of
    // form->close() above. In both cases the form is then deleted.
    QTRY_VERIFY(!commands.MessageForm());
    QTRY_VERIFY(!form);
    // The memo as it stood when the window went.
    QCOMPARE(watcher.hides, 1);
    QCOMPARE(watcher.lines, memo);

    // The path is one argument, after -r for a reinstall.
    const QByteArray args = QByteArray(R"(["-s","emulator-5554","install",)") + (reinstall ? R"("-r",)" : "") + '"' +
                            file.toUtf8().replace("\"", "\\\"") + "\"]";
    QCOMPARE(m_bridge.ArgLogLines(), bridgeThere ? QList<QByteArray>{args} : QList<QByteArray>{});

    // The first notice shows the same command line that AdbCommands builds for this host path,
    // serial and file, so the test builds it the same way.
    const TAdbCommand command = reinstall ? AdbCommands::Reinstall(m_host->adbPath, QStringLiteral("emulator-5554"), file)
                                          : AdbCommands::Install(m_host->adbPath, QStringLiteral("emulator-5554"), file);
    QVERIFY(!m_host->alerts.isEmpty());
    QCOMPARE(m_host->alerts.first(),
             (QStringList{Caption, command.CommandLine() + Separator + Device +
                                       (reinstall ? QStringLiteral("앱을 재설치 합니다.")
                                                  : QStringLiteral("앱을 설치 합니다."))}));
    // Every notice after the first, compared in order.
    QCOMPARE(m_host->alerts.mid(1), notices);
    QVERIFY(commands.actInstallApk->isEnabled());
}

void TestDeviceCommands::cancelledDialogRunsNothing()
{
    QVERIFY(m_bridge.SetScenario("[install]\nout Success\\n\n"));
    TDeviceCommands commands(m_host.get());
    commands.SetDeviceActionsEnabled(true);
    int asked = 0;
    // An empty path from the chooser counts as a cancelled dialog.
    commands.SetApkFileChooser([&asked](QWidget*) {
        ++asked;
        return QString();
    });
    QSignalSpy finished(&commands, &TDeviceCommands::CommandFinished);
    commands.actInstallApk->trigger();
    commands.actReinstallApk->trigger();
    // Both install and reinstall asked for a file, yet neither showed a notice, ran the bridge or
    // sent CommandFinished.
    QCOMPARE(asked, 2);
    QVERIFY(!commands.MessageForm());
    QVERIFY(m_host->alerts.isEmpty());
    QVERIFY(commands.actInstallApk->isEnabled());
    QCOMPARE(m_bridge.Runs(), 0);
    QCOMPARE(finished.size(), 0);
}

// The one dialog for both commands opens with the file chosen last.
void TestDeviceCommands::installDialogRemembersTheFile()
{
    QVERIFY(m_bridge.SetScenario("[install]\nout Success\\n\n"));
    // The file is created empty, so the real dialog has an actual file to select and preselect the
    // next time.
    const QString file = QDir::toNativeSeparators(m_files.filePath(QStringLiteral("remembered.apk")));
    QFile apk(file);
    QVERIFY(apk.open(QIODevice::WriteOnly));
    apk.close();
    TDeviceCommands commands(m_host.get());
    commands.SetDeviceActionsEnabled(true);
    commands.SetReadingPause(10);

    QStringList seen;
    // The dialog is modal, so trigger() blocks until it closes. The answer has to be set up
    // beforehand on a timer that finds the visible QFileDialog among the top-level widgets.
    const auto answer = [&seen](const QString& choose) {
        // Polls until the dialog has gone: an answer given while the dialog is
        // still reading its folder may not close it, and is then given again.
        auto* poll = new QTimer;
        poll->setInterval(20);
        auto answered = std::make_shared<bool>(false);
        // The timer stops and deletes itself only once it has answered and no dialog is visible
        // any more, so one timer serves exactly one dialog.
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answered, &seen, choose] {
            QFileDialog* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible())
                    dialog = found;
            if (!dialog) {
                if (*answered) {
                    poll->stop();
                    poll->deleteLater();
                }
                return;
            }
            // Only the first look at each dialog records its title, its name filters and its
            // preselected file, so seen gets three entries per dialog.
            if (!*answered)
                seen << dialog->windowTitle() << dialog->nameFilters().join(QLatin1Char(';'))
                     << QDir::toNativeSeparators(dialog->selectedFiles().value(0));
            *answered = true;
            if (choose.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(choose);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        poll->start();
    };

    QSignalSpy finished(&commands, &TDeviceCommands::CommandFinished);
    answer(file);
    commands.actInstallApk->trigger();
    QVERIFY(finished.wait(10000));
    // An empty answer rejects the reinstall dialog, so nothing runs and there is nothing to wait
    // for.
    answer(QString());
    commands.actReinstallApk->trigger();

    // Two dialogs with three entries each. Entries 3 and 4 repeat the first dialog's title and
    // filters, and entry 5, the second dialog's preselected file, is the file accepted the first
    // time.
    QCOMPARE(seen.size(), 6);
    QCOMPARE(seen[0], QStringLiteral("설치할 APK 파일을 선택하세요."));
    QCOMPARE(seen[1], QStringLiteral("APK files (*.apk)"));
    QCOMPARE(seen.mid(3, 2), seen.mid(0, 2));
    QCOMPARE(seen[5], file);
    // The cancelled reinstall ran nothing.
    QCOMPARE(m_bridge.Runs(), 1);
    QCOMPARE(finished.size(), 1);
}

// Lines arrive in batches; none is lost or out of order.
void TestDeviceCommands::floodOfLinesFillsTheMemo()
{
    // The fake bridge numbers the lines from 1 ({n}), and each ends in CR LF.
    QVERIFY(m_bridge.SetScenario("[install]\nrepeat 50000 line {n}\\r\\n\nout Success\\n\n"));
    TDeviceCommands commands(m_host.get());
    commands.SetDeviceActionsEnabled(true);
    commands.SetReadingPause(10);
    commands.SetApkFileChooser([this](QWidget*) { return m_files.filePath(QStringLiteral("flood.apk")); });
    QSignalSpy finished(&commands, &TDeviceCommands::CommandFinished);
    commands.actInstallApk->trigger();
    THideWatcher watcher;
    QVERIFY(commands.MessageForm());
    commands.MessageForm()->installEventFilter(&watcher);
    QVERIFY(finished.wait(60000));

    // The 50000 numbered lines plus "Success".
    QCOMPARE(watcher.lines.size(), 50001);
    // Samples line n at index n - 1 for n = 1, 5000, 9999, ... 49991, which is 11 lines spread
    // through the whole run.
    for (int n = 1; n <= 50000; n += 4999)
        QCOMPARE(watcher.lines[n - 1], QStringLiteral("line %1").arg(n));
    QCOMPARE(watcher.lines.last(), QStringLiteral("Success"));
    QCOMPARE(m_host->alerts.last(), (QStringList{Caption, Installed}));
}

// With no device left the notice window goes; the command goes on.
void TestDeviceCommands::hiddenNoticeWindowStillGetsLines()
{
    QVERIFY(m_bridge.SetScenario("[install]\nout first\\n\nsleep 700\nout Success\\n\n"));
    TDeviceCommands commands(m_host.get());
    commands.SetDeviceActionsEnabled(true);
    // The reading pause is long compared with the script's 700 sleep, yet the test still expects
    // both lines to arrive.
    commands.SetReadingPause(5000);
    commands.SetApkFileChooser([this](QWidget*) { return m_files.filePath(QStringLiteral("app.apk")); });
    QSignalSpy finished(&commands, &TDeviceCommands::CommandFinished);
    commands.actInstallApk->trigger();
    const QPointer<TMessageForm> form = commands.MessageForm();
    QVERIFY(form);
    // Waits until the first line has arrived, so closing happens while the bridge is asleep
    // mid-command.
    QTRY_COMPARE(form->Lines(), QStringList{"first"});

    // Hides the form but leaves it alive, so the command keeps filling its memo while it is out of
    // sight.
    commands.CloseOpenWindows();
    QVERIFY(form && !form->isVisible());
    QTRY_COMPARE(m_host->alerts.last(), (QStringList{Caption, Installed}));
    QVERIFY(form);
    QCOMPARE(form->Lines(), (QStringList{"first", "Success"}));
    QVERIFY(!form->isVisible());
    QVERIFY(finished.isEmpty());
}

void TestDeviceCommands::actionsFollowDevicesAndCommands()
{
    TDeviceCommands commands(m_host.get());
    // The tables below are read by index, in this order.
    const QList<QAction*> actions{commands.actClearLogcat, commands.actInstallApk, commands.actReinstallApk,
                                  commands.actUninstallApk};
    const QStringList captions{"로그제거", "앱설치", "앱 재설치", "앱제거"};
    const QStringList hints{"디바이스의 로그를 제거합니다.", "앱설치", "앱 재설치", "앱제거"};
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions[i]->text(), captions[i]);
        QCOMPARE(actions[i]->toolTip(), hints[i]);
        QVERIFY(!actions[i]->icon().isNull());
        QVERIFY(actions[i]->shortcut().isEmpty());
        // A new TDeviceCommands starts with all four actions off until a device is reported.
        QVERIFY2(!actions[i]->isEnabled(), "no device listed yet");
    }

    commands.SetDeviceActionsEnabled(true);
    for (QAction* action : actions)
        QVERIFY(action->isEnabled());

    QVERIFY(m_bridge.SetScenario("[logcat -c]\nsleep 300\n"));
    QSignalSpy finished(&commands, &TDeviceCommands::CommandFinished);
    // Running any one command switches off all four actions, not only the one that was triggered.
    commands.actClearLogcat->trigger();
    for (QAction* action : actions)
        QVERIFY(!action->isEnabled());
    // The device went away meanwhile: the actions stay off after the command.
    commands.SetDeviceActionsEnabled(false);
    QVERIFY(finished.wait(10000));
    for (QAction* action : actions)
        QVERIFY(!action->isEnabled());
    commands.SetDeviceActionsEnabled(true);
    for (QAction* action : actions)
        QVERIFY(action->isEnabled());
}

void TestDeviceCommands::uninstall_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("timeLimit");
    QTest::addColumn<bool>("success");

    QTest::addColumn<QString>("notice");
    const QString removed = QStringLiteral("R58M: 앱이 제거 되었습니다.");
    const QString notRemoved = QStringLiteral("R58M: 앱이 제거 되지 않았습니다.\n\r");
    QTest::newRow("Success") << QByteArray("out Success\\r\\n\n") << 10 << true << removed;
    QTest::newRow("upper case, CR CR LF") << QByteArray("out SUCCESS\\r\\r\\n\n") << 10 << true << removed;
    QTest::newRow("not installed") << QByteArray("out Failure [DELETE_FAILED_INTERNAL_ERROR]\\r\\n\n") << 10
                                   << false << notRemoved + "Failure [DELETE_FAILED_INTERNAL_ERROR]";
    // The script sleeps 200 and then 1600 before answering, well past the limit of 1, so the late
    // Success is ignored and the notice gives the time-limit reason.
    QTest::newRow("success after the time limit") << QByteArray("sleep 1600\nout Success\\r\\n\n") << 1
                                                  << false << notRemoved + "1초 안에 끝나지 않았습니다.";
    QTest::newRow("bridge cannot start")
        << QByteArray() << 10 << false << notRemoved + "실행할 수 없습니다: NOBRIDGE";
}

void TestDeviceCommands::uninstall()
{
    QFETCH(QByteArray, script);
    QFETCH(int, timeLimit);
    QFETCH(bool, success);
    QFETCH(QString, notice);

    // The info box has a moment to be seen.
    QVERIFY(m_bridge.SetScenario("[uninstall]\nsleep 200\n" + script));
    if (script.isEmpty()) {
        m_host->adbPath = m_files.filePath(QStringLiteral("no-bridge")) + QDir::separator();
        notice.replace(QStringLiteral("NOBRIDGE"),
                       QDir::toNativeSeparators(AdbCommands::ProgramPath(m_host->adbPath)));
    }
    // The package window's device, whatever is selected in the device list.
    TDeviceCommands commands(m_host.get());
    commands.SetTimeLimit(timeLimit);

    QList<bool> results;
    // A true return means the uninstall started. The callback then runs once, with the outcome.
    QVERIFY(commands.UnInstallPackage(QStringLiteral("com.example.app"), QStringLiteral("R58M"),
                                      [&results](bool ok) { results << ok; }));
    QVERIFY(CurrentInfoBox());
    QCOMPARE(CurrentInfoBox()->Caption(), QStringLiteral("앱 제거 중..."));
    QCOMPARE(CurrentInfoBox()->Msg(), QStringLiteral("앱 제거 중 입니다."));
    QCOMPARE(CurrentInfoBox()->parentWidget(), &m_host->parent);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);

    QCOMPARE(results.first(), success);
    // The info box closes before the result reaches the callback.
    QVERIFY(!CurrentInfoBox());
    QCOMPARE(m_host->alerts, (QList<QStringList>{{Caption, notice}}));
    const QList<QByteArray> runs{R"(["-s","R58M","uninstall","com.example.app"])"};
    QCOMPARE(m_bridge.ArgLogLines(), script.isEmpty() ? QList<QByteArray>() : runs);
}

void TestDeviceCommands::optionLikeNameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("option") << "-k";
    QTest::newRow("option with value") << "--user 0";
    QTest::newRow("blank inside") << "com.example app";
    // The escape character makes this a control-character name.
    QTest::newRow("control character") << "com.example\x1b[2J";
    QTest::newRow("empty") << "";
}

// Such a name never reaches the bridge, where it would be read as an option.
void TestDeviceCommands::optionLikeNameIsRefused()
{
    QFETCH(QString, name);
    QVERIFY(m_bridge.SetScenario("[uninstall]\nout Success\\r\\n\n"));
    TDeviceCommands commands(m_host.get());
    commands.SetDeviceActionsEnabled(true);
    bool called = false;
    // A refused name gives false at once, shows one alert that quotes the name, and leaves the
    // actions as they were.
    QVERIFY(!commands.UnInstallPackage(name, QStringLiteral("emulator-5554"),
                                       [&called](bool) { called = true; }));
    QCOMPARE(m_host->alerts.size(), 1);
    QCOMPARE(m_host->alerts.first().first(), Caption);
    QVERIFY(m_host->alerts.first().last().startsWith(QStringLiteral("패키지 이름이 올바르지 않아 제거하지 않습니다.")));
    QVERIFY(m_host->alerts.first().last().contains(QLatin1Char('"') + name + QLatin1Char('"')));
    QVERIFY(!CurrentInfoBox());
    QVERIFY(commands.actUninstallApk->isEnabled());
    // Processing events makes sure the callback isn't called later from the event loop either.
    QCoreApplication::processEvents();
    QVERIFY(!called);
    QCOMPARE(m_bridge.Runs(), 0);
}

void TestDeviceCommands::oneCommandAtATime()
{
    QVERIFY(m_bridge.SetScenario("[uninstall]\nsleep 400\nout Success\\r\\n\n[logcat -c]\nexit 0\n"));
    TDeviceCommands commands(m_host.get());
    commands.SetDeviceActionsEnabled(true);
    int done = 0;
    // The first uninstall sleeps 400, so the two requests below arrive while it is still running.
    QVERIFY(commands.UnInstallPackage(QStringLiteral("com.a"), QStringLiteral("emulator-5554"),
                                      [&done](bool) { ++done; }));
    // Refused, and its callback never runs, since done stays at 1.
    QVERIFY(!commands.UnInstallPackage(QStringLiteral("com.b"), QStringLiteral("emulator-5554"),
                                       [&done](bool) { ++done; }));
    // The action is off during a run, so this trigger does nothing and no logcat line appears.
    commands.actClearLogcat->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(done, 1, 10000);
    const QList<QByteArray> runs{R"(["-s","emulator-5554","uninstall","com.a"])"};
    QCOMPARE(m_bridge.ArgLogLines(), runs);
}

void TestDeviceCommands::shutdownKillsTheBridge()
{
    // The pidfile line makes the fake bridge write its process id, so the test can check that the
    // process really ends.
    QVERIFY(m_bridge.SetScenario("[install]\npidfile " + QFile::encodeName(m_bridge.PidPath()) +
                                 "\nout Performing Streamed Install\\n\nhang\n"));
    // Removes the previous test's file first, so ReadPid can't return a stale id.
    QFile::remove(m_bridge.PidPath());
    TDeviceCommands commands(m_host.get());
    commands.SetDeviceActionsEnabled(true);
    commands.SetApkFileChooser([this](QWidget*) { return m_files.filePath(QStringLiteral("app.apk")); });
    QSignalSpy finished(&commands, &TDeviceCommands::CommandFinished);
    commands.actInstallApk->trigger();
    const QPointer<TMessageForm> form = commands.MessageForm();
    // Waits for the id to be written and for the process to be alive before shutting down.
    QTRY_VERIFY(ProcessAlive(TFakeBridge::ReadPid(m_bridge.PidPath())));
    QTRY_COMPARE(form->Lines(), QStringList{"Performing Streamed Install"});
    const qint64 pid = TFakeBridge::ReadPid(m_bridge.PidPath());

    // Shutdown deletes the notice, kills the running bridge and leaves the actions off for good:
    // even a later SetDeviceActionsEnabled(true) does not turn them on, and no CommandFinished is
    // sent.
    commands.Shutdown();
    QVERIFY(!commands.MessageForm());
    QTRY_VERIFY(!form);
    QTRY_VERIFY(!ProcessAlive(pid));
    QVERIFY(!commands.actInstallApk->isEnabled());
    commands.SetDeviceActionsEnabled(true);
    QVERIFY(!commands.actInstallApk->isEnabled());
    QCoreApplication::processEvents();
    QVERIFY(finished.isEmpty());
}

// The main window places the feature's own actions, and the device listing switches them.
void TestDeviceCommands::mainWindowOwnsTheCommands()
{
    QTemporaryDir dir;
    // The main window's device listing reads this scenario file, which lists one device.
    QVERIFY(MainFormFixture::UseScenario(dir.filePath(QStringLiteral("s.txt")), MainFormFixture::OneDevice));
    const auto form = MainFormFixture::NewForm();
    for (const char* name : {"actClearLogcat", "actInstallApk", "actReinstallApk", "actUninstallApk"}) {
        // Each action appears exactly once among the window's children, and its parent is the
        // commands object rather than the window.
        const QList<QAction*> found = form->findChildren<QAction*>(QString::fromLatin1(name));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->parent(), form->DeviceCommands());
        QVERIFY(!IsPending(found.first()));
    }
    // The actions come on only after the window is shown and the one device is listed.
    QVERIFY(MainFormFixture::ShowAndList(*form));
    QVERIFY(form->DeviceCommands()->actInstallApk->isEnabled());
    QVERIFY(form->DeviceCommands()->actUninstallApk->isEnabled());
}

// The device goes during an install: the listing hides the notice window and
// switches the commands off, the install ends with the failure notice, and
// the window goes on working.
void TestDeviceCommands::unplugDuringInstall()
{
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("s.txt"));
    // The 1500 sleep leaves time to refresh the listing while the install is still running.
    const QByteArray install = "[install]\nout Performing Streamed Install\\n\nsleep 1500\n"
                               "err adb: failed to install app.apk: error: closed\\n\nexit 1\n";
    QVERIFY(MainFormFixture::UseScenario(scenario, MainFormFixture::OneDevice + install));
    const auto form = MainFormFixture::NewForm();
    QVERIFY(MainFormFixture::ShowAndList(*form));
    TDeviceCommands* commands = form->DeviceCommands();
    commands->SetReadingPause(100);
    commands->SetApkFileChooser([this](QWidget*) { return m_files.filePath(QStringLiteral("app.apk")); });
    QSignalSpy finished(commands, &TDeviceCommands::CommandFinished);
    commands->actInstallApk->trigger();
    const QPointer<TMessageForm> notice = commands->MessageForm();
    QVERIFY(notice && notice->isVisible());
    // Inside the main window the notice is a child of the window itself.
    QCOMPARE(notice->parentWidget(), form.get());

    // The scenario is rewritten with no device, and the next refresh reads the new version.
    QVERIFY(MainFormFixture::UseScenario(scenario, MainFormFixture::NoDevice + install));
    QSignalSpy listed(form->DeviceList(), &TDeviceList::RefreshFinished);
    form->DeviceList()->actRefreshDevice->trigger();
    QVERIFY(listed.wait(10000));
    // The notice may be hidden or already deleted; both are accepted.
    QVERIFY(!notice || !notice->isVisible());
    // The listing also switches off the capture's start action.
    QVERIFY(!form->Capture()->actStart->isEnabled());

    QVERIFY(finished.wait(10000));
    // The actions stay off after the install because the listing shows no device.
    QVERIFY(!commands->actInstallApk->isEnabled());
    bool failureShown = false;
    // The failure alert is looked for among all the alert windows, since it need not be the only
    // one shown.
    for (const TAlertWindow* alert : form->Alerts()->Windows())
        failureShown |= alert->Caption() == Caption &&
                        alert->Text() == QStringLiteral("emulator-5554: 앱이 설치 되지 않았습니다.\n\r"
                                                        "adb: failed to install app.apk: error: closed");
    QVERIFY(failureShown);

    // Plugged in again, the commands are back.
    QVERIFY(MainFormFixture::UseScenario(scenario, MainFormFixture::OneDevice + install));
    form->DeviceList()->actRefreshDevice->trigger();
    QVERIFY(listed.wait(10000));
    QVERIFY(commands->actInstallApk->isEnabled());
}

int main(int argc, char** argv)
{
    // Runs before QApplication is constructed.
    MainFormFixture::UseLargeOffscreenScreen();
    QApplication app(argc, argv);
    TestDeviceCommands test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicecommands.moc"
