/*
 * Qt Test cases that drive TLogTable, its model, view, header and row indicator over a real
 * TRecordStore filled with generated logcat lines. The helpers build lines whose level, tag, pid
 * and message all follow the line number, so expected orders, filters and copied text can be
 * worked out by hand. A Fixture owns the store, the table widget and a FakeHost. The tests flip
 * the FakeHost's flags (capturing, form creating, active editor) before they act. Results are read
 * through model signals and data, the selection model, action states, the clipboard and grabs of
 * painted pixels. Many cases wrap appends in TableView_BeginUpdate and TableView_EndUpdate to
 * check that held-back rows appear only when the bracket closes.
 */
#include "core/blocklayouts.h"
#include "logcat/recordstore.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtablehost.h"
#include "logcat/ui/logtableindicator.h"
#include "logcat/ui/logtablemodel.h"
#include "logcat/ui/logtableview.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Stands in for the editor the host hands out. It keeps the last text passed to SetTextAndHome and
// how many times it was called, so doubleClickIntoEditor can check what reached it.
class FakeEditor : public ITextTarget
{
public:
    void SetTextAndHome(const QString& text) override
    {
        this->text = text;
        ++calls;
    }
    QString text;
    int calls = 0;
};

// Host whose answers are plain public fields. Tests set capturing and formCreating before acting
// and read dataWindowShown afterwards.
class FakeHost : public ILogTableHost
{
public:
    bool FormCreating() const override { return formCreating; }
    bool IsCapturing() const override { return capturing; }
    void ShowDataWindow() override { ++dataWindowShown; }
    ITextTarget* ActiveEditView() override { return editor; }

    bool formCreating = false;
    bool capturing = false;
    int dataWindowShown = 0;
    // Points at an editor local to a test. It stays null until a test assigns one, which is how
    // the no-editor double-click case is reached.
    ITextTarget* editor = nullptr;
};

// "01-15 13:45:07.123 W/Tag3(  103): message 3" with the level cycling D I W E V.
QString Line(int i, QChar level = QChar())
{
    // Index i % 5 picks the level. With the Fixture's records starting at 1, record 1 is I, 2 W, 3
    // E, 4 V and 5 D, and E recurs every fifth record from 3; many expected lists below rest on
    // this.
    static const char levels[] = "DIWEV";
    if (level.isNull())
        level = QLatin1Char(levels[i % 5]);
    // Seconds are i % 60 padded to two digits, %3 is replaced in both places so tag and message
    // share the number, and pid is 100 + i. For example, Line(12) gives "01-15 13:45:12.123
    // W/Tag12(  112): message 12".
    return QStringLiteral("01-15 13:45:%1.123 %2/Tag%3(  %4): message %3")
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(level)
        .arg(i)
        .arg(100 + i);
}

// Appends records first .. first + count - 1 as one TLogLines batch, so the store hands them on as
// a single change; tests count rowsInserted per batch on this.
void AppendBatch(TRecordStore& store, int first, int count)
{
    TLogLines lines;
    for (int i = first; i < first + count; ++i)
        lines.Append(Line(i));
    store.AppendLines(lines);
}

// Reads the RecId column of every model row, top to bottom, giving the order the view shows after
// sorts, filters and deletes.
QStringList RecIds(const TLogTableModel& model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row, int(LogField::RecId)).data().toString();
    return ids;
}

// Pixels of a row's cells in a grab of the viewport.
int CountPixels(const QImage& image, const QRect& rect, const std::function<bool(QColor)>& match)
{
    // Both edges of the rect are inclusive, as QRect::right and QRect::bottom are.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (match(image.pixelColor(x, y)))
                ++n;
    return n;
}

// Styles draw gradients and antialiased text, so colours are compared loosely.
bool Near(QColor a, QColor b)
{
    // Each channel must differ by less than 40. So (255,154,0) matches (230,170,20), but not
    // (180,154,0), whose red is 75 away.
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

bool IsOrange(QColor c)
{
    // Accepts the warning colour (255,154,0) and its antialiased shades, but rejects red
    // (255,0,0), green (0,154,0) and white.
    return c.red() > 200 && c.green() > 110 && c.green() < 190 && c.blue() < 80;
}

// One table with a store and a host, shown in a window of its own.
struct Fixture
{
    // The field list is created before the first batch, and rows = 0 appends an empty batch that
    // leaves the table empty. Records are numbered from 1, so row r holds record r + 1 until
    // something reorders or removes rows.
    explicit Fixture(int rows = 0)
    {
        store.CreateFieldList();
        AppendBatch(store, 1, rows);
        table = std::make_unique<TLogTable>(&store, &host);
        // A fixed size keeps visual rects, scroll ranges and pixel counts the same from run to
        // run.
        table->Widget()->resize(700, 300);
    }
    // Tests that grab pixels, click or scroll call this first; qWaitForWindowExposed fails the
    // test if the window never appears.
    void Show()
    {
        table->Widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(table->Widget()));
    }
    TLogTableView* View() const { return table->View(); }
    TLogTableModel* Model() const { return table->Model(); }
    QModelIndex Index(int row, LogField field) const { return Model()->index(row, int(field)); }
    // Selects the cell block from (top, left) to (bottom, right). By default the flags add to the
    // existing selection; ClearAndSelect replaces it.
    void Select(int top, int bottom, LogField left, LogField right,
                QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select)
    {
        View()->selectionModel()->select(QItemSelection(Index(top, left), Index(bottom, right)), flags);
    }
    // Each row is selected from RecId to Text, all seven columns, so SelectedRows and whole-row
    // copying treat it as a full row.
    void SelectRows(std::initializer_list<int> rows)
    {
        for (int row : rows)
            Select(row, row, LogField::RecId, LogField::Text);
    }

    // store and host are declared before table, so the table is destroyed first, while both are
    // still alive.
    TRecordStore store;
    FakeHost host;
    std::unique_ptr<TLogTable> table;
};

// Record numbers in the order "Tag<n>" sorts by bytes: 1, 10, 11, ..., 2, 20, ...
QStringList ByTag(QList<int> ids, bool descending = false)
{
    // Compares the decimal text of each number as bytes, which matches how the Tag column sorts:
    // [1, 2, 10, 11] becomes 1, 10, 11, 2.
    std::sort(ids.begin(), ids.end(),
              [](int a, int b) { return QByteArray::number(a) < QByteArray::number(b); });
    // Descending is the exact reverse of ascending, since no two tags are equal.
    if (descending)
        std::reverse(ids.begin(), ids.end());
    QStringList list;
    for (int id : ids)
        list << QString::number(id);
    return list;
}

// Inclusive at both ends: Range(1, 3) is 1, 2, 3.
QList<int> Range(int first, int last)
{
    QList<int> ids;
    for (int i = first; i <= last; ++i)
        ids << i;
    return ids;
}

void ClickHeader(QTableView* view, LogField column)
{
    QHeaderView* header = view->horizontalHeader();
    // Aims at the middle of the section in header viewport coordinates, so the click lands on that
    // column even when the header is scrolled.
    const int x = header->sectionViewportPosition(int(column)) + header->sectionSize(int(column)) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// The records of the selected rows and of the current cell.
QStringList SelectedIds(TLogTable& table)
{
    QStringList ids;
    // Maps each row number to its record, so the checks still hold after a sort or insert moves
    // the row.
    for (int row : table.SelectedRows())
        ids << table.Model()->index(row, 0).data().toString();
    return ids;
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows of the data-driven test
// with the same name.
class TestLogTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modelFollowsStoreUnderTester();
    void bracketAnnouncesRowsOnce();
    void bracketCallsAreIdempotent();
    void fieldsHeadersAndColours();
    void levelColourAndSelectionDrawing();
    void indicatorNumbersFollowVisibleRows();
    void rowHeights();
    void autoScrollRules_data();
    void autoScrollRules();
    void autoScrollCommand();
    void autoScrollMakesLastRowCurrent_data();
    void autoScrollMakesLastRowCurrent();
    void deleteSelectedRows();
    void clearKeepsStoreOpen();
    void copySelection();
    void copyCommandFillsClipboard();
    void deleteKeyOnlyInTable();
    void popupEnabling();
    void doubleClickIntoEditor();
    void headerClicksCycleSort();
    void sortedBatchKeepsSelection();
    void sortInsideCaptureBracket();
    void criteriaFilterTheTable();
    void errorAndCrashKeys_data();
    void errorAndCrashKeys();
    void crashMarkInIndicator();
    void foundRowShowsWhatFollows();
    void keysSelectRows_data();
    void keysSelectRows();
    void resetKeepsPlace_data();
    void resetKeepsPlace();
    void longSortRunsOnWorker();
    void storeChangesDuringSort();
    void loadingTextWhileEmpty();
    void sortMarkPointsUpForAscending();
    void namesFilledRepaint();
};

// Drives the model straight from the store, with QAbstractItemModelTester checking every signal it
// emits for consistency.
void TestLogTable::modelFollowsStoreUnderTester()
{
    TRecordStore store;
    store.CreateFieldList();
    TLogTableModel model(&store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // A single line and a 49-line batch give two rowsInserted signals. The second signal's
    // arguments are parent, first and last, here rows 1 .. 49.
    store.AppendLogLine(Line(1));
    AppendBatch(store, 2, 49);
    QCOMPARE(model.rowCount(), 50);
    QCOMPARE(inserted.size(), 2); // one per store batch, not one per line
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(inserted.at(1).at(2).toInt(), 49);

    // Inside BeginUpdate both batches are held back: rowCount stays at 50, and EndUpdate announces
    // all 20 rows in one insert, the third.
    model.BeginUpdate();
    AppendBatch(store, 51, 10);
    AppendBatch(store, 61, 10);
    QCOMPARE(model.rowCount(), 50);
    model.EndUpdate();
    QCOMPARE(model.rowCount(), 70);
    QCOMPARE(inserted.size(), 3);

    // Indices 0, 5 and 69 are records 1, 6 and 70. The deletion arrives as one model reset and
    // leaves 67 rows headed by record 2.
    store.DeleteRecords({TRecordIndex{0}, TRecordIndex{5}, TRecordIndex{69}});
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 67);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("2"));

    // A row filter: only even message numbers stay visible.
    store.SetRowFilter([](const TRecordStore& s, TRecordIndex r) { return s.RecId(r) % 2 == 0; });
    // The row count is compared with the store's visible count rather than a fixed number, since
    // the filter also applies to records already present.
    QCOMPARE(model.rowCount(), int(store.VisibleCount()));
    AppendBatch(store, 71, 4); // recids 71..74: two of them pass
    QCOMPARE(model.rowCount(), int(store.VisibleCount()));
    // The last visible row is 74, so visible rows from a later batch are appended after the
    // earlier visible ones.
    QCOMPARE(model.index(model.rowCount() - 1, 0).data().toString(), QStringLiteral("74"));

    // RemoveAll empties the model. Then the filter is cleared and the field list rebuilt, and the
    // same model picks up the new records numbered 1 .. 3 again.
    store.RemoveAll();
    QCOMPARE(model.rowCount(), 0);
    store.SetRowFilter({});
    store.CreateFieldList();
    AppendBatch(store, 1, 3);
    QCOMPARE(RecIds(model), QStringList({"1", "2", "3"}));
}

