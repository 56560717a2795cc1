/*
 * Tests how filter expressions over log records are parsed and evaluated, and how a record store
 * applies them. The data-driven cases parse each expression in both case modes against the six
 * fixed records from Fill and compare the matching recids. The error cases check the end of the
 * thrown message. The store tests drive the expression, the filtered flag, case mode, row filters
 * and DisableControls/EnableControls, and count StoreReset and RecordsAppended with QSignalSpy.
 * Each store is given CreateFieldList before records are appended.
 */
#include "core/blocklayouts.h"
#include "logcat/filterexpression.h"
#include "logcat/loglines.h"
#include "logcat/recordstore.h"

#include <QSignalSpy>
#include <QTest>

// Each private slot runs as a test, and each _data slot supplies the rows that the slot of the
// same name reads with QFETCH.
class TstFilterExpression : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void evaluate_data();
    void evaluate();
    void errors_data();
    void errors();
    void textFilterExpression_data();
    void textFilterExpression();
    void storeFilter();
    void storeBadExpression();
    void storeSuspended();
    void storeRebuildAndAppend();
};

namespace {

using CaseMode = TLikePattern::CaseMode;
using RecIds = QList<quint32>;

// Six records, recid 1..6.
void Fill(TRecordStore& store)
{
    // The levels are E, W, I, E, D, D; the tags Net, ActivityManager and Ui; the pids 1234, 200
    // and 300. "timeout" is lower case in record 1 and upper case in record 4, record 5's text is
    // exactly "100%", and record 6's text is non-ASCII.
    static const char* const lines[] = {
        "01-15 13:45:01.123 E/Net(1234): Connection timeout after 30s",
        "01-15 13:45:02.123 W/Net(1234): retry it's fine",
        "01-15 13:45:03.123 I/ActivityManager(200): Start proc com.example",
        "01-15 13:45:04.123 E/ActivityManager(200): TIMEOUT waiting for 100%",
        "01-15 13:45:05.123 D/Net(1234): 100%",
        "01-15 13:45:06.123 D/Ui(300): 연결 완료",
    };
    // All six lines go into one TLogLines and reach the store through a single AppendLines call.
    // storeRebuildAndAppend relies on this when it counts one RecordsAppended for the whole batch.
    TLogLines batch;
    for (const char* line : lines)
        batch.Append(QByteArrayView(line));
    store.AppendLines(batch);
}

// Evaluates the expression directly on every record by index, whatever the store's own filter
// state, and returns recids in record order.
RecIds Matching(const TFilterExpression& expression, const TRecordStore& store)
{
    RecIds ids;
    for (qsizetype r = 0; r < store.RecordCount(); ++r) {
        if (expression.Matches(store, TRecordIndex{quint32(r)}))
            ids << store.RecId(TRecordIndex{quint32(r)});
    }
    return ids;
}

// Reads rows through VisibleCount and VisibleToRecord, so the result follows whatever filter the
// store currently applies.
RecIds Visible(const TRecordStore& store)
{
    RecIds ids;
    for (qsizetype row = 0; row < store.VisibleCount(); ++row)
        ids << store.RecId(store.VisibleToRecord(row));
    return ids;
}

} // namespace

