// The widgets of the table's filter criteria: the four menu commands and
// their dialog, the filter panel's switch, the builder (docked and as a
// dialog), the columns' drop-downs and the custom filter, criteria in the
// settings and in files, and the main window's wiring of all of it.

#include "mainformfixture.h"

#include "logcat/filterfile.h"
#include "logcat/recordstore.h"
#include "logcat/ui/customfilterform.h"
#include "logcat/ui/filterbuilderform.h"
#include "logcat/ui/filtercontrol.h"
#include "logcat/ui/filterpanel.h"
#include "logcat/ui/headerfilterbuttons.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtablehost.h"
#include "logcat/ui/logtablemodel.h"
#include "logcat/ui/logtableview.h"
#include "logcat/ui/tablefilter.h"
#include "logcat/ui/tablefilterhost.h"
#include "logcat/ui/texteditform.h"
#include "shell/alertmanager.h"
#include "shell/command.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace MainFormFixture;

namespace {

// Table host for a table with no main window behind it: it never reports form creation or capture,
// ignores requests to show the data window and offers no edit view.
class FakeTableHost : public ILogTableHost
{
public:
    bool FormCreating() const override { return false; }
    bool IsCapturing() const override { return false; }
    void ShowDataWindow() override {}
    ITextTarget* ActiveEditView() override { return nullptr; }
};

// Filter host whose settings are public fields, so a test can preset them before a call and read
// back what the filter wrote. Alerts are stored as "caption|text" strings, which lets a test count
// them and check their wording.
class FakeFilterHost : public ITableFilterHost
{
public:
    bool FormCreating() const override { return formCreating; }
    QByteArray FilterString() const override { return filterString; }
    void SetFilterString(const QByteArray& value) override { filterString = value; }
    int FilterControlWidth() const override { return width; }
    void SetFilterControlWidth(int value) override { width = value; }
    bool ShowFilterControl() const override { return showFilterControl; }
    void SetShowFilterControl(bool shown) override { showFilterControl = shown; }
    // Null until the fixture stores its window here; from then on, dialogs opened through the host
    // get that window as their parent.
    QWidget* DialogParent() override { return window; }
    QFont RibbonFont() const override { return ribbonFont; }
    void ShowAlert(const QString& caption, const QString& text) override { alerts << caption + u'|' + text; }

    bool formCreating = false;
    QByteArray filterString;
    int width = 280;
    bool showFilterControl = false;
    QWidget* window = nullptr;
    // An unusual point size, so menuCommands can tell whether the text dialog took this font or
    // kept a default one.
    QFont ribbonFont = QFont(QStringLiteral("Sans"), 17);
    QStringList alerts;
};

// Row 0's tag has an inner space; its message keeps the spaces around it.
const char* const Lines[] = {
    "01-15 13:45:07.123 W/ My Tag (  103):   spaced message  ",
    "01-15 13:45:08.000 I/Foo(  104): alpha",
    "01-15 13:45:09.000 E/Foo(  105): beta",
    "01-15 13:45:10.000 D/Bar(  106): gamma",
};

// A table with its filter feature in a window of its own.
struct Fixture
{
    // Builds the store, then the table over the store, then the filter over the table, and puts
    // the filter's table pane in the window. Passing false leaves the store without records;
    // menuOrderAndEnabling uses that to check the commands on an empty table.
    explicit Fixture(bool withRows = true)
    {
        // Set up before any line is appended; with rows, the store then holds the four records
        // that most tests count on (Rows() == 4).
        store.CreateFieldList();
        if (withRows)
            for (const char* line : Lines)
                store.AppendLogLine(line);
        table = std::make_unique<TLogTable>(&store, &tableHost);
        filter = std::make_unique<TTableFilter>(table.get(), &host);
        // The window owns the layout, and through it the filter's pane, once the pane is added.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(filter->TablePane());
        host.window = &window;
        window.resize(900, 400);
    }
    // Waits until the window is exposed, so that later mouse clicks, visibility checks and
    // geometry checks act on a widget that is on screen.
    void Show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    TLogTableModel* Model() const { return table->Model(); }
    int Rows() const { return Model()->rowCount(); }
    // Uses the LogField value as the model's column number, as the filter's commands and
    // drop-downs do everywhere else in these tests.
    void Focus(int row, LogField field)
    {
        table->View()->setCurrentIndex(Model()->index(row, int(field)));
    }
    // These are the criteria applied to the table, not the builder's working copy; several tests
    // compare the two to show the builder follows the table.
    const TFilterCriteria& Criteria() const { return table->Criteria(); }

    TRecordStore store;
    FakeTableHost tableHost;
    FakeFilterHost host;
    QWidget window;
    // Declared before the filter, so the filter is destroyed first and the table it was built on
    // is still alive while that happens.
    std::unique_ptr<TLogTable> table;
    std::unique_ptr<TTableFilter> filter;
};

// The value string goes into both the third and the fourth member, and the fifth is
// value-initialized. The tests compare these items for equality with the conditions that the
// commands and the drop-downs produce.
TFilterItem Item(LogField column, FilterOperator op, const QString& value)
{
    return TFilterItem{column, op, value, value, {}};
}

// Runs `act` on the first modal dialog of type T once it is up; the driver
// stops looking when it goes out of scope.
class TModalDriver
{
public:
    // A 10 ms timer polls QApplication::activeModalWidget. Its slot runs inside the modal dialog's
    // nested event loop, so it fires while exec() is still blocking the test. The connection's
    // context object is the timer, and the timer is a member, so destroying the driver ends the
    // polling.
    template <typename T>
    static std::unique_ptr<TModalDriver> On(std::function<void(T*)> act)
    {
        // The driver lives on the heap, so the `self` pointer captured by the slot stays valid
        // after the unique_ptr is returned and moved.
        auto driver = std::make_unique<TModalDriver>();
        TModalDriver* self = driver.get();
        QObject::connect(&self->m_timer, &QTimer::timeout, &self->m_timer, [self, act] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            // A different modal dialog, or one not yet shown, is ignored and checked again on the
            // next tick.
            if (!dialog || !dialog->isVisible())
                return;
            // The timer stops before `act` runs, because `act` may close the dialog or spin nested
            // loops; a timer still running could then fire again and act a second time. `seen`
            // therefore counts 0 or 1 per driver.
            self->m_timer.stop();
            ++self->seen;
            act(dialog);
        });
        self->m_timer.start(10);
        return driver;
    }
    int seen = 0;

private:
    QTimer m_timer;
};

