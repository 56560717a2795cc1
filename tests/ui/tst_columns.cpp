// Column management of the log table: the column selector, stored widths,
// best fit, column auto width and cell auto height, alone and in the main window.

#include "mainformfixture.h"

#include "app/application.h"
#include "app/backstage.h"
#include "app/ribbon.h"
#include "app/ribbonbutton.h"
#include "app/ribbongroup.h"
#include "shell/alertmanager.h"
#include "shell/command.h"
#include "logcat/recordstore.h"
#include "logcat/ui/checkcombobox.h"
#include "logcat/ui/columns.h"
#include "logcat/ui/columnshost.h"
#include "logcat/ui/headerfilterbuttons.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtablehost.h"
#include "logcat/ui/logtableview.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QWidgetAction>

using namespace MainFormFixture;

namespace {

// Stands in for the log table's host: never creating a form, never capturing, with no active edit
// view and a data window that does nothing, so the table runs without a main window behind it.
class FakeTableHost : public ILogTableHost
{
public:
    bool FormCreating() const override { return false; }
    bool IsCapturing() const override { return false; }
    void ShowDataWindow() override {}
    ITextTarget* ActiveEditView() override { return nullptr; }
};

// The settings record's four values as the main window starts with them.
class FakeColumnsHost : public IColumnsHost
{
public:
    QString SelectColumn() const override { return selectColumn; }
    void SetSelectColumn(const QString& value) override { selectColumn = value; }
    QString ColumnWidth() const override { return columnWidth; }
    void SetColumnWidth(const QString& value) override { columnWidth = value; }
    bool ColumnAutoWidth() const override { return autoWidth; }
    void SetColumnAutoWidth(bool on) override { autoWidth = on; }
    bool CellAutoHeight() const override { return cellAutoHeight; }
    void SetCellAutoHeight(bool on) override { cellAutoHeight = on; }
    // Each alert is kept as its caption and text joined by '|', so one string comparison checks
    // both.
    void ShowAlert(const QString& caption, const QString& text) override { alerts << caption + u'|' + text; }

    // Plain fields that a test sets before LoadSettings and reads back after SaveSettings or an
    // action; autoWidth starts on and cellAutoHeight off, the same defaults firstStartInMainWindow
    // expects from the main window.
    QString selectColumn;
    QString columnWidth;
    bool autoWidth = true;
    bool cellAutoHeight = false;
    QStringList alerts;
};

// A table of a million rows that counts the texts it hands out.
class CountingModel : public QAbstractTableModel
{
public:
    // Only the top level has rows, so the model stays a flat table even if a view asks for
    // children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1000000; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : LogFieldCount; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Only display reads are counted, the ones a column measure would make; the counter is
        // mutable because data() is const.
        ++reads;
        // Every cell holds two lines, so any row sized to its content ends up taller than the
        // start-up row height.
        return QStringLiteral("line %1\nsecond line").arg(index.row());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        // Captions come from the field names, giving the header the same texts as the real table.
        return QString::fromLatin1(LogFieldName(LogField(section)));
    }
    mutable int reads = 0;
};

const QString BadWidthsCaption = QStringLiteral("값 오류");
const QString BadWidthsText = QStringLiteral("컬럼 넓이 값이 틀립니다. 무시합니다.");

// Builds a log line from one number: for i = 99 the seconds are "39", the tag "Tag99", the pid
// "199" and the message "message 99" unless a text is given; bestFit checks the Tag and Pid
// columns against exactly these values.
QString Line(int i, const QString& text = {})
{
    return QStringLiteral("01-15 13:45:%1.123 I/Tag%2(  %3): %4")
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(i)
        .arg(100 + i)
        .arg(text.isEmpty() ? QStringLiteral("message %1").arg(i) : text);
}

// Walks the columns by index, so the list comes out in model column order, the order the expected
// lists are written in.
QList<LogField> ShownFields(const QTableView* view)
{
    QList<LogField> shown;
    for (int column = 0; column < LogFieldCount; ++column)
        if (!view->isColumnHidden(column))
            shown << LogField(column);
    return shown;
}

