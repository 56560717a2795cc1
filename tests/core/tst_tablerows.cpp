/*
 * Checks that the table rows built over a record store show just the records that the store's text
 * filter and the criteria let through. It also checks that they come in the order a plain stable
 * sort of each record's field strings gives, and that RowOf maps each shown record back to its
 * row. The helpers in the anonymous namespace rebuild that expectation record by record,
 * VisibleIds then ExpectedOrder, and compare it with what RecIds reads out of the rows. Tests
 * follow one sequence: fill the store, wrap it in rows, set sort and criteria, then either Append
 * new records with first taken from VisibleCount before the store grows, or Rebuild after the
 * store resets. The last tests drive the byte sort directly through SortByBytes, including from a
 * source that overwrites each value once handed over, and a sort job run on a second thread and
 * then finished on the rows.
 */
#include "base/text.h"
#include "core/blocklayouts.h"
#include "logcat/filterexpression.h"
#include "logcat/loglines.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"
#include "logcat/valuesort.h"

#include <QTest>

#include <random>
#include <thread>

// Lets QTest data columns carry an optional column, where an empty optional means no sort.
Q_DECLARE_METATYPE(std::optional<LogField>)

class TstTableRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // By QTest convention each _data slot supplies the rows that the slot after it runs once per
    // row.
    void sortOrders_data();
    void sortOrders();
    void appendMatchesSortedBuild_data();
    void appendMatchesSortedBuild();
    void appendReturnsNewRows();
    void criteriaAndTextFilter();
    void distinctValues();
    void largeBatchesFilteredOnThreads();
    void criteriaSkipBlocks_data();
    void criteriaSkipBlocks();
    void storeShrankUntold_data();
    void storeShrankUntold();
    void bytesOrderMatchesComparisonSort();
    void textSortOfManyRows_data();
    void textSortOfManyRows();
    void sortJobOnAnotherThread();
};

namespace {

// Tags in both cases and Korean, pids as numbers of differing length, a
// separator without pid or tag, and a pid that is no number.
const char* const SmallLog[] = {
    "01-15 13:45:07.100 D/Beta(  20): b", "01-15 13:45:07.200 I/alpha(   3): a",
    "01-15 13:45:07.050 E/Beta( 100): c", "01-15 13:45:07.300 W/Alpha(   3): d",
    "--------- beginning of main",        "01-15 13:45:07.300 D/beta( abc): e",
    "01-15 13:45:07.100 I/Beta(  20): f", "01-15 13:45:07.100 I/결제(  20): g",
};

// The field list is created before any line is appended. The separator line still becomes a
// record, recid 5, with empty time, level, pid, tag and text, which is why it heads every
// ascending order below.
void Fill(TRecordStore& store)
{
    store.CreateFieldList();
    for (const char* line : SmallLog)
        store.AppendLogLine(line);
}

// Reads the rows top to bottom as record ids, so expectations can be written as recid lists.
QList<int> RecIds(const TRecordStore& store, const TTableRows& rows)
{
    QList<int> ids;
    for (qsizetype row = 0; row < rows.Count(); ++row)
        ids << int(store.RecId(rows.RecordAt(row)));
    return ids;
}

// Without active set to true the criteria would not narrow the rows; criteriaAndTextFilter shows
// inactive criteria leaving everything the store shows.
TFilterCriteria Criteria(LogField column, FilterOperator op, const QString& value)
{
    TFilterCriteria c;
    c.AddItem(TFilterItem{column, op, value, {}, {}});
    c.active = true;
    return c;
}

// The order the table promises, worked out the plain way: strings of each
// record, a stable sort. Pids: empty, then numbers, then other text.
QList<int> ExpectedOrder(const TRecordStore& store, const QList<int>& ids, TTableRows::TSort sort)
{
    QList<int> order = ids;
    // With no column the ids keep the order given, whatever descending says.
    if (!sort.column)
        return order;
    const LogField field = *sort.column;
    // The key is a tuple (class, number, bytes). For RecId and Pid, class 0 is empty, 1 a number
    // and 2 other text, so "3" < "20" < "100" compare as numbers and "abc" comes after them all;
    // "007" parses as 7. Every other field compares on its UTF-8 bytes only, so "Beta" < "alpha"
    // because 'B' is 0x42 and 'a' 0x61.
    const auto key = [&](int id) {
        const QByteArray value = store.Field(TRecordIndex{quint32(id - 1)}, field).toUtf8();
        bool number = false;
        const qulonglong n = value.toULongLong(&number);
        const bool numeric = field == LogField::RecId || field == LogField::Pid;
        return std::make_tuple(numeric ? (value.isEmpty() ? 0
                                          : number        ? 1
                                                          : 2)
                                       : 0,
                               numeric && number ? n : 0, value);
    };
    // Descending swaps the comparison's arguments instead of reversing the result, so equal keys
    // still keep the order of ids. In "tag desc" the Beta records stay 1, 3, 7.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return sort.descending ? key(b) < key(a) : key(a) < key(b); });
    return order;
}

// Every record of `store` is numbered recid = index + 1 here.
QList<int> VisibleIds(const TRecordStore& store, const TFilterCriteria& criteria)
{
    QList<int> ids;
    // Only visible records are walked, so records that the store's own filter hides never reach
    // the criteria.
    for (qsizetype v = 0; v < store.VisibleCount(); ++v) {
        const TRecordIndex record = store.VisibleToRecord(v);
        if (criteria.Matches(store, record))
            ids << int(store.RecId(record));
    }
    return ids;
}

void CheckRowOf(const TRecordStore& store, const TTableRows& rows)
{
    // RowOf must undo RecordAt for every row.
    for (qsizetype row = 0; row < rows.Count(); ++row)
        QCOMPARE(rows.RowOf(rows.RecordAt(row)), row);
    // Two slots past the record count let the check also ask about indexes beyond the store.
    std::vector<bool> shown(size_t(store.RecordCount()) + 2, false);
    for (qsizetype row = 0; row < rows.Count(); ++row)
        shown[rows.RecordAt(row).value] = true;
    // Each record index not in the rows, hidden ones and the two past the end alike, must give -1.
    for (qsizetype r = 0; r < store.RecordCount() + 2; ++r) {
        if (!shown[size_t(r)])
            QCOMPARE(rows.RowOf(TRecordIndex{quint32(r)}), -1);
    }
}

} // namespace