// Three store changes go into one bracket, all after the Fixture's 5 rows: 100 lines, one single
// line, then 20 more.
void TestLogTable::bracketAnnouncesRowsOnce()
{
    Fixture f(5);
    QSignalSpy inserted(f.Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(f.Model(), &QAbstractItemModel::modelReset);

    f.table->TableView_BeginUpdate();
    QVERIFY(f.table->IsTableView_BeginUpdating());
    AppendBatch(f.store, 6, 100);
    f.store.AppendLogLine(Line(106));
    AppendBatch(f.store, 107, 20);
    // Nothing reaches the model or the view's vertical header while the bracket is open.
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(f.Model()->rowCount(), 5);
    QCOMPARE(f.View()->verticalHeader()->count(), 5);

    f.table->TableView_EndUpdate();
    QVERIFY(!f.table->IsTableView_BeginUpdating());
    QCOMPARE(inserted.size(), 1);
    // One insert covers rows 5 .. 125, because 100 + 1 + 20 = 121 held-back rows follow the 5
    // shown, for 126 in total.
    QCOMPARE(inserted.at(0).at(1).toInt(), 5);
    QCOMPARE(inserted.at(0).at(2).toInt(), 125);
    QCOMPARE(f.View()->verticalHeader()->count(), 126);

    // A reset inside the bracket shows at once; what follows waits for the end.
    f.table->TableView_BeginUpdate();
    // The clear command inside the open bracket resets the model at once. The 7 lines appended
    // after it stay held until EndUpdate, which brings the second rowsInserted.
    f.table->actClearTableView->trigger();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(f.Model()->rowCount(), 0);
    AppendBatch(f.store, 200, 7);
    QCOMPARE(f.Model()->rowCount(), 0);
    f.table->TableView_EndUpdate();
    QCOMPARE(f.Model()->rowCount(), 7);
    QCOMPARE(inserted.size(), 2);
}

// Checks that the bracket acts as a flag rather than a counter: extra begins and a stray end do
// not unbalance it.
void TestLogTable::bracketCallsAreIdempotent()
{
    Fixture f(2);
    f.table->TableView_EndUpdate(); // closing a bracket that is not open does nothing
    f.table->TableView_BeginUpdate();
    f.table->TableView_BeginUpdate();
    AppendBatch(f.store, 3, 3);
    f.table->TableView_EndUpdate(); // one end closes both begins
    QCOMPARE(f.Model()->rowCount(), 5);
    // With the bracket closed, a batch shows at once.
    AppendBatch(f.store, 6, 1);
    QCOMPARE(f.Model()->rowCount(), 6);

    // The delete command brackets the model itself; the capture's bracket stays open.
    f.table->TableView_BeginUpdate();
    f.SelectRows({0});
    // Deleting row 0 leaves 5 rows while the capture's bracket stays open. The 2 records appended
    // next wait, and only EndUpdate brings the count to 7.
    f.table->actDeleteSelectRowExecute();
    QVERIFY(f.table->IsTableView_BeginUpdating());
    AppendBatch(f.store, 7, 2);
    QCOMPARE(f.Model()->rowCount(), 5);
    f.table->TableView_EndUpdate();
    QCOMPARE(f.Model()->rowCount(), 7);
}

// Checks column headers, cell text, alignment, read-only flags and level colours straight from the
// model, with no view.
void TestLogTable::fieldsHeadersAndColours()
{
    TRecordStore store;
    store.CreateFieldList();
    // The ActivityManager line has no app name, so the app column of row 0 is empty.
    store.AppendLogLine(QStringLiteral("01-15 13:45:07.123 D/ActivityManager(  345): Start proc"));
    for (const char* level : {"E", "I", "W", "V", "F"})
        store.AppendLogLine(QStringLiteral("01-15 13:45:07.123 %1/T(1): x").arg(QLatin1String(level)));
    // A divider line with no level or tag still becomes a record, row 6, which is checked below
    // for having no foreground colour.
    store.AppendLogLine(QStringLiteral("--------- beginning of main"));
    TLogTableModel model(&store);

    const QStringList headers = {"RecId", "level", "time", "pid", "app", "tag", "text"};
    QCOMPARE(model.columnCount(), 7);
    for (int c = 0; c < 7; ++c)
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers.at(c));

    const QStringList row0 = {"1", "D", "01-15 13:45:07.123", "345", "", "ActivityManager", "Start proc"};
    for (int c = 0; c < 7; ++c)
        QCOMPARE(model.index(0, c).data().toString(), row0.at(c));
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QVERIFY(!(model.flags(model.index(0, 6)) & Qt::ItemIsEditable));

    const QList<QColor> expected = {
        QColor(0, 0, 170), QColor(255, 0, 0), QColor(0, 154, 0), QColor(255, 154, 0),
        QColor(),          QColor(),          QColor()};
    for (int row = 0; row < expected.size(); ++row) {
        for (int c = 0; c < 7; ++c) { // every cell of the row, not just the level
            const QVariant v = model.index(row, c).data(Qt::ForegroundRole);
            if (expected.at(row).isValid())
                QCOMPARE(v.value<QBrush>().color(), expected.at(row));
            else
                QVERIFY2(!v.isValid(), qPrintable(QString::number(row)));
        }
    }
}

// All four records are W, so every unselected row draws its text in the warning orange. Row 1 is
// selected across all seven columns before the viewport is grabbed.
void TestLogTable::levelColourAndSelectionDrawing()
{
    TRecordStore store;
    store.CreateFieldList();
    for (int i = 0; i < 4; ++i)
        store.AppendLogLine(Line(i, QLatin1Char('W')));
    FakeHost host;
    TLogTable table(&store, &host);
    table.Widget()->resize(700, 200);
    table.Widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(table.Widget()));
    TLogTableView* view = table.View();
    view->selectionModel()->select(QItemSelection(table.Model()->index(1, 0), table.Model()->index(1, 6)),
                                   QItemSelectionModel::Select);

    const QImage image = view->viewport()->grab().toImage();
    // Spans the whole viewport width at the row's height, trimmed by one pixel at the top and
    // bottom to keep grid lines and neighbouring rows out.
    auto rowRect = [&](int row) {
        const QRect r = view->visualRect(table.Model()->index(row, int(LogField::Text)));
        return QRect(0, r.top() + 1, view->viewport()->width(), r.height() - 2);
    };
    QVERIFY(CountPixels(image, rowRect(0), IsOrange) > 20);
    QVERIFY(CountPixels(image, rowRect(2), IsOrange) > 20);
    // The selected row draws its text in the highlighted-text colour, so no orange pixel is left
    // in it.
    QCOMPARE(CountPixels(image, rowRect(1), IsOrange), 0);
    const QColor highlight = view->palette().color(QPalette::Highlight);
    const QColor highlightedText = view->palette().color(QPalette::HighlightedText);
    const QRect selected = rowRect(1);
    // More highlight pixels than one scan line's width shows that the background was filled, not
    // just outlined. The text check is loose because glyphs are antialiased.
    QVERIFY(CountPixels(image, selected, [&](QColor c) { return c == highlight; }) > selected.width());
    QVERIFY(CountPixels(image, selected, [&](QColor c) { return Near(c, highlightedText); }) > 10);
    // Only the text colour follows the level; the background stays.
    const QColor base = view->palette().color(QPalette::Base);
    QVERIFY(CountPixels(image, rowRect(0), [&](QColor c) { return c == base; }) > rowRect(0).width());
}