TFilterValueList* OpenList(Fixture& f, LogField column)
{
    // Shows the value list for the column's index and returns the popup it opened;
    // dropDownElidesLongValues checks the result for null.
    TFilterValueList* list = f.filter->ShowValueList(int(column));
    return list;
}

// Collects the text of every row, hidden or not, including the fixed rows before FirstValueRow.
QStringList ListTexts(const TFilterValueList* list)
{
    QStringList texts;
    for (int row = 0; row < list->List()->count(); ++row)
        texts << list->List()->item(row)->text();
    return texts;
}

} // namespace

// Registers the two enums with the meta-type system, which QTest::addColumn and QFETCH need in
// order to carry them as data columns.
Q_DECLARE_METATYPE(LogField)
Q_DECLARE_METATYPE(FilterOperator)

class TestTableFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the first test; a failure here skips every test.
    void initTestCase();

    void menuCommands_data();
    void menuCommands();
    void commandsNeedAFocusedRow();
    void menuOrderAndEnabling();
    void panelSwitch();
    void builderApplyReplacesCriteria();
    void builderEditing();
    void builderDialog();
    void dropDownChoosesAndSwitchesOn();
    void dropDownElidesLongValues();
    void customFilter();
    void customValueIsNotCompleted();
    void valueListOrderSearchAndRows();
    void loadFilterString_data();
    void loadFilterString();
    void saveFilterString();
    void criteriaFiles();
    void mainFormWiring();
    void mainFormFilterControl_data();
    void mainFormFilterControl();

private:
    // Holds the scenario file and the filter files that criteriaFiles writes; the folder is
    // removed when the test object is destroyed.
    QTemporaryDir m_tmp;
};

void TestTableFilter::initTestCase()
{
    // With test mode on, QStandardPaths returns test-only locations, so settings and data written
    // by the form do not land in the user's folders.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_tmp.isValid());
    QVERIFY2(FakeAdbPresent(), "TESSAVIEW_FAKEADB_DIR must name the folder of the fake bridge (set by ctest)");
    QVERIFY(UseScenario(m_tmp.filePath(QStringLiteral("scenario.txt")), NoDevice));
}

// Each row fixes which of the four commands runs, on which cell, and what the text dialog should
// show and receive. An empty `dialogText` means no dialog may open; an empty `typed` closes the
// dialog with Esc; an empty `value` means no condition may be added.
void TestTableFilter::menuCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("row");
    QTest::addColumn<LogField>("column");
    QTest::addColumn<QString>("typed");      // what the dialog gets; empty: Esc
    QTest::addColumn<QString>("dialogText"); // what the dialog shows first; empty: no dialog
    QTest::addColumn<FilterOperator>("op");
    QTest::addColumn<QString>("value"); // empty: nothing added

    // Row 0's message is "  spaced message  "; Equal takes the cell with both pairs of spaces
    // intact.
    QTest::newRow("equal keeps spaces") << "actEqualsFilter" << 0 << LogField::Text << "" << ""
                                        << FilterOperator::Equal << "  spaced message  ";
    // The RecId cell of row 2 holds "3".
    QTest::newRow("not equal on recid") << "actNotEqualFilter" << 2 << LogField::RecId << "" << ""
                                        << FilterOperator::NotEqual << "3";
    // A tag gets no dialog: the cell text is wrapped in % at once, so "My Tag" becomes "%My Tag%".
    QTest::newRow("like on a tag: no dialog") << "actLikeFilter" << 0 << LogField::Tag << "" << ""
                                              << FilterOperator::Like << "%My Tag%";
    // A message opens the dialog with the text shown trimmed ("spaced message"); the typed
    // "spaced" is wrapped as "%spaced%".
    QTest::newRow("not like on a message: dialog, Enter")
        << "actNotLikeFilter" << 0 << LogField::Text << "spaced" << "spaced message" << FilterOperator::NotLike
        << "%spaced%";
    // What is typed is kept whole: " a b " becomes "% a b %", with its outer spaces kept.
    QTest::newRow("like on a message: typed text not trimmed")
        << "actLikeFilter" << 0 << LogField::Text << " a b " << "spaced message" << FilterOperator::Like << "% a b %";
    QTest::newRow("like on a message: Esc adds nothing")
        << "actLikeFilter" << 1 << LogField::Text << "" << "alpha" << FilterOperator::Like << "";
}

// Starts from one Level condition with the switch off. After the command, the criteria must be
// that condition followed by the new one (or unchanged). The switch stays off, so all four rows
// show, and the docked builder mirrors the table.
void TestTableFilter::menuCommands()
{
    QFETCH(QString, command);
    QFETCH(int, row);
    QFETCH(LogField, column);
    QFETCH(QString, typed);
    QFETCH(QString, dialogText);
    QFETCH(FilterOperator, op);
    QFETCH(QString, value);

    Fixture f;
    f.Show();
    // An earlier condition with the switch off: neither is touched.
    TFilterCriteria before;
    before.AddItem(Item(LogField::Level, FilterOperator::Equal, QStringLiteral("W")));
    f.table->SetCriteria(before);
    f.Focus(row, column);

    QString shownText;
    QFont shownFont;
    QSize shownSize;
    QString shownCaption;
    // The dialog's caption, text, size and font are recorded before it is closed, because they can
    // no longer be read once exec() returns. Return in the edit box accepts the dialog; Esc
    // rejects it.
    auto driver = TModalDriver::On<TTextEditForm>([&](TTextEditForm* form) {
        shownText = form->Text();
        shownFont = form->font();
        shownSize = form->size();
        shownCaption = form->windowTitle();
        if (typed.isEmpty()) {
            QTest::keyClick(form, Qt::Key_Escape);
        } else {
            form->edtText()->setText(typed);
            QTest::keyClick(form->edtText(), Qt::Key_Return);
        }
    });
    // The commands are found by object name among the filter's children, which ties the data rows
    // to those object names.
    QAction* action = f.filter->findChild<QAction*>(command);
    QVERIFY(action);
    action->trigger();

    QCOMPARE(driver->seen, dialogText.isEmpty() ? 0 : 1);
    if (!dialogText.isEmpty()) {
        QCOMPARE(shownCaption, QStringLiteral("필터 문자열"));
        QCOMPARE(shownText, dialogText);
        // The dialog must open at exactly its declared client size, whatever the window around it.
        QCOMPARE(shownSize, QSize(TTextEditForm::ClientWidth, TTextEditForm::ClientHeight));
        QCOMPARE(shownFont.family(), f.host.ribbonFont.family());
        QCOMPARE(shownFont.pointSize(), f.host.ribbonFont.pointSize());
    }

    // A new condition is appended after the existing ones, so the expected criteria keep the
    // earlier Level condition first.
    TFilterCriteria expected = before;
    if (!value.isEmpty())
        expected.AddItem(Item(column, op, value));
    QCOMPARE(f.Criteria(), expected);
    QVERIFY(!f.Criteria().active);
    QCOMPARE(f.Rows(), 4); // the switch is off: nothing hidden
    QCOMPARE(f.filter->cxFilterControl()->Criteria(), f.Criteria());
    // Whatever the result, the focus ends on the last row, in the same column.
    QCOMPARE(f.table->View()->currentIndex().row(), 3);
    QCOMPARE(f.table->View()->currentIndex().column(), int(column));
}

