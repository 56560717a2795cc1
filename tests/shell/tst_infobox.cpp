/*
 * Checks the single info box that ShowInfoBox, CurrentInfoBox and CloseInfoBox manage between
 * them. Showing a box frees the one already shown; the box is frameless, stays on top, is not
 * modal, is a child of its owner and copies the owner's font. Its width follows the message length
 * and font size, it is centred across the whole screen and re-centred when its message changes, it
 * frees itself when the user closes it, and it can be dragged by its label. The cleanup slot
 * closes any box a test leaves behind, so every slot starts with none shown.
 */
#include "shell/infoboxform.h"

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

// Uses the full screen geometry rather than the available area, because the expected x positions
// below are centred on the full screen width.
QRect ScreenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

} // namespace

class TestInfoBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void infoBoxReplacesAndCloses();
    void infoBoxWidth_data();
    void infoBoxWidth();
    void infoBoxMsgChangeRecentres();
    void infoBoxClosedByUserFreesItself();
    void infoBoxDragsByLabel();
};

// Runs after every test function and after every data row of infoBoxWidth.
void TestInfoBox::cleanup()
{
    CloseInfoBox();
}

void TestInfoBox::infoBoxReplacesAndCloses()
{
    // Closing with none shown does nothing.
    CloseInfoBox();
    QVERIFY(CurrentInfoBox() == nullptr);

    QWidget owner;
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
    // The height is fixed at ClientHeight whatever the font.
    QCOMPARE(first->height(), TInfoboxForm::ClientHeight);
    // First placed over the middle of the owner; only the left edge moves on show.
    QCOMPARE(first->y(), owner.geometry().center().y() - TInfoboxForm::ClientHeight / 2);
    QCOMPARE(first->font().pixelSize(), 12);
    QCOMPARE(first->font().family(), QStringLiteral("NanumGothic"));
    QCOMPARE(first->findChild<QGroupBox*>()->title(), QStringLiteral("불러오기"));
    QCOMPARE(first->findChild<QLabel*>()->text(), QStringLiteral("첫 번째"));

    QPointer<TInfoboxForm> second = ShowInfoBox(&owner, QStringLiteral("두 번째"), QStringLiteral("메시지"));
    // The replaced box is freed at once rather than later, so no QTRY is needed here.
    QVERIFY(first.isNull());
    QCOMPARE(CurrentInfoBox(), second.data());
    QCOMPARE(second->Caption(), QStringLiteral("두 번째"));
    QCOMPARE(second->Msg(), QStringLiteral("메시지"));

    CloseInfoBox();
    QVERIFY(second.isNull());
    QVERIFY(CurrentInfoBox() == nullptr);
    // A second close with no box shown is harmless.
    CloseInfoBox();
    QVERIFY(CurrentInfoBox() == nullptr);

    // Freeing the owner takes the box with it.
    auto* transientOwner = new QWidget;
    QPointer<TInfoboxForm> third = ShowInfoBox(transientOwner, QString(), QStringLiteral("x"));
    // Deleting the owner deletes its child box, and CurrentInfoBox then reports none.
    delete transientOwner;
    QVERIFY(third.isNull());
    QVERIFY(CurrentInfoBox() == nullptr);
}

void TestInfoBox::infoBoxWidth_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<int>("width");

    // Expected width is the message length in characters times the font's point size, plus 130. An
    // empty message is measured like one character, so both give 9 + 130 = 139. A 12-pixel font
    // matches 9 points because main() forces 96 dpi, and 12 × 72 / 96 = 9; the 29-character notice
    // therefore gives 29 × 9 + 130.
    QTest::newRow("empty, 9 pt") << 9 << -1 << QString() << 139;
    QTest::newRow("empty, designed 12 px") << -1 << 12 << QString() << 139;
    QTest::newRow("one char") << 9 << -1 << QStringLiteral("x") << 139;
    QTest::newRow("loading notice") << -1 << 12
                                    << QStringLiteral("데이터를 불러오는 중 입니다. 잠시만 기다려 주세요.")
                                    << 29 * 9 + 130;
    QTest::newRow("10 pt") << 10 << -1 << QStringLiteral("abcdef") << 6 * 10 + 130;
}