void TstTableRows::sortOrders_data()
{
    QTest::addColumn<std::optional<LogField>>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<int>>("expected");
    const std::optional<LogField> none;
    QTest::newRow("none") << none << false << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("none ignores descending") << none << true << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("recid asc") << std::optional(LogField::RecId) << false
                               << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("recid desc") << std::optional(LogField::RecId) << true
                                << QList<int>{8, 7, 6, 5, 4, 3, 2, 1};
    // Bytes: empty, upper case, lower case, Korean; equal tags keep record order.
    QTest::newRow("tag asc") << std::optional(LogField::Tag) << false << QList<int>{5, 4, 1, 3, 7, 2, 6, 8};
    QTest::newRow("tag desc") << std::optional(LogField::Tag) << true << QList<int>{8, 6, 2, 1, 3, 7, 4, 5};
    // Numbers: 3 < 20 < 100 (not "100" < "20"); empty first, "abc" last.
    QTest::newRow("pid asc") << std::optional(LogField::Pid) << false << QList<int>{5, 2, 4, 1, 7, 8, 3, 6};
    QTest::newRow("pid desc") << std::optional(LogField::Pid) << true << QList<int>{6, 3, 1, 7, 8, 2, 4, 5};
    // Times .100, .200, .050, .300, empty, .300, .100, .100: the three .100 records keep record
    // order 1, 7, 8.
    QTest::newRow("time asc") << std::optional(LogField::Time) << false << QList<int>{5, 3, 1, 7, 8, 2, 4, 6};
    QTest::newRow("level desc") << std::optional(LogField::Level) << true
                                << QList<int>{4, 2, 7, 8, 3, 1, 6, 5};
    QTest::newRow("text asc") << std::optional(LogField::Text) << false << QList<int>{5, 2, 1, 3, 4, 6, 7, 8};
}

void TstTableRows::sortOrders()
{
    QFETCH(std::optional<LogField>, column);
    QFETCH(bool, descending);
    QFETCH(QList<int>, expected);
    TRecordStore store;
    Fill(store);
    TTableRows rows(store);
    // The rows take every record the store shows when they are constructed.
    QCOMPARE(rows.VisibleSeen(), 8);
    rows.SetSort({column, descending});
    QCOMPARE(RecIds(store, rows), expected);
    // Checks the hand-written expectation against the reference sort, so a slip in either one
    // shows.
    QCOMPARE(expected, ExpectedOrder(store, {1, 2, 3, 4, 5, 6, 7, 8}, {column, descending}));
    CheckRowOf(store, rows);

    // A criteria change keeps the sort; no sort brings record order back.
    rows.SetCriteria(Criteria(LogField::Level, FilterOperator::NotEqual, QStringLiteral("D")));
    QList<int> narrowed = expected;
    narrowed.removeIf([](int id) { return id == 1 || id == 6; });
    QCOMPARE(RecIds(store, rows), narrowed);
    CheckRowOf(store, rows);
    // An empty sort also drops descending, leaving the narrowed records in record order.
    rows.SetSort({});
    QCOMPARE(RecIds(store, rows), QList<int>({2, 3, 4, 5, 7, 8}));
}

void TstTableRows::appendMatchesSortedBuild_data()
{
    QTest::addColumn<std::optional<LogField>>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("withCriteria");
    QTest::addColumn<bool>("manyValues");
    // f = -1 stands for no sort, then every field by its number, each in both directions, with and
    // without criteria.
    for (int f = -1; f < LogFieldCount; ++f) {
        const std::optional<LogField> column = f < 0 ? std::nullopt : std::optional(LogField(f));
        const char* name = f < 0 ? "none" : LogFieldName(LogField(f));
        for (const bool descending : {false, true}) {
            for (const bool withCriteria : {false, true})
                QTest::addRow("%s %s%s", name, descending ? "desc" : "asc", withCriteria ? ", criteria" : "")
                    << column << descending << withCriteria << false;
        }
    }
    // Past a thousand distinct values the rows stop keeping runs of equal ones.
    for (const LogField f : {LogField::Text, LogField::Time})
        for (const bool descending : {false, true})
            QTest::addRow("%s %s, many values", LogFieldName(f), descending ? "desc" : "asc")
                << std::optional(f) << descending << false << true;
}