// The window is never shown and no cell is made current, so with no focused row every command must
// neither open a dialog nor add a condition.
void TestTableFilter::commandsNeedAFocusedRow()
{
    Fixture f;
    auto driver = TModalDriver::On<QDialog>([](QDialog* dialog) { dialog->reject(); });
    for (QAction* action : f.filter->MenuActions())
        action->trigger();
    QCOMPARE(driver->seen, 0);
    QVERIFY(f.Criteria().IsEmpty());
}

// The filter's four commands must sit together, with a separator on each side, immediately before
// the table's delete command.
void TestTableFilter::menuOrderAndEnabling()
{
    Fixture f;
    f.table->SetMenuActions({}, f.filter->MenuActions(), {});
    // Copy, separator, the four, separator, delete.
    const QList<QAction*> menu = f.table->TableViewMenu()->actions();
    const int first = int(menu.indexOf(f.filter->actEqualsFilter));
    // Something has to come before the four, and the item directly before them has to be a
    // separator.
    QVERIFY(first > 0);
    QVERIFY(menu.at(first - 1)->isSeparator());
    QCOMPARE(menu.mid(first, 4), f.filter->MenuActions());
    QVERIFY(menu.at(first + 4)->isSeparator());
    QCOMPARE(menu.at(first + 5), f.table->actDeleteSelectRow);
    QCOMPARE(f.filter->actEqualsFilter->text(), QStringLiteral("필터 추가 - equal"));
    QCOMPARE(f.filter->actNotEqualFilter->text(), QStringLiteral("필터 추가 - not equal"));
    QCOMPARE(f.filter->actLikeFilter->text(), QStringLiteral("필터 추가 - like"));
    QCOMPARE(f.filter->actNotLikeFilter->text(), QStringLiteral("필터 추가 - not like"));

    // Calls the popup handler, which refreshes the commands' enabled state, and then counts how
    // many of the four are enabled.
    const auto enabled = [&f] {
        f.table->pmTableViewPopup();
        int n = 0;
        for (QAction* action : f.filter->MenuActions())
            n += action->isEnabled() ? 1 : 0;
        return n;
    };
    f.table->View()->selectRow(1);
    // With exactly one row selected, all four commands are enabled.
    QCOMPARE(enabled(), 4);
    // Row 2 is added to the selection, keeping row 1; with two rows selected, none of the four is
    // enabled.
    f.table->View()->selectionModel()->select(f.Model()->index(2, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(enabled(), 0);

    // A table with no records leaves every command disabled.
    Fixture empty(false);
    empty.table->SetMenuActions({}, empty.filter->MenuActions(), {});
    empty.table->pmTableViewPopup();
    for (QAction* action : empty.filter->MenuActions())
        QVERIFY(!action->isEnabled());
}

// The panel shows the criteria's text and a checkbox that acts as the filter's switch. The tag Foo
// matches rows 1 and 2, so the switch toggles between 4 visible rows and 2.
void TestTableFilter::panelSwitch()
{
    Fixture f;
    f.Show();
    TFilterPanel* panel = f.filter->FilterPanel();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->Text(), QStringLiteral("<필터가 없습니다>"));
    QCOMPARE(panel->CustomizeButton()->text(), QStringLiteral("필터 사용자정의..."));
    // The button sits at the panel's left, before the switch.
    QVERIFY(panel->CustomizeButton()->x() < panel->ActiveBox()->x());

    f.Focus(1, LogField::Tag);
    f.filter->actEqualsFilter->trigger();
    // The panel's text is exactly the text the criteria produce, so here it has to mention the tag
    // value.
    QCOMPARE(panel->Text(), f.Criteria().Text());
    QVERIFY(panel->Text().contains(QStringLiteral("Foo")));
    QVERIFY(!panel->ActiveBox()->isChecked());
    QCOMPARE(f.Rows(), 4);

    QTest::mouseClick(panel->ActiveBox(), Qt::LeftButton);
    QVERIFY(f.Criteria().active);
    QCOMPARE(f.Rows(), 2);
    QTest::mouseClick(panel->ActiveBox(), Qt::LeftButton);
    QVERIFY(!f.Criteria().active);
    QCOMPARE(f.Rows(), 4);

    // The panel follows criteria set elsewhere.
    TFilterCriteria on = f.Criteria();
    on.active = true;
    f.table->SetCriteria(on);
    QVERIFY(panel->ActiveBox()->isChecked());
}

// Paths address nodes in the builder: {} is the root, {0} its first child, {1, 0} the first child
// of the group at index 1. A new condition defaults to Equal, and the expected tree below relies
// on that.
void TestTableFilter::builderApplyReplacesCriteria()
{
    Fixture f;
    f.Show();
    TFilterCriteria earlier;
    earlier.AddItem(Item(LogField::Text, FilterOperator::Like, QStringLiteral("%gamma%")));
    f.table->SetCriteria(earlier);

    // [tag] = Foo AND ([level] = E OR [level] = I), built in the docked builder.
    TFilterControl* builder = f.filter->cxFilterControl();
    builder->ClearAll();
    builder->AddCondition({});
    builder->SetColumn({0}, LogField::Tag);
    builder->SetValue({0}, QStringLiteral("Foo"));
    // AddGroup creates the group with one condition already in it; that is why {1, 0} can be set
    // without an AddCondition({1}) first.
    builder->AddGroup({});
    builder->SetJoin({1}, FilterJoin::Or);
    builder->SetColumn({1, 0}, LogField::Level);
    builder->SetValue({1, 0}, QStringLiteral("E"));
    builder->AddCondition({1});
    builder->SetColumn({1, 1}, LogField::Level);
    builder->SetValue({1, 1}, QStringLiteral("I"));
    QCOMPARE(f.Criteria(), earlier); // nothing applied yet

    TFilterGroup expected;
    expected.items.emplace_back(Item(LogField::Tag, FilterOperator::Equal, QStringLiteral("Foo")));
    TFilterGroup inner;
    inner.join = FilterJoin::Or;
    inner.items.emplace_back(Item(LogField::Level, FilterOperator::Equal, QStringLiteral("E")));
    inner.items.emplace_back(Item(LogField::Level, FilterOperator::Equal, QStringLiteral("I")));
    expected.items.emplace_back(inner);
    QCOMPARE(builder->Criteria().root, expected);

    f.filter->actApplyFilter->trigger();
    QCOMPARE(f.Criteria().root, expected);
    QVERIFY(f.Criteria().active);
    QCOMPARE(f.Rows(), 2);

    // Edits not applied give way to the table's criteria when those change.
    builder->SetValue({0}, QStringLiteral("Bar"));
    QTest::mouseClick(f.filter->FilterPanel()->ActiveBox(), Qt::LeftButton);
    QCOMPARE(builder->Criteria(), f.Criteria());
    QCOMPARE(std::get<TFilterItem>(builder->Criteria().root.items[0]).value, QStringLiteral("Foo"));

    // Enter in a value applies.
    builder->SetValue({0}, QStringLiteral("Bar"));
    QLineEdit* value = builder->ValueEditor({0});
    QVERIFY(value);
    QTest::keyClick(value, Qt::Key_Return);
    QCOMPARE(std::get<TFilterItem>(f.Criteria().root.items[0]).value, QStringLiteral("Bar"));
    QCOMPARE(f.Rows(), 0);
}

// Works on a standalone builder with no table, checking edits through its paths, its root menu,
// clearing, and how it shows an oversized value.
void TestTableFilter::builderEditing()
{
    TFilterControl builder;
    builder.resize(300, 300);
    QSignalSpy changed(&builder, &TFilterControl::Changed);
    builder.AddCondition({});
    builder.AddGroup({});
    builder.AddCondition({1});
    // The root holds a condition and a group; the group holds the condition it was created with
    // plus the one added to it.
    QCOMPARE(builder.Criteria().root.items.size(), size_t(2));
    QCOMPARE(std::get<TFilterGroup>(builder.Criteria().root.items[1]).items.size(), size_t(2));

    // Typing in a value changes the copy.
    QLineEdit* value = builder.ValueEditor({1, 1});
    QVERIFY(value);
    QCOMPARE(value->placeholderText(), QStringLiteral("<없음>"));
    // Each keystroke goes straight into the builder's copy of the criteria; nothing has to be
    // applied for it to show there.
    QTest::keyClicks(value, QStringLiteral("ab"));
    QCOMPARE(std::get<TFilterItem>(std::get<TFilterGroup>(builder.Criteria().root.items[1]).items[1]).value,
             QStringLiteral("ab"));

    // Operators without a value have no editor; every operator is offered.
    builder.SetOperator({0}, FilterOperator::Blank);
    QVERIFY(!builder.ValueEditor({0}));
    builder.SetOperator({0}, FilterOperator::Contains);
    QVERIFY(builder.ValueEditor({0}));

    builder.RemoveRow({1, 0});
    QCOMPARE(std::get<TFilterGroup>(builder.Criteria().root.items[1]).items.size(), size_t(1));
    // An empty path (the root) and a path past the end both leave the tree as it is, so the root
    // still has its 2 items.
    builder.RemoveRow({}); // the root stays
    builder.RemoveRow({7});
    QCOMPARE(builder.Criteria().root.items.size(), size_t(2));
    // The adds, the keystrokes, the operator changes and the removal emit Changed; only a lower
    // bound is checked, not an exact count.
    QVERIFY(changed.size() >= 6);

    // The root's menu: add a condition, add a group, clear all.
    QToolButton* rootMenu = builder.GroupMenuButton({});
    QVERIFY(rootMenu);
    builder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&builder));
    rootMenu->click();
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    QCOMPARE(texts, QStringList({QStringLiteral("조건 추가(&C)"), QStringLiteral("그룹 추가(&G)"),
                                 QStringLiteral("모두 지우기(&A)")}));
    // Choosing from it acts on the root.
    menu->actions().at(1)->trigger();
    QCOMPARE(builder.Criteria().root.items.size(), size_t(3));
    menu->close();

    // With the tree empty, the builder has to show its footer label.
    builder.ClearAll();
    QVERIFY(builder.Criteria().root.items.empty());
    bool footer = false;
    for (const QLabel* label : builder.findChildren<QLabel*>())
        footer = footer || label->text() == QStringLiteral("새 조건을 추가하려면 버튼을 누르세요");
    QVERIFY(footer);

    // A value of a megabyte is shown cut and is not editable there.
    TFilterCriteria huge;
    // A value of 1 MiB is shown cut to under 300 characters in a read-only editor. Criteria() must
    // still return the full value, so showing it cut never changes it.
    huge.AddItem(Item(LogField::Text, FilterOperator::Equal, QString(1 << 20, QLatin1Char('x'))));
    builder.SetCriteria(huge);
    QLineEdit* cut = builder.ValueEditor({0});
    QVERIFY(cut && cut->isReadOnly());
    QVERIFY(cut->text().size() < 300);
    QCOMPARE(builder.Criteria(), huge);
}