void TestInfoBox::infoBoxWidth()
{
    QFETCH(int, pointSize);
    QFETCH(int, pixelSize);
    QFETCH(QString, msg);
    QFETCH(int, width);

    QWidget owner;
    QFont font(QStringLiteral("NanumGothicCoding"));
    if (pointSize > 0)
        font.setPointSize(pointSize);
    else
        font.setPixelSize(pixelSize);
    owner.setFont(font);
    owner.setGeometry(50, 200, 300, 200);

    TInfoboxForm* box = ShowInfoBox(&owner, QStringLiteral("불러오기"), msg);
    QVERIFY(box);
    QCOMPARE(box->width(), width);
    // The box is centred across the full screen width, not over its owner.
    QCOMPARE(box->x(), (ScreenRect().width() - width) / 2);
}

void TestInfoBox::infoBoxMsgChangeRecentres()
{
    QWidget owner;
    QFont font(QStringLiteral("NanumGothic"));
    font.setPointSize(9);
    owner.setFont(font);

    TInfoboxForm* box = ShowInfoBox(&owner, QStringLiteral("불러오기"), QStringLiteral("abc"));
    QVERIFY(box);
    box->move(7, 77);

    box->SetMsg(QStringLiteral("조금 더 긴 메시지입니다"));
    // The new message has 13 characters, so at 9 points the width is 13 × 9 + 130 = 247.
    const int expected = 13 * 9 + 130;
    QCOMPARE(box->width(), expected);
    QCOMPARE(box->x(), (ScreenRect().width() - expected) / 2);
    // SetMsg re-centres only x; the y set by move() above stays.
    QCOMPARE(box->y(), 77); // the top stays
    QCOMPARE(box->findChild<QLabel*>()->text(), QStringLiteral("조금 더 긴 메시지입니다"));

    // Hidden boxes keep their place until they are shown.
    box->hide();
    box->move(5, 60);
    // While the box is hidden, SetMsg leaves the position alone; re-centring waits for show(),
    // which gives 2 × 9 + 130 = 148 for the two-character message.
    box->SetMsg(QStringLiteral("ab"));
    QCOMPARE(box->pos(), QPoint(5, 60));
    box->show();
    QCOMPARE(box->width(), 2 * 9 + 130);
    QCOMPARE(box->x(), (ScreenRect().width() - box->width()) / 2);
    QCOMPARE(box->y(), 60);
}

void TestInfoBox::infoBoxClosedByUserFreesItself()
{
    QWidget owner;
    QPointer<TInfoboxForm> box = ShowInfoBox(&owner, QStringLiteral("불러오기"), QStringLiteral("msg"));
    QVERIFY(box);
    // close() succeeds, and CurrentInfoBox forgets the box at once, while the box itself is freed
    // later by the event loop.
    QVERIFY(box->close());
    QVERIFY(CurrentInfoBox() == nullptr);
    QTRY_VERIFY(box.isNull());

    // A later show is not disturbed by the freed one.
    QPointer<TInfoboxForm> next = ShowInfoBox(&owner, QStringLiteral("불러오기"), QStringLiteral("msg"));
    QCOMPARE(CurrentInfoBox(), next.data());
}

void TestInfoBox::infoBoxDragsByLabel()
{
    QWidget owner;
    TInfoboxForm* box = ShowInfoBox(&owner, QStringLiteral("불러오기"), QStringLiteral("끌어서 옮기기"));
    // Waits until the window is on screen, so the mouse events below reach it.
    QVERIFY(QTest::qWaitForWindowExposed(box));
    auto* label = box->findChild<QLabel*>();
    const QPoint start = box->pos();
    const QPoint grip = label->rect().center();

    // Press, move and release all use label coordinates; the box moves by the same offset of 30,
    // 20 that the pointer travelled.
    QTest::mousePress(label, Qt::LeftButton, {}, grip);
    QTest::mouseMove(label, grip + QPoint(30, 20));
    QTest::mouseRelease(label, Qt::LeftButton, {}, grip + QPoint(30, 20));
    QCOMPARE(box->pos(), start + QPoint(30, 20));
}

TESSAVIEW_SHELL_TEST_MAIN(TestInfoBox)

#include "tst_infobox.moc"