// Random records in batches of random size: after every batch the rows are
// what sorting all records so far gives, and RowOf finds each.
void TstTableRows::appendMatchesSortedBuild()
{
    QFETCH(std::optional<LogField>, column);
    QFETCH(bool, descending);
    QFETCH(bool, withCriteria);
    QFETCH(bool, manyValues);
    // Fixed seeds make each data row replay the same records.
    std::mt19937 random(7);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Tags and pids mix case, Korean, empty values, a leading zero and a non-number, the cases
    // that ExpectedOrder's key separates.
    static const char* const tags[] = {"Tag", "tag", "TAG", "Tag2", "결제", "", "Z"};
    static const char* const pids[] = {"1", "20", "100", "007", "x", "", "99999"};
    static const char* const levels = "VDIWEF";

    TRecordStore store;
    store.CreateFieldList();
    TTableRows rows(store);
    const TFilterCriteria criteria =
        withCriteria ? Criteria(LogField::Level, FilterOperator::NotEqual, QStringLiteral("V"))
                     : TFilterCriteria();
    rows.SetCriteria(criteria);
    rows.SetSort({column, descending});
    int next = 0;
    for (int batch = 0; batch < 12; ++batch) {
        TLogLines lines;
        // Batch 0 appends nothing, which tests an empty append; batch 5 adds 200 extra records, or
        // 2500 for the many-values rows.
        const int count = batch == 0 ? 0 : pick(40) + (batch == 5 ? (manyValues ? 2500 : 200) : 1);
        // From batch 5 on, many-values rows draw messages from 100000 numbers and milliseconds
        // from 1000, passing a thousand distinct Text and Time values; otherwise spreads of 4 and
        // 5 keep many ties.
        const int spread = manyValues && batch >= 5 ? 100000 : 4;
        for (int i = 0; i < count; ++i, ++next) {
            // About one line in fifty is a separator, a record with empty fields.
            if (pick(50) == 0) {
                lines.Append(QByteArrayView("--------- beginning of system"));
                continue;
            }
            lines.Append(QStringLiteral("01-15 13:45:%1.%2 %3/%4( %5): m%6")
                             .arg(pick(3) + 10)
                             .arg(pick(spread == 4 ? 5 : 1000), 3, 10, QLatin1Char('0'))
                             .arg(QLatin1Char(levels[pick(6)]))
                             .arg(QString::fromUtf8(tags[pick(7)]))
                             .arg(QLatin1String(pids[pick(7)]))
                             .arg(pick(spread)));
        }
        // first is read before AppendLines, so Append gets the visible index of the first new
        // record.
        const qsizetype first = store.VisibleCount();
        store.AppendLines(lines);
        const std::vector<qsizetype> added = rows.Append(first, store.VisibleCount() - first);

        // The expectation is rebuilt from every record so far, not patched, so a row misplaced by
        // an earlier batch shows too.
        const QList<int> expected = ExpectedOrder(store, VisibleIds(store, criteria), {column, descending});
        const QList<int> actual = RecIds(store, rows);
        QCOMPARE(actual, expected);
        // The rows reported are exactly those of this batch's records, ascending.
        std::vector<qsizetype> mine;
        for (qsizetype row = 0; row < rows.Count(); ++row) {
            // No store filter is set here, so records from index first on are exactly this
            // batch's.
            if (rows.RecordAt(row).value >= quint32(first))
                mine.push_back(row);
        }
        QCOMPARE(added, mine);
        CheckRowOf(store, rows);
    }
    // Makes sure the batches grew the store to the sizes meant to be tested.
    QVERIFY(store.RecordCount() > (manyValues ? 2500 : 300));
}