// The customize button opens the modal builder. Apply commits and keeps the dialog open; Cancel
// drops any later edits; OK commits and closes.
void TestTableFilter::builderDialog()
{
    Fixture f;
    f.Show();
    QString title;
    QStringList buttons;
    TFilterCriteria shown;
    auto driver = TModalDriver::On<TFilterBuilderForm>([&](TFilterBuilderForm* form) {
        title = form->windowTitle();
        for (QPushButton* button : {form->OkButton(), form->CancelButton(), form->ApplyButton(),
                                    form->OpenButton(), form->SaveButton()})
            buttons << button->text();
        shown = form->FilterControl()->Criteria();
        form->FilterControl()->AddCondition({});
        form->FilterControl()->SetColumn({0}, LogField::Tag);
        form->FilterControl()->SetValue({0}, QStringLiteral("Bar"));
        form->ApplyButton()->click(); // applies, stays open
        // Apply has already taken effect: Bar matches only row 3.
        QCOMPARE(f.Rows(), 1);
        QVERIFY(form->isVisible());
        form->FilterControl()->SetValue({0}, QStringLiteral("Foo"));
        form->CancelButton()->click(); // the second edit is dropped
    });
    QTest::mouseClick(f.filter->FilterPanel()->CustomizeButton(), Qt::LeftButton);
    QCOMPARE(driver->seen, 1);
    QCOMPARE(title, QStringLiteral("필터빌더"));
    QCOMPARE(buttons, QStringList({QStringLiteral("확인"), QStringLiteral("취소"), QStringLiteral("적용(&A)"),
                                   QStringLiteral("열기(&O)..."), QStringLiteral("저장(&S)...")}));
    // The fixture starts with no criteria, so the dialog opens with an empty tree.
    QVERIFY(shown.IsEmpty());
    QCOMPARE(f.Criteria().root.items.size(), size_t(1));
    QCOMPARE(std::get<TFilterItem>(f.Criteria().root.items[0]).value, QStringLiteral("Bar"));
    QVERIFY(f.Criteria().active);

    // OK applies and closes.
    driver = TModalDriver::On<TFilterBuilderForm>([](TFilterBuilderForm* form) {
        QCOMPARE(form->FilterControl()->Criteria().root.items.size(), size_t(1));
        form->FilterControl()->SetValue({0}, QStringLiteral("Foo"));
        form->OkButton()->click();
    });
    f.filter->ShowFilterBuilder();
    QCOMPARE(driver->seen, 1);
    QCOMPARE(std::get<TFilterItem>(f.Criteria().root.items[0]).value, QStringLiteral("Foo"));
    // Foo matches rows 1 and 2.
    QCOMPARE(f.Rows(), 2);
}

