// The browser pane against pages that the test serves itself on 127.0.0.1:
// the engine starts only when the pane is first shown, the editor's address
// opens, the address box, back, forward, clear, the page's text into the
// editor, a failed navigation as an alert, and "초기화" as the address
// box's default button; without its engine module, the pane says why.

#include "datawindowfixture.h"
#include "mainformfixture.h"

#include "app/application.h"
#include "shell/alertmanager.h"
#include "shell/glyphs.h"
#include "tools/ui/browserpane.h"
#include "tools/ui/datawindow.h"
#include "tools/ui/editview.h"
#include "tools/ui/sourceeditors.h"
#include "tools/ui/webenginemodule.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

using namespace MainFormFixture;

namespace {

// Serves /first and /second as small HTML pages and anything else as 404.
class TPageServer : public QTcpServer
{
public:
    TPageServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString Address(const char* path) const
    {
        return QStringLiteral("127.0.0.1:%1/%2").arg(serverPort()).arg(QLatin1String(path));
    }

private:
    void Answer(QTcpSocket* socket)
    {
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QByteArray path = request.split(' ').value(1);
        m_requests.remove(socket);
        QByteArray body;
        QByteArray status = "200 OK";
        if (path == "/first")
            body = "<html><head><title>first</title></head><body><p>첫 번째 페이지</p></body></html>";
        else if (path == "/second")
            body = "<html><body><h1>Second page</h1><p>line two</p></body></html>";
        else
            status = "404 Not Found", body = "<html><body>missing</body></html>";
        socket->write("HTTP/1.1 " + status +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket*, QByteArray> m_requests;
};

QString CurrentUrl(TBrowserPane* pane)
{
    return pane->CurrentUrl().toString();
}

} // namespace

class TestBrowserPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void browseAndTakeTheText();
    void clearIsTheDefaultButton();
    void missingEngineModuleIsExplained_data();
    void missingEngineModuleIsExplained();

private:
    QTemporaryDir m_tmp;
};

void TestBrowserPane::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_tmp.isValid());
    QVERIFY2(FakeAdbPresent(),
             "TESSAVIEW_FAKEADB_DIR must name the folder of the fake bridge (set by ctest)");
    QVERIFY(UseScenario(m_tmp.filePath(QStringLiteral("scenario.txt")), OneDevice));
}