void TstFilterExpression::evaluate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<RecIds>("sensitive");
    QTest::addColumn<RecIds>("insensitive");
    const RecIds all{1, 2, 3, 4, 5, 6};

    // In Sensitive mode '%timeout%' matches only record 1's lower-case word; Insensitive mode adds
    // record 4's "TIMEOUT".
    QTest::newRow("like") << "[text] LIKE '%timeout%'" << RecIds{1} << RecIds{1, 4};
    // Keywords and field names match in any case, but in Sensitive mode the value's case still
    // counts, so '%TIMEOUT%' finds only record 4.
    QTest::newRow("keywords and field any case") << "[TEXT] like '%TIMEOUT%'" << RecIds{4} << RecIds{1, 4};
    QTest::newRow("equal") << "[level] = 'E'" << RecIds{1, 4} << RecIds{1, 4};
    QTest::newRow("equal, other case") << "[level] = 'e'" << RecIds{} << RecIds{1, 4};
    QTest::newRow("not equal") << "[level] <> 'E'" << RecIds{2, 3, 5, 6} << RecIds{2, 3, 5, 6};
    // In Sensitive mode 'act%' never matches "ActivityManager", so NOT LIKE keeps all six; in
    // Insensitive mode records 3 and 4 drop out.
    QTest::newRow("not like") << "[tag] NOT LIKE 'act%'" << all << RecIds{1, 2, 5, 6};
    QTest::newRow("not") << "NOT [level] = 'E'" << RecIds{2, 3, 5, 6} << RecIds{2, 3, 5, 6};
    QTest::newRow("not not") << "not NOT [level] = 'D'" << RecIds{5, 6} << RecIds{5, 6};
    QTest::newRow("or") << "[level] = 'E' OR [level] = 'W'" << RecIds{1, 2, 4} << RecIds{1, 2, 4};
    QTest::newRow("and") << "[level] = 'E' AND [text] LIKE '%timeout%'" << RecIds{1} << RecIds{1, 4};
    // This parses as E OR (W AND tag), so record 2 (W, but tagged Net) fails and only the two E
    // records remain.
    QTest::newRow("and binds tighter than or")
        << "[level] = 'E' OR [level] = 'W' AND [tag] = 'ActivityManager'" << RecIds{1, 4} << RecIds{1, 4};
    QTest::newRow("parentheses") << "([level] = 'E' OR [level] = 'W') AND [tag] = 'ActivityManager'"
                                 << RecIds{4} << RecIds{4};
    // Recids compare as decimal text; with LIKE '_' each one-digit recid 1..6 matches.
    QTest::newRow("recid as decimal text") << "[RecId] = '3'" << RecIds{3} << RecIds{3};
    QTest::newRow("recid like") << "[recid] LIKE '_'" << all << all;
    QTest::newRow("pid") << "[pid] = '1234'" << RecIds{1, 2, 5} << RecIds{1, 2, 5};
    // None of the six lines yields an app value, so every record's app equals the empty value.
    QTest::newRow("empty value") << "[app] = ''" << all << all;
    // Two quotes inside a quoted value stand for one quote, so the pattern finds "it's" in record
    // 2.
    QTest::newRow("doubled quote") << "[text] LIKE '%it''s%'" << RecIds{2} << RecIds{2};
    QTest::newRow("= takes % as itself") << "[text] = '100%'" << RecIds{5} << RecIds{5};
    // As a LIKE wildcard, '%' lets '%100%' also hit "waiting for 100%" in record 4, whereas '='
    // above takes it literally.
    QTest::newRow("like takes % as any run") << "[text] LIKE '%100%'" << RecIds{4, 5} << RecIds{4, 5};
    // Each '_' matches exactly one character, so "__-__" covers the "01-15" date.
    QTest::newRow("time with _") << "[time] LIKE '__-__ 13:45:03.%'" << RecIds{3} << RecIds{3};
    // Blanks, tabs and line breaks may stand between tokens and inside the brackets; the non-ASCII
    // value matches only record 6.
    QTest::newRow("spaces, tabs, line breaks") << "  [ text ]\tLIKE\n'%연결%'  " << RecIds{6} << RecIds{6};
    // No whitespace is needed around brackets and quotes, or before AND.
    QTest::newRow("no spaces") << "[level]='E'AND[pid]='200'" << RecIds{4} << RecIds{4};
}

void TstFilterExpression::evaluate()
{
    QFETCH(QString, expression);
    QFETCH(RecIds, sensitive);
    QFETCH(RecIds, insensitive);
    TRecordStore store;
    store.CreateFieldList();
    Fill(store);
    const TFilterExpression parsed = TFilterExpression::Parse(expression, CaseMode::Sensitive);
    // Text() keeps the expression exactly as given, blanks included.
    QCOMPARE(parsed.Text(), expression);
    QCOMPARE(Matching(parsed, store), sensitive);
    QCOMPARE(Matching(TFilterExpression::Parse(expression, CaseMode::Insensitive), store), insensitive);
}

