/*
 * Exercises the shell layer with Qt Test: wait cursors, the single info box, stacked alert
 * notices, the yes/no question, method tracing, the localizer table and the application's catching
 * of exceptions that escape event handlers. Each private slot is one test. cleanup() runs after
 * every test and resets the global state those features share: the info box, the override-cursor
 * stack, the trace switch and sink, and the recorded trace list. The trace tests route the tracer
 * into RecordTrace, which appends to the file-level vector that they then compare against expected
 * sequences. main builds a TApplication first, because the error-catching tests cast the running
 * instance to that type.
 */
#include "shell/alertmanager.h"
#include "shell/alertwindow.h"
#include "shell/appfont.h"
#include "app/application.h"
#include "shell/infoboxform.h"
#include "shell/localizer.h"
#include "shell/questions.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"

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

// Qt::BlankCursor is returned when no override cursor is set, a shape no test pushes, so an empty
// stack is never mistaken for a real result.
Qt::CursorShape OverrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? cursor->shape() : Qt::BlankCursor;
}

// The info box is centred horizontally against this rectangle's width, not against its owner.
QRect ScreenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// One call received by the trace sink. The defaulted equality lets a whole std::vector of records
// be compared with a single ==.
struct TTraceRecord
{
    TTraceKind Kind;
    std::string ClassName;
    std::string Method;
    bool operator==(const TTraceRecord&) const = default;
};

// RecordTrace receives no context argument, so its records go into this file-level list, which
// cleanup() empties after each test.
std::vector<TTraceRecord> traced;

void RecordTrace(TTraceKind kind, const char* className, const char* method)
{
    traced.push_back({kind, className, method});
}

// Throws from its event handler, as a faulty window handler would.
class TThrowingObject : public QObject
{
public:
    // Counts handled throws, so a test can confirm that the handler really ran even though its
    // exception never reached the caller.
    int Handled = 0;

protected:
    // QEvent::User throws a std::exception with a known message; User + 1 throws an int, to check
    // how a non-standard exception is reported. All other events go to the base class.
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

// Exposes each trace macro through a small method. Renamed traces under the scope name "FormShow",
// so records show that name rather than the function's own.
class TTracedForm : public QObject
{
    Q_OBJECT
public:
    void FormCreate() { TRACE_METHOD(); }
    void Renamed() { TRACE_SCOPE("FormShow"); }
    void Failing()
    {
        TRACE_METHOD();
        throw std::runtime_error("failed");
    }
    void Nested()
    {
        TRACE_METHOD();
        FormCreate();
    }
    // Tracing is switched on after the enter point has already passed disabled, so the test
    // expects no unmatched exit to be sent.
    void SwitchedOnInside()
    {
        TRACE_METHOD();
        TTrace::SetEnabled(true);
    }
};

// Qt Test runs the private slots in declaration order, calls cleanup() after each one, and runs
// each _data slot's rows through the slot of the same name.
class TestShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void waitCursorNestsAndRestores();
    void waitCursorRestoresOnException();

    void infoBoxReplacesAndCloses();
    void infoBoxWidth_data();
    void infoBoxWidth();
    void infoBoxMsgChangeRecentres();
    void infoBoxClosedByUserFreesItself();
    void infoBoxDragsByLabel();

    void alertsStackAndReflow();
    void alertClosesAfterDisplayTime();
    void alertPausesWhileHovered();
    void alertCloseButtonAndMenu();
    void alertSizesToText();
    void alertErrorText();

    void askYesNo_data();
    void askYesNo();

    void traceOffSendsNothing();
    void traceSendsEnterAndExit();
    void traceSkipsExitOnException();

    void localizerTable();
    void localizerActivatesQtTranslation();

    void applicationCatchesEscapedErrors();
    void applicationDoesNotStackReports();
};