// Adds up the widths of the shown columns only; under auto width, or with the text column filling
// the rest, this equals the viewport width.
int DrawnTotal(const QTableView* view)
{
    int total = 0;
    for (int column = 0; column < LogFieldCount; ++column)
        if (!view->isColumnHidden(column))
            total += view->columnWidth(column);
    return total;
}

// True when a cell of this column shows the text uncut.
bool ShowsUncut(const QTableView* view, LogField field, const QString& text)
{
    // The room for text is the column width less the focus-frame horizontal margin plus one pixel
    // on each side; the text fits when eliding it to that room leaves it unchanged.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QFontMetrics metrics(view->font());
    const int room = view->columnWidth(int(field)) - 2 * margin;
    return metrics.elidedText(text, Qt::ElideRight, room) == text;
}

// True when every shown caption but the message's fits its section beside the
// filter button and the sort mark, uncut.
bool CaptionsInFull(const QTableView* view)
{
    const QHeaderView* header = view->horizontalHeader();
    // The header margin is counted once for each side of the caption.
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics metrics(header->font());
    // Stops before the Text column, whose caption is not checked.
    for (int column = 0; column < int(LogField::Text); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const QString caption = view->model()->headerData(column, Qt::Horizontal).toString();
        const int room = header->sectionSize(column) - margin - THeaderFilterButtons::ButtonRoom -
                         THeaderFilterButtons::SortMarkRoom;
        if (metrics.elidedText(caption, Qt::ElideRight, room) != caption) {
            // Prints the caption and its section width so a failing run shows which column was
            // cut.
            qWarning() << caption << "cut in" << header->sectionSize(column) << "pixels";
            return false;
        }
    }
    return true;
}

// A table with its column manager, in a window of its own.
struct Fixture
{
    // Field list first, then the lines, 20 by default, appended to the store; the table is built
    // over the store and the fake table host, and the column manager over the table's view and the
    // fake columns host. The 900 by 300 size gives each test the same starting viewport.
    explicit Fixture(int rows = 20)
    {
        store.CreateFieldList();
        for (int i = 1; i <= rows; ++i)
            store.AppendLogLine(Line(i));
        table = std::make_unique<TLogTable>(&store, &tableHost);
        columns = std::make_unique<TColumns>(table->View(), &host);
        table->Widget()->resize(900, 300);
    }
    void Show()
    {
        table->Widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(table->Widget()));
    }
    TLogTableView* View() const { return table->View(); }
    int Width(LogField field) const { return View()->columnWidth(int(field)); }

    // Members are destroyed in reverse order, so columns and table go before the hosts and the
    // store they were given pointers to.
    TRecordStore store;
    FakeTableHost tableHost;
    FakeColumnsHost host;
    std::unique_ptr<TLogTable> table;
    std::unique_ptr<TColumns> columns;
};

// Searches only the groups returned by Groups(0) and returns nullptr when no caption matches.
TRibbonGroup* GroupNamed(TRibbon* ribbon, const QString& caption)
{
    for (TRibbonGroup* group : ribbon->Groups(0))
        if (group->Caption() == caption)
            return group;
    return nullptr;
}

// Looks for a ribbon button at any depth under the group whose default action is the given one.
bool HasButtonFor(TRibbonGroup* group, QAction* action)
{
    for (TRibbonButton* button : group->findChildren<TRibbonButton*>())
        if (button->defaultAction() == action)
            return true;
    return false;
}

} // namespace

class TestColumns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void firstStartInMainWindow();
    void selectColumnValues_data();
    void selectColumnValues();
    void selectorListTicksAndAppliesOnClose();
    void columnWidthRoundTrip();
    void badColumnWidthIsIgnored_data();
    void badColumnWidthIsIgnored();
    void bestFit_data();
    void bestFit();
    void bestFitWithAutoWidth();
    void recIdFitsSevenDigits();
    void autoWidthFillsAndFollowsTheView();
    void autoWidthDragMovesOneBorder();
    void cellAutoHeight();
    void measuresOnlyABoundedSample();

private:
    // Holds the fake bridge's scenario file for the whole run.
    QTemporaryDir m_tmp;
};

void TestColumns::initTestCase()
{
    // Qt's test mode sends standard paths to test locations, away from the user's real settings.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_tmp.isValid());
    QVERIFY2(FakeAdbPresent(), "TESSAVIEW_FAKEADB_DIR must name the folder of the fake bridge (set by ctest)");
    // Sets the NoDevice scenario from a file in the temporary folder.
    QVERIFY(UseScenario(m_tmp.filePath(QStringLiteral("scenario.txt")), NoDevice));
}

