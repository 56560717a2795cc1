/*
 * Tests the log filter criteria and their matcher against a twelve-record store, plus a second
 * store with one record per shared LIKE case, both filled by initTestCase before any other test
 * runs. Data rows give a column, an operator, a value or value list and the expected record ids.
 * Passing asks both TFilterCriteria::Matches and TFilterMatcher::Matches and fails on any
 * disagreement. Other tests cover the rendered text of nested groups, the active switch and Reset,
 * the byte-stream Save/Load round trip and its "Hex:" settings string, rejection of damaged
 * streams without touching the target, and dropping of out-of-range columns.
 */
#include "core/blocklayouts.h"
#include "core/likecases.h"
#include "logcat/filtercriteria.h"
#include "logcat/recordstore.h"

#include <QRegularExpression>
#include <QTest>

// QTest::addColumn and QFETCH can only carry types registered this way, so these three are
// declared before the data functions use them.
Q_DECLARE_METATYPE(TFilterCriteria)
Q_DECLARE_METATYPE(LogField)
Q_DECLARE_METATYPE(FilterOperator)

class TstFilterCriteria : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void operators_data();
    void operators();
    void likeCases_data();
    void likeCases();
    void groupsAndText_data();
    void groupsAndText();
    void activeSwitch();
    void saveLoadRoundTrip();
    void loadRejectsDamage_data();
    void loadRejectsDamage();
    void loadDropsUnknownColumns();
    void decodeFilterString_data();
    void decodeFilterString();

private:
    // Holds the twelve records from initTestCase; record ids run 1 to 12 in append order, and
    // every expected id list in the operator and group rows refers to them.
    TRecordStore m_store;
    TRecordStore m_likeStore; // record i holds the text of LIKE case i
};