void TstTableRows::appendReturnsNewRows()
{
    TRecordStore store;
    Fill(store);
    TTableRows rows(store);
    rows.SetSort({LogField::Tag, false});

    // Rows handed in already are not taken again; rows skipped are taken too.
    QVERIFY(rows.Append(0, 8).empty());
    QCOMPARE(rows.Count(), 8);
    store.AppendLogLine("01-15 13:45:08.000 I/Beta(1): new 1");
    store.AppendLogLine("01-15 13:45:08.000 I/Alpha(1): new 2");
    store.AppendLogLine("01-15 13:45:08.000 I/zz(1): new 3");
    // The rows learn of new records only through Append or Rebuild, not from the store growing.
    QCOMPARE(rows.VisibleSeen(), 8);
    // Append starts at visible 9, yet the skipped visible 8 is taken too: records 9 (Beta), 10
    // (Alpha) and 11 (zz). Alpha lands after Alpha's 4 at row 2, Beta after the Betas 1, 3, 7 at
    // row 6, and zz at row 9, before the Korean tag.
    QCOMPARE(rows.Append(9, 2), std::vector<qsizetype>({2, 6, 9}));
    QCOMPARE(rows.VisibleSeen(), 11);
    QCOMPARE(RecIds(store, rows), QList<int>({5, 4, 10, 1, 3, 7, 9, 2, 6, 11, 8}));
    // A start past the visible count, with nothing unseen left, returns no rows.
    QVERIFY(rows.Append(5, 100).empty()); // beyond the store: nothing more there

    // Without a sort the new rows are one block at the end.
    rows.SetSort({});
    store.AppendLogLine("01-15 13:45:08.000 I/A(1): x");
    store.AppendLogLine("01-15 13:45:08.000 I/B(1): y");
    QCOMPARE(rows.Append(11, 2), std::vector<qsizetype>({11, 12}));

    // Rows the store holds but that were not handed in stay out until they are.
    store.AppendLogLine("01-15 13:45:08.000 I/C(1): z");
    rows.SetCriteria(TFilterCriteria());
    rows.SetSort({LogField::Tag, true});
    QCOMPARE(rows.Count(), 13);
    QCOMPARE(rows.RowOf(TRecordIndex{13}), -1);
    // Rebuild reads the whole store again, taking record 14.
    rows.Rebuild();
    QCOMPARE(rows.Count(), 14);
    QCOMPARE(rows.VisibleSeen(), 14);
}

void TstTableRows::criteriaAndTextFilter()
{
    TRecordStore store;
    Fill(store);
    // The text filter hides records 2 and 4 in the store; the criteria take Beta's.
    store.SetRowFilter([](const TRecordStore& s, TRecordIndex r) {
        const TRecordRef record = s.Read(r);
        const QByteArrayView text = record.Utf8(LogField::Text);
        return text != "a" && text != "d";
    });
    TTableRows rows(store);
    QCOMPARE(RecIds(store, rows), QList<int>({1, 3, 5, 6, 7, 8}));
    // "%eta" matches both Beta and beta, giving 1, 3, 6 and 7; the separator's empty tag fails.
    TFilterCriteria beta = Criteria(LogField::Tag, FilterOperator::Like, QStringLiteral("%eta"));
    rows.SetCriteria(beta);
    QCOMPARE(RecIds(store, rows), QList<int>({1, 3, 6, 7}));
    // Pid descending: abc (6), 100 (3), then the two 20s, 1 and 7, in record order.
    rows.SetSort({LogField::Pid, true});
    QCOMPARE(RecIds(store, rows), QList<int>({6, 3, 1, 7}));

    // New records meet both filters; the store's filter decides what it shows.
    TLogLines lines;
    lines.Append(QByteArrayView("01-15 13:45:08.000 I/Beta(50): a"));
    lines.Append(QByteArrayView("01-15 13:45:08.000 I/Beta(50): shown"));
    lines.Append(QByteArrayView("01-15 13:45:08.000 I/Gamma(50): not Beta"));
    lines.Append(QByteArrayView("01-15 13:45:08.000 I/beta(50): lower case"));
    const qsizetype first = store.VisibleCount();
    store.AppendLines(lines);
    // Record 9 is hidden by the store filter and 11 fails the criteria; 10 and 12 (pid 50, between
    // 100 and 20) land at rows 2 and 3.
    QCOMPARE(rows.Append(first, store.VisibleCount() - first), std::vector<qsizetype>({2, 3}));
    QCOMPARE(RecIds(store, rows), QList<int>({6, 3, 10, 12, 1, 7}));

    // Switched off, the criteria leave what the store shows.
    beta.active = false;
    rows.SetCriteria(beta);
    QCOMPARE(rows.Count(), store.VisibleCount());

    // A new text filter resets the store; the rows follow on Rebuild.
    beta.active = true;
    rows.SetCriteria(beta);
    // Clearing the store's filter brings record 9 back, and Rebuild shows it next to 10 and 12.
    store.SetRowFilter({});
    rows.Rebuild();
    QCOMPARE(RecIds(store, rows), QList<int>({6, 3, 9, 10, 12, 1, 7}));
    // Deleting indexes 0 and 8 removes recids 1 and 9; the remaining recids are unchanged, as the
    // expected list shows.
    store.DeleteRecords({TRecordIndex{0}, TRecordIndex{8}});
    rows.Rebuild();
    QCOMPARE(RecIds(store, rows), QList<int>({6, 3, 10, 12, 7}));
    store.RemoveAll();
    rows.Rebuild();
    QCOMPARE(rows.Count(), 0);
}

