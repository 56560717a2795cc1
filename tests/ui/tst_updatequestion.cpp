// The update check against a real FTP server on 127.0.0.1: the question, the
// silent failures, the two-hour rule and the hourly repeat, and a server that
// never answers.

#include "mainformfixture.h"
#include "devicecommandsfixture.h"
#include "ftpserverfixture.h"

#include "app/version.h"
#include "update/updatecheck.h"
#include "updatecheck/downloadplan.h"
#include "updatecheck/settingscipher.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

using namespace MainFormFixture;
using DeviceCommandsFixture::AnswerNextQuestion;

// Stands in for the user's browser.
class TBrowserCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL handed over for the https scheme, in the order they came.
    QList<QUrl> opened;
public Q_SLOTS:
    // Registered by its name as a string in setUrlHandler, so it has to stay a slot with this
    // signature.
    void Open(const QUrl& url) { opened << url; }
};

// One FTP server and one browser catcher serve every test, and each test builds its own window.
class TestUpdateQuestion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void documentDecidesTheQuestion_data();
    void documentDecidesTheQuestion();
    void yesOpensTheCommunityPageAndCloses();
    void failuresAreSilent_data();
    void failuresAreSilent();
    void twoHourRule_data();
    void twoHourRule();
    void noServerConfiguredChecksNothing();
    void hourlyRepeat();
    void silentServerIsGivenUpAndNotWaitedFor();

private:
    // A shown window configured for the local server; the start-up timer is
    // stopped so that the test decides when the check runs.
    std::unique_ptr<TMainForm> ConfiguredForm(const QString& user, const QString& password,
                                              const QString& document, int port = 0);

    // Holds the scenario file and the download folders.
    QTemporaryDir m_tmp;
    TFtpServer m_ftp;
    TBrowserCatcher m_browser;
};

void TestUpdateQuestion::initTestCase()
{
    // Qt's test mode points the standard paths at test locations, away from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_tmp.isValid());
    // The fake bridge plays a scenario with no device, so the windows see no phones.
    QVERIFY2(FakeAdbPresent(), "TESSAVIEW_FAKEADB_DIR must name the folder of the fake bridge (set by ctest)");
    QVERIFY(UseScenario(m_tmp.filePath(QStringLiteral("scenario.txt")), NoDevice));
    QVERIFY2(TFtpServer::Available(), "python3 with pyftpdlib is needed (scripts/install-deps.sh installs it)");
    QVERIFY(m_ftp.Start());
    // https URLs go to m_browser.Open instead of a browser until cleanupTestCase removes the
    // handler.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "Open");
}

void TestUpdateQuestion::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

std::unique_ptr<TMainForm> TestUpdateQuestion::ConfiguredForm(const QString& user, const QString& password,
                                                              const QString& document, int port)
{
    // The start-up timer is stopped right after show, and tests call tmrUpdateCheckTimer
    // themselves. Each setting is passed through EncipherSetting before it is stored. A `port` of
    // 0 means the local FTP server's port, while other values point at a closed or silent
    // listener.
    auto form = NewForm();
    form->show();
    form->tmrUpdateCheck->stop();
    TConfig* c = form->Config();
    c->UpdateHost = EncipherSetting(QStringLiteral("127.0.0.1"));
    c->UpdatePort = EncipherSetting(QString::number(port ? port : m_ftp.Port()));
    c->UpdateUserName = EncipherSetting(user);
    c->UpdatePassword = EncipherSetting(password);
    c->UpdateConfigURL = EncipherSetting(document);
    // The folder, with its trailing slash, where the document lands; the tests expect it to be
    // empty again after a check.
    c->UpdateDownloadPath = EncipherSetting(m_tmp.filePath(QStringLiteral("download/")));
    return form;
}

void TestUpdateQuestion::documentDecidesTheQuestion_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("asked");
    // The running build's version; the rows that carry it must not bring up the question.
    const QByteArray local = GetFileVersionString().toLatin1();
    QTest::newRow("a newer version") << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
        <Update><Configuration Status=""/><Application Version="1.3.0.0"/></Update>)")
                                     << true;
    QTest::newRow("the same version") << "<Update><Application Version=\"" + local + "\"/></Update>" << false;
    QTest::newRow("first carries the local version")
        << "<Update><Application Version=\"" + local + "\"/><Application Version=\"9.0.0.0\"/></Update>" << false;
}