// Each column has a drop-down button on its header section, and choosing a value from it replaces
// that column's conditions and switches the filter on.
void TestTableFilter::dropDownChoosesAndSwitchesOn()
{
    Fixture f;
    f.Show();
    THeaderFilterButtons* buttons = f.filter->HeaderButtons();
    QToolButton* tagButton = buttons->Button(int(LogField::Tag));
    QVERIFY(tagButton);
    // A section shows its button while the mouse is over it.
    QHeaderView* header = f.table->View()->horizontalHeader();
    // Positions are measured in the header viewport's coordinates, the same space as the button
    // geometry checked below.
    const int sectionLeft = header->sectionViewportPosition(int(LogField::Tag));
    const int sectionRight = sectionLeft + header->sectionSize(int(LogField::Tag));
    QVERIFY(!tagButton->isVisible());
    QTest::mouseMove(header->viewport(), QPoint(sectionLeft + 5, header->height() / 2));
    QTRY_VERIFY(tagButton->isVisible());
    QVERIFY(!buttons->Button(int(LogField::Pid))->isVisible());
    QVERIFY(tagButton->geometry().right() < sectionRight);
    // The button lies inside the section's right end: its right edge is before the section's right
    // edge, and its left edge is within three button widths of it.
    QVERIFY(tagButton->geometry().left() > sectionRight - 3 * THeaderFilterButtons::ButtonWidth);

    QTest::mouseClick(tagButton, Qt::LeftButton);
    auto* list = qobject_cast<TFilterValueList*>(QApplication::activePopupWidget());
    QVERIFY(list);
    // The click must go to the button, not to the header; otherwise it would have started sorting
    // by the Tag column.
    QVERIFY(!f.table->Sort().column); // the press never reached the header
    // The list is two fixed rows followed by the column's distinct values, sorted. Item 3 is
    // therefore Foo: 0 is all, 1 is custom, 2 is Bar, 3 is Foo.
    QCOMPARE(ListTexts(list), QStringList({QStringLiteral("(모두)"), QStringLiteral("(사용자 정의...)"),
                                           QStringLiteral("Bar"), QStringLiteral("Foo"), QStringLiteral("My Tag")}));
    QListWidget* view = list->List();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(3)).center());
    QTRY_VERIFY(!QApplication::activePopupWidget());

    TFilterCriteria expected;
    expected.AddItem(Item(LogField::Tag, FilterOperator::Equal, QStringLiteral("Foo")));
    expected.active = true;
    QCOMPARE(f.Criteria(), expected);
    QCOMPARE(f.Rows(), 2);
    QVERIFY(buttons->IsFiltered(int(LogField::Tag)));
    QVERIFY(!buttons->IsFiltered(int(LogField::Level)));
    // A filtered column keeps its button shown.
    QTest::mouseMove(header->viewport(), QPoint(header->sectionViewportPosition(int(LogField::Pid)) + 5, 5));
    QTRY_VERIFY(buttons->Button(int(LogField::Pid))->isVisible());
    QVERIFY(tagButton->isVisible());
    QCOMPARE(f.filter->cxFilterControl()->Criteria(), expected);

    // The column's own condition does not narrow its list; a new value replaces it.
    list = OpenList(f, LogField::Tag);
    QCOMPARE(list->List()->count(), 5);
    QCOMPARE(list->List()->currentItem()->text(), QStringLiteral("Foo"));
    list->Choose(2);
    expected.root.items.clear();
    expected.AddItem(Item(LogField::Tag, FilterOperator::Equal, QStringLiteral("Bar")));
    QCOMPARE(f.Criteria(), expected);

    // Alt+Down opens the current column's list.
    f.Focus(0, LogField::Tag);
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.table->View()->setFocus();
    // The window has to be active and the view focused, or the key press would not reach the view.
    QTest::keyClick(f.table->View(), Qt::Key_Down, Qt::AltModifier);
    list = qobject_cast<TFilterValueList*>(QApplication::activePopupWidget());
    QVERIFY(list);
    QCOMPARE(list->List()->count(), 5);
    list->close();

    // Other columns' conditions do narrow it.
    OpenList(f, LogField::Level)->Choose(TFilterValueList::FirstValueRow); // D
    list = OpenList(f, LogField::Tag);
    QCOMPARE(ListTexts(list).mid(TFilterValueList::FirstValueRow), QStringList({QStringLiteral("Bar")}));
    list->close();

    // "(모두)" removes the column's conditions and leaves the rest.
    OpenList(f, LogField::Tag)->Choose(0);
    expected.root.items.clear();
    expected.AddItem(Item(LogField::Level, FilterOperator::Equal, QStringLiteral("D")));
    QCOMPARE(f.Criteria(), expected);
    QVERIFY(!buttons->IsFiltered(int(LogField::Tag)));
}