void TstTableRows::distinctValues()
{
    TRecordStore store;
    Fill(store);
    TTableRows rows(store);
    // Tags come in byte order, each once; the separator's empty tag is left out.
    QCOMPARE(DistinctValues(store, rows, LogField::Tag),
             QStringList({"Alpha", "Beta", "alpha", "beta", "결제"})); // no empty value
    // Pids come in the numeric order the sort uses, with the non-number last.
    QCOMPARE(DistinctValues(store, rows, LogField::Pid), QStringList({"3", "20", "100", "abc"}));
    // A limit keeps only the first values in that order.
    QCOMPARE(DistinctValues(store, rows, LogField::Tag, 2), QStringList({"Alpha", "Beta"}));
    QCOMPARE(DistinctValues(store, rows, LogField::App), QStringList());

    // Only the table's rows count, whatever their order.
    rows.SetCriteria(Criteria(LogField::Level, FilterOperator::InList, {}));
    QCOMPARE(rows.Count(), 0);
    TFilterCriteria levels = Criteria(LogField::Level, FilterOperator::Equal, QStringLiteral("I"));
    rows.SetCriteria(levels);
    rows.SetSort({LogField::Tag, true});
    QCOMPARE(DistinctValues(store, rows, LogField::Tag), QStringList({"Beta", "alpha", "결제"}));
    QCOMPARE(DistinctValues(store, rows, LogField::RecId), QStringList({"2", "7", "8"}));
    QCOMPARE(DistinctValues(store, rows, LogField::RecId, 1), QStringList({"2"}));
    // A limit of 0 gives no values.
    QCOMPARE(DistinctValues(store, rows, LogField::Level, 0), QStringList());
}

// Batches large enough to be filtered on several threads give the rows a
// record-by-record evaluation gives: the store's text filter, then the
// criteria, in sort order, after appends and after a new text filter.
void TstTableRows::largeBatchesFilteredOnThreads()
{
    std::mt19937 random(11);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    static const char* const words[] = {"Timeout", "ok", "결제 완료", "tIMEout!", "x", ""};
    static const char* const levels = "VDIWEF";

    TRecordStore store;
    store.CreateFieldList();
    // The store's filter is case-insensitive, so "timeout" matches both "Timeout" and "tIMEout!".
    store.SetFilterCaseInsensitive(true);
    store.SetFilterExpression(TextFilterExpression(QStringLiteral("timeout")));
    store.SetFiltered(true);
    TTableRows rows(store);
    const TFilterCriteria criteria = Criteria(LogField::Level, FilterOperator::NotEqual, QStringLiteral("V"));
    rows.SetCriteria(criteria);
    rows.SetSort({LogField::Tag, false});

    // Parses the store's expression afresh and walks every record: the visible list must hold
    // exactly the passing records, in record order, and the rows must match the reference order
    // for their current sort.
    const auto check = [&] {
        const TFilterExpression expression =
            TFilterExpression::Parse(store.FilterExpression(), TLikePattern::CaseMode::Insensitive);
        qsizetype v = 0;
        for (qsizetype r = 0; r < store.RecordCount(); ++r) {
            const TRecordIndex record{quint32(r)};
            if (!expression.Matches(store, record))
                continue;
            QVERIFY2(v < store.VisibleCount(), "a passing record is not shown");
            QCOMPARE(store.VisibleToRecord(v).value, record.value);
            ++v;
        }
        QCOMPARE(store.VisibleCount(), v);
        QCOMPARE(RecIds(store, rows), ExpectedOrder(store, VisibleIds(store, criteria), rows.Sort()));
    };
    for (int batch = 0; batch < 4; ++batch) {
        TLogLines lines;
        // Batch 1 is small, so a batch below the size that is split across threads also goes
        // through the same path.
        const int count = batch == 1 ? 100 : 20000 + pick(5000);
        for (int i = 0; i < count; ++i) {
            lines.Append(QStringLiteral("01-15 13:45:07.%1 %2/T%3( %4): %5 %6")
                             .arg(pick(1000), 3, 10, QLatin1Char('0'))
                             .arg(QLatin1Char(levels[pick(6)]))
                             .arg(pick(40))
                             .arg(pick(500))
                             .arg(QString::fromUtf8(words[pick(6)]))
                             .arg(pick(100000)));
        }
        const qsizetype first = store.VisibleCount();
        store.AppendLines(lines);
        rows.Append(first, store.VisibleCount() - first);
        check();
    }
    // A new expression changes what the store shows; the rows follow only on Rebuild.
    store.SetFilterExpression(TextFilterExpression(QStringLiteral("결제")));
    rows.Rebuild();
    check();
    // Makes sure the Korean filter left enough rows for the check to mean something.
    QVERIFY(rows.Count() > 1000);
}

void TstTableRows::criteriaSkipBlocks_data()
{
    QTest::addColumn<bool>("inFile");
    QTest::newRow("sealed blocks") << false;
    QTest::newRow("file blocks") << true;
}

