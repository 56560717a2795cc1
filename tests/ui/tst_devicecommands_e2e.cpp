// Install, reinstall, the package listing, uninstall and clear log through the
// real adb client and server, with the fake device of tests/fakedevice behind
// a private server. The device's log shows what reached it.

#include "adb/ui/devicecommands.h"
#include "adb/ui/messageform.h"
#include "adb/ui/packagelistform.h"
#include "adb/ui/packagetablemodel.h"
#include "core/fakedevicefixture.h"
#include "devicecommandsfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace DeviceCommandsFixture;

namespace {

// Runs TDeviceCommands and TPackageListForm through the real adb client against a fake device
// whose log records every service it opens; Opens filters that log. The slots depend on their
// declared order: install puts com.test.fakeapp on the device, the listing and the command-line
// client then find it, and the first uninstall removes it, so the second fails. initTestCase
// builds the package files and starts the device once, while init gives each test fresh commands
// and an empty alert list.
const QString Caption = QStringLiteral("명령실행");

// The services the device opened that hold `text`.
QList<QByteArray> Opens(const QByteArray& fakeLog, const QByteArray& text)
{
    // Returns the part of each line from the "OPEN service=" marker on. For example, "x OPEN
    // service=shell:pm list packages" gives "OPEN service=shell:pm list packages". Lines without
    // the marker or the text are dropped.
    QList<QByteArray> found;
    for (const QByteArray& line : fakeLog.split('\n'))
        if (line.contains("OPEN service=") && line.contains(text))
            found << line.mid(line.indexOf("OPEN service="));
    return found;
}

// A package-list host for one serial. The empty AdbPath means the bridge is looked up on the
// search path, and system packages are always excluded. Uninstall requests are refused and alerts
// are dropped, so the listing test only reads.
class ListHost : public IPackageListHost
{
public:
    explicit ListHost(QString serial) : m_serial(std::move(serial)) {}
    QString AdbPath() const override { return QString(); }
    QString SelectedDevice() const override { return m_serial; }
    bool ExcludeSystemPackage() const override { return true; }
    void SetExcludeSystemPackage(bool) override {}
    bool UnInstallPackage(const QString&, const QString&, TUninstallDone) override { return false; }
    void ShowAlert(const QString&, const QString&) override {}

private:
    QString m_serial;
};

} // namespace

class TestDeviceCommandsE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void installAndReinstall();
    void invalidPackageFileFails();
    void listingShowsInstalledPackage();
    void cliListsTheSame();
    void uninstallThenUninstallAgain();
    void clearLog();

private:
    void Install(const QString& file, bool reinstall);

    TFakeDevice m_device;
    QTemporaryDir m_dir;
    QString m_apk;
    QString m_notApk;
    FakeHost m_host;
    std::unique_ptr<TDeviceCommands> m_commands;
};

void TestDeviceCommandsE2e::initTestCase()
{
    // A non-empty reason means the fake device can't run here, and the whole class is skipped.
    const QString why = TFakeDevice::Unavailable();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    // A folder with a blank and Korean in its name.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("My Apps/앱 빌드"))));
    m_apk = m_dir.filePath(QStringLiteral("My Apps/앱 빌드/fake app.apk"));
    m_notApk = m_dir.filePath(QStringLiteral("My Apps/broken.apk"));
    // Builds a package for com.test.fakeapp under a path with blanks and Korean, and a file that
    // is not a zip archive.
    QVERIFY(TFakeDevice::MakeTestData({QStringLiteral("apk"), QStringLiteral("com.test.fakeapp"), m_apk}));
    QVERIFY(TFakeDevice::MakeTestData({QStringLiteral("notzip"), m_notApk}));
    QByteArray output;
    QVERIFY2(m_device.Start({}, &output), output.constData());
    // The bridge on the search path, as the settings' empty AdbPath means.
    m_host.adbPath.clear();
    // Both the actions and UnInstallPackage use this serial as the selected device.
    m_host.selected = m_device.Serial();
}

void TestDeviceCommandsE2e::cleanupTestCase()
{
    m_commands.reset();
    m_device.Stop();
}

void TestDeviceCommandsE2e::init()
{
    m_host.alerts.clear();
    m_commands = std::make_unique<TDeviceCommands>(&m_host);
    m_commands->SetDeviceActionsEnabled(true);
    m_commands->SetReadingPause(10);
}

void TestDeviceCommandsE2e::Install(const QString& file, bool reinstall)
{
    m_commands->SetApkFileChooser([file](QWidget*) { return file; });
    QSignalSpy finished(m_commands.get(), &TDeviceCommands::CommandFinished);
    (reinstall ? m_commands->actReinstallApk : m_commands->actInstallApk)->trigger();
    QVERIFY(m_commands->MessageForm());
    // Blocks until the command ends; the notice window must exist as soon as the action is
    // triggered.
    QVERIFY(finished.wait(60000));
}