// A cursor left on the override stack would break the next test's OverrideShape checks, and a live
// sink would record into traced across tests.
void TestShell::cleanup()
{
    CloseInfoBox();
    while (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
    TTrace::SetEnabled(false);
    TTrace::SetSink(nullptr);
    traced.clear();
}

void TestShell::waitCursorNestsAndRestores()
{
    // A base cursor lets the test see that ending the outer wait returns to exactly this shape.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    {
        // Stack from here on: Cross, Wait(outer), then IBeam and Wait(inner) below.
        IWaitCursor outer = TWaitCursor::Show();
        QCOMPARE(OverrideShape(), Qt::WaitCursor);
        // Something in between changes the cursor, then a nested wait starts.
        QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
        IWaitCursor inner = TWaitCursor::Show();
        QCOMPARE(OverrideShape(), Qt::WaitCursor);

        // IWaitCursor handles are copyable and share one wait entry, which is released only when
        // the last copy goes.
        IWaitCursor copy = inner;
        inner.reset();
        QCOMPARE(OverrideShape(), Qt::WaitCursor); // a copy still holds it
        // Releasing the inner wait leaves Cross, Wait, IBeam: its own entry is removed even though
        // it was not the only thing pushed, and the IBeam pushed in between survives.
        copy.reset();
        QCOMPARE(OverrideShape(), Qt::IBeamCursor);
        // Popping the IBeam uncovers the outer wait, which must still be present.
        QGuiApplication::restoreOverrideCursor();
        QCOMPARE(OverrideShape(), Qt::WaitCursor);
    }
    QCOMPARE(OverrideShape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void TestShell::waitCursorRestoresOnException()
{
    bool caught = false;
    try {
        // Both handles are destroyed during unwinding, and each must remove its entry, so the
        // stack is empty afterwards.
        IWaitCursor outer = TWaitCursor::Show();
        IWaitCursor inner = TWaitCursor::Show();
        throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
        caught = true;
    }
    QVERIFY(caught);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void TestShell::infoBoxReplacesAndCloses()
{
    // Closing with none shown does nothing.
    CloseInfoBox();
    QVERIFY(CurrentInfoBox() == nullptr);

    QWidget owner;
    // Setting family and pixel size on the owner checks that the box takes its owner's font.
    QFont ownerFont(QStringLiteral("NanumGothic"));
    ownerFont.setPixelSize(12);
    owner.setFont(ownerFont);
    owner.setGeometry(100, 120, 400, 300);

    QPointer<TInfoboxForm> first = ShowInfoBox(&owner, QStringLiteral("불러오기"), QStringLiteral("첫 번째"));
    QVERIFY(first);
    QCOMPARE(CurrentInfoBox(), first.data());
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QCOMPARE(first->parentWidget(), &owner);
    const Qt::WindowFlags flags = first->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(first->height(), TInfoboxForm::ClientHeight);
    // First placed over the middle of the owner; only the left edge moves on show.
    QCOMPARE(first->y(), owner.geometry().center().y() - TInfoboxForm::ClientHeight / 2);
    QCOMPARE(first->font().pixelSize(), 12);
    QCOMPARE(first->font().family(), QStringLiteral("NanumGothic"));
    QCOMPARE(first->findChild<QGroupBox*>()->title(), QStringLiteral("불러오기"));
    QCOMPARE(first->findChild<QLabel*>()->text(), QStringLiteral("첫 번째"));

    // The QPointer is null immediately after this call, so the replaced box is deleted
    // synchronously and not left for a later event loop pass.
    QPointer<TInfoboxForm> second = ShowInfoBox(&owner, QStringLiteral("두 번째"), QStringLiteral("메시지"));
    QVERIFY(first.isNull());
    QCOMPARE(CurrentInfoBox(), second.data());
    QCOMPARE(second->Caption(), QStringLiteral("두 번째"));
    QCOMPARE(second->Msg(), QStringLiteral("메시지"));

    CloseInfoBox();
    QVERIFY(second.isNull());
    QVERIFY(CurrentInfoBox() == nullptr);
    // A second close with nothing shown must be a no-op.
    CloseInfoBox();
    QVERIFY(CurrentInfoBox() == nullptr);

    // Freeing the owner takes the box with it.
    auto* transientOwner = new QWidget;
    QPointer<TInfoboxForm> third = ShowInfoBox(transientOwner, QString(), QStringLiteral("x"));
    delete transientOwner;
    QVERIFY(third.isNull());
    QVERIFY(CurrentInfoBox() == nullptr);
}

void TestShell::infoBoxWidth_data()
{
    // pointSize or pixelSize is -1 when that row sets the other one.
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<int>("width");

    // Expected width is message length times the point size plus 130, but never below 139. Empty
    // and one-character texts both give 139 (1 * 9 + 130).
    QTest::newRow("empty, 9 pt") << 9 << -1 << QString() << 139;
    QTest::newRow("empty, designed 12 px") << -1 << 12 << QString() << 139;
    QTest::newRow("one char") << 9 << -1 << QStringLiteral("x") << 139;
    // Twelve pixels count as 9 pt at 96 DPI, so the 29-character notice gives 29 * 9 + 130 = 391.
    QTest::newRow("loading notice") << -1 << 12
                                    << QStringLiteral("데이터를 불러오는 중 입니다. 잠시만 기다려 주세요.")
                                    << 29 * 9 + 130;
    // Six characters at 10 pt give 6 * 10 + 130 = 190.
    QTest::newRow("10 pt") << 10 << -1 << QStringLiteral("abcdef") << 6 * 10 + 130;
}

void TestShell::infoBoxWidth()
{
    QFETCH(int, pointSize);
    QFETCH(int, pixelSize);
    QFETCH(QString, msg);
    QFETCH(int, width);

    QWidget owner;
    QFont font(QStringLiteral("NanumGothicCoding"));
    // Only a positive point size is applied; otherwise the row's pixel size sets the font.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    else
        font.setPixelSize(pixelSize);
    owner.setFont(font);
    owner.setGeometry(50, 200, 300, 200);

    TInfoboxForm* box = ShowInfoBox(&owner, QStringLiteral("불러오기"), msg);
    QVERIFY(box);
    QCOMPARE(box->width(), width);
    // For example, a 1920-pixel screen and width 139 give x = (1920 - 139) / 2 = 890, with integer
    // division.
    QCOMPARE(box->x(), (ScreenRect().width() - width) / 2);
}

void TestShell::infoBoxMsgChangeRecentres()
{
    QWidget owner;
    QFont font(QStringLiteral("NanumGothic"));
    font.setPointSize(9);
    owner.setFont(font);

    TInfoboxForm* box = ShowInfoBox(&owner, QStringLiteral("불러오기"), QStringLiteral("abc"));
    QVERIFY(box);
    // Moving the box away first shows that SetMsg recomputes x but keeps whatever top the box
    // already has.
    box->move(7, 77);

    box->SetMsg(QStringLiteral("조금 더 긴 메시지입니다"));
    // The 13-character message at 9 pt gives 13 * 9 + 130 = 247.
    const int expected = 13 * 9 + 130;
    QCOMPARE(box->width(), expected);
    QCOMPARE(box->x(), (ScreenRect().width() - expected) / 2);
    QCOMPARE(box->y(), 77); // the top stays
    QCOMPARE(box->findChild<QLabel*>()->text(), QStringLiteral("조금 더 긴 메시지입니다"));

    // Hidden boxes keep their place until they are shown.
    box->hide();
    box->move(5, 60);
    box->SetMsg(QStringLiteral("ab"));
    QCOMPARE(box->pos(), QPoint(5, 60));
    box->show();
    // Two characters give 2 * 9 + 130 = 148, applied on show.
    QCOMPARE(box->width(), 2 * 9 + 130);
    QCOMPARE(box->x(), (ScreenRect().width() - box->width()) / 2);
    QCOMPARE(box->y(), 60);
}

void TestShell::infoBoxClosedByUserFreesItself()
{
    QWidget owner;
    QPointer<TInfoboxForm> box = ShowInfoBox(&owner, QStringLiteral("불러오기"), QStringLiteral("msg"));
    QVERIFY(box);
    // CurrentInfoBox() is cleared at once, but the box frees itself later, so the test waits on
    // the QPointer with QTRY_VERIFY.
    QVERIFY(box->close());
    QVERIFY(CurrentInfoBox() == nullptr);
    QTRY_VERIFY(box.isNull());

    // A later show is not disturbed by the freed one.
    QPointer<TInfoboxForm> next = ShowInfoBox(&owner, QStringLiteral("불러오기"), QStringLiteral("msg"));
    QCOMPARE(CurrentInfoBox(), next.data());
}

void TestShell::infoBoxDragsByLabel()
{
    QWidget owner;
    TInfoboxForm* box = ShowInfoBox(&owner, QStringLiteral("불러오기"), QStringLiteral("끌어서 옮기기"));
    // Mouse-driven moves need the window actually mapped, or the positions are not meaningful.
    QVERIFY(QTest::qWaitForWindowExposed(box));
    auto* label = box->findChild<QLabel*>();
    const QPoint start = box->pos();
    const QPoint grip = label->rect().center();

    // Pressing, moving and releasing on the label must move the whole box by the same (30, 20)
    // offset.
    QTest::mousePress(label, Qt::LeftButton, {}, grip);
    QTest::mouseMove(label, grip + QPoint(30, 20));
    QTest::mouseRelease(label, Qt::LeftButton, {}, grip + QPoint(30, 20));
    QCOMPARE(box->pos(), start + QPoint(30, 20));
}

void TestShell::alertsStackAndReflow()
{
    TAlertManager manager;
    QSignalSpy before(&manager, &TAlertManager::beforeShow);
    QSignalSpy shown(&manager, &TAlertManager::shown);
    bool visibleBeforeShow = true;
    // Records the window's visibility while beforeShow is handled. The later check expects false,
    // meaning the signal fires before the window is shown.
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
    // Windows() lists notices in the order they were shown.
    QCOMPARE(manager.Windows(), (QList<TAlertWindow*>{first.data(), second.data()}));

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(area.contains(first->geometry()));
    QVERIFY(area.contains(second->geometry()));
    QVERIFY(!first->geometry().intersects(second->geometry()));
    // Each new notice stacks above the previous one, in smaller y.
    QVERIFY(second->geometry().bottom() < first->geometry().top());
    // Bottom-right corner, right-aligned.
    QCOMPARE(first->geometry().right(), second->geometry().right());
    // QRect right() and bottom() are inclusive (left + width - 1), so the margin check allows one
    // extra pixel.
    QVERIFY(area.bottom() - first->geometry().bottom() <= TAlertManager::ScreenMargin + 1);
    QVERIFY(area.right() - first->geometry().right() <= TAlertManager::ScreenMargin + 1);

    const int firstBottom = first->geometry().bottom();
    // Closing removes the notice from Windows() at once, and the remaining one drops into the
    // freed slot; the object itself is freed later.
    first->close();
    QCOMPARE(manager.Windows(), (QList<TAlertWindow*>{second.data()}));
    QCOMPARE(second->geometry().bottom(), firstBottom);
    QTRY_VERIFY(first.isNull());

    // Many notices never overlap: full columns continue to the left.
    for (int i = 0; i < 14; ++i)
        manager.Show(QStringLiteral("알림 %1").arg(i), QStringLiteral("본문\n둘째 줄\n셋째 줄"));
    const QList<TAlertWindow*> all = manager.Windows();
    QCOMPARE(all.size(), 15);
    for (int i = 0; i < all.size(); ++i) {
        QVERIFY2(area.contains(all[i]->geometry()), qPrintable(QString::number(i)));
        for (int j = i + 1; j < all.size(); ++j)
            QVERIFY2(!all[i]->geometry().intersects(all[j]->geometry()),
                     qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
    }
}

void TestShell::alertClosesAfterDisplayTime()
{
    TAlertManager manager;
    // The default is 5000 ms. 150 ms lets QTRY_VERIFY see the close well within its default
    // timeout.
    QCOMPARE(manager.DisplayTime(), 5000);
    manager.SetDisplayTime(150);
    QPointer<TAlertWindow> alert = manager.Show(QStringLiteral("명령실행"), QStringLiteral("곧 닫힙니다"));
    QVERIFY(alert);
    QVERIFY(alert->isVisible());
    QCOMPARE(alert->DisplayTime(), 150);
    QVERIFY(alert->IsTimerRunning());
    QTRY_VERIFY(alert.isNull());
    QVERIFY(manager.Windows().isEmpty());
}

void TestShell::alertPausesWhileHovered()
{
    TAlertManager manager;
    TAlertWindow* alert = manager.Show(QStringLiteral("명령실행"), QStringLiteral("읽는 중"));
    QVERIFY(alert->IsTimerRunning());

    // Enter and leave are sent directly instead of moving a real mouse: the timer must pause while
    // hovered and resume on leave.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), alert->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(alert, &enter);
    QVERIFY(!alert->IsTimerRunning());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(alert, &leave);
    QVERIFY(alert->IsTimerRunning());
}

void TestShell::alertCloseButtonAndMenu()
{
    TAlertManager manager;
    QPointer<TAlertWindow> byButton = manager.Show(QStringLiteral("명령실행"), QStringLiteral("닫기 버튼"));
    QToolButton* close = nullptr;
    // The close button is identified by its text among the notice's tool buttons.
    for (QToolButton* button : byButton->findChildren<QToolButton*>()) {
        if (button->text() == QStringLiteral("×"))
            close = button;
    }
    QVERIFY(close);
    close->click();
    QVERIFY(manager.Windows().isEmpty());
    QTRY_VERIFY(byButton.isNull());

    QPointer<TAlertWindow> byMenu = manager.Show(QStringLiteral("명령실행"), QStringLiteral("메뉴"));
    auto* menu = byMenu->findChild<QMenu*>();
    QVERIFY(menu);
    // The notice's menu must offer exactly one action, and triggering it closes the notice like
    // the button does.
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("닫기"));
    menu->actions().first()->trigger();
    QVERIFY(manager.Windows().isEmpty());
    QTRY_VERIFY(byMenu.isNull());
}

void TestShell::alertSizesToText()
{
    TAlertManager manager;
    TAlertWindow* small = manager.Show(QStringLiteral("명령실행"), QStringLiteral("완료"));
    TAlertWindow* wide =
        manager.Show(QStringLiteral("명령실행"), QStringLiteral("조금 더 긴 알림 본문입니다 abcdefgh"));
    // Sixty repeats give one long line that must wrap rather than widen the notice past the
    // screen.
    TAlertWindow* huge = manager.Show(QStringLiteral("명령실행"), QStringLiteral("긴 줄 ").repeated(60));
    QCOMPARE(small->font().pixelSize(), 13);
    QCOMPARE(small->font().family(), AppFontFamily());
    // Only text labels are checked; a label holding a pixmap is skipped.
    for (QLabel* label : small->findChildren<QLabel*>()) {
        if (label->pixmap().isNull()) {
            QCOMPARE(label->font().pixelSize(), 13);
            QCOMPARE(label->font().family(), AppFontFamily());
        }
    }
    QVERIFY(small->width() < wide->width());
    // A long text wraps at the maximum width instead of running off the screen.
    QVERIFY(huge->width() <= TAlertWindow::MaxTextWidth + 120);
    // More than 1.5 times the two-line notice's height shows the long line wrapped onto several
    // lines.
    QVERIFY(huge->height() > 3 * wide->height() / 2);
}

void TestShell::alertErrorText()
{
    // ErrorText places a fixed prefix, then LF followed by CR, then the message.
    QCOMPARE(TAlertManager::ErrorText(QStringLiteral("파일이 없습니다")),
             QStringLiteral("다음과 같은 오류가 발생하였습니다.\n\r파일이 없습니다"));

    TAlertManager manager;
    TAlertWindow* alert = manager.ShowError(QStringLiteral("파일이 없습니다"));
    QCOMPARE(alert->Caption(), QStringLiteral("오류"));
    QCOMPARE(alert->Text(), QStringLiteral("다음과 같은 오류가 발생하였습니다.\n\r파일이 없습니다"));
    // On screen the LF CR pair is one line break, with no stray CR.
    bool found = false;
    for (QLabel* label : alert->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("다음과 같은 오류가 발생하였습니다.\n파일이 없습니다"))
            found = true;
    }
    QVERIFY(found);
}

void TestShell::askYesNo_data()
{
    // NoButton stands for pressing Escape instead of clicking.
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("expected");
    QTest::newRow("yes") << QMessageBox::Yes << true;
    QTest::newRow("no") << QMessageBox::No << false;
    QTest::newRow("escape") << QMessageBox::NoButton << false;
}

void TestShell::askYesNo()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, expected);

    QString yesText;
    QString noText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    // AskYesNo blocks in the message box's own event loop, so this timer polls every 10 ms from
    // inside that loop for the active modal box. It records the box's texts, icon and title, then
    // answers it. The timer stops before answering so it cannot fire again on a box that is
    // closing.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll.stop();
        yesText = box->button(QMessageBox::Yes)->text();
        noText = box->button(QMessageBox::No)->text();
        icon = box->icon();
        title = box->windowTitle();
        if (answer == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(answer)->click();
    });
    poll.start();

    QWidget parent;
    // Escape must count as no, just like the No button.
    QCOMPARE(AskYesNo(&parent, QStringLiteral("패키지"), QStringLiteral("삭제하시겠습니까?")), expected);
    QCOMPARE(yesText, QStringLiteral("예(&Y)"));
    QCOMPARE(noText, QStringLiteral("아니요(&N)"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(title, QStringLiteral("패키지"));
}

void TestShell::traceOffSendsNothing()
{
    // The sink is installed but tracing starts off, so nothing below may reach it.
    TTrace::SetSink(&RecordTrace);
    QVERIFY(!TTrace::Enabled()); // off from the start
    TTracedForm form;
    form.FormCreate();
    form.Renamed();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, form.Failing());
    // A direct EnterMethod call is also dropped while tracing is off.
    TTrace::EnterMethod("TTracedForm", "Direct");
    QVERIFY(traced.empty());

    // Switched on in the middle: no exit without its enter.
    form.SwitchedOnInside();
    QVERIFY(traced.empty());
}