// Criteria on the text skip the blocks whose sketch rules their values out,
// and keep exactly the rows that pass; criteria a sketch cannot rule out
// (another column in an OR, a negation) read every block.
void TstTableRows::criteriaSkipBlocks()
{
    QFETCH(bool, inFile);
    TRecordStore store;
    // inFile picks between the two block kinds named by the data rows.
    store.SetBlockLayout({4096, 2, inFile});
    store.CreateFieldList();
    const int count = 40000;
    TLogLines lines;
    for (int i = 0; i < count; ++i) {
        // The special lines at i = 3001, 17000 and 31000 are recids 3002, 17001 and 31001; every
        // other line differs only in its number.
        if (i == 3001 || i == 31000)
            lines.Append(QByteArray("01-15 13:45:07.123 E/Zoo( 1001): Zebra-Quokka ") + QByteArray::number(i));
        else if (i == 17000)
            lines.Append(QByteArray("01-15 13:45:07.123 W/Zoo( 1001): wombat"));
        else
            lines.Append(QByteArray("01-15 13:45:07.123 D/Tag( 1001): message ") + QByteArray::number(i));
    }
    store.AppendLines(lines);
    // Waits until the blocks are sealed before the rows read the store.
    store.WaitSealed();
    TTableRows rows(store);
    // File blocks are sketched as they are read: one pass reads them all.
    rows.SetCriteria(Criteria(LogField::Text, FilterOperator::Contains, QStringLiteral("nothing like it")));
    QCOMPARE(rows.Count(), 0);

    TFilterCriteria inList = Criteria(LogField::Text, FilterOperator::InList, QString());
    // Fills the value list of the single item that Criteria added.
    std::get<TFilterItem>(inList.root.items.front()).values = {QStringLiteral("wombat"), QStringLiteral("Zebra-Quokka 3001")};
    TFilterCriteria orLevel = Criteria(LogField::Text, FilterOperator::Contains, QStringLiteral("Quokka"));
    // Joining with OR on another column means matching rows may sit in any block, whatever the
    // text.
    orLevel.root.join = FilterJoin::Or;
    orLevel.AddItem(TFilterItem{LogField::Level, FilterOperator::Equal, QStringLiteral("W"), {}, {}});
    struct TCase
    {
        const char* name;
        TFilterCriteria criteria;
        QList<int> ids; // recid = record + 1
        bool skips;
    };
    // "contains, other case" finding nothing shows Contains matches case as given; "like" with
    // 31000 picks just one of the two Quokka lines.
    const TCase cases[] = {
        {"contains", Criteria(LogField::Text, FilterOperator::Contains, QStringLiteral("Quokka")), {3002, 31001}, true},
        {"contains, other case", Criteria(LogField::Text, FilterOperator::Contains, QStringLiteral("quokka")), {}, true},
        {"equal", Criteria(LogField::Text, FilterOperator::Equal, QStringLiteral("wombat")), {17001}, true},
        {"like", Criteria(LogField::Text, FilterOperator::Like, QStringLiteral("Zebra%31000")), {31001}, true},
        {"in list", inList, {3002, 17001}, true},
        {"or another column", orLevel, {3002, 17001, 31001}, false},
        {"not contains", Criteria(LogField::Text, FilterOperator::NotContains, QStringLiteral("message")),
         {3002, 17001, 31001}, false},
    };
    for (const TCase& c : cases) {
        // Blocks opened are counted as decompressions plus file reads between the two usage
        // snapshots.
        const TTextBlocks::TUsage before = store.BlockUsage();
        rows.SetCriteria(c.criteria);
        const TTextBlocks::TUsage after = store.BlockUsage();
        QVERIFY2(RecIds(store, rows) == c.ids, c.name);
        // Cross-checks that criteria.Matches, record by record, agrees with the rows.
        QVERIFY2(VisibleIds(store, c.criteria) == c.ids, c.name);
        const quint64 opened =
            after.decompressions + after.fileReads - before.decompressions - before.fileReads;
        if (c.skips)
            QVERIFY2(opened <= 4, qPrintable(QStringLiteral("%1: %2 of %3 blocks opened")
                                                 .arg(QLatin1String(c.name)).arg(opened).arg(store.BlockCount())));
        else
            QVERIFY2(opened > 100, qPrintable(QStringLiteral("%1: %2 blocks opened").arg(QLatin1String(c.name)).arg(opened)));
    }
}

void TstTableRows::storeShrankUntold_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("call");
    // Four changes times four calls give sixteen data rows.
    for (const char* change : {"remove all", "delete", "text filter", "recreated with more"}) {
        for (const char* call : {"sort", "criteria", "append", "row of"})
            QTest::addRow("%s, then %s", change, call)
                << QString::fromLatin1(change) << QString::fromLatin1(call);
    }
}

// Rebuild was not called after the store was reset: the rows notice rather
// than read records that are gone.
void TstTableRows::storeShrankUntold()
{
    QFETCH(QString, change);
    QFETCH(QString, call);
    TRecordStore store;
    Fill(store);
    TTableRows rows(store);
    rows.SetSort({LogField::Tag, true});
    if (change == QLatin1String("remove all"))
        store.RemoveAll();
    else if (change == QLatin1String("delete"))
        store.DeleteRecords({TRecordIndex{1}, TRecordIndex{7}});
    else if (change == QLatin1String("text filter"))
        store.SetRowFilter([](const TRecordStore& s, TRecordIndex r) { return s.RecId(r) < 3; });
    else {
        store.CreateFieldList(); // new bytes, more records than before
        for (int i = 0; i < 2; ++i)
            for (const char* line : SmallLog)
                store.AppendLogLine(line);
    }

    // Each call must notice that the store changed and come back in line with it.
    if (call == QLatin1String("sort")) {
        rows.SetSort({LogField::Pid, false});
    } else if (call == QLatin1String("criteria")) {
        rows.SetCriteria(Criteria(LogField::Level, FilterOperator::NotEqual, QStringLiteral("X")));
    } else if (call == QLatin1String("append")) {
        store.AppendLogLine("01-15 13:45:08.000 I/New(1): new");
        // The rows resync rather than append, so no new rows are reported.
        QVERIFY(rows.Append(store.VisibleCount() - 1, 1).empty());
    } else {
        // RowOf alone, before any other call, must give -1 for record 0 after every change, even
        // where the store holds a record 0 again.
        QCOMPARE(rows.RowOf(TRecordIndex{0}), -1);
        return;
    }
    // The "X" criteria keep every record, so the rows must end up matching the store's visible
    // count.
    QCOMPARE(rows.VisibleSeen(), store.VisibleCount());
    QCOMPARE(rows.Count(), store.VisibleCount());
    CheckRowOf(store, rows);
}