// Deletes and filters rows, then checks that the indicator numbers them by visible position from 1
// rather than by record. Pixel grabs then check how plain and selected rows are painted.
void TestLogTable::indicatorNumbersFollowVisibleRows()
{
    Fixture f(10);
    f.Show();
    TLogTableIndicator* indicator = f.View()->Indicator();
    QCOMPARE(indicator->width(), TLogTableIndicator::Width);

    f.SelectRows({1, 3, 4});
    // Rows 1, 3 and 4 hold records 2, 4 and 5. The 7 rows left are numbered 1 .. 7 in the vertical
    // header.
    f.table->actDeleteSelectRowExecute();
    QCOMPARE(RecIds(*f.Model()), QStringList({"1", "3", "6", "7", "8", "9", "10"}));
    QCOMPARE(indicator->count(), 7);
    for (int row = 0; row < 7; ++row)
        QCOMPARE(f.Model()->headerData(row, Qt::Vertical).toInt(), row + 1);

    // Only records 7 .. 10 pass, and the first visible row is numbered 1 even though it holds
    // record 7.
    f.store.SetRowFilter([](const TRecordStore& s, TRecordIndex r) { return s.RecId(r) > 6; });
    QCOMPARE(indicator->count(), 4);
    QCOMPARE(f.Model()->headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(f.Index(0, LogField::RecId).data().toString(), QStringLiteral("7"));

    // Plain rows are drawn in the button-face colour, a selected row highlighted.
    f.SelectRows({2});
    QWidget* window = f.table->Widget();
    const QImage image = window->grab().toImage();
    // Percentage of a section's pixels that match.
    auto sectionCount = [&](int row, const std::function<bool(QColor)>& match) {
        // Maps the section's top-left corner from the indicator viewport into the window, then
        // insets 2 pixels on each side to skip the borders.
        const QPoint topLeft =
            indicator->viewport()->mapTo(window, QPoint(0, indicator->sectionViewportPosition(row)));
        const QRect r(topLeft + QPoint(2, 2), QSize(indicator->width() - 4, indicator->sectionSize(row) - 4));
        // Integer percentage: an area of 20 x 13 with 200 matching pixels gives 200 * 100 / 20 /
        // 13 = 76.
        return CountPixels(image, r, match) * 100 / r.width() / r.height();
    };
    const QColor highlight = indicator->palette().color(QPalette::Highlight);
    const QColor button = indicator->palette().color(QPalette::Button);
    // The header style shades the colour, so the hue is what is compared.
    auto highlighted = [&](QColor c) {
        return c.hsvSaturation() > 60 && qAbs(c.hsvHue() - highlight.hsvHue()) < 20;
    };
    auto buttonFace = [&](QColor c) { return Near(c, button); };
    // Rows 0, 1 and 3 are unselected, so they must be mostly button face with no highlight hue;
    // row 2 was selected above.
    for (int row : {0, 1, 3}) {
        QVERIFY(sectionCount(row, buttonFace) > 50);
        QCOMPARE(sectionCount(row, highlighted), 0);
    }
    QVERIFY(sectionCount(2, highlighted) > 50);
}

void TestLogTable::rowHeights()
{
    TRecordStore store;
    store.CreateFieldList();
    for (int i = 0; i < 3; ++i)
        store.AppendLogLine(Line(i));
    // The message holds two embedded line breaks and is passed as bytes, giving one record whose
    // text has three lines; at first it still gets the fixed height of 17.
    store.AppendLogLine(QByteArrayView("01-15 13:45:07.123 I/T(1): first\nsecond\nthird"));
    FakeHost host;
    TLogTable table(&store, &host);
    table.Widget()->resize(700, 300);
    table.Widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(table.Widget()));
    TLogTableView* view = table.View();

    QCOMPARE(view->rowHeight(0), 17);
    QCOMPARE(view->rowHeight(3), 17);
    QCOMPARE(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    view->SetCellAutoHeight(true);
    // QTRY_VERIFY polls, because the resize may happen after the call returns. More than 34 pixels
    // means the extra lines got room.
    QTRY_VERIFY(view->rowHeight(3) > 2 * 17);
    view->SetCellAutoHeight(false);
    // Switching auto height off puts every row back to CellHeight, and rows appended later, such
    // as row 5, get it too.
    for (int row = 0; row < 4; ++row)
        QCOMPARE(view->rowHeight(row), TLogTableView::CellHeight);
    AppendBatch(store, 10, 2);
    QCOMPARE(view->rowHeight(5), TLogTableView::CellHeight);
}

// Click, wheel and select are each tried twice. While capturing they are expected to switch auto
// scroll off; while idle it stays on. Emptying the selection while capturing is expected to leave
// it on.
void TestLogTable::autoScrollRules_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("capturing");
    QTest::addColumn<bool>("expectOn");
    for (const char* event : {"click", "wheel", "select"}) {
        QTest::addRow("%s while capturing", event) << QString::fromLatin1(event) << true << false;
        QTest::addRow("%s while idle", event) << QString::fromLatin1(event) << false << true;
    }
    QTest::addRow("selection emptied while capturing") << "deselect" << true << true;
}

void TestLogTable::autoScrollRules()
{
    QFETCH(QString, event);
    QFETCH(bool, capturing);
    QFETCH(bool, expectOn);
    Fixture f(30);
    f.Show();
    TLogTableView* view = f.View();
    const QModelIndex cell = f.Index(2, LogField::Tag);
    // Select the cell first, so that the click below changes no selection and
    // only the click rule can act.
    view->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect);
    view->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    // Set before the action is checked, so the event below is judged with this row's capture
    // state.
    f.host.capturing = capturing;
    f.table->actAutoScroll->setChecked(true);

    if (event == QLatin1String("click")) {
        // The click hits the cell that is already selected, and the assertion confirms the
        // selection is still that one cell.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList({cell}));
    } else if (event == QLatin1String("wheel")) {
        const QPointF pos = view->viewport()->rect().center();
        // One wheel notch down (angle delta -120) with no pixel delta, sent straight to the
        // viewport instead of through the event loop.
        QWheelEvent wheel(pos, view->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
    } else if (event == QLatin1String("select")) {
        f.SelectRows({5});
    } else if (event == QLatin1String("deselect")) {
        view->clearSelection();
    }
    // Auto scroll was on before the event, so an expectOn of false means the event alone switched
    // it off.
    QCOMPARE(f.table->actAutoScroll->isChecked(), expectOn);
}

// Checks the action's shortcut, status tip and icons, then checks that it cannot be switched on
// while the host reports a form being created.
void TestLogTable::autoScrollCommand()
{
    Fixture f(100);
    f.Show();
    f.host.capturing = true;
    QAction* action = f.table->actAutoScroll;
    QVERIFY(action->isCheckable());
    QCOMPARE(action->shortcut(), QKeySequence(Qt::Key_F4));
    QCOMPARE(action->statusTip(), QStringLiteral("그리드를 자동스크롤 합니다."));
    // Each of the four commands must have an icon; the object name in the failure message tells
    // which one lacks it.
    for (QAction* a :
         {action, f.table->actClearTableView, f.table->actDeleteSelectRow, f.table->actTableViewCopy})
        QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));

    f.host.formCreating = true;
    // Triggering a checkable action would toggle it on, but while formCreating is true it ends up
    // unchecked.
    action->trigger();
    QVERIFY(!action->isChecked());

    f.host.formCreating = false;
    action->trigger();
    QVERIFY(action->isChecked());
    // Switching it on while capturing makes the last of the 100 rows current at once.
    QCOMPARE(f.View()->currentIndex().row(), 99);
    action->trigger();
    QVERIFY(!action->isChecked());
}

// Only capturing with auto scroll on moves the current cell; either condition alone leaves it on
// row 3.
void TestLogTable::autoScrollMakesLastRowCurrent_data()
{
    QTest::addColumn<bool>("capturing");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("moves");
    QTest::newRow("capturing, on") << true << true << true;
    QTest::newRow("capturing, off") << true << false << false;
    QTest::newRow("idle, on") << false << true << false;
}

void TestLogTable::autoScrollMakesLastRowCurrent()
{
    QFETCH(bool, capturing);
    QFETCH(bool, on);
    QFETCH(bool, moves);
    Fixture f(200);
    f.Show();
    f.host.capturing = capturing;
    f.table->actAutoScroll->setChecked(on);
    // Row 3 is made current without being selected, so the test can tell whether
    // TableView_AutoScroll moved it.
    f.View()->selectionModel()->setCurrentIndex(f.Index(3, LogField::Tag), QItemSelectionModel::NoUpdate);

    f.table->TableView_AutoScroll();
    QScrollBar* bar = f.View()->verticalScrollBar();
    // When it moves, the current cell keeps its Tag column and lands on row 199. The scroll bar
    // goes to its end, and the selection is cleared.
    if (moves) {
        QCOMPARE(f.View()->currentIndex(), f.Index(199, LogField::Tag));
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->maximum() > 0);
        QVERIFY(!f.View()->selectionModel()->hasSelection());
        QVERIFY(f.table->actAutoScroll->isChecked()); // its own move does not switch it off
    } else {
        QCOMPARE(f.View()->currentIndex().row(), 3);
        QCOMPARE(bar->value(), 0);
    }

    // Rows held back by the capture's bracket are not scrolled to yet.
    if (moves) {
        // The 10 records appended inside the bracket are not in the model yet, so a scroll then
        // still stops at row 199. After EndUpdate it reaches row 209.
        f.table->TableView_BeginUpdate();
        AppendBatch(f.store, 201, 10);
        f.table->TableView_AutoScroll();
        QCOMPARE(f.View()->currentIndex().row(), 199);
        f.table->TableView_EndUpdate();
        f.table->TableView_AutoScroll();
        QCOMPARE(f.View()->currentIndex().row(), 209);
    }
}