void TstFilterExpression::errors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");

    // Positions are 1-based, and the messages are compared only as suffixes. For example, "[text]
    // LIKE" has 11 characters, so the missing value is reported at character 12, one past the end.
    QTest::newRow("empty") << ""
                           << "filter expression is empty";
    QTest::newRow("blank") << " \t "
                           << "filter expression is empty";
    QTest::newRow("no value") << "[text] LIKE"
                              << "a quoted value was expected at character 12";
    // A double quote does not start a value; character 13 is the '"' itself.
    QTest::newRow("double-quoted value") << "[text] LIKE \"a\""
                                         << "unexpected '\"'; a quoted value was expected at character 13";
    // The error points at the field's opening '['.
    QTest::newRow("unknown field")
        << "[txt] LIKE 'a'"
        << "unknown field [txt]; recid, level, time, pid, app, tag or text was expected at character 1";
    QTest::newRow("field not closed") << "[text LIKE 'a'"
                                      << "'[' is not closed at character 1";
    QTest::newRow("value not closed") << "[text] LIKE 'abc"
                                      << "the quoted value is not closed at character 13";
    QTest::newRow("unknown operator")
        << "[text] ~ 'a'"
        << "unknown operator '~'; LIKE, NOT LIKE, = or <> was expected at character 8";
    QTest::newRow("NOT without LIKE") << "[text] NOT = 'a'"
                                      << "unexpected '='; LIKE was expected after NOT at character 12";
    QTest::newRow("condition missing") << "[text] LIKE 'a' AND"
                                       << "a condition is missing at character 20";
    QTest::newRow("bare word")
        << "text LIKE 'a'"
        << "unexpected 'text'; a condition such as [text] LIKE '...' was expected at character 1";
    QTest::newRow("parenthesis not closed") << "([text] LIKE 'a'"
                                            << "'(' is not closed at character 1";
    QTest::newRow("parenthesis not opened")
        << "[text] LIKE 'a')"
        << "unexpected ')'; AND, OR or the end was expected at character 16";
    QTest::newRow("missing AND") << "[text] LIKE 'a' [level] = 'E'"
                                 << "unexpected '['; AND, OR or the end was expected at character 17";
    QTest::newRow("unknown keyword") << "[text] LIKE 'a' XOR [level] = 'E'"
                                     << "unexpected 'XOR'; AND, OR or the end was expected at character 17";
    // The %1 and %2 in the expression appear unchanged in the message. Character 19 is the '%' of
    // "%2"; this short expression is quoted whole at the start of the message.
    QTest::newRow("placeholders in the text stay")
        << "[text] LIKE '%1%' %2"
        << "\"[text] LIKE '%1%' %2\": unexpected '%'; AND, OR or the end was expected at character 19";
    // The error lies inside the run of 1000 '(' characters, at character 102, rather than at the
    // end.
    QTest::newRow("too deep") << QString(1000, QLatin1Char('(')) + "[text] = 'a'" +
                                     QString(1000, QLatin1Char(')'))
                              << "nesting deeper than 100 levels at character 102";
    // Only the first 57 characters ("[text] LIKE '" plus 44 x) are quoted, followed by "...". The
    // '?' is at 13 + 100 + 1 + 1 + 1 = 116.
    QTest::newRow("long expression quoted by its start")
        << "[text] LIKE '" + QString(100, QLatin1Char('x')) + "' ?"
        << "\"[text] LIKE '" + QString(44, QLatin1Char('x')) +
               "...\": unexpected '?'; AND, OR or the end was expected at character 116";
}

void TstFilterExpression::errors()
{
    QFETCH(QString, expression);
    QFETCH(QString, message);
    // Both case modes must raise the same error.
    for (const CaseMode mode : {CaseMode::Sensitive, CaseMode::Insensitive}) {
        try {
            TFilterExpression::Parse(expression, mode);
            QFAIL("no error");
        } catch (const EFilterExpression& e) {
            const QString what = QString::fromUtf8(e.what());
            // endsWith allows a prefix before the message; on failure QVERIFY2 prints the full
            // text.
            QVERIFY2(what.endsWith(message), qPrintable(what));
        }
    }
}

void TstFilterExpression::textFilterExpression_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("expression");
    // TextFilterExpression wraps the search text in '%...%' and doubles each quote. It leaves '%',
    // '_' and blanks as typed, so the examples below check the exact text produced.
    QTest::newRow("plain") << "abc"
                           << "[text] LIKE '%abc%'";
    QTest::newRow("quote doubled") << "it's"
                                   << "[text] LIKE '%it''s%'";
    QTest::newRow("two quotes") << "''"
                                << "[text] LIKE '%''''%'";
    // Wildcards typed by the user are not escaped, so they act as wildcards in the resulting
    // pattern.
    QTest::newRow("wildcards kept") << "a%b_c"
                                    << "[text] LIKE '%a%b_c%'";
    QTest::newRow("spaces kept") << " x "
                                 << "[text] LIKE '% x %'";
    QTest::newRow("Korean") << "연결"
                            << "[text] LIKE '%연결%'";
}

