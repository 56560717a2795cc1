/*
 * Checks that AskYesNo returns true only when Yes is clicked, and false for No or Escape. It also
 * checks that the box it shows has the expected Yes and No texts, a question icon and the given
 * caption. The box runs its own modal loop, so the test cannot reach it by a direct call after
 * showing it. A 10 ms timer polls for the active modal QMessageBox, records what it shows, and
 * then answers it.
 */
#include "shell/questions.h"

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

class TestQuestions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void askYesNo_data();
    void askYesNo();
};

void TestQuestions::askYesNo_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("expected");
    QTest::newRow("yes") << QMessageBox::Yes << true;
    QTest::newRow("no") << QMessageBox::No << false;
    // Escape has no button to click, so NoButton marks the row where the poll presses Escape
    // instead.
    QTest::newRow("escape") << QMessageBox::NoButton << false;
}

void TestQuestions::askYesNo()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, expected);

    QString yesText;
    QString noText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    // The timer starts before AskYesNo because that call blocks in the box's modal loop, and the
    // poll only fires inside that loop.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // Stopping before answering keeps a later tick from reading the box again while it closes.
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
    QCOMPARE(AskYesNo(&parent, QStringLiteral("패키지"), QStringLiteral("삭제하시겠습니까?")), expected);
    QCOMPARE(yesText, QStringLiteral("예(&Y)"));
    QCOMPARE(noText, QStringLiteral("아니요(&N)"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(title, QStringLiteral("패키지"));
}

TESSAVIEW_SHELL_TEST_MAIN(TestQuestions)

#include "tst_questions.moc"