void TestDeviceCommandsE2e::installAndReinstall()
{
    const QByteArray size = QByteArray::number(QFileInfo(m_apk).size());
    for (const bool reinstall : {false, true}) {
        m_host.alerts.clear();
        Install(m_apk, reinstall);
        // Two alerts per run: the start notice and the outcome.
        QCOMPARE(m_host.alerts.size(), 2);
        QCOMPARE(m_host.alerts.last(),
                 (QStringList{Caption, m_device.Serial() + QStringLiteral(": 앱이 설치 되었습니다.")}));
    }
    // The whole file reached the device, with -r the second time.
    const QByteArray log = m_device.FakeLog();
    // "-S" with the file's size shows the whole file was streamed to the device; each command
    // opens the service exactly once.
    QCOMPARE(Opens(log, "exec:cmd package 'install' -S " + size).size(), 1);
    QCOMPARE(Opens(log, "exec:cmd package 'install' '-r' -S " + size).size(), 1);
    QVERIFY2(log.contains("install: ok, package='com.test.fakeapp'"), log.constData());
}

void TestDeviceCommandsE2e::invalidPackageFileFails()
{
    Install(m_notApk, false);
    QCOMPARE(m_host.alerts.size(), 2);
    QCOMPARE(m_host.alerts.last().first(), Caption);
    QVERIFY2(m_host.alerts.last().last().startsWith(m_device.Serial() +
                                                    QStringLiteral(": 앱이 설치 되지 않았습니다.")),
             qPrintable(m_host.alerts.last().last()));
    // The reason comes from the device's own answer to a file that is not an archive.
    QVERIFY2(m_host.alerts.last().last().endsWith(QStringLiteral("Failure [INSTALL_FAILED_INVALID_APK]")),
             qPrintable(m_host.alerts.last().last()));
}

void TestDeviceCommandsE2e::listingShowsInstalledPackage()
{
    ListHost host(m_device.Serial());
    TPackageListForm form(&host, nullptr);
    QSignalSpy loaded(&form, &TPackageListForm::PackagesLoaded);
    form.show();
    QVERIFY(loaded.wait(60000));
    QStringList shown;
    for (int row = 0; row < form.Model()->rowCount(); ++row)
        shown << form.Model()->Name(row);
    // Only three names are shown while PackageCount gives 8, with the host asking to exclude
    // system packages.
    QCOMPARE(shown, (QStringList{"com.example.app", "com.example.other", "com.test.fakeapp"}));
    QCOMPARE(form.Model()->PackageCount(), 8);
    QVERIFY(!Opens(m_device.FakeLog(), "shell:pm list packages").isEmpty());
}

void TestDeviceCommandsE2e::cliListsTheSame()
{
    QProcess cli;
    // The client program sits one folder above the test binary; "--filter fake" should keep only
    // the package installed earlier.
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tessaview-cli"),
              {QStringLiteral("packages"), QStringLiteral("--filter"), QStringLiteral("fake")});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(cli.readAllStandardOutput(), QByteArray("com.test.fakeapp\n"));
    QCOMPARE(cli.readAllStandardError(), QByteArray());
}

void TestDeviceCommandsE2e::uninstallThenUninstallAgain()
{
    QList<bool> results;
    for (int i = 0; i < 2; ++i) {
        QVERIFY(m_commands->UnInstallPackage(QStringLiteral("com.test.fakeapp"), m_device.Serial(),
                                             [&results](bool ok) { results << ok; }));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), i + 1, 60000);
    }
    // The second time the package is gone: the device's reason is told.
    QCOMPARE(results, (QList<bool>{true, false}));
    QCOMPARE(m_host.alerts,
             (QList<QStringList>{
                 {Caption, m_device.Serial() + QStringLiteral(": 앱이 제거 되었습니다.")},
                 {Caption, m_device.Serial() + QStringLiteral(": 앱이 제거 되지 않았습니다.\n\r"
                                                              "Failure [DELETE_FAILED_INTERNAL_ERROR]")}}));
    QCOMPARE(Opens(m_device.FakeLog(), "shell:cmd package 'uninstall' 'com.test.fakeapp'").size(), 2);
}

void TestDeviceCommandsE2e::clearLog()
{
    QSignalSpy finished(m_commands.get(), &TDeviceCommands::CommandFinished);
    // Clear log has no start notice, so only its outcome appears.
    m_commands->actClearLogcat->trigger();
    QVERIFY(finished.wait(60000));
    QCOMPARE(m_host.alerts.size(), 1);
    QCOMPARE(m_host.alerts.first().last(), m_device.Serial() + QStringLiteral(": 로그가 지워졌습니다."));
    // The log writes the service's quotes escaped: exec logcat \'-c\'.
    QCOMPARE(Opens(m_device.FakeLog(), R"(exec logcat \'-c\')").size(), 1);
}

QTEST_MAIN(TestDeviceCommandsE2e)
#include "tst_devicecommands_e2e.moc"