void TstFilterExpression::textFilterExpression()
{
    QFETCH(QString, search);
    QFETCH(QString, expression);
    QCOMPARE(TextFilterExpression(search), expression);

    // The expression finds the search text, as typed, in the middle of a text.
    TRecordStore store;
    store.CreateFieldList();
    // The search text sits between "<<" and ">>" in record 1. None of the search texts occurs in
    // record 2, so only recid 1 may match.
    store.AppendLogLine(QStringLiteral("01-15 13:45:01.123 E/Net(1234): <<") + search + QStringLiteral(">>"));
    store.AppendLogLine("01-15 13:45:01.123 E/Net(1234): nothing of it");
    const TFilterExpression parsed = TFilterExpression::Parse(expression, CaseMode::Insensitive);
    QCOMPARE(Matching(parsed, store), RecIds{1});
}

void TstFilterExpression::storeFilter()
{
    TRecordStore store;
    store.CreateFieldList();
    Fill(store);
    // The spy starts after Fill, so only filter changes are counted.
    QSignalSpy reset(&store, &TRecordStore::StoreReset);

    // An expression alone filters nothing until the store is filtered.
    store.SetFilterExpression(TextFilterExpression(QStringLiteral("timeout")));
    QCOMPARE(store.FilterExpression(), QStringLiteral("[text] LIKE '%timeout%'"));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(store.VisibleCount(), 6);

    store.SetFiltered(true);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(Visible(store), RecIds({1}));
    // Setting the same filtered state or the same expression again emits no further reset.
    store.SetFiltered(true); // no change, no reset
    store.SetFilterExpression(TextFilterExpression(QStringLiteral("timeout")));
    QCOMPARE(reset.count(), 1);

    // Changing the case mode re-filters with a reset, which brings record 4's "TIMEOUT" in.
    store.SetFilterCaseInsensitive(true);
    QVERIFY(store.FilterCaseInsensitive());
    QCOMPARE(reset.count(), 2);
    QCOMPARE(Visible(store), RecIds({1, 4}));

    // A row filter narrows the text filter's rows further.
    store.SetRowFilter(
        [](const TRecordStore& s, TRecordIndex r) { return s.LevelLetter(r) == QLatin1Char('E'); });
    // The row filter keeps level E and the expression keeps tag net in any case; only record 1
    // passes both.
    store.SetFilterExpression(QStringLiteral("[tag] = 'net'"));
    QCOMPARE(Visible(store), RecIds({1}));
    // An empty function removes the row filter, leaving the Net records 1, 2 and 5.
    store.SetRowFilter({});
    QCOMPARE(Visible(store), RecIds({1, 2, 5}));

    reset.clear();
    store.SetFiltered(false);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(Visible(store), RecIds({1, 2, 3, 4, 5, 6}));
    // Turning filtering off keeps the expression text for later.
    QCOMPARE(store.FilterExpression(), QStringLiteral("[tag] = 'net'"));

    // An empty expression filters nothing, even while filtered.
    store.SetFiltered(true);
    store.SetFilterExpression(QString());
    QVERIFY(store.Filtered());
    QCOMPARE(store.FilterExpression(), QString());
    QCOMPARE(store.VisibleCount(), 6);
}

void TstFilterExpression::storeBadExpression()
{
    TRecordStore store;
    store.CreateFieldList();
    Fill(store);
    // This gives a filtered state showing records 1 and 4 before the failing change.
    store.SetFilterExpression(QStringLiteral("[level] = 'E'"));
    store.SetFiltered(true);
    QSignalSpy reset(&store, &TRecordStore::StoreReset);

    // The value's closing quote is missing. The throw leaves the previous expression, the visible
    // rows and the reset count as they were.
    QVERIFY_THROWS_EXCEPTION(EFilterExpression, store.SetFilterExpression(QStringLiteral("[level] = 'E")));
    QCOMPARE(store.FilterExpression(), QStringLiteral("[level] = 'E'"));
    QCOMPARE(Visible(store), RecIds({1, 4}));
    QCOMPARE(reset.count(), 0);

    // Suspended around a failing change: the changes before it still apply,
    // once, when the notifications resume.
    store.DisableControls();
    try {
        // This change comes before the throw and is kept; it shows up after EnableControls as one
        // reset with all six rows visible.
        store.SetFiltered(false);
        store.SetFilterExpression(QStringLiteral("[nosuchfield] = 'E'"));
        QFAIL("no error");
    } catch (const EFilterExpression&) {
    }
    QCOMPARE(reset.count(), 0);
    store.EnableControls();
    QVERIFY(!store.ControlsDisabled());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(store.VisibleCount(), 6);
}