// A fifth record has a 1 MiB message. The filter has to cut the value in the list and in the panel
// text while still filtering on the full value.
void TestTableFilter::dropDownElidesLongValues()
{
    Fixture f;
    const QString longText = QString(1 << 20, QLatin1Char('y'));
    f.store.AppendLogLine(QStringLiteral("01-15 13:45:11.000 I/Long(  107): ") + longText);
    f.Show();
    TFilterValueList* list = OpenList(f, LogField::Text);
    QVERIFY(list);
    // The y's sort after alpha, beta, gamma and spaced message, so the long value is the last
    // item.
    QListWidgetItem* item = list->List()->item(list->List()->count() - 1);
    QVERIFY(item->text().size() <= 121);
    QVERIFY(item->text().startsWith(QStringLiteral("yyyy")));
    list->Choose(list->List()->count() - 1);
    QCOMPARE(f.Criteria().root.items.size(), size_t(1));
    // Choosing the cut entry stores the whole value, so the condition matches the record exactly
    // and leaves 1 row.
    QCOMPARE(std::get<TFilterItem>(f.Criteria().root.items[0]).value, longText);
    QCOMPARE(f.Rows(), 1);
    QVERIFY(f.filter->FilterPanel()->Text().size() < 3000);
}

// Row 1 of a list opens the custom filter for that column. Its two operator boxes carry the
// operator as item data, and its value boxes are editable combos filled with the column's values.
void TestTableFilter::customFilter()
{
    Fixture f;
    f.Show();
    QString caption;
    auto driver = TModalDriver::On<TCustomFilterForm>([&](TCustomFilterForm* form) {
        caption = form->windowTitle();
        QComboBox* op1 = form->OperatorBox(0);
        op1->setCurrentIndex(op1->findData(int(FilterOperator::GreaterOrEqual)));
        form->ValueBox(0)->setEditText(QStringLiteral("105"));
        QComboBox* op2 = form->OperatorBox(1);
        op2->setCurrentIndex(op2->findData(int(FilterOperator::Equal)));
        QComboBox* value2 = form->ValueBox(1);
        value2->setCurrentIndex(value2->findText(QStringLiteral("103")));
        form->OrButton()->setChecked(true);
        form->accept();
    });
    // The two conditions are stored as one OR group under the root. Pids are 103 to 106; >= 105
    // keeps 105 and 106, = 103 adds 103, so 3 rows remain.
    OpenList(f, LogField::Pid)->Choose(1);
    QCOMPARE(driver->seen, 1);
    QCOMPARE(caption, QStringLiteral("사용자 정의 필터"));

    TFilterCriteria expected;
    TFilterGroup group;
    group.join = FilterJoin::Or;
    group.items.emplace_back(Item(LogField::Pid, FilterOperator::GreaterOrEqual, QStringLiteral("105")));
    group.items.emplace_back(Item(LogField::Pid, FilterOperator::Equal, QStringLiteral("103")));
    expected.root.items.emplace_back(group);
    expected.active = true;
    QCOMPARE(f.Criteria(), expected);
    QCOMPARE(f.Rows(), 3);

    // Opened again, it shows the column's conditions; Cancel changes nothing.
    QStringList shown;
    // Opened again, the form is filled from the column's current group, including the OR choice;
    // reject leaves the criteria unchanged.
    driver = TModalDriver::On<TCustomFilterForm>([&](TCustomFilterForm* form) {
        shown << form->OperatorBox(0)->currentText() << form->ValueBox(0)->currentText()
              << form->OperatorBox(1)->currentText() << form->ValueBox(1)->currentText()
              << (form->OrButton()->isChecked() ? QStringLiteral("OR") : QStringLiteral("AND"));
        form->reject();
    });
    OpenList(f, LogField::Pid)->Choose(1);
    QCOMPARE(driver->seen, 1);
    QCOMPARE(shown, QStringList({FilterOperatorText(FilterOperator::GreaterOrEqual), QStringLiteral("105"),
                                 FilterOperatorText(FilterOperator::Equal), QStringLiteral("103"),
                                 QStringLiteral("OR")}));
    QCOMPARE(f.Criteria(), expected);
}

// A typed value stays as typed when the focus leaves: the listed values are
// offered in the drop-down only, never completed into the box.
void TestTableFilter::customValueIsNotCompleted()
{
    Fixture f;
    f.Show();
    QString kept;
    auto driver = TModalDriver::On<TCustomFilterForm>([&](TCustomFilterForm* form) {
        QComboBox* op = form->OperatorBox(0);
        op->setCurrentIndex(op->findData(int(FilterOperator::Contains)));
        QComboBox* value = form->ValueBox(0);
        value->setFocus();
        // An editable QComboBox completes typed text from its items by default, so "Fo" could have
        // turned into Foo. Moving the focus away is the point where such a completion would have
        // been committed.
        QTest::keyClicks(value, QStringLiteral("Fo"));
        form->OperatorBox(1)->setFocus();
        kept = value->currentText();
        form->accept();
    });
    OpenList(f, LogField::Tag)->Choose(1);
    QCOMPARE(driver->seen, 1);
    QCOMPARE(kept, QStringLiteral("Fo"));
    QCOMPARE(std::get<TFilterItem>(f.Criteria().root.items.at(0)).value, QStringLiteral("Fo"));
}

