/*
 * Drives TAlertManager only through its public calls and checks the windows it shows: where they
 * stack on screen, how they reflow when one closes, when they close on their own, how hovering
 * stops their timer, the two ways a user closes one, their font and size rules, and how error text
 * is built. Each slot builds its own manager, so no window outlives its slot. A closed window
 * leaves Windows() at once but is freed later by the event loop, so QPointer checks on freed
 * windows use QTRY_VERIFY, which keeps processing events until the check holds.
 */
#include "shell/alertmanager.h"
#include "shell/alertwindow.h"
#include "shell/appfont.h"

#include "shelltestmain.h"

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

QRect ScreenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

} // namespace

class TestAlerts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void alertsStackAndReflow();
    void alertClosesAfterDisplayTime();
    void alertPausesWhileHovered();
    void alertCloseButtonAndMenu();
    void alertSizesToText();
    void alertErrorText();
};

void TestAlerts::alertsStackAndReflow()
{
    TAlertManager manager;
    QSignalSpy before(&manager, &TAlertManager::beforeShow);
    QSignalSpy shown(&manager, &TAlertManager::shown);
    // Starts true and is overwritten each time beforeShow fires, so the check below passes only if
    // every window was still hidden when that signal reached this lambda.
    bool visibleBeforeShow = true;
    connect(&manager, &TAlertManager::beforeShow, this,
            [&](TAlertWindow* window) { visibleBeforeShow = window->isVisible(); });

    QPointer<TAlertWindow> first = manager.Show(QStringLiteral("명령실행"), QStringLiteral("첫 번째 알림"));
    QPointer<TAlertWindow> second =
        manager.Show(QStringLiteral("명령실행"), QStringLiteral("두 번째 알림\n두 줄로 된 본문"));
    QVERIFY(first && second);
    QCOMPARE(before.count(), 2);
    QCOMPARE(shown.count(), 2);
    QVERIFY(!visibleBeforeShow);
    QVERIFY(first->isVisible() && second->isVisible());
    // Windows() lists the open windows in the order they were shown.
    QCOMPARE(manager.Windows(), (QList<TAlertWindow*>{first.data(), second.data()}));

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(area.contains(first->geometry()));
    QVERIFY(area.contains(second->geometry()));
    QVERIFY(!first->geometry().intersects(second->geometry()));
    // The second window stacks above the first, so its bottom edge lies above the first one's top
    // edge.
    QVERIFY(second->geometry().bottom() < first->geometry().top());
    // Bottom-right corner, right-aligned.
    QCOMPARE(first->geometry().right(), second->geometry().right());
    // Both windows sit in the bottom-right corner of the available area, at most ScreenMargin
    // pixels in, with one pixel of slack.
    QVERIFY(area.bottom() - first->geometry().bottom() <= TAlertManager::ScreenMargin + 1);
    QVERIFY(area.right() - first->geometry().right() <= TAlertManager::ScreenMargin + 1);

    const int firstBottom = first->geometry().bottom();
    first->close();
    QCOMPARE(manager.Windows(), (QList<TAlertWindow*>{second.data()}));
    // The closed window's slot is freed and the survivor drops into it, taking over the first
    // window's bottom edge.
    QCOMPARE(second->geometry().bottom(), firstBottom);
    QTRY_VERIFY(first.isNull());

    // Many notices never overlap: full columns continue to the left.
    for (int i = 0; i < 14; ++i)
        manager.Show(QStringLiteral("알림 %1").arg(i), QStringLiteral("본문\n둘째 줄\n셋째 줄"));
    // One window was left open, plus the 14 shown in the loop, gives 15.
    const QList<TAlertWindow*> all = manager.Windows();
    QCOMPARE(all.size(), 15);
    // Every pair i < j is compared once, and the failure message names the two indices.
    for (int i = 0; i < all.size(); ++i) {
        QVERIFY2(area.contains(all[i]->geometry()), qPrintable(QString::number(i)));
        for (int j = i + 1; j < all.size(); ++j)
            QVERIFY2(!all[i]->geometry().intersects(all[j]->geometry()),
                     qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
    }
}

void TestAlerts::alertClosesAfterDisplayTime()
{
    TAlertManager manager;
    // A 5000 ms default would equal QTRY_VERIFY's default five-second timeout, so the test lowers
    // it to 150 ms to let the window close well inside that wait.
    QCOMPARE(manager.DisplayTime(), 5000);
    manager.SetDisplayTime(150);
    QPointer<TAlertWindow> alert = manager.Show(QStringLiteral("명령실행"), QStringLiteral("곧 닫힙니다"));
    QVERIFY(alert);
    QVERIFY(alert->isVisible());
    // The window takes its display time from the manager when it is shown, and its timer is
    // already running.
    QCOMPARE(alert->DisplayTime(), 150);
    QVERIFY(alert->IsTimerRunning());
    QTRY_VERIFY(alert.isNull());
    QVERIFY(manager.Windows().isEmpty());
}

void TestAlerts::alertPausesWhileHovered()
{
    TAlertManager manager;
    TAlertWindow* alert = manager.Show(QStringLiteral("명령실행"), QStringLiteral("읽는 중"));
    QVERIFY(alert->IsTimerRunning());

    // The enter event is sent straight to the window, so no real mouse is needed; entering stops
    // the close timer and leaving restarts it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), alert->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(alert, &enter);
    QVERIFY(!alert->IsTimerRunning());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(alert, &leave);
    QVERIFY(alert->IsTimerRunning());
}

void TestAlerts::alertCloseButtonAndMenu()
{
    TAlertManager manager;
    QPointer<TAlertWindow> byButton = manager.Show(QStringLiteral("명령실행"), QStringLiteral("닫기 버튼"));
    QToolButton* close = nullptr;
    // The close button is found by its text; if several matched, the last one would win.
    for (QToolButton* button : byButton->findChildren<QToolButton*>()) {
        if (button->text() == QStringLiteral("×"))
            close = button;
    }
    QVERIFY(close);
    close->click();
    // Clicking removes the window from the manager at once, while freeing it waits for the event
    // loop.
    QVERIFY(manager.Windows().isEmpty());
    QTRY_VERIFY(byButton.isNull());

    QPointer<TAlertWindow> byMenu = manager.Show(QStringLiteral("명령실행"), QStringLiteral("메뉴"));
    auto* menu = byMenu->findChild<QMenu*>();
    QVERIFY(menu);
    // The window's context menu holds exactly one action, and triggering it closes the window the
    // same way the button does.
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("닫기"));
    menu->actions().first()->trigger();
    QVERIFY(manager.Windows().isEmpty());
    QTRY_VERIFY(byMenu.isNull());
}