// The search box's sequence runs with notifications suspended: the rows
// change once, with one reset, when they resume; rows appended meanwhile are
// covered by that reset.
void TstFilterExpression::storeSuspended()
{
    TRecordStore store;
    store.CreateFieldList();
    Fill(store);
    store.SetFilterExpression(QStringLiteral("[level] = 'D'"));
    store.SetFiltered(true);
    QSignalSpy reset(&store, &TRecordStore::StoreReset);
    // The spies start after the initial filter, so only the suspended sequence is counted.
    QSignalSpy appended(&store, &TRecordStore::RecordsAppended);

    store.DisableControls();
    store.SetFiltered(false);
    store.SetFilterCaseInsensitive(true);
    store.SetFilterExpression(TextFilterExpression(QStringLiteral("NET")));
    store.SetFiltered(true);
    // Record 7 is level D and passes the old filter, so during suspension it shows next to 5 and
    // 6.
    store.AppendLogLine("01-15 13:45:07.123 D/Net(1234): more from the net");
    // Until then the rows follow the filter the views know.
    QCOMPARE(Visible(store), RecIds({5, 6, 7}));
    QCOMPARE(reset.count(), 0);
    store.EnableControls();
    // The append during suspension emits no RecordsAppended; the single reset covers it.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(appended.count(), 0);
    // The new expression tests only the text, and only record 7's text contains "net"; the Net tag
    // of records 1, 2 and 5 does not count.
    QCOMPARE(Visible(store), RecIds({7}));

    // Switching off and on again to the same filter changes nothing.
    store.DisableControls();
    // The net state after the pair equals the state before, so EnableControls emits no reset.
    store.SetFiltered(false);
    store.SetFiltered(true);
    store.EnableControls();
    QCOMPARE(reset.count(), 1);
}

void TstFilterExpression::storeRebuildAndAppend()
{
    TRecordStore store;
    store.CreateFieldList();
    Fill(store);
    store.SetFilterCaseInsensitive(true);
    store.SetFilterExpression(TextFilterExpression(QStringLiteral("timeout")));
    store.SetFiltered(true);
    QCOMPARE(Visible(store), RecIds({1, 4}));

    // A new capture recreates the store: the settings stay.
    store.CreateFieldList();
    QVERIFY(store.Filtered());
    QVERIFY(store.FilterCaseInsensitive());
    QCOMPARE(store.FilterExpression(), QStringLiteral("[text] LIKE '%timeout%'"));
    // The recreated store holds no records, whatever the filter.
    QCOMPARE(store.VisibleCount(), 0);

    // New records are filtered as they come: no reset, only the passing ones announced.
    QSignalSpy reset(&store, &TRecordStore::StoreReset);
    QSignalSpy appended(&store, &TRecordStore::RecordsAppended);
    // In Insensitive mode records 1 and 3 pass '%timeout%' and record 2 does not.
    store.AppendLogLine("01-15 13:45:01.123 E/Net(1234): read Timeout");
    store.AppendLogLine("01-15 13:45:01.123 E/Net(1234): fine");
    store.AppendLogLine("01-15 13:45:01.123 E/Net(1234): TIMEOUT again");
    Fill(store); // a batch: recids 4..9, of which 4 and 7 pass
    QCOMPARE(reset.count(), 0);
    // There is one signal for each passing single line and one for the batch; the failing line
    // emits none. The arguments read as first visible row and row count: (0,1) for recid 1, (1,1)
    // for recid 3, (2,2) for recids 4 and 7.
    QCOMPARE(appended.count(), 3);
    QCOMPARE(appended.at(0), QVariantList({qsizetype(0), qsizetype(1)}));
    QCOMPARE(appended.at(1), QVariantList({qsizetype(1), qsizetype(1)}));
    QCOMPARE(appended.at(2), QVariantList({qsizetype(2), qsizetype(2)}));
    QCOMPARE(Visible(store), RecIds({1, 3, 4, 7}));
    QCOMPARE(store.RecordCount(), 9);

    // Deleting a hidden record keeps the visible rows in step.
    store.DeleteRecords({TRecordIndex{1}});
    QCOMPARE(Visible(store), RecIds({1, 3, 4, 7}));
}

BLOCK_LAYOUTS_MAIN(TstFilterExpression, QCoreApplication)
#include "tst_filterexpression.moc"