void TestColumns::firstStartInMainWindow()
{
    // A form with no settings loaded by the test, so every value below is a start-up default.
    auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    TColumns* columns = form->Columns();
    TLogTableView* view = form->LogTable()->View();

    // The default selector value 58 is Level 2 + Pid 8 + App 16 + Tag 32; Text has no item in the
    // selector and is shown here as in every row of selectColumnValues.
    QCOMPARE(ShownFields(view), (QList<LogField>{LogField::Level, LogField::Pid, LogField::App, LogField::Tag,
                                                  LogField::Text}));
    TCheckComboBox* box = columns->cxBarSelectColumn();
    QVERIFY(box);
    // One letter per ticked item in list order, as the data rows show: I RecId, L Level, D Time, P
    // Pid, A App, T Tag.
    QCOMPARE(box->DisplayText(), QStringLiteral("L,P,A,T"));
    QCOMPARE(box->width(), 54);
    QCOMPARE(box->toolTip(), QStringLiteral("표시할 컬럼을 선택합니다."));
    QStringList descriptions;
    for (int i = 0; i < box->count(); ++i)
        descriptions << box->itemText(i);
    QCOMPARE(descriptions, (QStringList{"RecId", "Level", "Time", "Pid", "App", "Tag"}));

    // The record's defaults: auto width on, cell auto height off with the
    // start-up row height.
    QVERIFY(columns->actColumnAutoWidth->isChecked());
    QVERIFY(!columns->actCellAutoHeight->isChecked());
    QCOMPARE(view->verticalHeader()->defaultSectionSize(), TLogTableView::InitialRowHeight);
    // Waited on, because auto width spreads the columns only once the window has its size.
    QTRY_COMPARE(DrawnTotal(view), view->viewport()->width());

    // The commands are the feature's own, enabled, where the ribbon had their places.
    const QList<std::pair<QAction*, QString>> commands{
        {columns->actCustomApplyBestFit, QStringLiteral("그리드")},
        {columns->actColumnAutoWidth, QStringLiteral("옵션")},
        {columns->actCellAutoHeight, QStringLiteral("옵션")},
    };
    // Each command must be enabled and not pending, exist exactly once in the form by object name,
    // and have a button in the ribbon group named for it.
    for (const auto& [action, group] : commands) {
        QVERIFY2(action->isEnabled() && !IsPending(action), qPrintable(action->objectName()));
        QCOMPARE(form->findChildren<QAction*>(action->objectName()).size(), 1);
        QVERIFY2(HasButtonFor(GroupNamed(form->Ribbon(), group), action), qPrintable(action->objectName()));
    }
    TRibbonGroup* grid = GroupNamed(form->Ribbon(), QStringLiteral("그리드"));
    // The selector is the grid group's own combo box, and it is drawn wholly inside that group.
    QCOMPARE(grid->findChild<TCheckComboBox*>(QStringLiteral("cxBarSelectColumn")), box);
    QVERIFY(box->isVisible() && box->isEnabled());
    QVERIFY(grid->rect().contains(QRect(box->mapTo(grid, QPoint(0, 0)), box->size())));

    // Closing writes the values back into the record.
    form->close();
    // Closing saves 58 for the default columns, and one width per field.
    QCOMPARE(form->Config()->SelectColumn, QStringLiteral("58"));
    QCOMPARE(form->Config()->ColumnWidth.split(u',').size(), LogFieldCount);
    QVERIFY(form->Config()->ColumnAutoWidth);
    QVERIFY(!form->Config()->CellAutoHeight);
}

