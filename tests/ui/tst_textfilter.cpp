// The search box above the log table, in the main window: one filter change
// after the typing stops, the clear button, the text exactly as typed, Ctrl+F,
// and records captured after the filter was set.

#include "mainformfixture.h"

#include "app/application.h"
#include "logcat/recordstore.h"
#include "logcat/ui/capture.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtablemodel.h"
#include "logcat/ui/logtableview.h"
#include "logcat/ui/textfilter.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

using namespace MainFormFixture;

// Each private slot is a QTest case, run in declaration order by QTest::qExec from main; all cases
// share the one fake bridge in m_bridge.
class TestTextFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first case: it stops the run early if the fake bridge is unusable or
    // absent, and sets the OneDevice scenario that FormWithRecords relies on.
    void initTestCase();

    void boxAboveTheRows();
    void typingAppliesOnce();
    void clearButtonSwitchesOff();
    void textAsTyped_data();
    void textAsTyped();
    void ctrlFFocusesTheBox();
    void appliesToCapturedRecords();

private:
    // A shown window whose store holds the records of Texts().
    std::unique_ptr<TMainForm> FormWithRecords();
    // Seven texts built so that each search in the cases below has a known set of matches: "abc"
    // matches only "xABCx" once case is ignored, and "ab" matches "xABCx" and "abd".
    static QStringList Texts();
    // The texts of the rows the table shows.
    static QStringList ShownTexts(TMainForm& form);
    // Waits for the timer's one filter change.
    static bool WaitForFilter(TMainForm& form);

    // The scenario set here is changed by appliesToCapturedRecords, which sets OneDevice again at
    // its end so later cases start from the same device.
    TFakeBridge m_bridge;
};

void TestTextFilter::initTestCase()
{
    // QStandardPaths test mode sends settings and data to test folders, so a run neither reads nor
    // changes the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_bridge.IsValid());
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    QVERIFY(m_bridge.SetScenario(OneDevice));
}

QStringList TestTextFilter::Texts()
{
    return {QStringLiteral("xABCx"), QStringLiteral("abd"), QStringLiteral("it's here"),
            QStringLiteral("  two leading"), QStringLiteral("two  inside"), QStringLiteral("100% done"),
            QStringLiteral("100 done")};
}

std::unique_ptr<TMainForm> TestTextFilter::FormWithRecords()
{
    // Returns nullptr when the window can't be shown and listed, which is why every caller checks
    // the result with QVERIFY before using it.
    auto form = NewForm();
    if (!ShowAndList(*form))
        return nullptr;
    // The field list is created before any line is appended; each line carries the same time,
    // level, tag and pid, so only the text column tells the records apart.
    form->Store()->CreateFieldList();
    for (const QString& text : Texts())
        form->Store()->AppendLogLine(QStringLiteral("01-02 10:00:00.000 I/Tag( 100): ") + text);
    return form;
}

QStringList TestTextFilter::ShownTexts(TMainForm& form)
{
    // Reads the model rather than the view, so rows scrolled out of sight still count; the result
    // keeps row order, which the QCOMPAREs against Texts() depend on.
    const QAbstractItemModel* model = form.LogTable()->Model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, int(LogField::Text)).data().toString();
    return texts;
}

bool TestTextFilter::WaitForFilter(TMainForm& form)
{
    // The spy is made on entry, so resets from before the call don't count. The result is true
    // only if exactly one reset arrives within 5 seconds and the timer has stopped, meaning the
    // change was applied once and nothing is still pending.
    QSignalSpy reset(form.Store(), &TRecordStore::StoreReset);
    return reset.wait(5000) && reset.count() == 1 && !form.TextFilter()->tmrTextFilterEdit->isActive();
}

void TestTextFilter::boxAboveTheRows()
{
    const auto form = NewForm();
    TTextFilter* filter = form->TextFilter();
    QLineEdit* box = filter->edtFilter;
    QCOMPARE(box->objectName(), QStringLiteral("edtFilter"));
    QCOMPARE(box->text(), QString());
    QCOMPARE(box->placeholderText(), QStringLiteral("text 컬럼의 검색 문자열을 입력하세요."));
    const auto* caption = filter->Widget()->findChild<QLabel*>();
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("text 필터"));
    // The caption's buddy is the box, and the clear action is the box's only action, which
    // clearButtonSwitchesOff uses to find its button.
    QCOMPARE(caption->buddy(), box);
    QCOMPARE(filter->actClearFilterEdit->text(), QStringLiteral("비우기"));
    QVERIFY(!filter->actClearFilterEdit->icon().isNull());
    QCOMPARE(box->actions(), QList<QAction*>{filter->actClearFilterEdit});

    const QTimer* timer = filter->tmrTextFilterEdit;
    // A single-shot 500 ms timer: typingAppliesOnce expects a single timeout for three keys typed
    // in a row.
    QCOMPARE(timer->interval(), 500);
    QVERIFY(timer->isSingleShot());
    QVERIFY(!timer->isActive());

    // In the table's pane, above the rows.
    QWidget* pane = form->LogTable()->Widget();
    QVERIFY(pane->isAncestorOf(box));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(box->isVisible());
    // Taking y = height gives the box's bottom edge; mapped into the pane, it must be at or above
    // the top edge of the table view.
    QVERIFY(box->mapTo(pane, QPoint(0, box->height())).y() <= form->LogTable()->View()->mapTo(pane, QPoint()).y());
    QVERIFY(!form->Store()->Filtered());
}

