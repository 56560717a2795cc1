/*
 * Checks that the AdbCommands builders produce the expected program path, argument list, timeout
 * and displayed command line for each adb call. commands_data lists one row per builder, all
 * rooted at the folder "/sdk/", and commands compares every field of the built TAdbCommand against
 * that row. programPath covers the platform file name and how an empty folder, or one without a
 * trailing separator, becomes a path. awkwardValuesStayOneArgument checks that a value full of
 * shell characters stays one argument, while the display line quotes it.
 */
#include "adb/adbcommand.h"

#include <QDir>
#include <QTest>

class TestAdbCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commands_data();
    void commands();
    void programPath();
    void awkwardValuesStayOneArgument();
};

// Each row holds the built command, its exact argument list, its timeout in milliseconds and the
// expected CommandLine text. The timeout is 0 for the two commands that keep streaming, logcat and
// track-devices.
void TestAdbCommand::commands_data()
{
    QTest::addColumn<TAdbCommand>("cmd");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("display");

    const QString p = QStringLiteral("/sdk/");
    const QString prog = p + AdbCommands::ProgramFileName();
    // The display line shows the program in double quotes, so q is the expected start of every
    // row's display.
    const QString q = QLatin1Char('"') + prog + QLatin1Char('"');
    QTest::newRow("logcat") << AdbCommands::Logcat(p, "emulator-5554", "W")
                            << QStringList{"-s", "emulator-5554", "logcat", "-v", "time", "*:W"} << 0
                            << q + " -s emulator-5554 logcat -v time *:W";
    QTest::newRow("devices") << AdbCommands::Devices(p) << QStringList{"devices", "-l"} << 10000
                             << q + " devices -l";
    QTest::newRow("track-devices") << AdbCommands::TrackDevices(p) << QStringList{"track-devices", "-l"} << 0
                                   << q + " track-devices -l";
    QTest::newRow("clear") << AdbCommands::ClearLog(p, "R58M") << QStringList{"-s", "R58M", "logcat", "-c"}
                           << 5000 << q + " -s R58M logcat -c";
    // Apk paths appear in quotes in this row and the next, even /tmp/a.apk, which has no space.
    // Serials and package names appear bare. In the argument list the spaced path stays a single
    // element.
    QTest::newRow("install") << AdbCommands::Install(p, "R58M", "/tmp/my app.apk")
                             << QStringList{"-s", "R58M", "install", "/tmp/my app.apk"} << 30000
                             << q + " -s R58M install \"/tmp/my app.apk\"";
    QTest::newRow("reinstall") << AdbCommands::Reinstall(p, "R58M", "/tmp/a.apk")
                               << QStringList{"-s", "R58M", "install", "-r", "/tmp/a.apk"} << 30000
                               << q + " -s R58M install -r \"/tmp/a.apk\"";
    QTest::newRow("uninstall") << AdbCommands::Uninstall(p, "R58M", "com.example.app")
                               << QStringList{"-s", "R58M", "uninstall", "com.example.app"} << 10000
                               << q + " -s R58M uninstall com.example.app";
    QTest::newRow("packages") << AdbCommands::ListPackages(p, "R58M")
                              << QStringList{"-s", "R58M", "shell", "pm", "list", "packages"} << 30000
                              << q + " -s R58M shell pm list packages";
    QTest::newRow("ps") << AdbCommands::ListProcesses(p, "R58M") << QStringList{"-s", "R58M", "shell", "ps"}
                        << 10000 << q + " -s R58M shell ps";
    QTest::newRow("ps -A") << AdbCommands::ListAllProcesses(p, "R58M")
                           << QStringList{"-s", "R58M", "shell", "ps", "-A"} << 10000
                           << q + " -s R58M shell ps -A";
}

// Every row's program must be the folder from commands_data joined with the platform file name, so
// a builder that forms its path differently fails here.
void TestAdbCommand::commands()
{
    QFETCH(TAdbCommand, cmd);
    QFETCH(QStringList, args);
    QFETCH(int, timeout);
    QFETCH(QString, display);
    QCOMPARE(cmd.program, "/sdk/" + AdbCommands::ProgramFileName());
    QCOMPARE(cmd.arguments, args);
    QCOMPARE(cmd.timeoutMs, timeout);
    QCOMPARE(cmd.CommandLine(), display);
}

void TestAdbCommand::programPath()
{
    const QString file = AdbCommands::ProgramFileName();
#ifdef Q_OS_WIN
    QCOMPARE(file, QStringLiteral("adb.exe"));
#else
    QCOMPARE(file, QStringLiteral("adb"));
#endif
    // Empty AdbPath names the bare program, found on the search path.
    QCOMPARE(AdbCommands::ProgramPath(QString()), file);
    // With no folder, the display line still quotes the bare program name.
    QCOMPARE(AdbCommands::Devices(QString()).CommandLine(), "\"" + file + "\" devices -l");
    // A folder that already ends in a separator is joined as it stands.
    QCOMPARE(AdbCommands::ProgramPath("/opt/sdk/"), "/opt/sdk/" + file);
    // A folder saved without its trailing separator still names the program inside it.
    QCOMPARE(QDir::fromNativeSeparators(AdbCommands::ProgramPath("/opt/sdk")), "/opt/sdk/" + file);
}

void TestAdbCommand::awkwardValuesStayOneArgument()
{
    // The serial mixes spaces, a double quote and a semicolon. The command must still hold exactly
    // four arguments (-s, serial, uninstall, package), with the serial and the package name
    // unchanged.
    const QString serial = QStringLiteral("a b\"; rm -rf ~");
    const auto cmd = AdbCommands::Uninstall(QString(), serial, QStringLiteral("x y"));
    QCOMPARE(cmd.arguments.size(), 4);
    QCOMPARE(cmd.arguments[1], serial);
    QCOMPARE(cmd.arguments[3], QStringLiteral("x y"));
    // The displayed line quotes such values so it reads unambiguously.
    QVERIFY(cmd.CommandLine().contains("\"a b\\\"; rm -rf ~\""));
}

QTEST_GUILESS_MAIN(TestAdbCommand)
#include "tst_adbcommand.moc"