BLOCK_LAYOUTS_MAIN(TstTableRows, QCoreApplication)
#include "tst_tablerows.moc"

namespace {

// Values made to trip a radix sort of 8-byte prefixes: long shared
// beginnings, values that begin others, NUL bytes (zero padding must not make
// "ab" equal "ab\0"), bytes past 0x7F, repeats.
std::vector<QByteArray> TrickyValues(int count, unsigned seed)
{
    // Each value joins zero to three pieces chosen at random, so empty values, values that begin
    // others and repeats recur; the 300-byte run is longer than any 8-byte prefix.
    const QByteArray pieces[] = {
        QByteArray(""),
        QByteArray("a"),
        QByteArray("ab"),
        QByteArray("ab\0", 3),
        QByteArray("\0", 1),
        QByteArray("ActivityManager: Start proc "),
        QByteArray("ActivityManager: Start proc 1234:"),
        QByteArray("\xED\x95\x9C\xEA\xB8\x80"),
        QByteArray("Z"),
        QByteArray("z"),
        QByteArray("0123456789abcdef"),
        QByteArray(300, 'x'),
    };
    std::mt19937 random(seed);
    std::vector<QByteArray> values;
    for (int i = 0; i < count; ++i) {
        QByteArray value;
        // parts runs 0 to 3, so some values are empty.
        const int parts = int(random() % 4);
        for (int p = 0; p < parts; ++p)
            value += pieces[random() % std::size(pieces)];
        values.push_back(value);
    }
    return values;
}

// Values that are read, not held: each one's bytes live in a scratch buffer
// for the call only, overwritten after it, as a block's bytes may go.
class TReadSource : public IValueSource
{
public:
    // Keeps a reference, so values must outlive the source.
    explicit TReadSource(const std::vector<QByteArray>& values) : m_values(values) {}
    size_t Count() const override { return m_values.size(); }
    // Only Read calls are counted, not ReadAll. i is the place within positions, not the value's
    // index.
    void Read(std::span<const quint32> positions, const TTake& take) const override
    {
        ++reads;
        for (size_t i = 0; i < positions.size(); ++i)
            Give(i, m_values[positions[i]], take);
    }
    void ReadAll(const TTake& take) const override
    {
        for (size_t i = 0; i < m_values.size(); ++i)
            Give(i, m_values[i], take);
    }
    mutable int reads = 0;

private:
    // Each value is copied into a buffer of its own, handed to take, then overwritten with '?'. A
    // sorter that kept a view past the callback would then compare '?' bytes and give a wrong
    // order.
    void Give(size_t i, const QByteArray& value, const TTake& take) const
    {
        m_scratch = value;
        m_scratch.detach();
        take(i, m_scratch);
        m_scratch.fill('?');
    }
    const std::vector<QByteArray>& m_values;
    mutable QByteArray m_scratch;
};

} // namespace

void TstTableRows::bytesOrderMatchesComparisonSort()
{
    // Sizes run from a handful to thousands; the seed depends on the size, so each size gets other
    // values.
    for (const int count : {5, 64, 65, 3000}) {
        const std::vector<QByteArray> values = TrickyValues(count, 7u + unsigned(count));
        // Views point into values, which stays alive for the whole loop.
        std::vector<QByteArrayView> views(values.begin(), values.end());
        for (const bool descending : {false, true}) {
            std::vector<quint32> expected(values.size());
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = quint32(i);
            // Equal values in the order given, in both directions.
            std::stable_sort(expected.begin(), expected.end(), [&](quint32 a, quint32 b) {
                const int c = CompareBytes(views[a], views[b]);
                return descending ? c > 0 : c < 0;
            });
            // SortByBytes returns the order of indexes and the ends of groups of equal values; an
            // empty optional means no result.
            const std::optional<TValueOrder> order = SortByBytes(views, descending);
            QVERIFY(order);
            QCOMPARE(order->order, expected);
            // Read from a source instead: the same order, with one pass at
            // most for the values that need more than their first bytes.
            const TReadSource source(values);
            const std::optional<TValueOrder> read = SortByBytes(source, descending);
            QVERIFY(read);
            QCOMPARE(read->order, expected);
            QCOMPARE(read->ends, order->ends);
            // Values sorted on their first bytes alone need no read; the rest must be fetched in
            // at most one Read.
            QVERIFY(source.reads <= 1);
            // Group ends fall exactly where the value changes.
            std::vector<size_t> ends;
            // For example, sorted values "", "", "a" give ends 2 and 3: each end is the index just
            // past a run of equal values.
            for (size_t i = 1; i <= expected.size(); ++i)
                if (i == expected.size() || !SameBytes(views[expected[i]], views[expected[i - 1]]))
                    ends.push_back(i);
            QCOMPARE(order->ends, ends);
        }
    }
    // A cancelled sort gives nothing.
    const std::vector<QByteArray> values = TrickyValues(5000, 1);
    const std::vector<QByteArrayView> views(values.begin(), values.end());
    // A cancel flag already set when the sort starts makes it return nothing.
    const std::atomic<bool> cancel{true};
    QVERIFY(!SortByBytes(views, false, &cancel));
}