void TestTextFilter::typingAppliesOnce()
{
    const auto form = FormWithRecords();
    QVERIFY(form);
    TTextFilter* filter = form->TextFilter();
    // Both spies exist before any typing, so every reset and every timeout from the keys is
    // counted.
    QSignalSpy reset(form->Store(), &TRecordStore::StoreReset);
    QSignalSpy fired(filter->tmrTextFilterEdit, &QTimer::timeout);

    // The three keys arrive far inside the 500 ms interval, so no timeout can happen between them.
    QTest::keyClicks(filter->edtFilter, QStringLiteral("abc"));
    // Nothing is applied while typing; the timer waits for the last key.
    QVERIFY(filter->tmrTextFilterEdit->isActive());
    QCOMPARE(reset.count(), 0);
    QCOMPARE(ShownTexts(*form), Texts());

    QVERIFY(reset.wait(5000));
    QCOMPARE(fired.count(), 1);
    QCOMPARE(reset.count(), 1);
    QVERIFY(!filter->tmrTextFilterEdit->isActive());
    QVERIFY(form->Store()->Filtered());
    QVERIFY(form->Store()->FilterCaseInsensitive());
    // The typed text is placed between two % signs in a LIKE; the case-insensitive flag is what
    // lets "abc" match "xABCx".
    QCOMPARE(form->Store()->FilterExpression(), QStringLiteral("[text] LIKE '%abc%'"));
    QCOMPARE(ShownTexts(*form), QStringList{QStringLiteral("xABCx")});

    // Enter applies a pending change at once.
    QTest::keyClick(filter->edtFilter, Qt::Key_Backspace);
    QVERIFY(filter->tmrTextFilterEdit->isActive());
    // Return applies at once and stops the timer, so the second reset is already counted without
    // waiting; "ab" then matches "xABCx" and "abd".
    QTest::keyClick(filter->edtFilter, Qt::Key_Return);
    QVERIFY(!filter->tmrTextFilterEdit->isActive());
    QCOMPARE(reset.count(), 2);
    QCOMPARE(ShownTexts(*form), (QStringList{QStringLiteral("xABCx"), QStringLiteral("abd")}));
}

void TestTextFilter::clearButtonSwitchesOff()
{
    const auto form = FormWithRecords();
    QVERIFY(form);
    TTextFilter* filter = form->TextFilter();
    // "done" matches "100% done" and "100 done", so two rows remain.
    filter->edtFilter->setText(QStringLiteral("done"));
    QVERIFY(WaitForFilter(*form));
    QCOMPARE(ShownTexts(*form).size(), 2);
    // Autoscroll is turned off here so the check after clearing shows that clearing does not turn
    // it back on.
    form->LogTable()->actAutoScroll->setChecked(false);

    QToolButton* button = nullptr;
    // The box shows its action through a child tool button; the clear button is the one whose
    // default action is actClearFilterEdit.
    for (QToolButton* b : filter->edtFilter->findChildren<QToolButton*>()) {
        if (b->defaultAction() == filter->actClearFilterEdit)
            button = b;
    }
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(filter->edtFilter->text(), QString());
    // A change like any other: applied when the timer runs out.
    QVERIFY(filter->tmrTextFilterEdit->isActive());
    QVERIFY(WaitForFilter(*form));

    QVERIFY(!form->Store()->Filtered());
    QCOMPARE(form->Store()->FilterExpression(), QString());
    QCOMPARE(ShownTexts(*form), Texts());
    // The rest stays as it was: the case option, the records, autoscroll.
    QVERIFY(form->Store()->FilterCaseInsensitive());
    QCOMPARE(form->Store()->RecordCount(), Texts().size());
    QVERIFY(!form->LogTable()->actAutoScroll->isChecked());

    // Esc in the box clears it too.
    filter->edtFilter->setText(QStringLiteral("x"));
    QVERIFY(WaitForFilter(*form));
    filter->edtFilter->setFocus();
    QTest::keyClick(filter->edtFilter, Qt::Key_Escape);
    QCOMPARE(filter->edtFilter->text(), QString());
    QVERIFY(WaitForFilter(*form));
    QVERIFY(!form->Store()->Filtered());
}