void TestUpdateQuestion::documentDecidesTheQuestion()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, asked);
    QVERIFY(m_ftp.Put(QStringLiteral("version.xml"), document));
    auto form = ConfiguredForm(QString::fromLatin1(TFtpServer::User), QString::fromLatin1(TFtpServer::Password),
                               QStringLiteral("version.xml"));
    // The answer is queued before the check, so the question returns No instead of waiting for a
    // user.
    const auto question = AnswerNextQuestion(QMessageBox::No);
    // Calling the timer's slot starts a check at once; UpdateCheck is non-null while that check
    // exists.
    form->tmrUpdateCheckTimer();
    QVERIFY(form->UpdateCheck());
    QSignalSpy finished(form->UpdateCheck(), &TdmUpdateCheck::CheckFinished);
    QVERIFY(finished.wait(20000));
    QVERIFY(finished.first().first().toBool()); // the server was reached
    if (asked) {
        QTRY_VERIFY(question->asked);
        QCOMPARE(question->title, QStringLiteral("업데이트 확인"));
        QCOMPARE(question->text, QStringLiteral("업데이트가 있습니다. 카페로 이동하시겠습니까?"));
        // No: the window stays.
        QVERIFY(form->isVisible());
    } else {
        // Lets a question that was already queued show up before checking that none was asked.
        QCoreApplication::processEvents();
        QVERIFY(!question->asked);
    }
    // The document is gone from the download folder after the check.
    QVERIFY(QDir(m_tmp.filePath(QStringLiteral("download"))).entryList(QDir::Files).isEmpty());
}

void TestUpdateQuestion::yesOpensTheCommunityPageAndCloses()
{
    // The root element is named U here, and the question is still expected.
    QVERIFY(m_ftp.Put(QStringLiteral("version.xml"), "<U><Application Version=\"1.3.0.0\"/></U>"));
    auto form = ConfiguredForm(QString::fromLatin1(TFtpServer::User), QString::fromLatin1(TFtpServer::Password),
                               QStringLiteral("version.xml"));
    m_browser.opened.clear();
    const auto question = AnswerNextQuestion(QMessageBox::Yes);
    form->tmrUpdateCheckTimer();
    QTRY_VERIFY_WITH_TIMEOUT(question->asked, 20000);
    // A Yes answer closes the window.
    QTRY_VERIFY(!form->isVisible());
    QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://cafe.naver.com/tessaview"))});
    // Closed through the normal path: the window's end ran and the check is gone.
    QVERIFY(!form->UpdateCheck());
}

void TestUpdateQuestion::failuresAreSilent_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("closedPort");
    // Each row breaks exactly one part of the check; only the "no server" row aims at a closed
    // port.
    const QString user = QString::fromLatin1(TFtpServer::User);
    const QString password = QString::fromLatin1(TFtpServer::Password);
    const QByteArray newer = "<U><Application Version=\"1.3.0.0\"/></U>";
    QTest::newRow("no server") << user << password << "version.xml" << newer << true;
    QTest::newRow("wrong login") << user << "wrong" << "version.xml" << newer << false;
    QTest::newRow("missing document") << user << password << "missing.xml" << newer << false;
    QTest::newRow("malformed XML") << user << password << "version.xml"
                                   << QByteArray("<U><Application Version=\"1.3.0.0\"></U") << false;
    // A document path that climbs out of the login folder must fail just as silently.
    QTest::newRow("document path out of the login folder") << user << password << "../version.xml" << newer
                                                           << false;
}

void TestUpdateQuestion::failuresAreSilent()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, document);
    QFETCH(QByteArray, content);
    QFETCH(bool, closedPort);
    QVERIFY(m_ftp.Put(QStringLiteral("version.xml"), content));
    int port = 0;
    // Takes a free local port from a listener that is destroyed at the end of the block, so
    // connections to that port are refused.
    if (closedPort) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    } // closed again here: nothing listens on that port
    auto form = ConfiguredForm(user, password, document, port);
    // Yes is queued on purpose: a question asked by mistake would close the window, and the
    // isVisible check catches that too.
    const auto question = AnswerNextQuestion(QMessageBox::Yes);
    form->tmrUpdateCheckTimer();
    QSignalSpy finished(form->UpdateCheck(), &TdmUpdateCheck::CheckFinished);
    QVERIFY(finished.wait(20000));
    QCoreApplication::processEvents();
    QVERIFY(!question->asked);
    QVERIFY(form->isVisible());
    // Offline at the start: no hourly repeat either.
    if (closedPort)
        QVERIFY(!form->UpdateCheck()->AutoUpdateCheck());
}

void TestUpdateQuestion::twoHourRule_data()
{
    // The boundary lies at 120 minutes: 119 skips the check and 120 runs it.
    QTest::addColumn<int>("minutesAgo");
    QTest::addColumn<bool>("checks");
    QTest::newRow("1:59") << 119 << false;
    QTest::newRow("2:00") << 120 << true;
}

void TestUpdateQuestion::twoHourRule()
{
    QFETCH(int, minutesAgo);
    QFETCH(bool, checks);
    QVERIFY(m_ftp.Put(QStringLiteral("version.xml"), "<U><Application Version=\"0.1.0.0\"/></U>"));
    auto form = ConfiguredForm(QString::fromLatin1(TFtpServer::User), QString::fromLatin1(TFtpServer::Password),
                               QStringLiteral("version.xml"));
    const QDateTime now = QDateTime::currentDateTime();
    // The config keeps the time as a number of days; for example, 120 minutes earlier is about
    // 0.0833 days before now.
    const double last = DateTimeToDays(now.addSecs(-60 * minutesAgo));
    form->Config()->LastUpdateCheckDateTime = last;
    form->tmrUpdateCheckTimer();
    // A skipped check creates no check object and leaves the stored time untouched.
    if (!checks) {
        QVERIFY(!form->UpdateCheck());
        QCOMPARE(form->Config()->LastUpdateCheckDateTime, last);
        return;
    }
    QVERIFY(form->UpdateCheck());
    // Set to now before the check runs.
    QVERIFY(form->Config()->LastUpdateCheckDateTime >= DateTimeToDays(now));
    QSignalSpy finished(form->UpdateCheck(), &TdmUpdateCheck::CheckFinished);
    QVERIFY(finished.wait(20000));
}