void TstTableRows::textSortOfManyRows_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("a few thousand") << 2500;
    // Enough for the values to be read on several threads, each its own blocks.
    QTest::newRow("read on several threads") << 90000;
}

void TstTableRows::textSortOfManyRows()
{
    QFETCH(int, count);
    TRecordStore store;
    store.CreateFieldList();
    const std::vector<QByteArray> texts = TrickyValues(count, 3);
    // Every text starts with "x", so no record of the first batch has empty text.
    for (size_t i = 0; i < texts.size(); ++i)
        store.AppendLogLine(QByteArray("01-15 13:45:07.100 I/Tag(  1): x") + texts[i]);
    QList<int> ids;
    for (int id = 1; id <= int(texts.size()); ++id)
        ids << id;
    TTableRows rows(store);
    for (const bool descending : {false, true}) {
        // The second pass sorts descending on the same rows, so the rows must re-sort, not only
        // build.
        rows.SetSort({LogField::Text, descending});
        QCOMPARE(RecIds(store, rows), ExpectedOrder(store, ids, {LogField::Text, descending}));
        CheckRowOf(store, rows);
    }
    // New records go where the sort puts them.
    store.AppendLogLine("01-15 13:45:07.100 I/Tag(  1): xActivityManager: Start proc 1234:");
    // This record's text is empty, so in the descending sort it goes after every "x" text.
    store.AppendLogLine("01-15 13:45:07.100 I/Tag(  1): ");
    // Descending is the sort left by the loop, hence the expectation below uses it.
    rows.Append(qsizetype(texts.size()), 2);
    ids << int(texts.size()) + 1 << int(texts.size()) + 2;
    QCOMPARE(RecIds(store, rows), ExpectedOrder(store, ids, {LogField::Text, true}));
}

void TstTableRows::sortJobOnAnotherThread()
{
    TRecordStore store;
    store.CreateFieldList();
    const std::vector<QByteArray> texts = TrickyValues(4000, 11);
    for (const QByteArray& text : texts)
        store.AppendLogLine(QByteArray("01-15 13:45:07.100 I/Tag(  1): ") + text);
    TTableRows rows(store);
    // A first sort gives the job rows in a known state to start from.
    rows.SetSort({LogField::Tag, false});

    // The store takes appends while the job runs on its thread.
    std::unique_ptr<TSortJob> job = rows.PrepareSort({LogField::Text, true});
    bool ran = false;
    // The job runs on the worker while the main thread appends 300 records that the rows are not
    // told of.
    std::thread worker([&] { ran = job->Run(); });
    for (int i = 0; i < 300; ++i)
        store.AppendLogLine(QByteArray("01-15 13:45:07.100 I/Tag(  1): ") + texts[size_t(i)]);
    worker.join();
    QVERIFY(ran);
    // The rows themselves did not change while the job ran, so FinishSort accepts its result.
    QVERIFY(rows.FinishSort(*job));
    QCOMPARE(rows.Sort(), (TTableRows::TSort{LogField::Text, true}));
    // The 300 records are handed in only now, and go where the text sort puts them.
    rows.Append(qsizetype(texts.size()), 300);
    QList<int> ids;
    for (int id = 1; id <= int(texts.size()) + 300; ++id)
        ids << id;
    QCOMPARE(RecIds(store, rows), ExpectedOrder(store, ids, {LogField::Text, true}));

    // A job whose rows changed meanwhile, or that did not run to its end, is refused.
    job = rows.PrepareSort({LogField::Text, false});
    QVERIFY(job->Run());
    store.AppendLogLine("01-15 13:45:07.100 I/Tag(  1): late");
    // Appending a row after the job ran makes its result out of date.
    rows.Append(store.VisibleCount() - 1, 1);
    QVERIFY(!rows.FinishSort(*job));
    job = rows.PrepareSort({LogField::Text, false});
    const std::atomic<bool> cancel{true};
    // A cancel flag set before Run makes the job stop and report failure.
    QVERIFY(!job->Run(&cancel));
    QVERIFY(!rows.FinishSort(*job));
    // Both refused jobs left the earlier descending text sort in place.
    QCOMPARE(rows.Sort(), (TTableRows::TSort{LogField::Text, true}));
}