void TestTextFilter::textAsTyped_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    // Spaces count as they are: only "  two leading" contains two spaces followed by "two".
    QTest::newRow("leading spaces kept") << "  two" << QStringList{QStringLiteral("  two leading")};
    QTest::newRow("inner spaces kept") << "two  " << QStringList{QStringLiteral("two  inside")};
    // No record contains "abd" followed by a space, so no row is shown.
    QTest::newRow("trailing space kept") << "abd " << QStringList{};
    // A single quote in the search must not break the quoted LIKE expression.
    QTest::newRow("quote") << "it's" << QStringList{QStringLiteral("it's here")};
    // % stays a wildcard, so "100%done" matches both "100% done" and "100 done".
    QTest::newRow("% keeps its meaning") << "100%done"
                                         << QStringList{QStringLiteral("100% done"), QStringLiteral("100 done")};
    // _ stands for exactly one character, so "a_d" matches "abd".
    QTest::newRow("_ keeps its meaning") << "a_d" << QStringList{QStringLiteral("abd")};
}

void TestTextFilter::textAsTyped()
{
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    const auto form = FormWithRecords();
    QVERIFY(form);
    // keyClicks is used instead of setText so the text arrives key by key, as a user types it.
    QTest::keyClicks(form->TextFilter()->edtFilter, search);
    QVERIFY(WaitForFilter(*form));
    QCOMPARE(form->TextFilter()->edtFilter->text(), search);
    QCOMPARE(ShownTexts(*form), shown);
}

void TestTextFilter::ctrlFFocusesTheBox()
{
    const auto form = FormWithRecords();
    QVERIFY(form);
    QLineEdit* box = form->TextFilter()->edtFilter;
    // The text is deselected so that any selection found after Ctrl+F comes from the shortcut
    // itself.
    box->setText(QStringLiteral("abc"));
    box->deselect();
    form->LogTable()->View()->setFocus();
    QVERIFY(!box->hasFocus());
    // The shortcut is sent to the table view, not the box, so the box can only get focus through
    // the window's Ctrl+F.
    QTest::keyClick(form->LogTable()->View(), Qt::Key_F, Qt::ControlModifier);
    // Polls until the box has focus; the whole text must then be selected, ready to be typed over.
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), QStringLiteral("abc"));
}

void TestTextFilter::appliesToCapturedRecords()
{
    // Two of the four texts, "the second" and "SECOND again", match "second" once case is ignored;
    // "one" and "three" do not.
    QVERIFY(m_bridge.SetScenario(OneDevice + "[logcat]\n"
                                             "out 01-02 10:00:00.000 I/First( 100): one\\r\\n\n"
                                             "out 01-02 10:00:00.001 W/Second( 200): the second\\r\\n\n"
                                             "out 01-02 10:00:00.002 I/Third( 100): three\\r\\n\n"
                                             "out 01-02 10:00:00.003 E/Fourth( 100): SECOND again\\r\\n\n"
                                             "hang\n"));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    // The filter is applied before the capture starts, so it has to hold for records that arrive
    // later.
    form->TextFilter()->edtFilter->setText(QStringLiteral("second"));
    QVERIFY(WaitForFilter(*form));

    QSignalSpy ended(form->Capture(), &TCapture::CaptureEnded);
    QTest::keyClick(form.get(), Qt::Key_F5);
    QVERIFY(form->Capture()->IsCapturing());
    // All four records reach the store, while the table shows only the two that match.
    QTRY_COMPARE(form->Store()->RecordCount(), 4);
    QTRY_COMPARE(ShownTexts(*form), (QStringList{QStringLiteral("the second"), QStringLiteral("SECOND again")}));
    QCOMPARE(form->TextFilter()->edtFilter->text(), QStringLiteral("second"));

    // The capture is stopped and its end awaited before the scenario is reset, so no capture is
    // still running when the next case starts.
    form->Capture()->actStop->trigger();
    QVERIFY(ended.wait(5000));
    QVERIFY(m_bridge.SetScenario(OneDevice));
}

int main(int argc, char** argv)
{
    // Runs before TApplication is constructed, so the screen set up by the fixture is in place
    // when the application object is created.
    MainFormFixture::UseLargeOffscreenScreen();
    TApplication app(argc, argv);
    TestTextFilter test;
    // Records this source file's folder so that QFINDTESTDATA looks there.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textfilter.moc"