// The list sorts numbers by value and text without regard to case. Where two texts differ only in
// case, the one with upper case comes first, so Beta comes before beta.
void TestTableFilter::valueListOrderSearchAndRows()
{
    // Case does not order the list; numbers go by value.
    QStringList values{QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("Beta"),
                       QStringLiteral("10"),   QStringLiteral("9"),     QStringLiteral("alpha2")};
    auto* shortList = new TFilterValueList(values);
    QCOMPARE(ListTexts(shortList).mid(TFilterValueList::FirstValueRow),
             QStringList({"9", "10", "Alpha", "alpha2", "Beta", "beta"}));
    // Six values are too few for a search box.
    QVERIFY(!shortList->SearchBox());
    delete shortList;

    // Past 20 values a search box narrows the list.
    for (int i = 0; i < 20; ++i)
        values << QStringLiteral("Tag%1").arg(i);
    QWidget anchor;
    anchor.resize(300, 200);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    QList<int> heights;
    for (int round = 0; round < 2; ++round) {
        // The list is parented to the anchor, so the lists from both rounds are destroyed with it.
        auto* list = new TFilterValueList(values, &anchor);
        QSignalSpy chosen(list, &TFilterValueList::Chosen);
        list->Popup(anchor.mapToGlobal(QPoint(0, 0)), 120);
        QVERIFY(QTest::qWaitForWindowExposed(list));
        QVERIFY(list->SearchBox());
        QCOMPARE(QApplication::focusWidget(), list->SearchBox());
        // Every opening gives the same rows, tall enough for "(모두)".
        const QRect all = list->List()->visualItemRect(list->List()->item(0));
        QVERIFY(all.height() >= list->List()->fontMetrics().height() + 2);
        heights << all.height();
        // The search ignores case: "ET" matches Beta and beta only, and the fixed row 0 stays
        // visible.
        QTest::keyClicks(list->SearchBox(), QStringLiteral("ET"));
        QStringList shown;
        for (int row = TFilterValueList::FirstValueRow; row < list->List()->count(); ++row)
            if (!list->List()->item(row)->isHidden())
                shown << list->List()->item(row)->text();
        QCOMPARE(shown, QStringList({"Beta", "beta"}));
        QVERIFY(!list->List()->item(0)->isHidden());
        // Return chooses the first visible match, and the Chosen signal carries it as its second
        // argument.
        QTest::keyClick(list->SearchBox(), Qt::Key_Return);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.front().at(1).toString(), QStringLiteral("Beta"));
    }
    // Both openings must lay out their rows at the same height.
    QCOMPARE(heights.at(0), heights.at(1));
}

// Each row gives a setting value, whether it should restore the criteria, and how many alerts it
// should raise. Empty input and a bare "Hex:" fail without an alert; a valid string with a digit
// added, a cut-off string, or malformed digits each raise one alert.
void TestTableFilter::loadFilterString_data()
{
    TFilterCriteria stored;
    stored.AddItem(Item(LogField::Tag, FilterOperator::Like, QStringLiteral("%Foo%")));
    stored.active = true;

    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<int>("alerts");
    QTest::newRow("nothing stored") << QByteArray() << false << 0;
    QTest::newRow("too short for bytes") << QByteArray("Hex:") << false << 0;
    QTest::newRow("valid") << stored.ToFilterString().toLatin1() << true << 0;
    QTest::newRow("not hex") << QByteArray("Hex:ZZZZZZ") << false << 1;
    QTest::newRow("odd digit") << (stored.ToFilterString() + QLatin1Char('0')).toLatin1() << false << 1;
    QTest::newRow("truncated stream") << stored.ToFilterString().left(12).toLatin1() << false << 1;
    QTest::newRow("newer version") << QByteArray("Hex:FF00000000") << false << 1;
}

// Starts from one Level condition and then loads the host's string. When the load fails, the
// existing criteria must survive untouched.
void TestTableFilter::loadFilterString()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, restored);
    QFETCH(int, alerts);

    Fixture f;
    TFilterCriteria present;
    present.AddItem(Item(LogField::Level, FilterOperator::Equal, QStringLiteral("E")));
    f.table->SetCriteria(present);
    f.host.filterString = value;
    f.filter->LoadTableViewFilter();

    QCOMPARE(f.host.alerts.size(), alerts);
    if (alerts)
        QVERIFY(f.host.alerts.front().contains(QStringLiteral("복원")));
    if (restored) {
        // Loading and then saving gives back the same string. The restored condition is switched
        // on, and %Foo% matches 2 rows.
        QCOMPARE(f.Criteria().ToFilterString().toLatin1(), value);
        QCOMPARE(f.filter->cxFilterControl()->Criteria(), f.Criteria());
        QCOMPARE(f.Rows(), 2);
    } else {
        QCOMPARE(f.Criteria(), present);
    }
}

// Empty criteria write nothing, not even the prefix. After Tag <> Foo is added, the saved value
// carries the "Hex:" prefix.
void TestTableFilter::saveFilterString()
{
    Fixture f;
    f.filter->SaveTableViewFilter();
    QVERIFY(f.host.filterString.isEmpty());

    f.Focus(1, LogField::Tag);
    f.filter->actNotEqualFilter->trigger();
    f.filter->SaveTableViewFilter();
    QVERIFY(f.host.filterString.startsWith("Hex:"));
    const TFilterCriteria saved = f.Criteria();

    // Init clears the conditions; Load brings them back.
    f.filter->InitTableViewFilter();
    QVERIFY(f.Criteria().IsEmpty());
    QCOMPARE(f.Criteria().root.join, FilterJoin::And);
    f.filter->LoadTableViewFilter();
    QCOMPARE(f.Criteria(), saved);
    QVERIFY(f.host.alerts.isEmpty());
}