// Each row gives the stored value, the fields it shows, the selector's text and the value saved
// back.
void TestColumns::selectColumnValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<LogField>>("shown");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("saved");

    const QList<LogField> all{LogField::RecId, LogField::Level, LogField::Time, LogField::Pid,
                              LogField::App,   LogField::Tag,   LogField::Text};
    QTest::newRow("63") << "63" << all << "I,L,D,P,A,T"
                        << "63";
    QTest::newRow("0") << "0" << QList<LogField>{LogField::Text} << ""
                       << "0";
    // A value that is not a number acts as 0: only Text is shown and 0 is saved.
    QTest::newRow("not a number") << "abc" << QList<LogField>{LogField::Text} << ""
                                  << "0";
    // 5 = 1 + 4, the RecId and Time bits.
    QTest::newRow("5") << "5" << QList<LogField>{LogField::RecId, LogField::Time, LogField::Text} << "I,D"
                       << "5";
    // Bits without an item mean nothing.
    QTest::newRow("64+2") << "66" << QList<LogField>{LogField::Level, LogField::Text} << "L"
                          << "2";
    // An empty value falls back to the default 58.
    QTest::newRow("never saved") << "" << QList<LogField>{LogField::Level, LogField::Pid, LogField::App,
                                                         LogField::Tag, LogField::Text}
                                 << "L,P,A,T"
                                 << "58";
}

void TestColumns::selectColumnValues()
{
    QFETCH(QString, value);
    QFETCH(QList<LogField>, shown);
    QFETCH(QString, boxText);
    QFETCH(QString, saved);

    Fixture f;
    f.host.selectColumn = value;
    // LoadSettings reads host.selectColumn; SaveSettings writes the selector's value back, keeping
    // only the bits that have an item.
    f.columns->LoadSettings();
    QCOMPARE(ShownFields(f.View()), shown);
    QCOMPARE(f.columns->cxBarSelectColumn()->DisplayText(), boxText);
    f.columns->SaveSettings();
    QCOMPARE(f.host.selectColumn, saved);
}