void TestAlerts::alertSizesToText()
{
    TAlertManager manager;
    TAlertWindow* small = manager.Show(QStringLiteral("명령실행"), QStringLiteral("완료"));
    TAlertWindow* wide =
        manager.Show(QStringLiteral("명령실행"), QStringLiteral("조금 더 긴 알림 본문입니다 abcdefgh"));
    TAlertWindow* huge = manager.Show(QStringLiteral("명령실행"), QStringLiteral("긴 줄 ").repeated(60));
    QCOMPARE(small->font().pixelSize(), 13);
    QCOMPARE(small->font().family(), AppFontFamily());
    // Labels that show a pixmap are skipped; each text label must carry the same 13-pixel
    // application font as the window.
    for (QLabel* label : small->findChildren<QLabel*>()) {
        if (label->pixmap().isNull()) {
            QCOMPARE(label->font().pixelSize(), 13);
            QCOMPARE(label->font().family(), AppFontFamily());
        }
    }
    QVERIFY(small->width() < wide->width());
    // A long text wraps at the maximum width instead of running off the screen.
    QVERIFY(huge->width() <= TAlertWindow::MaxTextWidth + 120);
    QVERIFY(huge->height() > 3 * wide->height() / 2);
}

void TestAlerts::alertErrorText()
{
    // ErrorText puts a fixed first line before the message and joins the two with LF followed by
    // CR.
    QCOMPARE(TAlertManager::ErrorText(QStringLiteral("파일이 없습니다")),
             QStringLiteral("다음과 같은 오류가 발생하였습니다.\n\r파일이 없습니다"));

    TAlertManager manager;
    TAlertWindow* alert = manager.ShowError(QStringLiteral("파일이 없습니다"));
    QCOMPARE(alert->Caption(), QStringLiteral("오류"));
    QCOMPARE(alert->Text(), QStringLiteral("다음과 같은 오류가 발생하였습니다.\n\r파일이 없습니다"));
    // On screen the LF CR pair is one line break, with no stray CR.
    bool found = false;
    // The label shows the stored text with the CR removed, leaving a single line break.
    for (QLabel* label : alert->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("다음과 같은 오류가 발생하였습니다.\n파일이 없습니다"))
            found = true;
    }
    QVERIFY(found);
}

TESSAVIEW_SHELL_TEST_MAIN(TestAlerts)

#include "tst_alerts.moc"