// Files are read from and written to the builder's copy, never to the table's criteria. A failed
// read or write raises one alert and leaves the builder as it was.
void TestTableFilter::criteriaFiles()
{
    Fixture f;
    TFilterControl* builder = f.filter->cxFilterControl();
    builder->AddCondition({});
    // A value with Korean text and % signs checks that the file keeps non-ASCII characters and
    // wildcards.
    builder->SetValue({0}, QStringLiteral("한글 %값%"));
    const TFilterCriteria built = builder->Criteria();
    const QString path = m_tmp.filePath(QStringLiteral("saved.flt"));
    QVERIFY(f.filter->SaveFilterFile(builder, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("Hex:"));

    builder->ClearAll();
    QVERIFY(f.filter->OpenFilterFile(builder, path));
    QCOMPARE(builder->Criteria(), built);
    QVERIFY(f.Criteria().IsEmpty()); // opened into the builder, not applied

    // A file edited by hand keeps working: line ends and blanks around the text.
    const QString edited = m_tmp.filePath(QStringLiteral("edited.flt"));
    QFile editedFile(edited);
    QVERIFY(editedFile.open(QIODevice::WriteOnly));
    // Leading blanks, CRLF line ends and trailing empty lines around the string still read back to
    // the same criteria.
    editedFile.write("  " + built.ToFilterString().toLatin1() + "\r\n\r\n");
    editedFile.close();
    builder->ClearAll();
    QVERIFY(f.filter->OpenFilterFile(builder, edited));
    QCOMPARE(builder->Criteria(), built);

    const QString bad = m_tmp.filePath(QStringLiteral("bad.flt"));
    QFile badFile(bad);
    QVERIFY(badFile.open(QIODevice::WriteOnly));
    badFile.write("not a filter\n");
    badFile.close();
    QVERIFY(!f.filter->OpenFilterFile(builder, bad));
    QVERIFY(!f.filter->OpenFilterFile(builder, m_tmp.filePath(QStringLiteral("missing.flt"))));
    // The unreadable file and the missing file raise one alert each; the builder keeps the
    // criteria it already had.
    QCOMPARE(f.host.alerts.size(), 2);
    QCOMPARE(builder->Criteria(), built);
    QVERIFY(!f.filter->SaveFilterFile(builder, m_tmp.filePath(QStringLiteral("no/such/folder/x.flt"))));
    QCOMPARE(f.host.alerts.size(), 3);
}

// Checks how the main form wires the feature: the table menu, the show command, the table pane,
// and the criteria, width and visibility in the settings.
void TestTableFilter::mainFormWiring()
{
    const auto form = NewForm();
    TTableFilter* filter = form->TableFilter();
    QVERIFY(filter);
    // The table's menu holds the feature's commands, which are not pending.
    const QList<QAction*> menu = form->LogTable()->TableViewMenu()->actions();
    for (QAction* action : filter->MenuActions()) {
        QVERIFY(menu.contains(action));
        QVERIFY(!IsPending(action));
    }
    QCOMPARE(form->findChildren<QAction*>(QStringLiteral("actShowFilterWindow")).size(), 1);
    QCOMPARE(filter->actShowFilterWindow->text(), QStringLiteral("필터"));
    QCOMPARE(filter->actShowFilterWindow->toolTip(), QStringLiteral("필터 컨트롤을 보이거나 숨김니다."));
    QVERIFY(filter->actShowFilterWindow->isCheckable());
    QCOMPARE(filter->actApplyFilter->text(), QStringLiteral("적용"));
    QCOMPARE(form->TablePane()->widget(), filter->TablePane());

    // Settings: criteria, the panel's width and whether it shows.
    form->Config()->FilterString = "Hex:nonsense";
    filter->LoadTableViewFilter();
    QCOMPARE(form->Alerts()->Windows().size(), 1);
    QVERIFY(form->LogTable()->Criteria().IsEmpty());
    TFilterCriteria criteria;
    criteria.AddItem(Item(LogField::Tag, FilterOperator::Equal, QStringLiteral("A")));
    form->LogTable()->SetCriteria(criteria);
    // Gathering the settings writes back the table's criteria together with the panel's defaults:
    // hidden, width 280.
    form->GatherSettings();
    QCOMPARE(form->Config()->FilterString, criteria.ToFilterString().toLatin1());
    QCOMPARE(form->Config()->ShowFilterControl, false);
    QCOMPARE(form->Config()->FilterControl_Width, 280);
}

// A stored width of 50 comes back as 100; a width of 280 is kept as it is.
void TestTableFilter::mainFormFilterControl_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("width");
    QTest::newRow("narrow is raised") << 50 << 100;
    QTest::newRow("kept") << 280 << 280;
}

// Restores the filter panel from the settings, then checks that the show command hides and shows
// the panel and its splitter handle without losing the width.
void TestTableFilter::mainFormFilterControl()
{
    QFETCH(int, stored);
    QFETCH(int, width);

    const auto form = NewForm();
    TTableFilter* filter = form->TableFilter();
    QWidget* panel = filter->pnlFilterControl();
    QSplitterHandle* splitter = filter->cxSplitterFilter();
    QCOMPARE(splitter->objectName(), QStringLiteral("cxSplitterFilter"));
    QCOMPARE(panel->objectName(), QStringLiteral("pnlFilterControl"));

    // While the window is created the command does nothing.
    QVERIFY(form->FormCreating());
    filter->actShowFilterWindow->trigger();
    QVERIFY(!filter->actShowFilterWindow->isChecked());
    QVERIFY(panel->isHidden());

    form->Config()->FilterControl_Width = stored;
    form->Config()->ShowFilterControl = true;
    // Restore sets the width and checks the command before the form is shown; the panel only
    // becomes visible once creation is over.
    filter->RestoreFilterControl();
    QCOMPARE(filter->FilterControlWidth(), width);
    QVERIFY(filter->actShowFilterWindow->isChecked());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!form->FormCreating());
    QTRY_VERIFY(panel->isVisible());
    QVERIFY(splitter->isVisible());
    QCOMPARE(panel->width(), width);
    // The panel sits to the left of the table and holds the docked builder.
    QVERIFY(panel->x() < form->LogTable()->Widget()->x());
    QVERIFY(panel->findChild<TFilterControl*>());

    // Hiding and showing again must restore the same width.
    filter->actShowFilterWindow->trigger();
    QVERIFY(!filter->actShowFilterWindow->isChecked());
    QVERIFY(!panel->isVisible());
    QVERIFY(!splitter->isVisible());
    filter->actShowFilterWindow->trigger();
    QVERIFY(panel->isVisible());
    QVERIFY(splitter->isVisible());
    QCOMPARE(panel->width(), width);

    form->GatherSettings();
    QCOMPARE(form->Config()->FilterControl_Width, width);
    QVERIFY(form->Config()->ShowFilterControl);
}

// QTest::qExec runs initTestCase first and then each test slot in order, with each _data slot
// supplying its test's rows; it returns non-zero if any test failed.
int main(int argc, char** argv)
{
    UseLargeOffscreenScreen();
    QApplication app(argc, argv);
    TestTableFilter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tablefilter.moc"