void TestShell::traceSendsEnterAndExit()
{
    TTrace::SetSink(&RecordTrace);
    TTrace::SetEnabled(true);
    TTracedForm form;
    // Nested enters and exits must arrive in stack order, inner exit before outer exit.
    form.Nested();
    form.Renamed();
    const std::vector<TTraceRecord> expected = {
        {TTraceKind::Enter, "TTracedForm", "Nested"},    {TTraceKind::Enter, "TTracedForm", "FormCreate"},
        {TTraceKind::Exit, "TTracedForm", "FormCreate"}, {TTraceKind::Exit, "TTracedForm", "Nested"},
        {TTraceKind::Enter, "TTracedForm", "FormShow"},  {TTraceKind::Exit, "TTracedForm", "FormShow"},
    };
    QVERIFY(traced == expected);

    // The default sink writes to the trace category.
    TTrace::SetSink(nullptr);
    // With a null sink, output goes to debug logging. The filter rule enables that category, and
    // ignoreMessage fails the test if either line is missing. The rules are reset afterwards.
    QLoggingCategory::setFilterRules(QStringLiteral("tessaview.trace.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "Enter TTracedForm.FormCreate");
    QTest::ignoreMessage(QtDebugMsg, "Exit TTracedForm.FormCreate");
    form.FormCreate();
    QLoggingCategory::setFilterRules(QString());
}

void TestShell::traceSkipsExitOnException()
{
    TTrace::SetSink(&RecordTrace);
    TTrace::SetEnabled(true);
    TTracedForm form;
    // Leaving by an exception sends no exit, so only the enter is recorded.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, form.Failing());
    const std::vector<TTraceRecord> expected = {{TTraceKind::Enter, "TTracedForm", "Failing"}};
    QVERIFY(traced == expected);

    // A scope that ends normally while an exception is already unwinding
    // (a destructor doing traced work) still sends its exit.
    traced.clear();
    // Its destructor runs while the exception below is unwinding, and calls a traced method that
    // ends normally.
    struct TCleanup
    {
        TTracedForm* Form;
        ~TCleanup() { Form->FormCreate(); }
    };
    try {
        TCleanup cleanup{&form};
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    const std::vector<TTraceRecord> during = {{TTraceKind::Enter, "TTracedForm", "FormCreate"},
                                              {TTraceKind::Exit, "TTracedForm", "FormCreate"}};
    QVERIFY(traced == during);
}

void TestShell::localizerTable()
{
    const auto entries = TLocalizer::Entries();
    // The set size equalling the entry count of 35 proves that no id repeats, and each id must
    // have non-empty text.
    QCOMPARE(entries.size(), std::size_t(35));
    QSet<QString> ids;
    for (const TLocalizerEntry& entry : entries) {
        ids.insert(QString::fromLatin1(entry.Id));
        QVERIFY2(!TLocalizer::Text(entry.Id).isEmpty(), entry.Id);
    }
    QCOMPARE(ids.size(), 35);

    const QList<QPair<const char*, QString>> exact = {
        {"cxSFilterAddCondition", QStringLiteral("조건 추가(&C)")},
        {"cxSFilterControlDialogActionSaveHint",
         QStringLiteral("다른 이름으로 저장|새 이름으로 활성화된 필터를 저장")},
        {"cxSFilterDialogRows", QStringLiteral("어디 행에 표시:")},
        {"cxSFilterRootGroupCaption", QStringLiteral("<루트>")},
        {"scxGridDeletingSelectedConfirmationText",
         QStringLiteral("선택된 모든 레코드를 삭제 하시겠습니까?")},
        {"scxGridFilterCustomizeButtonCaption", QStringLiteral("필터 사용자정의...")},
        {"scxGridLockedStateImageText", QStringLiteral("잠시만 기다려 주세요...")},
        {"scxGridNoDataInfoText", QStringLiteral("<표시할 데이터가 없습니다>")},
    };
    for (const auto& [id, text] : exact)
        QCOMPARE(TLocalizer::Text(id), text);
    // Both an unknown id and a null id give an empty string, not a failure.
    QVERIFY(TLocalizer::Text("cxSNoSuchText").isEmpty());
    QVERIFY(TLocalizer::Text(nullptr).isEmpty());
}

void TestShell::localizerActivatesQtTranslation()
{
    // The test is skipped unless the Qt base translation is found in one of the localizer's
    // folders.
    bool available = false;
    for (const QString& folder : TLocalizer::TranslationFolders())
        available = available || QFileInfo::exists(QDir(folder).filePath(QStringLiteral("qtbase_ko.qm")));
    if (!available)
        QSKIP("qtbase_ko.qm is not installed");

    // Baseline text before activation, whatever translation is currently installed.
    const QString before = QCoreApplication::translate("QPlatformTheme", "&Yes");
    {
        TLocalizer localizer;
        QVERIFY(localizer.Activate(TLocalizer::KoreanLocale));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("예(&Y)"));
        QCOMPARE(QLocale().language(), QLocale::Korean);
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("아니요(&N)"));

        // Another locale takes the Korean texts away again.
        QVERIFY(!localizer.Activate(1033));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), before);
        QVERIFY(localizer.Activate(TLocalizer::KoreanLocale));
    }
    // Freeing the localizer removes its translation.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), before);
}