void TestBrowserPane::browseAndTakeTheText()
{
    TPageServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    TBrowserPane* pane = form->Browser();
    TSourceEditors* editors = form->DataWindow()->SourceEditors();

    // Start-up leaves the engine alone.
    QVERIFY(!form->BrowserPane()->isVisible());
    QCOMPARE(pane->WebBrowser(), nullptr);

    // The editor's address, without a scheme, opens in the pane with "http://".
    QSignalSpy finished(pane, &TBrowserPane::NavigationFinished);
    editors->ActiveEditView()->SetTextAndHome(QStringLiteral("  ") + server.Address("first") +
                                              QStringLiteral("\r\n"));
    QVERIFY(editors->actOpenInnerWeb->isEnabled());
    editors->actOpenInnerWeb->trigger();
    QVERIFY(form->BrowserPane()->isVisible());
    QVERIFY(form->actShowWebBrowser->isChecked());
    QVERIFY(finished.wait(30000) || !pane->Unavailable().isEmpty());
    if (!pane->Unavailable().isEmpty())
        QSKIP(qPrintable(QStringLiteral("the browser engine cannot start here: ") + pane->Unavailable()));
    QCOMPARE(finished.takeFirst().at(0).toBool(), true);
    QCOMPARE(pane->edtURL->text(), QStringLiteral("http://") + server.Address("first"));
    QCOMPARE(CurrentUrl(pane), QStringLiteral("http://") + server.Address("first"));

    // An address typed into the box opens with Enter.
    pane->edtURL->setText(QStringLiteral("http://") + server.Address("second"));
    QTest::keyClick(pane->edtURL, Qt::Key_Return);
    QVERIFY(finished.wait(30000));
    QCOMPARE(CurrentUrl(pane), QStringLiteral("http://") + server.Address("second"));

    // Back and forward walk the history; at its end they do nothing.
    pane->actWebBrowserBack->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(CurrentUrl(pane), QStringLiteral("http://") + server.Address("first"), 30000);
    pane->actWebBrowserGoForward->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(CurrentUrl(pane), QStringLiteral("http://") + server.Address("second"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!pane->CanGoForward(), 30000);
    pane->actWebBrowserGoForward->trigger();
    QCOMPARE(CurrentUrl(pane), QStringLiteral("http://") + server.Address("second"));

    // The page's text, without markup, replaces the active editor's text, as
    // one step that Ctrl+Z takes back.
    QTRY_VERIFY_WITH_TIMEOUT(!pane->IsLoading(), 30000);
    editors->ActiveEditView()->SetTextAndHome(QStringLiteral("before"));
    pane->actPasteSourceEditor->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(editors->ActiveEditView()->text().contains(QStringLiteral("Second page")),
                             30000);
    QVERIFY(editors->ActiveEditView()->text().contains(QStringLiteral("line two")));
    QVERIFY(!editors->ActiveEditView()->text().contains(QStringLiteral("<h1>")));
    const QString page = editors->ActiveEditView()->text();
    QTest::keyClick(editors->ActiveEditView(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editors->ActiveEditView()->text(), QStringLiteral("before"));
    QTest::keyClick(editors->ActiveEditView(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(editors->ActiveEditView()->text(), page);

    // A server's error page is a page; a port where nothing listens is an error.
    const int alertsBefore = form->Alerts()->Windows().size();
    finished.clear();
    pane->OpenAddress(QStringLiteral("http://") + server.Address("nowhere"));
    QVERIFY(finished.wait(30000));
    QCOMPARE(form->Alerts()->Windows().size(), alertsBefore);
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort);
    finished.clear();
    pane->edtURL->setText(refused);
    QTest::keyClick(pane->edtURL, Qt::Key_Return);
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.takeFirst().at(0).toBool(), false);
    QTRY_COMPARE(form->Alerts()->Windows().size(), alertsBefore + 1);
    TAlertWindow* alert = form->Alerts()->Windows().constLast();
    QCOMPARE(alert->Caption(), QStringLiteral("오류"));
    QVERIFY(alert->Text().startsWith(TAlertManager::ErrorText(QString())));
    // The box keeps the address that failed.
    QCOMPARE(pane->edtURL->text(), refused);

    // Clear empties the box and shows a blank page; so does Enter in an empty box.
    pane->actClearWebBrowser->trigger();
    QVERIFY(pane->edtURL->text().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(CurrentUrl(pane), QStringLiteral("about:blank"), 30000);
    pane->OpenAddress(QStringLiteral("http://") + server.Address("first"));
    QTRY_COMPARE_WITH_TIMEOUT(CurrentUrl(pane), QStringLiteral("http://") + server.Address("first"), 30000);
    pane->edtURL->setText(QStringLiteral("   "));
    QTest::keyClick(pane->edtURL, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(CurrentUrl(pane), QStringLiteral("about:blank"), 30000);

    // Ctrl+Enter in the box is "초기화", whatever address it holds.
    pane->OpenAddress(QStringLiteral("http://") + server.Address("second"));
    QTRY_COMPARE_WITH_TIMEOUT(CurrentUrl(pane), QStringLiteral("http://") + server.Address("second"), 30000);
    pane->edtURL->setText(QStringLiteral("http://") + server.Address("first"));
    QTest::keyClick(pane->edtURL, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(pane->edtURL->text().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(CurrentUrl(pane), QStringLiteral("about:blank"), 30000);
}

void TestBrowserPane::clearIsTheDefaultButton()
{
    // No page is loaded here: the pane stays hidden, so that its engine does
    // not start, and the keys are checked against the commands alone.
    TFakeDataWindowHost host;
    TBrowserPane pane(&host, nullptr);
    QSignalSpy cleared(pane.actClearWebBrowser, &QAction::triggered);
    disconnect(pane.actClearWebBrowser, &QAction::triggered, &pane, nullptr);
    pane.edtURL->setText(QStringLiteral("example.com"));

    // Ctrl+Enter, from either Enter key, runs it and navigates nowhere; an
    // Enter goes no further than the box.
    QTest::keyClick(pane.edtURL, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(pane.edtURL, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(cleared.count(), 2);
    QCOMPARE(pane.WebBrowser(), nullptr);
    QKeyEvent otherKey(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!pane.edtURLKeyDown(otherKey));
    QCOMPARE(cleared.count(), 2);
    QVERIFY(pane.actClearWebBrowser->toolTip().contains(QStringLiteral("Ctrl+Enter")));

    // It is drawn on a tile in the highlight colour, unlike the plain glyph,
    // and follows the pane's colours.
    auto tile = [&pane] { return pane.actClearWebBrowser->icon().pixmap(16, 16).toImage(); };
    const QImage plain = TGlyphs::Icon(QStringLiteral("blank-page")).pixmap(16, 16).toImage();
    QCOMPARE(plain.pixelColor(0, 8).alpha(), 0);
    QVERIFY(tile().pixelColor(0, 8).alpha() > 0);
    QPalette look = pane.palette();
    look.setColor(QPalette::Highlight, QColor(200, 0, 0));
    pane.setPalette(look);
    const QColor red = tile().pixelColor(0, 8);
    QVERIFY(red.alpha() > 0);
    QVERIFY(red.red() > 100 && red.green() < 60 && red.blue() < 60);
}

void TestBrowserPane::missingEngineModuleIsExplained_data()
{
    QTest::addColumn<QByteArray>("moduleBytes"); // empty: no module file at all
    QTest::addColumn<QString>("reasonHolds");
    QTest::newRow("missing") << QByteArray() << TWebEngineModule::FileName();
    QTest::newRow("not a library") << QByteArray("not a shared library\n") << TWebEngineModule::FileName();
}

void TestBrowserPane::missingEngineModuleIsExplained()
{
    QFETCH(QByteArray, moduleBytes);
    QFETCH(QString, reasonHolds);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (!moduleBytes.isEmpty()) {
        QFile module(folder.filePath(TWebEngineModule::FileName()));
        QVERIFY(module.open(QIODevice::WriteOnly));
        module.write(moduleBytes);
    }
    const QByteArray saved = qgetenv("TESSAVIEW_PLUGIN_DIR");
    qputenv("TESSAVIEW_PLUGIN_DIR", QFile::encodeName(folder.path()));
    const auto restore = qScopeGuard([&saved] { qputenv("TESSAVIEW_PLUGIN_DIR", saved); });

    TFakeDataWindowHost host;
    TBrowserPane pane(&host, nullptr);
    QSignalSpy finished(&pane, &TBrowserPane::NavigationFinished);
    pane.OpenAddress(QStringLiteral("http://127.0.0.1:1/"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(pane.WebBrowser(), nullptr);
    QVERIFY(pane.Unavailable().startsWith(QStringLiteral("내장 브라우저를 불러올 수 없습니다: ")));
    QVERIFY2(pane.Unavailable().contains(reasonHolds), qPrintable(pane.Unavailable()));
    // The pane shows the reason where the page would be, and the box and its
    // commands go on without an engine.
    auto* message = pane.findChild<QLabel*>(QStringLiteral("BrowserMessage"));
    QVERIFY(message);
    QCOMPARE(message->text(), pane.Unavailable());
    pane.actWebBrowserBack->trigger();
    pane.actClearWebBrowser->trigger();
    QVERIFY(pane.edtURL->text().isEmpty());
    QCOMPARE(pane.CurrentUrl(), QUrl());
}

int main(int argc, char** argv)
{
    MainFormFixture::UseLargeOffscreenScreen();
    TApplication app(argc, argv);
    TestBrowserPane test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserpane.moc"