void TestColumns::selectorListTicksAndAppliesOnClose()
{
    Fixture f;
    QWidget window;
    // requestWidget builds the selector as a widget action would on a bar, so the test can hold it
    // in a window of its own.
    QWidget* row = f.columns->SelectColumnAction()->requestWidget(&window);
    QVERIFY(row);
    row->show();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TCheckComboBox* box = f.columns->cxBarSelectColumn();
    // CloseUp marks the moment the ticks are applied to the table.
    QSignalSpy closeUp(box, &TCheckComboBox::CloseUp);

    box->showPopup();
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    // Centre of an item in the popup, in the coordinates the mouse events are sent in.
    auto itemCentre = [&](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };

    // The release of the click that opened the list ticks nothing.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, itemCentre(0));
    QVERIFY(list->isVisible());
    QVERIFY(!box->IsChecked(0));

    // Clicks tick and untick, and the list stays open: RecId on, Level off.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemCentre(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemCentre(1));
    QVERIFY(list->isVisible());
    QCOMPARE(box->DisplayText(), QStringLiteral("I,P,A,T"));
    // Space ticks the current item: Time on.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(list->isVisible());
    // Time adds 4, so 57 becomes 61.
    QCOMPARE(box->EditValue(), QStringLiteral("61"));

    // Nothing changes in the table until the list closes.
    QVERIFY(f.View()->isColumnHidden(int(LogField::RecId)));
    QCOMPARE(closeUp.size(), 0);
    // Escape closes the list, which fires CloseUp once; only then are the columns shown and the
    // value saved to the host.
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_COMPARE(closeUp.size(), 1);
    QCOMPARE(ShownFields(f.View()), (QList<LogField>{LogField::RecId, LogField::Time, LogField::Pid,
                                                      LogField::App, LogField::Tag, LogField::Text}));
    QCOMPARE(f.host.selectColumn, QStringLiteral("61"));
    // Applying leaves no busy cursor behind.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestColumns::columnWidthRoundTrip()
{
    Fixture f;
    // With auto width off, each column is drawn at its stored width; the seven values are one per
    // field in column order.
    f.host.autoWidth = false;
    f.host.columnWidth = QStringLiteral("61,20,122,50,90,99,300");
    f.columns->LoadSettings();
    f.Show();
    // The saved string matches the loaded one, including Text's 300, even though Text is drawn
    // wider.
    QCOMPARE(f.columns->SaveTableViewColumnWidth(), QStringLiteral("61,20,122,50,90,99,300"));
    for (LogField field : {LogField::Level, LogField::Pid, LogField::App, LogField::Tag})
        QCOMPARE(f.Width(field), f.columns->ColumnWidth(field));
    // The text column fills the rest of the view, and is never narrower than its width.
    QCOMPARE(DrawnTotal(f.View()), f.View()->viewport()->width());
    QVERIFY(f.Width(LogField::Text) >= 300);

    // Hidden columns keep their widths and save them; a shown one gets its width back.
    f.columns->cxBarSelectColumn()->SetEditValue(QStringLiteral("1"));
    f.columns->cxBarSelectColumnPropertiesCloseUp();
    QCOMPARE(f.columns->SaveTableViewColumnWidth(), QStringLiteral("61,20,122,50,90,99,300"));
    f.columns->cxBarSelectColumn()->SetEditValue(QStringLiteral("63"));
    f.columns->cxBarSelectColumnPropertiesCloseUp();
    // With all columns shown again, Time comes back at its kept 122.
    QCOMPARE(f.Width(LogField::Time), 122);
    QCOMPARE(f.host.columnWidth, QStringLiteral("61,20,122,50,90,99,300"));

    // A width the user drags is the column's width from then on.
    f.View()->horizontalHeader()->resizeSection(int(LogField::Pid), 70);
    f.columns->SaveSettings();
    QCOMPARE(f.host.columnWidth, QStringLiteral("61,20,122,70,90,99,300"));
    QCOMPARE(DrawnTotal(f.View()), f.View()->viewport()->width());
}

void TestColumns::badColumnWidthIsIgnored_data()
{
    QTest::addColumn<QString>("widths");
    // Wrong counts, a part that is not a number and an empty part are each rejected as a whole.
    QTest::newRow("six parts") << "40,20,122,50,90,99";
    QTest::newRow("eight parts") << "40,20,122,50,90,99,300,5";
    QTest::newRow("not a number") << "40,20,122,5x,90,99,300";
    QTest::newRow("empty part") << "40,20,,50,90,99,300";
}

void TestColumns::badColumnWidthIsIgnored()
{
    QFETCH(QString, widths);
    auto form = NewForm();
    TColumns* columns = form->Columns();
    // The widths before loading, to show that a bad value changes nothing.
    const QString before = columns->SaveTableViewColumnWidth();
    // A long display time keeps the alert window alive until it is counted.
    form->Alerts()->SetDisplayTime(60000);

    // Loaded with the rest of the settings: the widths are ignored with a
    // notice, and what follows them still loads.
    form->Config()->ColumnWidth = widths;
    // Both flags are set away from their defaults so that their loading after the bad widths can
    // be seen.
    form->Config()->ColumnAutoWidth = false;
    form->Config()->CellAutoHeight = true;
    columns->LoadSettings();

    const QList<TAlertWindow*> alerts = form->Alerts()->Windows();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.first()->Caption(), BadWidthsCaption);
    QCOMPARE(alerts.first()->Text(), BadWidthsText);
    QCOMPARE(columns->SaveTableViewColumnWidth(), before);
    QVERIFY(!columns->actColumnAutoWidth->isChecked());
    QVERIFY(columns->actCellAutoHeight->isChecked());
    QVERIFY(form->LogTable()->View()->CellAutoHeight());
    // Loading the same string directly reports failure.
    QVERIFY(!columns->LoadTableViewColumnWidth(widths));
}

void TestColumns::bestFit_data()
{
    QTest::addColumn<int>("length");
    // Both lengths are longer than the best-fit limit, so the cap has to hold for a plain long
    // line and for a very large one.
    QTest::newRow("long message") << 3000;
    QTest::newRow("1 MB message") << 1024 * 1024;
}

