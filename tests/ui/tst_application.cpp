/*
 * Tests that TApplication catches exceptions that escape event handlers, timer slots and queued
 * calls, and that the event loop keeps running after each one. Every caught message goes to the
 * error reporter set with SetErrorReporter. Each test installs a reporter and restores the one
 * returned by that call. TThrowingObject throws a std::runtime_error for a User event and a plain
 * int for User + 1. A second failure raised while a report is being shown is logged as a warning
 * instead of reported again. main builds a TApplication because these tests cast the running
 * application to that type.
 */
#include "app/application.h"
#include "shell/errorreport.h"

#include <QAbstractButton>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Throws from its event handler, as a faulty window handler would.
class TThrowingObject : public QObject
{
public:
    // Counts each handler run before it throws, which lets the tests prove that a nested failing
    // handler really ran.
    int Handled = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            ++Handled;
            throw std::runtime_error("handler failed");
        }
        if (event->type() == QEvent::User + 1) {
            ++Handled;
            throw 42;
        }
        return QObject::event(event);
    }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void applicationCatchesEscapedErrors();
    void applicationDoesNotStackReports();
};

void TestApplication::applicationCatchesEscapedErrors()
{
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    QVERIFY(app);
    QStringList reports;
    const auto previous = app->SetErrorReporter([&](const QString& message) { reports << message; });

    TThrowingObject target;
    QEvent failing(QEvent::User);
    // sendEvent gives false when the handler threw instead of returning.
    QCOMPARE(QCoreApplication::sendEvent(&target, &failing), false);
    QCOMPARE(reports, QStringList{QStringLiteral("handler failed")});

    QEvent unknown(QEvent::Type(QEvent::User + 1));
    QCoreApplication::sendEvent(&target, &unknown);
    QCOMPARE(reports.size(), 2);
    // An int carries no message text, so the test only checks that some text was reported.
    QVERIFY(!reports.last().isEmpty());

    // A slot run from a timer and a queued call: reported, and the loop goes on.
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("timer slot failed"); });
    QMetaObject::invokeMethod(
        &target, [] { throw std::runtime_error("queued call failed"); }, Qt::QueuedConnection);
    bool later = false;
    // This 20 ms timer fires after the zero-delay timer and the queued call, so once it fires both
    // failures must have been handled.
    QTimer::singleShot(20, &target, [&later] { later = true; });
    QTRY_VERIFY(later);
    QVERIFY(reports.contains(QStringLiteral("timer slot failed")));
    QVERIFY(reports.contains(QStringLiteral("queued call failed")));
    // The slot calls reach the target as other event types, so only the two User events are
    // counted.
    QCOMPARE(target.Handled, 2);

    app->SetErrorReporter(previous);
}

void TestApplication::applicationDoesNotStackReports()
{
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    QVERIFY(app);
    TThrowingObject target;
    int reports = 0;
    // A report that itself runs a failing handler, as a message box's own
    // event loop may do.
    const auto previous = app->SetErrorReporter([&](const QString&) {
        ++reports;
        QEvent again(QEvent::User);
        QCoreApplication::sendEvent(&target, &again);
    });
    QTest::ignoreMessage(QtWarningMsg, "Error while an error report is shown: handler failed");
    QEvent failing(QEvent::User);
    QCoreApplication::sendEvent(&target, &failing);
    // One report but two handler runs: the inner failure reached the handler and was only logged
    // as a warning.
    QCOMPARE(reports, 1);
    QCOMPARE(target.Handled, 2);

    // After the report the next error is shown again.
    app->SetErrorReporter([&](const QString&) { ++reports; });
    // The same event object is sent again to show that reporting works once the first report has
    // finished.
    QCoreApplication::sendEvent(&target, &failing);
    QCOMPARE(reports, 2);
    app->SetErrorReporter(previous);
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestApplication test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