namespace {

// The trailing member is value-initialised, so callers that need an InList item set its values
// afterwards, as NestedTree and operators do.
TFilterItem Item(LogField column, FilterOperator op, const QString& value, const QString& shown = {})
{
    return TFilterItem{column, op, value, shown, {}};
}

TFilterGroup Group(FilterJoin join, std::vector<std::variant<TFilterItem, TFilterGroup>> items)
{
    return TFilterGroup{join, std::move(items)};
}

// Setting active matters: activeSwitch shows that inactive criteria pass every record whatever
// their items say.
TFilterCriteria Active(TFilterGroup root)
{
    TFilterCriteria c;
    c.root = std::move(root);
    c.active = true;
    return c;
}

// Record numbers of the records that pass, checked through both ways of asking.
QList<int> Passing(const TRecordStore& store, const TFilterCriteria& criteria)
{
    // The matcher is built once from the criteria and then reused for every record.
    const TFilterMatcher matcher(criteria);
    QList<int> ids;
    for (qsizetype r = 0; r < store.RecordCount(); ++r) {
        const TRecordIndex record{quint32(r)};
        const bool pass = matcher.Matches(store, record);
        // A disagreement returns {-1}, which can never equal an expected id list, so the caller's
        // QCOMPARE fails and prints it.
        if (pass != criteria.Matches(store, record))
            return {-1};
        if (pass)
            ids << int(store.RecId(record));
    }
    // Ids come out in store order, which ascends by record id, so callers compare against sorted
    // lists.
    return ids;
}

// Inclusive range plus extras, sorted to match Passing's order; Ids(3, 12, {1}) gives 1, 3, 4, …,
// 12.
QList<int> Ids(int first, int last, QList<int> more = {})
{
    QList<int> ids;
    for (int i = first; i <= last; ++i)
        ids << i;
    ids += more;
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A tree with every kind of entry and value: nested groups of both joins, an
// empty group, Korean, quotes, an empty value and a list.
TFilterCriteria NestedTree()
{
    // The empty string in the list checks that an empty list entry survives Save and Load.
    TFilterItem list = Item(LogField::Level, FilterOperator::InList, {});
    list.values = QStringList{QStringLiteral("E"), QStringLiteral("W"), QString()};
    return Active(
        Group(FilterJoin::Or,
              {Item(LogField::Tag, FilterOperator::Equal, QStringLiteral("결제모듈"),
                    QStringLiteral("결제 '모듈'")),
               Group(FilterJoin::And,
                     {Item(LogField::RecId, FilterOperator::Greater, QStringLiteral("10")),
                      Group(FilterJoin::Or, {}), list,
                      Group(FilterJoin::Or,
                            {Item(LogField::Text, FilterOperator::NotLike, QStringLiteral("%\"x\"_%")),
                             Item(LogField::Pid, FilterOperator::Blank, QString())})}),
               Item(LogField::App, FilterOperator::Contains, QString())}));
}

} // namespace

void TstFilterCriteria::initTestCase()
{
    m_store.CreateFieldList();
    m_store.AppendLogLine("01-15 13:45:07.123 D/ActivityManager(  345): Start proc com.example");
    m_store.AppendLogLine("01-15 13:45:08.000 E/Tag_1( 1234): timeout 100% reached");
    m_store.AppendLogLine("01-15 13:45:09.000 I/결제모듈(  99): 결제가 완료");
    m_store.AppendLogLine("--------- beginning of main");
    // Records 5 to 12 carry the text n5 to n12, so each record's number matches its text; "not
    // contains n1" thus drops 10, 11 and 12.
    for (int i = 5; i <= 12; ++i)
        m_store.AppendLogLine("01-15 13:45:10.000 V/Filler(  7): n" + QByteArray::number(i));
    // Each appended line becomes one record, the marker line included; the rows show it as record
    // 4, with an empty level, pid and tag.
    QCOMPARE(m_store.RecordCount(), 12);

    m_likeStore.CreateFieldList();
    // Case i is appended as record index i, which likeCases relies on.
    for (const TLikeCase& c : LikeCases())
        QVERIFY(m_likeStore.AppendLogLine(QByteArray("I/T(1): ") + c.text));
}

void TstFilterCriteria::operators_data()
{
    QTest::addColumn<LogField>("column");
    QTest::addColumn<FilterOperator>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QList<int>>("expected");
    using F = LogField;
    using O = FilterOperator;
    // The lambda's argument order follows the addColumn order above; values defaults to empty for
    // operators other than InList.
    const auto row = [](const char* name, F column, O op, const QString& value, const QList<int>& expected,
                        const QStringList& values = {}) {
        QTest::newRow(name) << column << op << value << values << expected;
    };
    const QList<int> none;

    row("= whole value only", F::Text, O::Equal, "Start proc", none);
    row("= exact", F::Text, O::Equal, "Start proc com.example", {1});
    row("= is case-sensitive", F::Tag, O::Equal, "activitymanager", none);
    row("= Korean", F::Tag, O::Equal, "결제모듈", {3});
    row("= empty value", F::Level, O::Equal, "", {4});
    row("<>", F::Level, O::NotEqual, "V", {1, 2, 3, 4});
    row("like prefix", F::Tag, O::Like, "Activity%", {1});
    row("like is case-sensitive", F::Tag, O::Like, "activity%", none);
    // Each underscore must take a whole multi-byte UTF-8 character, so two of them cover the two
    // Korean characters after the prefix.
    row("like _ is one character, not one byte", F::Tag, O::Like, "결제__", {3});
    row("like _ literal-looking", F::Tag, O::Like, "Tag_1", {2});
    row("not like", F::Text, O::NotLike, "%timeout%", Ids(3, 12, {1}));
    row("contains takes % literally", F::Text, O::Contains, "100%", {2});
    row("contains nothing matches all", F::Tag, O::Contains, "", Ids(1, 12));
    row("not contains", F::Text, O::NotContains, "n1", Ids(1, 9));
    row("begins with", F::Tag, O::BeginsWith, "Tag", {2});
    row("ends with", F::Text, O::EndsWith, "완료", {3});
    row("blank", F::Pid, O::Blank, "ignored", {4});
    row("not blank", F::Pid, O::NotBlank, "", Ids(5, 12, {1, 2, 3}));
    row("in list", F::Level, O::InList, "", {2, 3}, {"I", "E", "X"});
    // Matches record 4 by its empty pid and record 3 by pid 99; operators sorts expected before
    // comparing.
    row("in list with the empty value", F::Pid, O::InList, "", {4, 3}, {"", "99"});
    // Record 1's tag "ActivityManager" and record 4's empty tag sort below "B" bytewise; "Filler",
    // "Tag_1" and the Korean tag sort above.
    row("text < by bytes", F::Tag, O::Less, "B", {1, 4});

    // pid: numbers when both sides are; "345" < "99" as text, not as numbers.
    row("pid > number", F::Pid, O::Greater, "99", {1, 2});
    // Pids are 345, 1234, 99, empty, then 7 for records 5 to 12; all except the empty one are
    // numeric, so 99 counts as equal.
    row("pid >= number", F::Pid, O::GreaterOrEqual, "99", {1, 2, 3});
    // "x" is not a number, so every pid, the empty one included, is compared as text and sorts
    // below it.
    row("pid < text value compares text", F::Pid, O::Less, "x", Ids(1, 12));
    // Numeric 7 <= 7 takes records 5 to 12, and record 4's empty pid passes as text.
    row("pid <= number, empty pid as text", F::Pid, O::LessOrEqual, "7", Ids(4, 12));

    // recid: its decimal text for =, LIKE; a number for < >.
    row("recid =", F::RecId, O::Equal, "7", {7});
    // Equality compares the record id's decimal text, and "07" differs from "7".
    row("recid = takes no leading zero", F::RecId, O::Equal, "07", none);
    row("recid <> ", F::RecId, O::NotEqual, "1", Ids(2, 12));
    row("recid like", F::RecId, O::Like, "1_", {10, 11, 12});
    row("recid like %", F::RecId, O::Like, "%2", {2, 12});
    row("recid < numeric", F::RecId, O::Less, "10", Ids(1, 9));
    row("recid <= numeric", F::RecId, O::LessOrEqual, "2", {1, 2});
    row("recid > numeric", F::RecId, O::Greater, "9", {10, 11, 12});
    row("recid >= numeric", F::RecId, O::GreaterOrEqual, "11", {11, 12});
    row("recid < as numbers, not text", F::RecId, O::Less, "2", {1}); // "10" < "2" as text
    // "1a" is not a number, so ids compare as text: "2" to "9" sort above it, while "1", "10",
    // "11" and "12" sort below.
    row("recid > non-number compares text", F::RecId, O::Greater, "1a", Ids(2, 9));
    // "03" matches nothing as text; "11" and "3" match records 11 and 3.
    row("recid in list", F::RecId, O::InList, "", {3, 11}, {"11", "3", "03"});
    row("recid begins with", F::RecId, O::BeginsWith, "1", {1, 10, 11, 12});
}

void TstFilterCriteria::operators()
{
    QFETCH(LogField, column);
    QFETCH(FilterOperator, op);
    QFETCH(QString, value);
    QFETCH(QStringList, values);
    QFETCH(QList<int>, expected);
    TFilterItem item = Item(column, op, value);
    item.values = values;
    TFilterCriteria criteria;
    criteria.AddItem(item);
    criteria.active = true;
    // Rows list some ids out of order, such as {4, 3}, while Passing returns them ascending.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(Passing(m_store, criteria), expected);
}

void TstFilterCriteria::likeCases_data()
{
    QTest::addColumn<int>("index");
    int i = 0;
    for (const TLikeCase& c : LikeCases())
        QTest::newRow(c.name) << i++;
}

// The criteria's LIKE and NOT LIKE are the shared LIKE, case-sensitive.
void TstFilterCriteria::likeCases()
{
    QFETCH(int, index);
    // Record index equals case index, by the append order in initTestCase.
    const TLikeCase c = LikeCases().at(size_t(index));
    const TRecordIndex record{quint32(index)};
    const TRecordRef stored = m_likeStore.Read(record);
    // Checking the stored text first separates a storage fault from a matching fault.
    QCOMPARE(stored.Utf8(LogField::Text), QByteArrayView(c.text));
    for (const FilterOperator op : {FilterOperator::Like, FilterOperator::NotLike}) {
        TFilterCriteria criteria;
        criteria.AddItem(Item(LogField::Text, op, c.pattern));
        criteria.active = true;
        // The case's sensitive flag is the expected LIKE result; NOT LIKE must give its inverse.
        QCOMPARE(TFilterMatcher(criteria).Matches(m_likeStore, record),
                 c.sensitive == (op == FilterOperator::Like));
    }
}

void TstFilterCriteria::groupsAndText_data()
{
    QTest::addColumn<TFilterCriteria>("criteria");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("text");
    using F = LogField;
    using O = FilterOperator;
    using J = FilterJoin;

    QTest::newRow("root AND") << Active(Group(J::And, {Item(F::Tag, O::Equal, "ActivityManager"),
                                                       Item(F::Level, O::Equal, "D")}))
                              << QList<int>{1} << "[tag] = ActivityManager AND [level] = D";
    QTest::newRow("root AND, nothing passes both")
        << Active(Group(J::And, {Item(F::Tag, O::Equal, "ActivityManager"), Item(F::Level, O::Equal, "E")}))
        << QList<int>{} << "[tag] = ActivityManager AND [level] = E";
    QTest::newRow("AND over a nested OR")
        << Active(Group(J::And,
                        {Item(F::Level, O::NotEqual, "V"),
                         Group(J::Or, {Item(F::Tag, O::Equal, "Tag_1"), Item(F::Text, O::Like, "%완료")})}))
        << QList<int>{2, 3} << "[level] <> V AND ([tag] = Tag_1 OR [text] LIKE %완료)";
    // Empty groups add neither records nor text, and a group left with one item prints without
    // parentheses; recid > 9 and < 11 selects record 10.
    QTest::newRow("OR over a nested AND; empty groups say nothing")
        << Active(Group(J::Or, {Item(F::Level, O::Equal, "D"), Group(J::And, {}),
                                Group(J::And, {Item(F::RecId, O::Greater, "9"),
                                               Group(J::Or, {Item(F::RecId, O::Less, "11")})})}))
        << QList<int>{1, 10} << "[level] = D OR ([recid] > 9 AND [recid] < 11)";
    // The blank operators print as their Korean labels in the text.
    QTest::newRow("three levels")
        << Active(Group(
               J::Or,
               {Group(J::And, {Item(F::Pid, O::NotBlank, ""),
                               Group(J::Or, {Item(F::Level, O::Equal, "E"), Item(F::Level, O::Equal, "I")})}),
                Item(F::Pid, O::Blank, "")}))
        << QList<int>{2, 3, 4}
        << "([pid] 비어 있지 않음 AND ([level] = E OR [level] = I)) OR [pid] 비어 있음";
    TFilterItem list = Item(F::Level, O::InList, "");
    list.values = QStringList{"E", "I"};
    // The shown text "Error" replaces the value in Text only; matching still uses "E", so level <>
    // E and in (E, I) leaves record 3.
    QTest::newRow("shown text and list")
        << Active(Group(J::And, {Item(F::Level, O::NotEqual, "E", "Error"), list})) << QList<int>{3}
        << "[level] <> Error AND [level] IN (E, I)";
    // Groups with no items leave the criteria empty, so every record passes and Text gives the
    // placeholder.
    QTest::newRow("only empty groups")
        << Active(Group(J::And, {Group(J::Or, {}), Group(J::And, {})})) << Ids(1, 12) << "<필터가 없습니다>";
    QTest::newRow("no item") << Active(Group(J::And, {})) << Ids(1, 12) << "<필터가 없습니다>";
}

void TstFilterCriteria::groupsAndText()
{
    QFETCH(TFilterCriteria, criteria);
    QFETCH(QList<int>, expected);
    QFETCH(QString, text);
    QCOMPARE(Passing(m_store, criteria), expected);
    QCOMPARE(criteria.Text(), text);
    // Each row is active, so Filters is true exactly when something is left to test.
    QCOMPARE(criteria.IsEmpty(), text == QStringLiteral("<필터가 없습니다>"));
    QCOMPARE(criteria.Filters(), !criteria.IsEmpty());
}

void TstFilterCriteria::activeSwitch()
{
    TFilterCriteria criteria;
    QVERIFY(criteria.IsEmpty());
    QCOMPARE(criteria.root.join, FilterJoin::And);
    QVERIFY(!criteria.Filters());

    // Adding never switches the criteria on, nor drops what is there.
    criteria.AddItem(Item(LogField::Level, FilterOperator::Equal, QStringLiteral("E")));
    criteria.AddItem(Item(LogField::Tag, FilterOperator::Like, QStringLiteral("Tag%")));
    QVERIFY(!criteria.active);
    QCOMPARE(criteria.root.items.size(), size_t(2));
    QVERIFY(!criteria.Filters());
    // While inactive, every record passes, yet Text still renders both items.
    QCOMPARE(Passing(m_store, criteria), Ids(1, 12));
    QCOMPARE(criteria.Text(), QStringLiteral("[level] = E AND [tag] LIKE Tag%"));

    criteria.active = true;
    QVERIFY(criteria.Filters());
    // Level E together with a tag starting with "Tag" leaves only record 2.
    QCOMPARE(Passing(m_store, criteria), QList<int>{2});

    // Setting Or first shows that Reset restores the And join.
    criteria.root.join = FilterJoin::Or;
    criteria.Reset();
    QVERIFY(criteria.IsEmpty());
    QVERIFY(criteria.active); // the switch stays; with nothing in them the criteria pass everything
    QCOMPARE(criteria.root.join, FilterJoin::And);
    QVERIFY(!criteria.Filters());
    QVERIFY(!TFilterMatcher(criteria).Filters());
    QCOMPARE(Passing(m_store, criteria), Ids(1, 12));
}

void TstFilterCriteria::saveLoadRoundTrip()
{
    for (const bool on : {true, false}) {
        TFilterCriteria original = NestedTree();
        original.active = on;
        const QByteArray stream = original.Save();
        QCOMPARE(stream.at(0), char(1)); // the format version comes first

        TFilterCriteria loaded;
        // Loading into non-empty criteria shows that Load replaces the whole tree rather than
        // merging into it.
        loaded.AddItem(Item(LogField::Text, FilterOperator::Equal, QStringLiteral("replaced")));
        QVERIFY(loaded.Load(stream));
        QCOMPARE(loaded, original);
        QCOMPARE(loaded.Save(), stream);

        const QString value = original.ToFilterString();
        // The settings string is "Hex:" followed by upper-case hex pairs of the saved stream.
        QVERIFY2(QRegularExpression(QStringLiteral("^Hex:([0-9A-F]{2})+$")).match(value).hasMatch(),
                 qPrintable(value));
        const std::optional<QByteArray> decoded = TFilterCriteria::DecodeFilterString(value);
        QVERIFY(decoded);
        QCOMPARE(*decoded, stream);
        TFilterCriteria fromString;
        QVERIFY(fromString.Load(*decoded));
        QCOMPARE(fromString, original);
        QCOMPARE(fromString.ToFilterString(), value);
    }

    // Nothing to keep: the settings hold an empty value, which restores nothing.
    QCOMPARE(TFilterCriteria().ToFilterString(), QString());
    QCOMPARE(TFilterCriteria::EncodeFilterString(QByteArray()), QString());
    QCOMPARE(TFilterCriteria::DecodeFilterString(QString()), std::optional<QByteArray>(QByteArray()));
    // Criteria that differ from the default in the switch or the join only are kept.
    TFilterCriteria onButEmpty;
    onButEmpty.active = true;
    TFilterCriteria orButEmpty;
    orButEmpty.root.join = FilterJoin::Or;
    for (const TFilterCriteria& c : {onButEmpty, orButEmpty}) {
        TFilterCriteria loaded;
        QVERIFY(loaded.Load(*TFilterCriteria::DecodeFilterString(c.ToFilterString())));
        QCOMPARE(loaded, c);
    }
}

void TstFilterCriteria::loadRejectsDamage_data()
{
    // The stream of one item: version, switch, join, count (4), kind, column,
    // operator, value (length 4 + "E"), shown text (4 + 0), list count (4):
    // 23 bytes.
    TFilterCriteria one = Active(Group(FilterJoin::And, {Item(LogField::Level, FilterOperator::Equal, "E")}));
    const QByteArray good = one.Save();
    // Layout: version, switch, join (1 byte each), count (4), then kind, column, operator (1
    // each), value length (4) + "E", shown length (4) and list count (4); so offset 7 is the kind,
    // 9 the operator, 10 the value length, 14 the "E" and 19 the list count.
    QCOMPARE(good.size(), 23);

    QTest::addColumn<QByteArray>("stream");
    const auto patched = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    QTest::newRow("empty") << QByteArray();
    // Every cut from 1 to 22 bytes must fail, whichever field it splits.
    for (qsizetype n = 1; n < good.size(); ++n)
        QTest::addRow("cut to %lld bytes", qlonglong(n)) << good.first(n);
    QTest::newRow("bytes after the end") << good + '\0';
    QTest::newRow("newer version") << patched(0, "\x02");
    QTest::newRow("version 0") << patched(0, QByteArray(1, '\0'));
    QTest::newRow("switch not 0 or 1") << patched(1, "\x02");
    QTest::newRow("unknown join") << patched(2, "\x02");
    QTest::newRow("count beyond the stream") << patched(3, "\xff\xff\xff\xff");
    QTest::newRow("unknown entry kind") << patched(7, "\x03");
    QTest::newRow("unknown operator") << patched(9, "\x0f");
    QTest::newRow("text length beyond the stream") << patched(10, "\x7f\xff\xff\xff");
    QTest::newRow("invalid UTF-8") << patched(14, "\xff");
    // Any nonzero list count fails here, because the list count is the stream's last four bytes
    // and nothing follows it.
    QTest::newRow("list count beyond the stream") << patched(19, QByteArray("\x00\x01\x00\x00", 4));

    // After version and switch, each six-byte step is a join, a count of one and the kind byte
    // that opens the next group; the five zero bytes end in an empty group, so only the nesting
    // depth is at fault.
    QByteArray deep = QByteArray("\x01\x01");
    for (int i = 0; i < 100; ++i)
        deep += QByteArray("\x00\x00\x00\x00\x01\x02", 6);
    deep += QByteArray(5, '\0');
    QTest::newRow("groups nested 100 deep") << deep;
}

void TstFilterCriteria::loadRejectsDamage()
{
    QFETCH(QByteArray, stream);
    // The target starts as the full nested tree, so any partial load before the failure would show
    // in the comparison.
    TFilterCriteria criteria = NestedTree();
    const TFilterCriteria before = criteria;
    QVERIFY(!criteria.Load(stream));
    QCOMPARE(criteria, before);
}

void TstFilterCriteria::loadDropsUnknownColumns()
{
    const TFilterCriteria original = Active(
        Group(FilterJoin::Or,
              {Item(LogField::Level, FilterOperator::Equal, QStringLiteral("E")),
               Group(FilterJoin::And, {Item(LogField::Tag, FilterOperator::Like, QStringLiteral("T%")),
                                       Item(LogField::Pid, FilterOperator::Equal, QStringLiteral("1"))})}));
    QByteArray stream = original.Save();
    // Past the root's version, switch, join and count, each item's column
    // follows its kind byte (1) and comes before the operator.
    constexpr qsizetype Entries = 7;
    const QByteArray levelItem = QByteArray("\x01") + char(LogField::Level) + char(FilterOperator::Equal);
    const QByteArray pidItem = QByteArray("\x01") + char(LogField::Pid) + char(FilterOperator::Equal);
    QCOMPARE(stream.mid(Entries).count(levelItem), 1);
    QCOMPARE(stream.mid(Entries).count(pidItem), 1);
    // LogFieldCount is the first column past the valid ones, and 200 lies further out; both items
    // must be dropped on load.
    stream[stream.indexOf(levelItem, Entries) + 1] = char(LogFieldCount);
    stream[stream.indexOf(pidItem, Entries) + 1] = char(200);

    TFilterCriteria loaded;
    QVERIFY(loaded.Load(stream));
    // The level item leaves the root, and the pid item leaves the nested And, leaving only the tag
    // test, which record 2 ("Tag_1") passes.
    const TFilterCriteria expected = Active(
        Group(FilterJoin::Or,
              {Group(FilterJoin::And, {Item(LogField::Tag, FilterOperator::Like, QStringLiteral("T%"))})}));
    QCOMPARE(loaded, expected);
    QCOMPARE(loaded.Text(), QStringLiteral("[tag] LIKE T%"));
    QCOMPARE(Passing(m_store, loaded), QList<int>{2});

    // Items built in code with a column out of range are skipped the same way.
    TFilterCriteria built = original;
    built.AddItem(Item(LogField(LogFieldCount + 3), FilterOperator::Equal, QStringLiteral("x")));
    built.root.join = FilterJoin::And;
    // Under And the pid = 1 test already rejects every record.
    QCOMPARE(Passing(m_store, built), QList<int>{});
    built.root.join = FilterJoin::Or;
    // Under Or the out-of-range item adds no records, so only record 2 passes, on its level E.
    QCOMPARE(Passing(m_store, built), QList<int>{2});
}

void TstFilterCriteria::decodeFilterString_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    // Strings of five characters or fewer decode to no bytes, even when not hex; the first four
    // characters are skipped without being checked, and digits of either case are read in pairs.
    QTest::newRow("empty") << QString() << true << QByteArray();
    QTest::newRow("Hex: alone") << "Hex:" << true << QByteArray();
    QTest::newRow("five characters") << "Hex:0" << true << QByteArray();
    QTest::newRow("five characters, not hex") << "Hex:Z" << true << QByteArray();
    QTest::newRow("one byte") << "Hex:0A" << true << QByteArray("\x0a");
    QTest::newRow("lower case digits") << "Hex:ff01ab" << true << QByteArray("\xff\x01\xab");
    QTest::newRow("first four characters not looked at") << "abcd7F00" << true << QByteArray("\x7f\x00", 2);
    // Past the prefix, a non-hex character, a blank, an odd trailing digit or a non-ASCII
    // character makes the value invalid.
    QTest::newRow("not hex") << "Hex:0G" << false << QByteArray();
    QTest::newRow("blank inside") << "Hex:0A 0B" << false << QByteArray();
    QTest::newRow("odd digit at the end") << "Hex:0A1" << false << QByteArray();
    QTest::newRow("non-ASCII") << "Hex:0가" << false << QByteArray();
}

void TstFilterCriteria::decodeFilterString()
{
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> decoded = TFilterCriteria::DecodeFilterString(value);
    QCOMPARE(decoded.has_value(), valid);
    if (valid)
        QCOMPARE(*decoded, bytes);
}

BLOCK_LAYOUTS_MAIN(TstFilterCriteria, QCoreApplication)
#include "tst_filtercriteria.moc"