void TestShell::applicationCatchesEscapedErrors()
{
    // main builds a TApplication, so the cast succeeds here.
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    QVERIFY(app);
    QStringList reports;
    // SetErrorReporter returns the previous reporter, which is restored at the end so later tests
    // keep the normal behaviour.
    const auto previous = app->SetErrorReporter([&](const QString& message) { reports << message; });

    TThrowingObject target;
    QEvent failing(QEvent::User);
    // sendEvent returns false when the handler threw and the application caught it; the report is
    // the exception's what() text.
    QCOMPARE(QCoreApplication::sendEvent(&target, &failing), false);
    QCOMPARE(reports, QStringList{QStringLiteral("handler failed")});

    // A thrown int has no message, but it must still be reported with some non-empty text.
    QEvent unknown(QEvent::Type(QEvent::User + 1));
    QCoreApplication::sendEvent(&target, &unknown);
    QCOMPARE(reports.size(), 2);
    QVERIFY(!reports.last().isEmpty());

    // A slot run from a timer and a queued call: reported, and the loop goes on.
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("timer slot failed"); });
    QMetaObject::invokeMethod(
        &target, [] { throw std::runtime_error("queued call failed"); }, Qt::QueuedConnection);
    bool later = false;
    QTimer::singleShot(20, &target, [&later] { later = true; });
    QTRY_VERIFY(later);
    QVERIFY(reports.contains(QStringLiteral("timer slot failed")));
    QVERIFY(reports.contains(QStringLiteral("queued call failed")));
    // Only the two direct sendEvent calls reach event(); the timer and queued lambdas run without
    // calling it.
    QCOMPARE(target.Handled, 2);

    app->SetErrorReporter(previous);
}

void TestShell::applicationDoesNotStackReports()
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
    QCOMPARE(reports, 1);
    QCOMPARE(target.Handled, 2);

    // After the report the next error is shown again.
    app->SetErrorReporter([&](const QString&) { ++reports; });
    QCoreApplication::sendEvent(&target, &failing);
    QCOMPARE(reports, 2);
    app->SetErrorReporter(previous);
}

int main(int argc, char** argv)
{
    // The width expectations treat 12 px as 9 pt, which holds at 96 DPI.
    TApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestShell test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell.moc"
