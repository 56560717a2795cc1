/*
 * Tests TWaitCursor::Show, which returns a handle that puts a wait cursor on the application's
 * override-cursor stack. Copies of a handle share it, and the wait cursor stays until the last
 * holder is released. Releasing removes only that wait entry, even when other entries were pushed
 * above it. cleanup pops the whole stack so a failed test leaves no cursor behind.
 */
#include "shell/waitcursor.h"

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

Qt::CursorShape OverrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    // BlankCursor stands for no override at all, a shape these tests never set.
    return cursor != nullptr ? cursor->shape() : Qt::BlankCursor;
}

} // namespace

class TestWaitCursor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void waitCursorNestsAndRestores();
    void waitCursorRestoresOnException();
};

void TestWaitCursor::cleanup()
{
    // A loop is needed because the stack may hold several entries.
    while (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

void TestWaitCursor::waitCursorNestsAndRestores()
{
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    {
        auto outer = TWaitCursor::Show();
        QCOMPARE(OverrideShape(), Qt::WaitCursor);
        // Something in between changes the cursor, then a nested wait starts.
        QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
        auto inner = TWaitCursor::Show();
        QCOMPARE(OverrideShape(), Qt::WaitCursor);

        // The copy shares the inner handle, so resetting inner alone leaves the wait cursor in
        // place.
        auto copy = inner;
        inner.reset();
        QCOMPARE(OverrideShape(), Qt::WaitCursor); // a copy still holds it
        copy.reset();
        // The stack was Cross, Wait, IBeam, Wait; releasing the last inner holder removes the top
        // Wait, which uncovers IBeam.
        QCOMPARE(OverrideShape(), Qt::IBeamCursor);
        QGuiApplication::restoreOverrideCursor();
        // Popping IBeam by hand uncovers the outer wait entry, which the end of the block then
        // removes to reveal Cross.
        QCOMPARE(OverrideShape(), Qt::WaitCursor);
    }
    QCOMPARE(OverrideShape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void TestWaitCursor::waitCursorRestoresOnException()
{
    bool caught = false;
    try {
        auto outer = TWaitCursor::Show();
        auto inner = TWaitCursor::Show();
        throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
        caught = true;
    }
    QVERIFY(caught);
    // Unwinding destroys both handles, which leaves the stack empty.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

TESSAVIEW_SHELL_TEST_MAIN(TestWaitCursor)

#include "tst_waitcursor.moc"