void TestUpdateQuestion::noServerConfiguredChecksNothing()
{
    auto form = NewForm();
    form->show();
    // After show, a single-shot 2000 ms timer is waiting to run the first check.
    QVERIFY(form->tmrUpdateCheck->isActive());
    QCOMPARE(form->tmrUpdateCheck->interval(), 2000);
    QVERIFY(form->tmrUpdateCheck->isSingleShot());
    // The defaults: the first start is due (2012) but no server is set.
    QTRY_VERIFY_WITH_TIMEOUT(!form->tmrUpdateCheck->isActive(), 10000);
    QVERIFY(!form->UpdateCheck());
    QVERIFY(form->Config()->UpdateHost.isEmpty());
    // A check that did not happen is not recorded.
    QCOMPARE(form->Config()->LastUpdateCheckDateTime, TConfig::DefaultLastUpdateCheck);
}

void TestUpdateQuestion::hourlyRepeat()
{
    QVERIFY(m_ftp.Put(QStringLiteral("version.xml"), "<U><Application Version=\"0.1.0.0\"/></U>"));
    auto form = ConfiguredForm(QString::fromLatin1(TFtpServer::User), QString::fromLatin1(TFtpServer::Password),
                               QStringLiteral("version.xml"));
    form->tmrUpdateCheckTimer();
    TdmUpdateCheck* check = form->UpdateCheck();
    QVERIFY(check);
    QSignalSpy finished(check, &TdmUpdateCheck::CheckFinished);
    QVERIFY(finished.wait(20000));
    // The hourly repeat is switched on once the first check has finished, with a 3600000 ms
    // interval.
    QTRY_VERIFY(check->AutoUpdateCheck());
    QVERIFY(check->Timer()->isActive());
    QCOMPARE(check->Timer()->interval(), 3600000);
    const double stamped = form->Config()->LastUpdateCheckDateTime;
    // Shorten the hour and see two more checks arrive; the stamp stays.
    check->SetAutoCheckDelay(50);
    // Three finishes: the first check and two repeats at the shortened delay.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 3, 30000);
    // Repeated checks leave the stored time as the first check set it.
    QCOMPARE(form->Config()->LastUpdateCheckDateTime, stamped);
}

void TestUpdateQuestion::silentServerIsGivenUpAndNotWaitedFor()
{
    // Accepts connections but never answers them.
    TSilentServer silent;
    QVERIFY(silent.isListening());
    {
        // The worker gives up by its own time limit.
        TdmUpdateCheck check;
        check.ConnectType = ConnectionKind::ctFtp;
        check.Host = QStringLiteral("127.0.0.1");
        check.Port = silent.serverPort();
        check.ConfigURL = QStringLiteral("version.xml");
        check.DownloadPath = m_tmp.filePath(QStringLiteral("silent/"));
        check.LocalVersion = QStringLiteral("1.2.0.0");
        // With ProbeFirst set, a probe connection comes before the transfer, and TransferTimeoutMs
        // makes the worker give up after 1.5 s.
        check.ProbeFirst = true;
        check.TransferTimeoutMs = 1500;
        QSignalSpy finished(&check, &TdmUpdateCheck::CheckFinished);
        check.Execute();
        QVERIFY(finished.wait(30000));
        // Once the check has finished, no worker remains.
        QCOMPARE(check.Running(), 0);
    }
    {
        // Closing does not wait for a worker stuck on the silent server.
        auto form = ConfiguredForm(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("version.xml"),
                                   silent.serverPort());
        // Connections accepted so far, since the first block already connected to this server.
        const int before = silent.Accepted();
        form->tmrUpdateCheckTimer();
        // The QPointer turns null when the check object is deleted, which the last check relies
        // on.
        QPointer<TdmUpdateCheck> check = form->UpdateCheck();
        QTRY_VERIFY(silent.Accepted() >= before + 2); // the probe, then the transfer
        QVERIFY(check->Running() == 1);
        // The close cuts the worker loose instead of waiting: it is still
        // running when the window has gone, and says so.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not end in time")));
        form->close();
        QVERIFY(!form->isVisible());
        // Told to stop, it lets go of the server well before its own limit.
        QTRY_VERIFY_WITH_TIMEOUT(!silent.LastStillOpen(), 20000);
        QTRY_VERIFY(!check); // the check object goes once the window's loop has run
    }
}

// Creates the application and runs every test slot in declaration order.
QTEST_MAIN(TestUpdateQuestion)
#include "tst_updatequestion.moc"