void TestLogTable::deleteSelectedRows()
{
    Fixture f(8);
    f.Show();
    // Two whole rows and a block that touches rows 5 and 6.
    f.SelectRows({0, 2});
    f.Select(5, 6, LogField::Tag, LogField::Text);
    // A partly selected row counts the same as a whole one, so rows 0, 2, 5 and 6 are reported;
    // they hold records 1, 3, 6 and 7.
    QCOMPARE(f.table->SelectedRows(), std::vector<int>({0, 2, 5, 6}));
    QSignalSpy reset(f.Model(), &QAbstractItemModel::modelReset);
    f.table->actDeleteSelectRow->trigger();
    QCOMPARE(reset.size(), 1); // all at once
    // The rows left hold records 2, 4, 5 and 8, the store itself shrinks to 4 records, and no
    // selection is left behind.
    QCOMPARE(RecIds(*f.Model()), QStringList({"2", "4", "5", "8"}));
    QCOMPARE(f.store.RecordCount(), 4);
    QVERIFY(!f.View()->selectionModel()->hasSelection());

    // Nothing selected: nothing deleted.
    f.table->actDeleteSelectRow->trigger();
    QCOMPARE(f.store.RecordCount(), 4);
}

// F2 empties the table but leaves the store open, so the next line appended shows up as the single
// row.
void TestLogTable::clearKeepsStoreOpen()
{
    Fixture f(5);
    QCOMPARE(f.table->actClearTableView->shortcut(), QKeySequence(Qt::Key_F2));
    f.table->actClearTableView->trigger();
    QCOMPARE(f.Model()->rowCount(), 0);
    QVERIFY(f.store.IsOpen());
    f.store.AppendLogLine(Line(9));
    QCOMPARE(f.Model()->rowCount(), 1);
}

void TestLogTable::copySelection()
{
    Fixture f(6);
    // With nothing selected the copy text is an empty string, with no line break.
    QCOMPARE(f.table->SelectionText(), QString());

    // A block: only its columns, rows in view order, no line break at the end.
    f.Select(3, 4, LogField::Tag, LogField::Text);
    // Row 1 is added after the block over rows 3 and 4, yet the expected text starts with record
    // 2, then 4 and 5. Cells are joined by tabs and rows by CRLF.
    f.Select(1, 1, LogField::Tag, LogField::Text);
    QCOMPARE(f.table->SelectionText(),
             QStringLiteral("Tag2\tmessage 2\r\nTag4\tmessage 4\r\nTag5\tmessage 5"));

    // Whole rows: every visible column.
    f.View()->clearSelection();
    // Rows 2 and 0 hold records 3 and 1. With Time and App hidden, each line has RecId, level,
    // pid, tag and text, so record 1 reads 1, I, 101, Tag1, message 1, separated by tabs.
    f.SelectRows({2, 0});
    f.View()->setColumnHidden(int(LogField::Time), true);
    f.View()->setColumnHidden(int(LogField::App), true);
    QCOMPARE(f.table->SelectionText(),
             QStringLiteral("1\tI\t101\tTag1\tmessage 1\r\n3\tE\t103\tTag3\tmessage 3"));
}

void TestLogTable::copyCommandFillsClipboard()
{
    Fixture f(3);
    f.Select(0, 0, LogField::Text, LogField::Text);
    // The clipboard is filled first, so the check proves the copy command replaced its text with
    // the single selected cell.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    f.table->actTableViewCopy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("message 1"));
}

// A line edit placed above the rows shares the window. Delete must edit its text while it has
// focus, and delete the selected record only while the table has focus.
void TestLogTable::deleteKeyOnlyInTable()
{
    Fixture f(4);
    auto* edit = new QLineEdit(QStringLiteral("abc"));
    f.table->InsertAboveRows(edit);
    f.Show();
    // The window must be active for focus changes and key clicks to reach the widgets.
    QApplication::setActiveWindow(f.table->Widget());
    QVERIFY(QTest::qWaitForWindowActive(f.table->Widget()));
    f.SelectRows({1});

    edit->setFocus();
    edit->setCursorPosition(0);
    // Delete at cursor position 0 removes the "a", and no record is deleted.
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("bc"));
    QCOMPARE(f.store.RecordCount(), 4);

    f.View()->setFocus();
    QTest::keyClick(f.View(), Qt::Key_Delete);
    QCOMPARE(f.store.RecordCount(), 3);

    f.Select(0, 0, LogField::Tag, LogField::Tag, QItemSelectionModel::ClearAndSelect);
    // Record 2 was deleted above, so row 0 is still record 1, and Ctrl+C with the view focused
    // copies its single Tag cell.
    QTest::keySequence(f.View(), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Tag1"));
}

// The menu is built from the table's own copy and delete commands plus the paste, filter and file
// actions passed in, grouped by separators. The test then checks which entries are enabled for
// each kind of selection.
void TestLogTable::popupEnabling()
{
    Fixture f(0);
    QList<QAction*> paste = {new QAction("p1", this), new QAction("p2", this)};
    QList<QAction*> filter;
    for (int i = 0; i < 4; ++i)
        filter << new QAction(QStringLiteral("f%1").arg(i), this);
    QList<QAction*> file = {new QAction("open", this), new QAction("save", this)};
    // save starts disabled and stays disabled in every state checked below.
    file[1]->setEnabled(false);

    const auto captions = [&] {
        QStringList list;
        for (QAction* a : f.table->TableViewMenu()->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    };
    AppendBatch(f.store, 1, 3);
    f.SelectRows({0});
    // SetMenuActions is called after the rows exist and one row is selected.
    f.table->SetMenuActions(paste, filter, file);
    QCOMPARE(captions(), QStringList({"복사", "p1", "p2", "-", "f0", "f1", "f2", "f3", "-",
                                      "레코드 삭제 (Del)", "-", "open", "save"}));
    // p2 is marked with the "pending" property, and it stays disabled in every state checked
    // below.
    paste[1]->setProperty("pending", true);
    auto states = [&] {
        QList<bool> s;
        for (QAction* a : QList<QAction*>{f.table->actTableViewCopy} + paste + filter +
                              QList<QAction*>{f.table->actDeleteSelectRow} + file)
            s << a->isEnabled();
        return s;
    };
    //                        copy  p1     p2     f0..f3                      del    open  save
    f.table->pmTableViewPopup();
    // With one row selected, everything except p2 and save is enabled.
    QCOMPARE(states(), QList<bool>({true, true, false, true, true, true, true, true, true, false}));
    f.SelectRows({2});
    f.table->pmTableViewPopup();
    // With two rows selected, the four filter actions switch off, while copy, p1 and delete stay
    // on.
    QCOMPARE(states(), QList<bool>({true, true, false, false, false, false, false, true, true, false}));
    // Two cells of one row count as one row.
    f.View()->clearSelection();
    f.Select(1, 1, LogField::Tag, LogField::Text);
    f.table->pmTableViewPopup();
    QCOMPARE(states(), QList<bool>({true, true, false, true, true, true, true, true, true, false}));

    // After the clear, copy, p1, the filters and delete all switch off; only open stays enabled.
    f.table->actClearTableView->trigger();
    f.table->pmTableViewPopup();
    QCOMPARE(states(), QList<bool>({false, false, false, false, false, false, false, false, true, false}));

    // Del and Ctrl+C work again once the menu has closed.
    QMenu* menu = f.table->TableViewMenu();
    // Opening and then hiding the menu turns copy and delete back on even though the table is
    // still empty, so their shortcuts are not left disabled by the last popup check.
    menu->popup(QPoint(10, 10));
    menu->hide();
    QVERIFY(f.table->actTableViewCopy->isEnabled());
    QVERIFY(f.table->actDeleteSelectRow->isEnabled());
}

void TestLogTable::doubleClickIntoEditor()
{
    TRecordStore store;
    store.CreateFieldList();
    // The message has leading spaces and a trailing tab, and the editor is expected to receive it
    // with both trimmed off.
    store.AppendLogLine(QByteArrayView("01-15 13:45:07.123 I/T(1):   {\"a\":1}\t"));
    store.AppendLogLine(Line(2));
    FakeHost host;
    FakeEditor editor;
    TLogTable table(&store, &host);
    table.Widget()->resize(700, 200);
    table.Widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(table.Widget()));
    QWidget* viewport = table.View()->viewport();
    const QPoint cell0 = table.View()->visualRect(table.Model()->index(0, int(LogField::Tag))).center();

    // No editor yet: only the data window is shown.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell0);
    QCOMPARE(host.dataWindowShown, 1);

    host.editor = &editor;
    // A right-button double click does nothing at all: the editor gets no call and the data window
    // is not shown.
    QTest::mouseDClick(viewport, Qt::RightButton, {}, cell0);
    QCOMPARE(editor.calls, 0);
    QCOMPARE(host.dataWindowShown, 1);

    // With an editor present, a left double click sends it the trimmed text and also shows the
    // data window, for the second time.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell0);
    QCOMPARE(editor.calls, 1);
    QCOMPARE(editor.text, QStringLiteral("{\"a\":1}"));
    QCOMPARE(host.dataWindowShown, 2);

    // Below the last row is no data row.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(100, viewport->height() - 5));
    QCOMPARE(editor.calls, 1);
    QCOMPARE(host.dataWindowShown, 2);
}