void TestColumns::bestFit()
{
    QFETCH(int, length);
    Fixture f;
    // Record 99, whose message is `length` letters long, is appended after the 20 short lines.
    f.store.AppendLogLine(Line(99, QString(length, QLatin1Char('m'))));
    f.host.autoWidth = false;
    f.host.selectColumn = QStringLiteral("63");
    f.columns->LoadSettings();
    f.Show();

    // Best fit caps the stored Text width at BestFitTextLimit; the drawn width may be larger
    // because Text fills the rest of the view.
    f.columns->actCustomApplyBestFit->trigger();
    QCOMPARE(f.columns->ColumnWidth(LogField::Text), TColumns::BestFitTextLimit);
    // Level's 20 and Time's 122 hold unless the caption needs more.
    const int level = std::max(20, f.columns->CaptionWidth(int(LogField::Level)));
    // Makes sure the caption really is wider than 20, so the max above takes the caption's side.
    QVERIFY(level > 20);
    QCOMPARE(f.columns->ColumnWidth(LogField::Level), level);
    QCOMPARE(f.columns->ColumnWidth(LogField::Time), 122);
    QCOMPARE(f.Width(LogField::Level), level);
    QCOMPARE(f.Width(LogField::Time), 122);
    QVERIFY(CaptionsInFull(f.View()));
    QVERIFY(f.Width(LogField::Text) >= TColumns::BestFitTextLimit);
    // Fitted columns show their longest value uncut, with room to spare.
    QVERIFY(ShowsUncut(f.View(), LogField::Tag, QStringLiteral("Tag99")));
    QVERIFY(ShowsUncut(f.View(), LogField::Pid, QStringLiteral("199")));
    QVERIFY(f.Width(LogField::Pid) < 100);
    // Wider than the view: the table scrolls sideways.
    QTRY_VERIFY(f.View()->horizontalScrollBar()->maximum() > 0);
    // Best fit saves its widths to the host as well.
    QCOMPARE(f.host.columnWidth, f.columns->SaveTableViewColumnWidth());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestColumns::bestFitWithAutoWidth()
{
    Fixture f;
    f.store.AppendLogLine(Line(99, QString(3000, QLatin1Char('m'))));
    f.host.selectColumn = QStringLiteral("63");
    f.columns->LoadSettings();
    f.Show();
    // Under auto width best fit leaves the Text width as it was, so the value is kept for
    // comparison.
    const int text = f.columns->ColumnWidth(LogField::Text);

    f.columns->actCustomApplyBestFit->trigger();
    // Under auto width the expected Level floor is 10 instead of 20, and Time's expected fitted
    // width is 130.
    QCOMPARE(f.columns->ColumnWidth(LogField::Level),
             std::max(10, f.columns->CaptionWidth(int(LogField::Level))));
    QCOMPARE(f.columns->ColumnWidth(LogField::Time), 130);
    QVERIFY(CaptionsInFull(f.View()));
    QCOMPARE(f.columns->ColumnWidth(LogField::Text), text);
    // Drawn in proportion, filling the view without scrolling.
    QCOMPARE(DrawnTotal(f.View()), f.View()->viewport()->width());
    QCoreApplication::processEvents(); // the view sizes its scroll bars on a zero timer
    QCOMPARE(f.View()->horizontalScrollBar()->maximum(), 0);
    // Drawn widths keep the proportion of the fitted ones: Level narrower than Time, Time wider
    // than Tag.
    QVERIFY(f.Width(LogField::Level) < f.Width(LogField::Time));
    QVERIFY(f.Width(LogField::Time) > f.Width(LogField::Tag));
}

void TestColumns::recIdFitsSevenDigits()
{
    // Starts with no rows, so the record numbering below is known exactly.
    Fixture f(0);
    // Numbering goes on after the records are removed: the next one is 1000000.
    TLogLines lines;
    // The records are added as one batch of raw lines instead of one call per line.
    for (int i = 0; i < 999999; ++i)
        lines.Append(QByteArrayView("x"));
    f.store.AppendLines(lines);
    f.store.RemoveAll();
    f.store.AppendLogLine(Line(1));
    f.host.autoWidth = false;
    f.host.selectColumn = QStringLiteral("63");
    f.columns->LoadSettings();
    f.Show();
    // Column 0 is RecId.
    QCOMPARE(f.View()->model()->index(0, 0).data().toString(), QStringLiteral("1000000"));
    // Before best fit the RecId column cuts seven digits, so any width that fits them below comes
    // from best fit.
    QVERIFY(!ShowsUncut(f.View(), LogField::RecId, QStringLiteral("1000000")));

    // Best fit is tried with auto width off, then on; the action is triggered only when its state
    // has to change, because triggering toggles it.
    for (bool autoWidth : {false, true}) {
        if (f.columns->actColumnAutoWidth->isChecked() != autoWidth)
            f.columns->actColumnAutoWidth->trigger();
        f.columns->actCustomApplyBestFit->trigger();
        QVERIFY2(ShowsUncut(f.View(), LogField::RecId, QStringLiteral("1000000")), autoWidth ? "auto" : "fixed");
    }
    // Even a view too narrow for all the columns keeps room for seven digits.
    f.table->Widget()->resize(200, 300);
    // Waits until the resize reaches the viewport.
    QTRY_VERIFY(f.View()->viewport()->width() < 200);
    QVERIFY(ShowsUncut(f.View(), LogField::RecId, QStringLiteral("1000000")));
}

void TestColumns::autoWidthFillsAndFollowsTheView()
{
    Fixture f;
    f.host.autoWidth = false;
    // Time 120, App and Tag 100 each, Text 200, with all columns shown.
    f.host.columnWidth = QStringLiteral("60,20,120,50,100,100,200");
    f.host.selectColumn = QStringLiteral("63");
    f.columns->LoadSettings();
    f.Show();
    // With auto width off, Time is drawn at its stored 120.
    QCOMPARE(f.Width(LogField::Time), 120);

    f.columns->actColumnAutoWidth->trigger();
    QVERIFY(f.columns->IsColumnAutoWidth());
    QCOMPARE(f.host.autoWidth, true);
    // The view grows and shrinks; each time the shown columns fill the viewport exactly.
    for (int width : {900, 1300, 500}) {
        f.table->Widget()->resize(width, 300);
        QTRY_COMPARE(DrawnTotal(f.View()), f.View()->viewport()->width());
        // In proportion: App and Tag stay equal, Time is 1.2 times App...
        QCOMPARE(f.Width(LogField::App), f.Width(LogField::Tag));
        // Time's 120 against App's 100 makes Time 1.2 times App: with App drawn at 150, Time
        // should be 2 * 150 * 120 / 200 = 180, within 2 pixels for rounding.
        QVERIFY(qAbs(f.Width(LogField::Time) - 2 * f.Width(LogField::App) * 120 / 200) <= 2);
        QCoreApplication::processEvents(); // the view sizes its scroll bars on a zero timer
    QCOMPARE(f.View()->horizontalScrollBar()->maximum(), 0);
    }
    // ...and a column shown or hidden shares the width again.
    f.columns->cxBarSelectColumn()->SetEditValue(QStringLiteral("58"));
    f.columns->cxBarSelectColumnPropertiesCloseUp();
    QCOMPARE(DrawnTotal(f.View()), f.View()->viewport()->width());

    // Off: every column is back at its own width.
    f.columns->actColumnAutoWidth->trigger();
    QCOMPARE(f.host.autoWidth, false);
    // Drawing under auto width never changed the stored widths.
    QCOMPARE(f.columns->SaveTableViewColumnWidth(), QStringLiteral("60,20,120,50,100,100,200"));
    for (LogField field : {LogField::Level, LogField::Pid, LogField::App, LogField::Tag})
        QCOMPARE(f.Width(field), f.columns->ColumnWidth(field));
    QVERIFY(f.Width(LogField::Text) >= 200);
}

void TestColumns::autoWidthDragMovesOneBorder()
{
    Fixture f;
    // 58 shows Level, Pid, App and Tag, and auto width stays on from the host's default.
    f.host.selectColumn = QStringLiteral("58");
    f.columns->LoadSettings();
    f.Show();
    QHeaderView* header = f.View()->horizontalHeader();
    QTRY_COMPARE(DrawnTotal(f.View()), f.View()->viewport()->width());
    const int pid = f.Width(LogField::Pid);
    const int app = f.Width(LogField::App);
    const int tag = f.Width(LogField::Tag);

    // Drag the border between Pid and App 20 pixels to the right.
    const int border = header->sectionViewportPosition(int(LogField::Pid)) + pid - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
    // The move is built by hand so that it carries the held left button in its button state.
    QMouseEvent move(QEvent::MouseMove, QPointF(border + 20, y), header->viewport()->mapToGlobal(QPointF(border + 20, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 20, y));

    // Only the two columns beside the border change, App losing what Pid gains; Tag and the total
    // stay the same.
    QCOMPARE(f.Width(LogField::Pid), pid + 20);
    QCOMPARE(f.Width(LogField::App), app - 20);
    QCOMPARE(f.Width(LogField::Tag), tag);
    QCOMPARE(DrawnTotal(f.View()), f.View()->viewport()->width());
    // The new widths are the columns' own: they survive a resize in proportion.
    QCOMPARE(f.columns->ColumnWidth(LogField::Pid), pid + 20);
    f.table->Widget()->resize(1200, 300);
    QTRY_COMPARE(DrawnTotal(f.View()), f.View()->viewport()->width());
    // At 1200 wide all columns scale up, so Pid, now 20 wider as its own width, grows beyond that.
    QVERIFY(f.Width(LogField::Pid) > pid + 20);
}

void TestColumns::cellAutoHeight()
{
    Fixture f;
    // A record whose message has three lines, appended after the 20 one-line rows.
    f.store.AppendLogLine(QByteArrayView("01-15 13:45:07.123 I/T(1): first\nsecond\nthird"));
    f.columns->LoadSettings();
    f.Show();
    TLogTableView* view = f.View();
    // The last visible row is the three-line record.
    const int multiLine = int(f.store.VisibleCount()) - 1;
    QCOMPARE(view->rowHeight(0), TLogTableView::InitialRowHeight);

    f.columns->actCellAutoHeight->trigger();
    QVERIFY(view->CellAutoHeight());
    QVERIFY(f.host.cellAutoHeight);
    // Heights are set for rows in view, so the view scrolls to where the three-line row is.
    view->scrollToBottom();
    // Three lines need more than two start-up heights; waited on because the heights are set after
    // the scroll.
    QTRY_VERIFY(view->rowHeight(multiLine) > 2 * TLogTableView::InitialRowHeight);
    // The row above holds one line, so it stays shorter.
    QVERIFY(view->rowHeight(multiLine - 1) < view->rowHeight(multiLine));

    f.columns->actCellAutoHeight->trigger();
    QVERIFY(!f.host.cellAutoHeight);
    // Turned off, every row checked, one-line and three-line alike, goes to CellHeight rather than
    // back to InitialRowHeight.
    for (int row : {0, multiLine - 1, multiLine})
        QCOMPARE(view->rowHeight(row), TLogTableView::CellHeight);
}

void TestColumns::measuresOnlyABoundedSample()
{
    // A bare view over the million-row counting model, without store, fixture or main window.
    TLogTableView view;
    CountingModel model;
    view.setModel(&model);
    FakeColumnsHost host;
    host.selectColumn = QStringLiteral("63");
    TColumns columns(&view, &host);
    columns.LoadSettings();
    view.resize(900, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Scrolled to the middle, so the rows in view are far from both ends of the table.
    view.verticalScrollBar()->setValue(500000);
    QCoreApplication::processEvents();

    // Best fit reads the rows in view and a sample, never the whole table.
    model.reads = 0;
    columns.actCustomApplyBestFit->trigger();
    QVERIFY(model.reads > 0);
    // The bound allows one read per field for each sample row, plus 100 rows of slack for the rows
    // in view.
    QVERIFY2(model.reads <= LogFieldCount * (TColumns::SampleRows + 100), qPrintable(QString::number(model.reads)));
    const std::vector<int> rows = columns.MeasuredRows();
    // Both the top row in view and the last row, 999999, are among the measured rows.
    QVERIFY(std::find(rows.begin(), rows.end(), view.rowAt(0)) != rows.end());
    QVERIFY(std::find(rows.begin(), rows.end(), 999999) != rows.end());

    // Cell auto height sizes the rows in view only.
    model.reads = 0;
    columns.actCellAutoHeight->trigger();
    // Rows in view grow because each of their cells holds two lines.
    QTRY_VERIFY(view.rowHeight(view.rowAt(0)) > TLogTableView::InitialRowHeight);
    QVERIFY2(model.reads <= LogFieldCount * 200, qPrintable(QString::number(model.reads)));
    // Row 0 is far out of view and keeps the start-up height.
    QCOMPARE(view.rowHeight(0), TLogTableView::InitialRowHeight);
}

int main(int argc, char** argv)
{
    // Called before the application object is built.
    MainFormFixture::UseLargeOffscreenScreen();
    TApplication app(argc, argv);
    TestColumns test;
    // Records the source path so test data files can be found relative to this file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_columns.moc"