// Clicking the same header cycles through ascending, descending and unsorted; a click on a
// different header starts at ascending. Each step must emit SortChanged once and keep record 3
// selected and current.
void TestLogTable::headerClicksCycleSort()
{
    Fixture f(30);
    f.Show();
    QAbstractItemModelTester tester(f.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy sortChanged(f.table.get(), &TLogTable::SortChanged);
    QHeaderView* header = f.View()->horizontalHeader();
    // The table's header draws its own mark (▲ ascending, ▼ descending).
    QVERIFY(qobject_cast<TLogTableHeader*>(header));
    QCOMPARE(header->sortIndicatorSection(), -1);
    // Only the Tag cell of row 2, record 3, is selected and current, so the checks below show it
    // following its record.
    f.Select(2, 2, LogField::Tag, LogField::Tag);
    f.View()->selectionModel()->setCurrentIndex(f.Index(2, LogField::Tag), QItemSelectionModel::NoUpdate);

    struct Step
    {
        LogField column;
        int indicator; // -1: none
        Qt::SortOrder order;
        QStringList ids;
    };
    // Before any sort the rows hold records 1 .. 30 in order.
    const QStringList recordOrder = RecIds(*f.Model());
    QStringList reversed = recordOrder;
    std::reverse(reversed.begin(), reversed.end());
    // Pid ascending equals record order because each pid is 100 + the record number; RecId
    // descending is its exact reverse.
    const QList<Step> steps = {
        {LogField::Tag, int(LogField::Tag), Qt::AscendingOrder, ByTag(Range(1, 30))},
        {LogField::Tag, int(LogField::Tag), Qt::DescendingOrder, ByTag(Range(1, 30), true)},
        {LogField::Tag, -1, Qt::AscendingOrder, recordOrder},
        {LogField::Pid, int(LogField::Pid), Qt::AscendingOrder, recordOrder}, // 101..130 as numbers
        {LogField::Tag, int(LogField::Tag), Qt::AscendingOrder, ByTag(Range(1, 30))},
        {LogField::RecId, int(LogField::RecId), Qt::AscendingOrder, recordOrder},
        {LogField::RecId, int(LogField::RecId), Qt::DescendingOrder, reversed},
        {LogField::RecId, -1, Qt::AscendingOrder, recordOrder},
    };
    int changes = 0;
    for (const Step& step : steps) {
        ClickHeader(f.View(), step.column);
        QCOMPARE(header->sortIndicatorSection(), step.indicator);
        if (step.indicator >= 0) {
            QCOMPARE(header->sortIndicatorOrder(), step.order);
            // Sort().column is an optional, so it is dereferenced only when the header shows an
            // indicator.
            QCOMPARE(*f.table->Sort().column, step.column);
            QCOMPARE(f.table->Sort().descending, step.order == Qt::DescendingOrder);
        } else {
            QVERIFY(!f.table->Sort().column);
        }
        QCOMPARE(sortChanged.size(), ++changes);
        QCOMPARE(RecIds(*f.Model()), step.ids);
        // The click selected no column; the chosen cell and the current cell
        // went along with their record.
        QCOMPARE(SelectedIds(*f.table), QStringList{"3"});
        QCOMPARE(f.View()->selectionModel()->selectedIndexes().size(), 1);
        QCOMPARE(f.View()->currentIndex().data().toString(), QStringLiteral("Tag3"));
    }

    // The model's own sort call goes the same way and moves the indicator.
    f.Model()->sort(int(LogField::Text), Qt::DescendingOrder);
    QCOMPARE(header->sortIndicatorSection(), int(LogField::Text));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // A column of -1 clears the sort and removes the indicator.
    f.Model()->sort(-1);
    QCOMPARE(header->sortIndicatorSection(), -1);
}

// A capture's batch lands in the middle of a sorted table: the rows the user
// chose and the current cell stay on their records.
void TestLogTable::sortedBatchKeepsSelection()
{
    Fixture f(20);
    f.Show();
    QAbstractItemModelTester tester(f.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.table->SetSort({LogField::Tag, false});
    // Sorted by tag bytes, the rows hold records 1, 10 .. 19, 2, 20, 3, 4 .. 9.
    QCOMPARE(RecIds(*f.Model()), ByTag(Range(1, 20)));
    // Tag5 and Tag9 as whole rows, a block over Tag2 .. Tag3 (rows 11 .. 13),
    // where Tag21 .. Tag29 will go.
    const int row5 = f.Model()->RowOf(TRecordIndex{4});
    const int row9 = f.Model()->RowOf(TRecordIndex{8});
    f.SelectRows({row5, row9});
    f.Select(11, 13, LogField::Tag, LogField::Text);
    f.View()->selectionModel()->setCurrentIndex(f.Index(row5, LogField::Text), QItemSelectionModel::NoUpdate);
    const QStringList chosen = SelectedIds(*f.table);
    // The ids come out in row order: the block's 2, 20 and 3, then 5 and 9.
    QCOMPARE(chosen, QStringList({"2", "20", "3", "5", "9"}));

    QSignalSpy inserted(f.Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(f.Model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(f.Model(), &QAbstractItemModel::modelReset);
    f.host.capturing = true;
    f.table->TableView_BeginUpdate();
    AppendBatch(f.store, 21, 25); // Tag21 .. Tag45: between Tag2 and Tag3, Tag3 and Tag4, ...
    // Two batches with 30 records in all are held by the bracket, so the model still shows the old
    // 20 rows until EndUpdate.
    AppendBatch(f.store, 46, 5);
    QCOMPARE(RecIds(*f.Model()), ByTag(Range(1, 20)));
    f.table->TableView_EndUpdate();
    // Closing the bracket brings one rowsInserted, plus one layoutChanged to move the rows into
    // sort order, and no reset.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(RecIds(*f.Model()), ByTag(Range(1, 50)));
    QCOMPARE(SelectedIds(*f.table), chosen);
    QCOMPARE(f.View()->currentIndex(), f.Index(f.Model()->RowOf(TRecordIndex{4}), LogField::Text));
    // Every selected cell is a cell that was selected: no new row joined the block.
    for (const QModelIndex& index : f.View()->selectionModel()->selectedIndexes())
        QVERIFY2(chosen.contains(f.Model()->index(index.row(), 0).data().toString()),
                 qPrintable(f.Model()->index(index.row(), 0).data().toString()));
    // Two whole rows of seven cells plus three rows of two cells (Tag and Text) make 14 + 6 = 20
    // selected cells.
    QCOMPARE(f.View()->selectionModel()->selectedIndexes().size(), 2 * 7 + 3 * 2);

    // Outside a bracket a store batch goes the same way; one at the end is a plain insert.
    AppendBatch(f.store, 51, 3);
    QCOMPARE(RecIds(*f.Model()), ByTag(Range(1, 53)));
    QCOMPARE(SelectedIds(*f.table), chosen);
    // Records 51 .. 53 sort into the middle of the table, which costs a second layoutChanged.
    QCOMPARE(moved.size(), 2);
    // ZZZ sorts after every TagN, so this record lands at the end: a plain insert with no layout
    // change, the third rowsInserted.
    f.store.AppendLogLine(QStringLiteral("01-15 13:45:07.123 I/ZZZ(1): last"));
    QCOMPARE(moved.size(), 2);
    QCOMPARE(inserted.size(), 3);

    // Following the newest record goes to the table's last row.
    f.table->actAutoScroll->setChecked(true);
    // The last row holds ZZZ, which confirms that the scroll targets the last row of the sorted
    // view.
    f.table->TableView_AutoScroll();
    QCOMPARE(f.View()->currentIndex().row(), f.Model()->rowCount() - 1);
    QCOMPARE(f.View()->currentIndex().siblingAtColumn(int(LogField::Tag)).data().toString(),
             QStringLiteral("ZZZ"));
}

void TestLogTable::sortInsideCaptureBracket()
{
    Fixture f(10);
    f.Show();
    QAbstractItemModelTester tester(f.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The text filter hides message 7 and 27; the criteria every E record.
    f.store.SetRowFilter([](const TRecordStore& s, TRecordIndex r) {
        const TRecordRef record = s.Read(r);
        return !record.Utf8(LogField::Text).endsWith("7");
    });
    // The item's last two fields are left empty. active must be true before SetCriteria, or
    // nothing is hidden, as criteriaFilterTheTable shows.
    TFilterCriteria notError;
    notError.AddItem({LogField::Level, FilterOperator::NotEqual, QStringLiteral("E"), {}, {}});
    notError.active = true;
    f.table->SetCriteria(notError);
    // Of records 1 .. 10, record 7 fails the text filter and record 3 is an E, which leaves seven.
    QCOMPARE(RecIds(*f.Model()), QStringList({"1", "2", "4", "5", "6", "9", "10"}));

    f.table->TableView_BeginUpdate();
    AppendBatch(f.store, 11, 20);
    // Two clicks on Tag inside the bracket sort the rows already shown in descending order, and
    // the bracket stays open.
    ClickHeader(f.View(), LogField::Tag);
    ClickHeader(f.View(), LogField::Tag);
    QVERIFY(f.table->IsTableView_BeginUpdating());
    QCOMPARE(RecIds(*f.Model()), ByTag({1, 2, 4, 5, 6, 9, 10}, true)); // the held-back rows wait
    f.table->TableView_EndUpdate();
    QList<int> expected;
    // For records 1 .. 30, the text filter drops 7, 17 and 27 and the criteria drop 3, 8, 13, 18,
    // 23 and 28, leaving 21.
    for (int i = 1; i <= 30; ++i) {
        if (i % 10 != 7 && i % 5 != 3) // level E is every fifth from 3
            expected << i;
    }
    QCOMPARE(RecIds(*f.Model()), ByTag(expected, true));
}

void TestLogTable::criteriaFilterTheTable()
{
    Fixture f(12);
    f.Show();
    QAbstractItemModelTester tester(f.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(f.table.get(), &TLogTable::CriteriaChanged);
    // The current cell sits on row 10, which holds record 11, so it can be watched following its
    // record when rows vanish.
    f.View()->selectionModel()->setCurrentIndex(f.Index(10, LogField::Text), QItemSelectionModel::NoUpdate);

    TFilterCriteria criteria;
    // Like with % as a wildcard: the pattern matches "message 1" and "message 10" .. "message 19",
    // but not messages 2 .. 9.
    criteria.AddItem({LogField::Text, FilterOperator::Like, QStringLiteral("message 1%"), {}, {}});
    f.table->SetCriteria(criteria); // not switched on: nothing hidden
    QCOMPARE(changed.size(), 1);
    QCOMPARE(f.Model()->rowCount(), 12);
    criteria.active = true;
    f.table->SetCriteria(criteria);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(f.table->Criteria(), criteria);
    // Of records 1 .. 12, only 1, 10, 11 and 12 have messages starting with "message 1".
    QCOMPARE(RecIds(*f.Model()), QStringList({"1", "10", "11", "12"}));
    // The current cell stayed on record 11.
    QCOMPARE(f.View()->currentIndex(), f.Index(2, LogField::Text));
    f.table->SetCriteria(criteria);
    QCOMPARE(changed.size(), 2); // the same criteria change nothing

    // Changed through the model, the table tells as well.
    f.Model()->SetCriteria(TFilterCriteria());
    // Criteria cleared through the model also emit CriteriaChanged and bring all 12 rows back.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(f.Model()->rowCount(), 12);
    f.table->SetCriteria(criteria);

    // Records 13 .. 22 arrive with the criteria on: 13 .. 19 match and 20 .. 22 do not.
    AppendBatch(f.store, 13, 10);
    QCOMPARE(RecIds(*f.Model()),
             QStringList({"1", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"}));
    // The values come back distinct and sorted, and the second argument caps the list, here at
    // three tags.
    QCOMPARE(f.table->ColumnValues(LogField::Level), QStringList({"D", "E", "I", "V", "W"}));
    QCOMPARE(f.table->ColumnValues(LogField::Tag, 3), QStringList({"Tag1", "Tag10", "Tag11"}));
    // Clearing the store keeps the criteria.
    f.table->actClearTableView->trigger();
    // The clear empties the table but numbering goes on. The four lines become records 23 .. 26
    // and carry messages 8 .. 11, so only messages 10 and 11, records 25 and 26, match.
    AppendBatch(f.store, 8, 4); // recids go on at 23
    QCOMPARE(RecIds(*f.Model()), QStringList({"25", "26"}));
}

namespace {

// Records of a small crash log: E and F rows and two crash starts among plain ones.
//   recid: 1 I, 2 E (crash: FATAL EXCEPTION), 3 E (its trace), 4 D, 5 F (crash: Fatal signal),
//          6 W, 7 E, 8 I
const QStringList CrashLog{
    QStringLiteral("01-02 10:00:00.001 I/Zeta(  10): start"),
    QStringLiteral("01-02 10:00:00.002 E/AndroidRuntime(  11): FATAL EXCEPTION: main"),
    QStringLiteral("01-02 10:00:00.003 E/AndroidRuntime(  11): at x"),
    QStringLiteral("01-02 10:00:00.004 D/Beta(  12): debug"),
    QStringLiteral("01-02 10:00:00.005 F/libc(  13): Fatal signal 6 (SIGABRT)"),
    QStringLiteral("01-02 10:00:00.006 W/Gamma(  14): warn"),
    QStringLiteral("01-02 10:00:00.007 E/Alpha(  15): plain error"),
    QStringLiteral("01-02 10:00:00.008 I/Delta(  16): end"),
};

} // namespace

// setup picks a preparation step: "sort" sorts by tag descending and "criteria" hides level E. Any
// other value leaves the table unsorted and unfiltered.
void TestLogTable::errorAndCrashKeys_data()
{
    QTest::addColumn<QString>("setup");      // "", "sorted by tag desc", "criteria: not level E"
    QTest::addColumn<int>("modifiers");      // Qt::KeyboardModifiers
    QTest::addColumn<QStringList>("visits"); // recids reached by pressing the key again and again
    QTest::addColumn<QString>("none");       // the status message when nothing is further
    // Modifier combinations are stored as plain ints in the data table and are cast back to
    // Qt::KeyboardModifiers in the test.
    const int none = int(Qt::NoModifier), shift = int(Qt::ShiftModifier), ctrl = int(Qt::ControlModifier),
              ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);

    // Plain F7 visits each E or F record in turn: 2, 3, 5 and 7. The fifth press finds none and
    // emits the matching status text.
    QTest::newRow("F7: E and F in record order")
        << "" << none << QStringList{"2", "3", "5", "7"} << QStringLiteral("다음 오류가 없습니다");
    QTest::newRow("Shift+F7: backwards from the end")
        << "" << shift << QStringList{"7", "5", "3", "2"} << QStringLiteral("이전 오류가 없습니다");
    // With Ctrl the search is limited to crash starts, records 2 and 5. The trace line, record 3,
    // is an E but is not a start.
    QTest::newRow("Ctrl+F7: crash starts")
        << "" << ctrl << QStringList{"2", "5"} << QStringLiteral("다음 크래시가 없습니다");
    QTest::newRow("Ctrl+Shift+F7: crash starts backwards")
        << "" << ctrlShift << QStringList{"5", "2"} << QStringLiteral("이전 크래시가 없습니다");
    // Tags descending, by bytes: libc(5), Zeta(1), Gamma(6), Delta(8), Beta(4), AndroidRuntime(2, 3),
    // Alpha(7).
    QTest::newRow("F7 follows the sort")
        << "sort" << none << QStringList{"5", "2", "3", "7"} << QStringLiteral("다음 오류가 없습니다");
    QTest::newRow("Ctrl+F7 follows the sort")
        << "sort" << ctrl << QStringList{"5", "2"} << QStringLiteral("다음 크래시가 없습니다");
    // With level E hidden, only the F record 5 is left to find, and it is also the only crash
    // start left.
    QTest::newRow("F7 skips what the criteria hide")
        << "criteria" << none << QStringList{"5"} << QStringLiteral("다음 오류가 없습니다");
    QTest::newRow("Ctrl+Shift+F7 skips hidden crash starts")
        << "criteria" << ctrlShift << QStringList{"5"} << QStringLiteral("이전 크래시가 없습니다");
}

void TestLogTable::errorAndCrashKeys()
{
    QFETCH(QString, setup);
    QFETCH(int, modifiers);
    QFETCH(QStringList, visits);
    QFETCH(QString, none);
    // An empty Fixture, filled from CrashLog so that records 1 .. 8 are as listed above.
    Fixture f;
    QSignalSpy messages(f.table.get(), &TLogTable::StatusMessage);
    for (const QString& line : CrashLog)
        QVERIFY(f.store.AppendLogLine(line));
    if (setup == QLatin1String("sort"))
        f.table->SetSort({LogField::Tag, true});
    if (setup == QLatin1String("criteria")) {
        TFilterCriteria criteria;
        criteria.active = true;
        TFilterItem item;
        item.column = LogField::Level;
        item.op = FilterOperator::NotEqual;
        item.value = QStringLiteral("E");
        criteria.AddItem(item);
        f.table->SetCriteria(criteria);
    }
    f.Show();
    // Capturing with auto scroll on, so that the end of the test can show that a key jump switches
    // it off.
    f.host.capturing = true;
    f.table->actAutoScroll->setChecked(true);
    // No current row: forwards starts before the first, backwards after the last.
    f.View()->selectionModel()->clearCurrentIndex();

    QStringList reached;
    // There is one more press than visits: the extra press must find nothing, leave the row in
    // place and emit the one status message.
    for (int i = 0; i < visits.size() + 1; ++i) {
        QTest::keyClick(f.View(), Qt::Key_F7, Qt::KeyboardModifiers(modifiers));
        const QModelIndex current = f.View()->currentIndex();
        QVERIFY(current.isValid());
        const QString id = f.Index(current.row(), LogField::RecId).data().toString();
        // Consecutive duplicates are dropped, so the final press, which stays put, adds nothing to
        // reached.
        if (reached.isEmpty() || reached.last() != id)
            reached << id;
        // The row found is the selection, whole.
        QCOMPARE(f.table->SelectedRows(), std::vector<int>{current.row()});
    }
    // The last press found nothing further, left the row where it was, and said so.
    QCOMPARE(reached, visits);
    // Exactly one status message is emitted over all presses: found rows produce none, and only
    // the failing press does.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.front().front().toString(), none);
    // Moving there is the user's doing: following the newest record stops.
    QVERIFY(!f.table->actAutoScroll->isChecked());
}

// CrashStartRole in the vertical header data marks rows 1 and 4, which hold records 2 and 5. The
// indicator is expected to paint a stripe CrashMarkWidth wide on those rows only.
void TestLogTable::crashMarkInIndicator()
{
    Fixture f;
    for (const QString& line : CrashLog)
        QVERIFY(f.store.AppendLogLine(line));
    f.Show();
    TLogTableIndicator* indicator = f.View()->Indicator();
    for (int row = 0; row < CrashLog.size(); ++row)
        QCOMPARE(f.Model()->headerData(row, Qt::Vertical, TLogTableModel::CrashStartRole).toBool(),
                 row == 1 || row == 4);

    QWidget* window = f.table->Widget();
    const auto redShare = [&](int row) {
        // The window is grabbed afresh on each call, so the check after SetSort sees the repainted
        // indicator.
        const QImage image = window->grab().toImage();
        const QPoint topLeft =
            indicator->viewport()->mapTo(window, QPoint(0, indicator->sectionViewportPosition(row)));
        // The stripe area starts 1 pixel in from the left and 2 from the top, and is 4 pixels
        // shorter than the section, to skip its borders.
        const QRect mark(topLeft + QPoint(1, 2),
                         QSize(TLogTableIndicator::CrashMarkWidth, indicator->sectionSize(row) - 4));
        return CountPixels(image, mark,
                           [](QColor c) { return Near(c, TLogTableIndicator::CrashMarkColour()); }) *
               100 / (mark.width() * mark.height());
    };
    QVERIFY(redShare(1) > 90);
    QVERIFY(redShare(4) > 90);
    QCOMPARE(redShare(0), 0);
    QCOMPARE(redShare(2), 0);

    // The mark goes with its record when the sort moves it: AndroidRuntime first by tag.
    f.table->SetSort({LogField::Tag, false});
    // Sorted by tag ascending, Alpha (record 7) comes first, then the AndroidRuntime record 2 in
    // row 1. Row 1 keeps the mark, while row 0 shows none.
    QCOMPARE(f.Index(1, LogField::RecId).data().toString(), QStringLiteral("2"));
    QCOMPARE(f.Index(0, LogField::RecId).data().toString(), QStringLiteral("7"));
    QVERIFY(redShare(1) > 90);
    QCOMPARE(redShare(0), 0);
}

// Names that arrive later show at once; a table sorted or filtered by the
// app column puts the rows where the new names belong.
void TestLogTable::namesFilledRepaint()
{
    // The lookup never knows a name and always defers it, so every record starts with an empty app
    // column until FillAppNames supplies one.
    struct Later : IAppNameLookup
    {
        quint32 LookupApp(int, TRecordStore&, bool& later) override
        {
            later = true;
            return 0;
        }
        void NoteActivityManager(QByteArrayView, TRecordStore&) override {}
    } lookup;
    Fixture f;
    f.store.SetAppLookup(&lookup);
    // Pids 30, 20, 30 and 10 become records 1 .. 4, so records 1 and 3 share pid 30.
    for (int pid : {30, 20, 30, 10})
        QVERIFY(f.store.AppendLogLine(QStringLiteral("01-02 10:00:00.000 I/T(%1): x").arg(pid)));
    f.Show();
    QSignalSpy changed(f.Model(), &QAbstractItemModel::dataChanged);
    // Filling pid 30 names two records and emits one dataChanged for both.
    QCOMPARE(f.store.FillAppNames(30, "c.app"), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.Index(0, LogField::App).data().toString(), QStringLiteral("c.app"));
    QCOMPARE(f.Index(2, LogField::App).data().toString(), QStringLiteral("c.app"));

    f.table->SetSort({LogField::App, false});
    // Sorted ascending by app with only pid 30 named: the empty names come first in record order
    // (records 2 and 4), then records 1 and 3 with c.app.
    QCOMPARE(RecIds(*f.Model()), QStringList({"2", "4", "1", "3"}));
    QCOMPARE(f.store.FillAppNames(10, "a.app"), 1);
    QCOMPARE(RecIds(*f.Model()), QStringList({"2", "4", "1", "3"})); // "" < "a.app" < "c.app"
    QCOMPARE(f.store.FillAppNames(20, "z.app"), 1);
    // z.app sorts last, which moves record 2 from the front to the end.
    QCOMPARE(RecIds(*f.Model()), QStringList({"4", "1", "3", "2"}));
    f.store.SetAppLookup(nullptr);
}

BLOCK_LAYOUTS_MAIN(TestLogTable, QApplication)
// F7 puts the row found near the top, so the lines after it (a stack trace) show.
void TestLogTable::foundRowShowsWhatFollows()
{
    Fixture f;
    for (int i = 0; i < 400; ++i)
        f.store.AppendLogLine(Line(i, i == 300 ? QLatin1Char('E') : QLatin1Char('I')));
    f.Show();
    for (const bool forward : {true, false}) {
        // Each direction starts from the top of the scroll range, with the current row at the end
        // far from row 300: row 0 going forward and row 399 going back.
        f.View()->scrollToTop();
        f.View()->selectionModel()->setCurrentIndex(f.Index(forward ? 0 : 399, LogField::Text),
                                                    QItemSelectionModel::NoUpdate);
        QTest::keyClick(f.View(), Qt::Key_F7, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QCOMPARE(f.View()->currentIndex().row(), 300);
        const int height = f.View()->viewport()->height();
        const QRect found = f.View()->visualRect(f.Index(300, LogField::Text));
        // The found row must sit in the top third of the viewport.
        QVERIFY2(found.top() >= 0 && found.bottom() < height / 3,
                 qPrintable(QStringLiteral("row at %1 of %2").arg(found.top()).arg(height)));
        // The rows under it fill the rest of the view.
        QVERIFY(f.View()
                    ->visualRect(f.Index(300 + (height * 2 / 3) / found.height() - 1, LogField::Text))
                    .bottom() <= height);
    }
}

void TestLogTable::keysSelectRows_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("top"); // selected rows, -1: just the current cell
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("current"); // the current row after; -1: bottom
    const int shiftCtrl = int(Qt::ShiftModifier | Qt::ControlModifier);
    // From row 10, Shift+Ctrl+End selects rows 10 .. 199 and moves the current row to 199. Ctrl+A
    // selects every row but leaves the current row at 50.
    QTest::newRow("Shift+Ctrl+End") << 10 << int(Qt::Key_End) << shiftCtrl << 10 << 199 << 199;
    QTest::newRow("Shift+Ctrl+Home") << 50 << int(Qt::Key_Home) << shiftCtrl << 0 << 50 << 0;
    QTest::newRow("Ctrl+A") << 50 << int(Qt::Key_A) << int(Qt::ControlModifier) << 0 << 199 << 50;
    // Without Shift, Ctrl+Home and Ctrl+End only move the current cell, which keeps its Tag
    // column; just that one cell is selected.
    QTest::newRow("Ctrl+Home keeps the column")
        << 50 << int(Qt::Key_Home) << int(Qt::ControlModifier) << -1 << -1 << 0;
    QTest::newRow("Ctrl+End") << 50 << int(Qt::Key_End) << int(Qt::ControlModifier) << -1 << -1 << 199;
}

void TestLogTable::keysSelectRows()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, current);
    Fixture f(200);
    f.Show();
    f.View()->setFocus();
    // Placed as a click places it: the anchor of what Shift selects.
    f.View()->selectionModel()->setCurrentIndex(f.Index(start, LogField::Tag),
                                                QItemSelectionModel::ClearAndSelect);
    // Key and modifiers come from the data table as ints and are cast back.
    QTest::keyClick(f.View(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.View()->currentIndex().row(), current);
    QCOMPARE(f.View()->currentIndex().column(), int(LogField::Tag));
    std::vector<int> rows;
    if (top < 0) {
        rows = {current};
    } else {
        for (int row = top; row <= bottom; ++row)
            rows.push_back(row);
        // Whole rows: copying them gives every column.
        QVERIFY(f.View()->selectionModel()->isRowSelected(top, QModelIndex()));
        QVERIFY(f.View()->selectionModel()->isRowSelected(bottom, QModelIndex()));
    }
    QCOMPARE(f.table->SelectedRows(), rows);
    // The current cell must have been scrolled into view.
    QVERIFY(f.View()->viewport()->rect().intersects(f.View()->visualRect(f.View()->currentIndex())));

    // Shift+PageDown goes on from there, from the same anchor.
    if (top >= 0 && current == top) {
        // Only the Shift+Ctrl+Home row meets the condition, with current 0 equal to top. Page down
        // then extends from the anchor kept at row 50.
        QTest::keyClick(f.View(), Qt::Key_PageDown, Qt::ShiftModifier);
        const int now = f.View()->currentIndex().row();
        QVERIFY(now > current);
        const std::vector<int> grown = f.table->SelectedRows();
        // If page down lands on row 16, the selection is rows 16 .. 50; past 50 it would run from
        // 50 to the new row.
        QCOMPARE(grown.front(), std::min(now, bottom));
        QCOMPARE(grown.back(), std::max(now, bottom));
    }
}

// A new text filter or criteria switched off: the current record stays
// current, selected, and in view.
void TestLogTable::resetKeepsPlace_data()
{
    QTest::addColumn<bool>("criteria");
    QTest::newRow("text filter cleared") << false;
    QTest::newRow("criteria switched off") << true;
}

void TestLogTable::resetKeepsPlace()
{
    QFETCH(bool, criteria);
    Fixture f(1000);
    f.Show();
    // Level E matches every fifth record from 3, so 200 of the 1000 records pass.
    TFilterCriteria some;
    some.AddItem(TFilterItem{LogField::Level, FilterOperator::Equal, QStringLiteral("E"), {}, {}});
    some.active = true;
    if (criteria) {
        f.table->SetCriteria(some);
    } else {
        // This branch sets up the store's own expression filter, separate from the table's
        // criteria, and then switches it on.
        f.store.SetFilterCaseInsensitive(true);
        f.store.SetFilterExpression(QStringLiteral("[level] = 'E'"));
        f.store.SetFiltered(true);
    }
    QCOMPARE(f.Model()->rowCount(), 200);
    // Record 753 (an E), shown as row 150.
    f.View()->selectionModel()->setCurrentIndex(
        f.Index(150, LogField::Text), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(f.Index(150, LogField::RecId).data().toString(), QStringLiteral("753"));

    if (criteria) {
        some.active = false;
        f.table->SetCriteria(some);
    } else {
        f.store.SetFiltered(false);
    }
    // All 1000 rows come back, and the current record, its column, the selection and visibility
    // are checked to have followed record 753.
    QCOMPARE(f.Model()->rowCount(), 1000);
    const QModelIndex current = f.View()->currentIndex();
    QCOMPARE(f.Index(current.row(), LogField::RecId).data().toString(), QStringLiteral("753"));
    QCOMPARE(current.column(), int(LogField::Text));
    QCOMPARE(f.table->SelectedRows(), std::vector<int>{752});
    QVERIFY(f.View()->viewport()->rect().contains(f.View()->visualRect(current).center()));

    // Deleted records are no place to go back to: nothing is selected then.
    f.View()->selectionModel()->setCurrentIndex(
        f.Index(10, LogField::Text), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The deletion is run through actDeleteSelectRowExecute directly instead of by triggering the
    // action.
    f.table->actDeleteSelectRowExecute();
    QVERIFY(f.table->SelectedRows().empty());
}

// Enough rows for the sort to go to a worker: the window goes on meanwhile,
// records appended then join in sort order, and the current record stays.
void TestLogTable::longSortRunsOnWorker()
{
    // AsyncSortRows plus 1000 rows puts the table over the worker threshold with a margin.
    const int rows = int(TLogTableModel::AsyncSortRows) + 1000;
    Fixture f(rows);
    f.Show();
    QAbstractItemModelTester tester(f.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Row 7, record 8, is made current and selected, so it can be found again after the sort.
    f.View()->selectionModel()->setCurrentIndex(
        f.Index(7, LogField::Text), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSignalSpy sorted(f.table.get(), &TLogTable::SortChanged);
    f.table->SetSort({LogField::Text, true});
    QVERIFY(f.table->IsSorting());
    QCOMPARE(*f.table->Sort().column, LogField::Text); // the header shows what comes
    // Meanwhile the rows stay as they were, and new ones wait.
    AppendBatch(f.store, rows + 1, 20);
    // The 20 records appended while sorting are held, so the row count and row order are
    // unchanged.
    QCOMPARE(f.Model()->rowCount(), rows);
    QCOMPARE(f.Index(0, LogField::RecId).data().toString(), QStringLiteral("1"));
    // Waits up to 20 seconds for SortChanged, which the test takes to mean the sort has finished
    // and been applied.
    QVERIFY(sorted.wait(20000));
    QVERIFY(!f.table->IsSorting());
    QCOMPARE(f.Model()->rowCount(), rows + 20);
    // "message 9999" > "message 99990" > ... by bytes, descending; equal texts none.
    for (int row = 1; row < f.Model()->rowCount(); ++row) {
        const QByteArray a = f.Index(row - 1, LogField::Text).data().toString().toUtf8();
        const QByteArray b = f.Index(row, LogField::Text).data().toString().toUtf8();
        // The comparison is strict because every message number is distinct; by bytes, "message 9"
        // sorts above "message 10".
        QVERIFY2(a > b, qPrintable(QStringLiteral("row %1").arg(row)));
    }
    const QModelIndex current = f.View()->currentIndex();
    QCOMPARE(f.Index(current.row(), LogField::RecId).data().toString(), QStringLiteral("8"));
    // No override cursor is left set once the sort is done.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// Records deleted or cleared while the worker sorts: it stops before their
// bytes go, and the sort runs again over what is left.
void TestLogTable::storeChangesDuringSort()
{
    const int rows = int(TLogTableModel::AsyncSortRows) + 1000;
    Fixture f(rows);
    f.Show();
    QSignalSpy sorted(f.table.get(), &TLogTable::SortChanged);
    // An ascending text sort, with enough rows for it to run on the worker.
    f.table->SetSort({LogField::Text, false});
    QVERIFY(f.table->IsSorting());
    // Selects rows 0 .. 999 from RecId to Text and deletes them while the sort is still running.
    f.View()->selectionModel()->select(
        QItemSelection(f.Index(0, LogField::RecId), f.Index(999, LogField::Text)),
        QItemSelectionModel::ClearAndSelect);
    f.table->actDeleteSelectRowExecute();
    QVERIFY(sorted.wait(20000));
    // The sort then completes over the remaining AsyncSortRows rows and keeps its column and
    // direction.
    QCOMPARE(f.Model()->rowCount(), rows - 1000);
    QCOMPARE(f.table->Sort(), (TTableRows::TSort{LogField::Text, false}));
    for (int row = 1; row < f.Model()->rowCount(); ++row)
        QVERIFY(f.Index(row - 1, LogField::Text).data().toString().toUtf8() <
                f.Index(row, LogField::Text).data().toString().toUtf8());

    // A descending sort followed by a clear: IsSorting must drop to false, which is polled, and
    // the table must end empty.
    f.table->SetSort({LogField::Text, true});
    QVERIFY(f.table->IsSorting());
    f.table->actClearTableViewExecute();
    QTRY_VERIFY(!f.table->IsSorting());
    QCOMPARE(f.Model()->rowCount(), 0);
}

void TestLogTable::loadingTextWhileEmpty()
{
    Fixture f;
    f.Show();
    // Returns a grab of the whole viewport, so the checks below compare pictures rather than text.
    const auto shownText = [&] {
        QImage shot = f.View()->viewport()->grab().toImage();
        return shot;
    };
    const QImage idle = shownText();
    // Busy text set on the empty table changes what is painted, and clearing it with a null
    // QString restores the idle picture exactly.
    f.View()->SetBusyText(QStringLiteral("불러오는 중…"));
    QCOMPARE(f.View()->BusyText(), QStringLiteral("불러오는 중…"));
    QVERIFY(shownText() != idle);
    f.View()->SetBusyText(QString());
    QCOMPARE(shownText(), idle);
}

// ▲ ascending, ▼ descending, in the sorted section's right end, whatever the
// style would draw.
void TestLogTable::sortMarkPointsUpForAscending()
{
    Fixture f(10);
    f.Show();
    QHeaderView* header = f.View()->horizontalHeader();
    const int column = int(LogField::Tag);
    // Widths of the dark rows of the mark, top to bottom.
    const auto markRows = [&] {
        const QImage image = header->viewport()->grab().toImage();
        const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
        QList<int> widths;
        for (int y = 0; y < image.height(); ++y) {
            int dark = 0;
            for (int x = right - TLogTableHeader::SortMarkRoom; x < right; ++x)
                dark += image.pixelColor(x, y).lightness() < 110;
            if (dark > 0)
                widths << dark;
        }
        return widths;
    };
    // Before any sort, no scan line in that room has a dark pixel.
    QVERIFY(markRows().isEmpty());
    f.table->SetSort({LogField::Tag, false});
    QList<int> up = markRows();
    // An upward triangle is narrow at the top and wide at the bottom, so the first width is less
    // than the last. Requiring at least three lines rules out a stray dot.
    QVERIFY2(up.size() >= 3 && up.first() < up.last(), qPrintable(QString::number(up.size())));
    f.table->SetSort({LogField::Tag, true});
    const QList<int> down = markRows();
    // Descending flips the shape: wide first, narrow last.
    QVERIFY(down.size() >= 3 && down.first() > down.last());
}

#include "tst_logtable.moc"
