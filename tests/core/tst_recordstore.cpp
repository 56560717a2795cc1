/*
 * Tests TRecordStore, which turns log lines into numbered records, keeps their text in blocks that
 * a worker seals and packs, and hands records out by index, by visible row or through a cursor.
 * The helpers build lines whose pid is 1000 + n % 50 and whose text is "message n", so a test can
 * rebuild from a recid what its record must read. A store takes lines only after CreateFieldList.
 * Appends, resets and late app names are announced by signals, which DisableControls holds back
 * until the outermost EnableControls. App names come from an IAppNameLookup, either at once or
 * later through FillAppNames.
 */
#include "core/blocklayouts.h"
#include "logcat/loglines.h"
#include "logcat/recordstore.h"

#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <stdexcept>

class TstRecordStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numbering();
    void deleteRecords_data();
    void deleteRecords();
    void notifications();
    void failingLineSkipped();
    void rowFilter();
    void appNames();
    void namesFilledLater();
    void crashStarts_data();
    void crashStarts();
    void levelAndCrashCounts();
    void manyRecords();
    void manySourcesAndTags();
    void textBlocks();
    void passKeepsCache();
    void filterSkipsBlocks_data();
    void filterSkipsBlocks();
    void memoryText_data();
    void memoryText();
};

namespace {

// Builds a timestamped line; Line(52), for example, has level D, tag "Tag", pid 1002 (1000 + 52 %
// 50) and text "message 52".
QByteArray Line(int n, char level = 'D', const QByteArray& tag = "Tag")
{
    return "01-15 13:45:07.123 " + QByteArray(1, level) + "/" + tag + "(" +
           QByteArray::number(1000 + n % 50) + "): message " + QByteArray::number(n);
}

// Gives the lines first to first + count - 1 in one batch; appended from 0 into a fresh store,
// line n gets recid n + 1.
TLogLines Lines(int first, int count)
{
    TLogLines lines;
    for (int i = first; i < first + count; ++i)
        lines.Append(Line(i));
    return lines;
}

// Returns the recids in storage order; recids stay with their records through deletions, while
// indexes shift.
QList<quint32> RecIds(const TRecordStore& store)
{
    QList<quint32> ids;
    for (qsizetype r = 0; r < store.RecordCount(); ++r)
        ids << store.RecId(TRecordIndex{quint32(r)});
    return ids;
}

// Both ends are included: Range(1, 4) is {1, 2, 3, 4}.
QList<quint32> Range(quint32 first, quint32 last)
{
    QList<quint32> ids;
    for (quint32 i = first; i <= last; ++i)
        ids << i;
    return ids;
}

// Maps pid n to the name "app<n>", recording every call.
struct NameLookup : IAppNameLookup
{
    QList<int> calls;
    // With -1 no pid throws, since Line gives pids of 1000 and up.
    int throwFor = -1;
    // Never sets the deferral flag; the id comes from the store's own name table.
    quint32 LookupApp(int pid, TRecordStore& store, bool&) override
    {
        calls << pid;
        if (pid == throwFor)
            throw std::runtime_error("lookup failed");
        return store.InternApp("app" + QByteArray::number(pid));
    }
    void NoteActivityManager(QByteArrayView, TRecordStore&) override {}
};

// Names nothing now; pids from 100 up may be named later.
struct LaterLookup : IAppNameLookup
{
    QList<QByteArray> notes;
    quint32 LookupApp(int pid, TRecordStore&, bool& later) override
    {
        // Defers pids of 100 and up and returns 0, the id that reads as no name.
        later = pid >= 100;
        return 0;
    }
    void NoteActivityManager(QByteArrayView text, TRecordStore&) override { notes << text.toByteArray(); }
};

// Joins every record's app name with commas, so an unnamed record shows as an empty slot, as in
// "a,,b".
QString AppsOf(const TRecordStore& store)
{
    QStringList apps;
    for (qsizetype r = 0; r < store.RecordCount(); ++r)
        apps << store.Field(TRecordIndex{quint32(r)}, LogField::App);
    return apps.join(QLatin1Char(','));
}

} // namespace

void TstRecordStore::numbering()
{
    TRecordStore store;
    QVERIFY(!store.AppendLogLine(Line(0))); // not opened yet
    QCOMPARE(store.RecordCount(), 0);

    store.CreateFieldList();
    QVERIFY(store.IsOpen());
    QVERIFY(store.AppendLogLine(Line(1)));
    // An empty line is refused and uses no recid, so the next record is still 2.
    QVERIFY(!store.AppendLogLine(QByteArray()));
    // A line without a timestamp is accepted too, and its Korean tag reads back whole.
    QVERIFY(store.AppendLogLine(QStringLiteral("D/태그(1): 한글")));
    QCOMPARE(RecIds(store), QList<quint32>({1, 2}));
    QCOMPARE(store.Field(TRecordIndex{1}, LogField::Tag), QStringLiteral("태그"));
    QCOMPARE(store.Field(TRecordIndex{1}, LogField::RecId), QStringLiteral("2"));

    store.RemoveAll(); // numbering goes on
    QCOMPARE(store.RecordCount(), 0);
    // RemoveAll keeps the counter, so after 1 and 2 the new lines get 3 to 5.
    store.AppendLines(Lines(0, 3));
    QCOMPARE(RecIds(store), QList<quint32>({3, 4, 5}));
    QCOMPARE(store.Field(TRecordIndex{0}, LogField::Text), QStringLiteral("message 0"));

    store.CreateFieldList(); // recreated: numbering starts again
    store.AppendLines(Lines(0, 2));
    QCOMPARE(RecIds(store), QList<quint32>({1, 2}));
}

// Each row gives how many lines to store, the record indexes to delete, and the recids left, which
// are index + 1 as counted before the deletion.
void TstRecordStore::deleteRecords_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<quint32>>("remove");    // record indices
    QTest::addColumn<QList<quint32>>("remaining"); // recids

    QTest::newRow("one in the middle") << 5 << QList<quint32>{2} << QList<quint32>{1, 2, 4, 5};
    // Indexes 6, 0 and 3, each taken once, are recids 7, 1 and 4; removing them from 1 to 8 leaves
    // 2, 3, 5, 6 and 8.
    QTest::newRow("several unsorted with duplicates")
        << 8 << QList<quint32>{6, 0, 3, 6, 3} << QList<quint32>{2, 3, 5, 6, 8};
    // Index 7 is past the three records and is ignored; index 1 is recid 2.
    QTest::newRow("out of range ignored") << 3 << QList<quint32>{1, 7} << QList<quint32>{1, 3};
    QTest::newRow("first and last") << 4 << QList<quint32>{3, 0} << QList<quint32>{2, 3};
    QTest::newRow("all") << 3 << QList<quint32>{0, 1, 2} << QList<quint32>{};
    QTest::newRow("nothing") << 3 << QList<quint32>{} << QList<quint32>{1, 2, 3};
    // Deleting most records makes the store move the survivors' bytes.
    QList<quint32> most;
    // Keeps index i when i % 1000 == 7, so 200 records survive, with recids 8, 1008 and so on up
    // to 199008.
    for (quint32 i = 0; i < 200000; ++i) {
        if (i % 1000 != 7)
            most << i;
    }
    QList<quint32> survivors;
    for (quint32 i = 7; i < 200000; i += 1000)
        survivors << i + 1;
    QTest::newRow("most of a large store") << 200000 << most << survivors;
}

void TstRecordStore::deleteRecords()
{
    QFETCH(int, count);
    QFETCH(QList<quint32>, remove);
    QFETCH(QList<quint32>, remaining);

    TRecordStore store;
    store.CreateFieldList();
    store.AppendLines(Lines(0, count));
    // The spy is set up after the lines go in, so it sees only the deletion's reset: one for a
    // non-empty list, none for an empty one.
    QSignalSpy reset(&store, &TRecordStore::StoreReset);
    std::vector<TRecordIndex> indices;
    for (quint32 i : remove)
        indices.push_back(TRecordIndex{i});
    store.DeleteRecords(indices);
    QCOMPARE(RecIds(store), remaining);
    QCOMPARE(reset.count(), remove.isEmpty() ? 0 : 1);
    for (qsizetype r = 0; r < store.RecordCount(); ++r) {
        const TRecordIndex index{quint32(r)};
        // Recid - 1 is the number of the line the record came from, so its text and pid must match
        // Line(n).
        const int n = int(store.RecId(index)) - 1;
        const TRecordRef record = store.Read(index);
        QCOMPARE(record.Utf8(LogField::Text).toByteArray(), "message " + QByteArray::number(n));
        QCOMPARE(record.Utf8(LogField::Pid).toByteArray(), QByteArray::number(1000 + n % 50));
    }
    // Appending goes on after the deletion, with the next number.
    QVERIFY(store.AppendLogLine(Line(count)));
    QCOMPARE(store.RecId(TRecordIndex{quint32(store.RecordCount() - 1)}), quint32(count + 1));
    QCOMPARE(store.Field(TRecordIndex{quint32(store.RecordCount() - 1)}, LogField::Text),
             QStringLiteral("message %1").arg(count));
}

void TstRecordStore::notifications()
{
    TRecordStore store;
    QSignalSpy appended(&store, &TRecordStore::RecordsAppended);
    QSignalSpy reset(&store, &TRecordStore::StoreReset);
    store.CreateFieldList();
    // Opening the store counts as one reset.
    QCOMPARE(reset.count(), 1);

    // A single append outside a batch is announced at once.
    store.AppendLogLine(Line(0));
    QCOMPARE(appended.count(), 1);
    // The arguments are (first, count): the record at index 0, one record.
    QCOMPARE(appended.takeFirst(), QVariantList({qsizetype(0), qsizetype(1)}));

    // A batch is announced once, empty lines not counted.
    TLogLines batch = Lines(1, 4);
    batch.Append(QByteArrayView());
    store.AppendLines(batch);
    QCOMPARE(appended.count(), 1);
    // Records 1 to 4 came in, and the empty line added none.
    QCOMPARE(appended.takeFirst(), QVariantList({qsizetype(1), qsizetype(4)}));
    QVERIFY(!store.ControlsDisabled());

    // Nested suspension: one signal after the outermost resume.
    store.DisableControls();
    store.AppendLines(Lines(5, 2));
    store.AppendLogLine(Line(7));
    QCOMPARE(appended.count(), 0);
    store.EnableControls();
    QCOMPARE(appended.count(), 1);
    // Records 5 and 6 from the batch and record 7 from the single append arrive in one signal.
    QCOMPARE(appended.takeFirst(), QVariantList({qsizetype(5), qsizetype(3)}));
    store.EnableControls(); // unbalanced resume is harmless
    QVERIFY(!store.ControlsDisabled());

    // A batch of blank lines announces nothing.
    TLogLines blank;
    blank.Append(QByteArrayView());
    store.AppendLines(blank);
    QCOMPARE(appended.count(), 0);

    // A reset inside a suspended batch drops what was pending before it.
    store.DisableControls();
    store.AppendLogLine(Line(8));
    store.RemoveAll();
    store.AppendLogLine(Line(9));
    store.EnableControls();
    QCOMPARE(appended.count(), 1);
    QCOMPARE(appended.takeFirst(), QVariantList({qsizetype(0), qsizetype(1)}));

    reset.clear();
    store.RemoveAll();
    store.DeleteRecords({TRecordIndex{0}}); // nothing left to delete: no reset
    store.AppendLogLine(Line(10));
    store.DeleteRecords({TRecordIndex{0}});
    store.SetRowFilter({});
    store.CreateFieldList();
    // There are four resets: RemoveAll, the deletion of a record that exists, clearing the row
    // filter, and CreateFieldList; the deletion on an empty store adds none.
    QCOMPARE(reset.count(), 4);
}

// The lookup throws for pid 1002, which is Line(2)'s. That line is left out without taking a
// recid, the other lines still go in and are announced once, and controls end up enabled again.
void TstRecordStore::failingLineSkipped()
{
    TRecordStore store;
    NameLookup lookup;
    lookup.throwFor = 1002;
    store.CreateFieldList();
    store.SetAppLookup(&lookup);
    QSignalSpy appended(&store, &TRecordStore::RecordsAppended);
    store.AppendLines(Lines(0, 5)); // line 2 has pid 1002
    QCOMPARE(store.RecordCount(), 4);
    QCOMPARE(RecIds(store), Range(1, 4));
    QCOMPARE(store.Field(TRecordIndex{2}, LogField::Text), QStringLiteral("message 3"));
    QCOMPARE(appended.count(), 1);
    QCOMPARE(appended.takeFirst(), QVariantList({qsizetype(0), qsizetype(4)}));
    QVERIFY(!store.ControlsDisabled());
}

void TstRecordStore::rowFilter()
{
    TRecordStore store;
    store.CreateFieldList();
    TLogLines lines;
    // Level E is at indexes 1, 3 and 4.
    const char levels[] = "DEIEEWD";
    for (int i = 0; i < 7; ++i)
        lines.Append(Line(i, levels[i]));
    store.AppendLines(lines);
    QCOMPARE(store.VisibleCount(), 7);
    QCOMPARE(store.VisibleToRecord(4).value, 4u);

    int calls = 0;
    store.SetRowFilter([&calls](const TRecordStore& s, TRecordIndex r) {
        ++calls;
        return s.LevelLetter(r) == QLatin1Char('E');
    });
    // Setting the filter tests each stored record once: 7 calls.
    QCOMPARE(calls, 7);
    QCOMPARE(store.VisibleCount(), 3);
    QCOMPARE(store.VisibleToRecord(0).value, 1u);
    QCOMPARE(store.VisibleToRecord(2).value, 4u);

    // Appended records are tested once each; the signal speaks in visible rows.
    QSignalSpy appended(&store, &TRecordStore::RecordsAppended);
    store.AppendLogLine(Line(7, 'D'));
    store.AppendLogLine(Line(8, 'E'));
    // Two records came in, so two more calls; only the E of Line(8), at index 8, passes, and it
    // becomes visible row 3.
    QCOMPARE(calls, 9);
    QCOMPARE(appended.count(), 1);
    QCOMPARE(appended.takeFirst(), QVariantList({qsizetype(3), qsizetype(1)}));
    QCOMPARE(store.VisibleToRecord(3).value, 8u);

    // Deleting keeps the visible rows in step with the shifted indices.
    store.DeleteRecords({TRecordIndex{0}, TRecordIndex{3}});
    QCOMPARE(store.VisibleCount(), 3);
    QCOMPARE(store.VisibleToRecord(0).value, 0u); // was record 1
    QCOMPARE(store.VisibleToRecord(1).value, 2u); // was record 4
    QCOMPARE(store.VisibleToRecord(2).value, 6u); // was record 8
    // Record index 6 still holds recid 9, from Line(8).
    QCOMPARE(store.RecId(store.VisibleToRecord(2)), 9u);

    store.SetRowFilter({});
    QVERIFY(!store.HasRowFilter());
    QCOMPARE(store.VisibleCount(), store.RecordCount());
    QCOMPARE(store.VisibleToRecord(5).value, 5u);
}

void TstRecordStore::appNames()
{
    TRecordStore store;
    store.CreateFieldList();
    // Without a lookup the name stays empty.
    store.AppendLogLine("D/T(5): x");
    QCOMPARE(store.Field(TRecordIndex{0}, LogField::App), QString());

    NameLookup lookup;
    store.SetAppLookup(&lookup);
    // Spaces around the pid are allowed, and the lookup gets 42.
    store.AppendLogLine("D/T( 42 ): x");
    store.AppendLogLine("--------- beginning of system");
    store.AppendLogLine("D/T(abc): x");
    store.AppendLogLine("D/T(42): y");
    // The separator line calls no lookup, the pid "abc" is looked up as 0, and 42 is looked up
    // again for its second record.
    QCOMPARE(lookup.calls, QList<int>({42, 0, 42}));
    QCOMPARE(store.Field(TRecordIndex{1}, LogField::App), QStringLiteral("app42"));
    QCOMPARE(store.Field(TRecordIndex{2}, LogField::App), QString());
    QCOMPARE(store.Field(TRecordIndex{3}, LogField::App), QStringLiteral("app0"));
    QCOMPARE(store.Record(TRecordIndex{4}).app, QStringLiteral("app42"));

    // Interning the same name twice gives one id.
    QCOMPARE(store.InternApp("app42"), store.InternApp(QByteArray("app42")));
    QCOMPARE(store.InternApp(""), 0u);
    const QByteArray longName = QByteArray("가").repeated(130);
    const quint32 id = store.InternApp(longName);
    // 130 copies of the three-byte 가 intern to the same id as 128 copies, so the longer name is
    // cut on the way in.
    QCOMPARE(store.InternApp(QByteArray("가").repeated(128)), id);

    // An id the table never gave out reads as no name.
    struct BadLookup : IAppNameLookup
    {
        quint32 LookupApp(int, TRecordStore&, bool&) override { return 9999; }
        void NoteActivityManager(QByteArrayView, TRecordStore&) override {}
    } bad;
    store.SetAppLookup(&bad);
    store.AppendLogLine("D/T(1): z");
    QCOMPARE(store.Field(TRecordIndex{5}, LogField::App), QString());
}

void TstRecordStore::namesFilledLater()
{
    TRecordStore store;
    store.CreateFieldList();
    LaterLookup lookup;
    store.SetAppLookup(&lookup);
    QSignalSpy filled(&store, &TRecordStore::AppNamesFilled);
    // pid 5 may never get a name: it is not kept waiting.
    for (const char* line : {"D/T( 100): a", "D/T(5): b", "D/T(200): c", "D/T(100): d", "D/T(100): e"})
        QVERIFY(store.AppendLogLine(line));
    // Pids 100, 200, 100 and 100 wait; pid 5 is under 100 and is not deferred.
    QCOMPARE(store.UnnamedCount(), 4);
    const std::vector<int> waiting = store.UnnamedPids();
    QList<int> pids(waiting.begin(), waiting.end());
    // Sorted first, so the check does not depend on the order UnnamedPids gives.
    std::sort(pids.begin(), pids.end());
    QCOMPARE(pids, QList<int>({100, 200}));

    // A deleted record is skipped; the others of the pid get the name, once.
    store.DeleteRecords({TRecordIndex{3}});
    // The records of pid 100 are now at indexes 0 and 3; both get the name, and one AppNamesFilled
    // goes out.
    QCOMPARE(store.FillAppNames(100, "com.example.app"), 2);
    QCOMPARE(AppsOf(store), QStringLiteral("com.example.app,,,com.example.app"));
    QCOMPARE(filled.count(), 1);
    // Pid 100 no longer waits and pid 300 never did, so neither call names anything or signals.
    QCOMPARE(store.FillAppNames(100, "com.example.other"), 0);
    QCOMPARE(store.FillAppNames(300, "nobody"), 0);
    QCOMPARE(filled.count(), 1);

    // While notifications wait, so does the notice; an empty name only forgets.
    store.DisableControls();
    QVERIFY(store.AppendLogLine("D/T(200): f"));
    // Pid 200 now has indexes 2 and 4; the notice waits for EnableControls.
    QCOMPARE(store.FillAppNames(200, "system_server"), 2);
    QCOMPARE(filled.count(), 1);
    store.EnableControls();
    QCOMPARE(filled.count(), 2);
    QVERIFY(store.AppendLogLine("D/T(300): g"));
    // An empty name fills nothing but ends the wait for pid 300.
    QCOMPARE(store.FillAppNames(300, ""), 0);
    QCOMPARE(store.UnnamedCount(), 0);
    QCOMPARE(AppsOf(store), QStringLiteral("com.example.app,,system_server,com.example.app,system_server,"));

    // A text filter on the name sees the new names.
    QVERIFY(store.AppendLogLine("D/T(400): h"));
    store.SetFilterExpression(QStringLiteral("[app] = 'late.app'"));
    store.SetFiltered(true);
    QCOMPARE(store.VisibleCount(), 0);
    QSignalSpy reset(&store, &TRecordStore::StoreReset);
    // The newly named record passes "[app] = 'late.app'", and the store resets to show it: 0 rows
    // visible before, 1 after.
    QCOMPARE(store.FillAppNames(400, "late.app"), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(store.VisibleCount(), 1);
    store.SetFiltered(false);

    // Emptied or recreated stores forget what waited; ActivityManager lines are shown to the lookup.
    QVERIFY(store.AppendLogLine("D/T(500): i"));
    store.RemoveAll();
    QCOMPARE(store.UnnamedCount(), 0);
    QVERIFY(store.AppendLogLine("I/ActivityManager(  612): Start proc 4321:com.example.app/u0a61 for x"));
    QVERIFY(store.AppendLogLine("I/ActivityManagerX(  612): Start proc"));
    // Only the tag ActivityManager is passed on, with the message text alone; ActivityManagerX is
    // not.
    QCOMPARE(lookup.notes, QList<QByteArray>{"Start proc 4321:com.example.app/u0a61 for x"});
    store.CreateFieldList();
    QCOMPARE(store.UnnamedCount(), 0);
}

void TstRecordStore::crashStarts_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("starts"); // one letter a line: x = crash start

    // Builds a line with the pid right-aligned in five places, as in "( 4321)".
    const auto l = [](const char* level, const char* tag, int pid, const char* text) {
        return QStringLiteral("01-02 10:00:00.000 %1/%2(%3): %4")
            .arg(QLatin1String(level), QLatin1String(tag))
            .arg(pid, 5)
            .arg(QLatin1String(text));
    };
    QTest::newRow("java crash: one start for the trace")
        << QStringList{l("E", "AndroidRuntime", 4321, "FATAL EXCEPTION: main"),
                       l("E", "AndroidRuntime", 4321, "Process: com.example.app, PID: 4321"),
                       l("E", "AndroidRuntime", 4321, "	at com.example.Main.onCreate(Main.java:10)")}
        << "x..";
    QTest::newRow("AndroidRuntime error without the heading")
        << QStringList{l("E", "AndroidRuntime", 4321, "java.lang.RuntimeException"),
                       l("E", "AndroidRuntime", 4321, "Caused by: x")}
        << "x.";
    // The first E AndroidRuntime record of each pid starts a crash. Pid 2's "c" continues its run,
    // its D record ends the run, so "e" starts again.
    QTest::newRow("two pids interleaved, then the first again after its own other record")
        << QStringList{l("E", "AndroidRuntime", 1, "a"), l("E", "AndroidRuntime", 2, "b"),
                       l("E", "AndroidRuntime", 2, "c"), l("D", "Other", 2, "d"),
                       l("E", "AndroidRuntime", 2, "e")}
        << "xx..x";
    // A second heading starts a new crash even though the run did not break.
    QTest::newRow("a second FATAL EXCEPTION of the same pid")
        << QStringList{l("E", "AndroidRuntime", 7, "FATAL EXCEPTION: main"),
                       l("E", "AndroidRuntime", 7, "FATAL EXCEPTION: worker")}
        << "xx";
    // The ANR line starts and the PID line continues it; the fatal signal and the DEBUG stars each
    // start one, and the fingerprint line continues.
    QTest::newRow("ANR, native signal and tombstone")
        << QStringList{l("E", "ActivityManager", 612, "ANR in com.example.app (com.example.app/.Main)"),
                       l("E", "ActivityManager", 612, "PID: 4321"),
                       l("F", "libc", 5000, "Fatal signal 11 (SIGSEGV), code 1, fault addr 0x0"),
                       l("F", "DEBUG", 5010, "*** *** *** *** *** *** *** *** *** *** *** ***"),
                       l("F", "DEBUG", 5010, "Build fingerprint: 'x'")}
        << "x.xx.";
    QTest::newRow("only levels E and F count")
        << QStringList{l("W", "AndroidRuntime", 1, "FATAL EXCEPTION: main"),
                       l("I", "ActivityManager", 612, "ANR in x"), l("D", "libc", 3, "Fatal signal 6"),
                       l("E", "Other", 3, "text with FATAL EXCEPTION inside")}
        << "....";
    QTest::newRow("separators neither start nor break a run")
        << QStringList{l("E", "AndroidRuntime", 9, "a"), QStringLiteral("--------- beginning of crash"),
                       l("E", "AndroidRuntime", 9, "b")}
        << "x..";
}

void TstRecordStore::crashStarts()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, starts);
    TRecordStore store;
    store.CreateFieldList();
    for (const QString& line : lines)
        QVERIFY(store.AppendLogLine(line));
    QString marks;
    for (qsizetype r = 0; r < store.RecordCount(); ++r)
        marks += store.IsCrashStart(TRecordIndex{quint32(r)}) ? QLatin1Char('x') : QLatin1Char('.');
    QCOMPARE(marks, starts);
    // The count must match the marks, one for each x.
    QCOMPARE(store.CrashStartCount(), starts.count(QLatin1Char('x')));
}

void TstRecordStore::levelAndCrashCounts()
{
    TRecordStore store;
    store.CreateFieldList();
    for (const char* line :
         {"01-02 10:00:00.000 E/AndroidRuntime( 1): FATAL EXCEPTION: main",
          "01-02 10:00:00.000 E/AndroidRuntime( 1): at x", "01-02 10:00:00.000 F/libc( 2): abort",
          "01-02 10:00:00.000 W/T( 3): w", "01-02 10:00:00.000 F/DEBUG( 4): *** *** *** ***"})
        QVERIFY(store.AppendLogLine(line));
    // E counts the two AndroidRuntime lines and F counts libc and DEBUG; the crash starts are the
    // FATAL EXCEPTION line and the DEBUG stars, not libc's abort.
    QCOMPARE(store.ErrorCount(), 2);
    QCOMPARE(store.FatalCount(), 2);
    QCOMPARE(store.CrashStartCount(), 2);

    // Deleting counts again; the marks stay with their records.
    store.DeleteRecords({TRecordIndex{0}, TRecordIndex{2}});
    QCOMPARE(store.ErrorCount(), 1);
    QCOMPARE(store.FatalCount(), 1);
    QCOMPARE(store.CrashStartCount(), 1);
    QVERIFY(store.IsCrashStart(TRecordIndex{2}));

    store.RemoveAll();
    QCOMPARE(store.ErrorCount() + store.FatalCount() + store.CrashStartCount(), 0);
    QVERIFY(store.AppendLogLine("01-02 10:00:00.000 E/X( 1): e"));
    QCOMPARE(store.ErrorCount(), 1);
    // Recreating the store clears the counts, as RemoveAll does.
    store.CreateFieldList();
    QCOMPARE(store.ErrorCount(), 0);
}

void TstRecordStore::manyRecords()
{
    TRecordStore store;
    store.CreateFieldList();
    NameLookup lookup;
    store.SetAppLookup(&lookup);
    const int total = 300000;
    qsizetype bytes = 0;
    TLogLines lines;
    const QByteArray big = "{\"payload\":\"" + QByteArray(100000, 'j') + "\"}";
    for (int i = 0; i < total; ++i) {
        // Every 10000th record is larger than a shared arena block takes.
        const QByteArray line =
            i % 10000 == 5000 ? Line(i, 'I', "태그") + '\t' + big : Line(i, "VDIWE"[i % 5]);
        lines.Append(line);
        bytes += line.size();
        // Appended in batches of 4096 lines, the last one partial.
        if (lines.Count() == 4096 || i == total - 1) {
            store.AppendLines(lines);
            lines.Clear();
        }
    }
    QCOMPARE(store.RecordCount(), total);
    // The lookup is asked once for each record.
    QCOMPARE(lookup.calls.size(), total);
    // The indexes include the big records' neighbours at 4999 to 5001, spread across the whole
    // range.
    for (int i : {0, 1, 4999, 5000, 5001, 65535, 65536, 65537, 150000, 255000, total - 1}) {
        const TRecordIndex r{quint32(i)};
        QCOMPARE(store.RecId(r), quint32(i + 1));
        QCOMPARE(store.LevelLetter(r), QChar(QLatin1Char(i % 10000 == 5000 ? 'I' : "VDIWE"[i % 5])));
        QCOMPARE(store.Field(r, LogField::App), QStringLiteral("app%1").arg(1000 + i % 50));
        const QByteArray text = "message " + QByteArray::number(i);
        const TRecordRef record = store.Read(r);
        // The tab before the payload reads back as two spaces.
        QCOMPARE(record.Utf8(LogField::Text).toByteArray(), i % 10000 == 5000 ? text + "  " + big : text);
    }
    // The store accounts for its slots at least, and its blocks are sealed
    // into a fraction of the text (the usual layout; tiny blocks barely compress).
    store.WaitSealed();
    QVERIFY(store.MemoryUsage() >= qsizetype(12) * total);
    const TTextBlocks::TUsage blocks = store.BlockUsage();
    QCOMPARE(blocks.backlog, 0);
    // Sealed text must be under a quarter of the raw text only with the default block size.
    if (store.BlockLayout().blockSize == TTextBlocks::DefaultBlockSize)
        QVERIFY2(blocks.sealedBytes < blocks.textBytes / 4,
                 qPrintable(QStringLiteral("%1 sealed of %2").arg(blocks.sealedBytes).arg(blocks.textBytes)));
    // The upper bound is 1.3 times the raw line bytes plus 32 bytes per record.
    QVERIFY2(store.MemoryUsage() < bytes * 13 / 10 + 32 * total,
             qPrintable(QStringLiteral("%1 bytes for %2 bytes of text").arg(store.MemoryUsage()).arg(bytes)));
    store.RemoveAll();
    // 12 << 20 is 12 MiB.
    QVERIFY(store.MemoryUsage() < 12 << 20); // a few spare blocks stay
}

// Full blocks are sealed on the worker while the capture goes on: records read
// the same while their block waits, after it is sealed, and through a cache
// that turns over; a record held meanwhile stays readable, its block pinned.
// More distinct tags and (level, pid, app) sources than a slot's header packs:
// every record still reads its own, deleting and naming move them right.
void TstRecordStore::manySourcesAndTags()
{
    TRecordStore store;
    store.CreateFieldList();
    LaterLookup lookup;
    store.SetAppLookup(&lookup);
    // There are 20000 tags, and each record has a pid of its own (100 + i); the lines have no
    // timestamp.
    const int total = 140000;
    const auto tagOf = [](int i) { return "tag" + QByteArray::number(i % 20000); };
    TLogLines lines;
    for (int i = 0; i < total; ++i) {
        lines.Append("EWID"[i % 4] + QByteArray("/") + tagOf(i) + '(' + QByteArray::number(100 + i) + "): m" +
                     QByteArray::number(i));
        if (lines.Count() == 8192 || i == total - 1) {
            store.AppendLines(lines);
            lines.Clear();
        }
    }
    QCOMPARE(store.RecordCount(), total);
    // Level E falls on every fourth record: 35000.
    QCOMPARE(store.ErrorCount(), total / 4);
    const auto check = [&](qsizetype r, int i, const QByteArray& app) {
        const TRecordIndex index{quint32(r)};
        const TRecordRef record = store.Read(index);
        QCOMPARE(record.Utf8(LogField::Level).toByteArray(), QByteArray(1, "EWID"[i % 4]));
        QCOMPARE(record.Utf8(LogField::Tag).toByteArray(), tagOf(i));
        QCOMPARE(record.Utf8(LogField::Pid).toByteArray(), QByteArray::number(100 + i));
        QCOMPARE(record.Utf8(LogField::App).toByteArray(), app);
        QCOMPARE(record.Utf8(LogField::Text).toByteArray(), "m" + QByteArray::number(i));
        QCOMPARE(store.NameUtf8(index, LogField::Tag).toByteArray(), tagOf(i));
    };
    // No record has an app yet: every pid is 100 or more, so LaterLookup defers them all.
    for (int i : {0, 16383, 16384, 19999, 20000, 131071, 131072, 139999})
        check(i, i, QByteArray());
    // Names filled in later, for sources on both sides of the packed range.
    QCOMPARE(store.FillAppNames(100 + 5, "early.app"), 1);
    QCOMPARE(store.FillAppNames(100 + 135000, "late.app"), 1);
    check(5, 5, "early.app");
    check(135000, 135000, "late.app");
    // Both deleted records are level E, since 0 and 20000 are multiples of 4. Old 5 moves to 4,
    // old 135000 to 134998, and the last record to total - 3.
    store.DeleteRecords({TRecordIndex{0}, TRecordIndex{20000}});
    QCOMPARE(store.ErrorCount(), total / 4 - 2);
    check(4, 5, "early.app");
    check(134998, 135000, "late.app");
    check(total - 3, total - 1, QByteArray());
}

void TstRecordStore::textBlocks()
{
    TRecordStore store;
    // With 4096-byte blocks, 2000 lines fill more than ten blocks.
    store.SetBlockLayout({4096, 2});
    store.CreateFieldList();
    // While sealing is paused every full block waits: the backlog is all blocks but the open one,
    // and nothing is sealed.
    store.SetSealingPaused(true);
    const int count = 2000;
    store.AppendLines(Lines(0, count));
    // Reads every record through one cursor and checks its text and time against its recid; it
    // returns false instead of failing, so loops can call it.
    const auto checkAll = [&store] {
        TRecordCursor cursor(store);
        for (int i = 0; i < store.RecordCount(); ++i) {
            const TRecordRef& record = cursor.At(TRecordIndex{quint32(i)});
            const int n = int(record.RecId()) - 1;
            if (record.Utf8(LogField::Text) != QByteArrayView("message " + QByteArray::number(n)) ||
                record.Utf8(LogField::Time) != QByteArrayView("01-15 13:45:07.123"))
                return false;
        }
        return true;
    };
    const quint32 blocks = store.BlockCount();
    QVERIFY2(blocks > 10, qPrintable(QString::number(blocks)));
    TTextBlocks::TUsage usage = store.BlockUsage();
    QCOMPARE(usage.backlog, qsizetype(blocks - 1));
    QCOMPARE(usage.sealedBytes, 0);
    QVERIFY(checkAll());

    // Held across sealing and packing; its view must still read "message 0" at the end.
    const TRecordRef first = store.Read(TRecordIndex{0});
    const QByteArrayView firstText = first.Utf8(LogField::Text);
    store.SetSealingPaused(false);
    store.WaitSealed();
    usage = store.BlockUsage();
    QCOMPARE(usage.backlog, 0);
    QVERIFY(usage.sealedBytes > 0 && usage.sealedBytes < usage.textBytes / 2);
    // Sealed text takes under half the raw text, and only the open block stays raw.
    QCOMPARE(usage.rawBytes, store.BlockLayout().blockSize); // the open block only
    QVERIFY(checkAll());
    // Every sealed block but the two the cache kept was opened again.
    const quint64 opened = store.BlockUsage().decompressions;
    QVERIFY2(opened + 2 >= blocks - 1, qPrintable(QString::number(opened)));

    // A decompressed block pinned by a reader outlives its eviction.
    const TRecordRef middle = store.Read(TRecordIndex{quint32(count / 2)});
    const QByteArrayView middleText = middle.Utf8(LogField::Text);
    QVERIFY(checkAll());
    QVERIFY(checkAll());
    QCOMPARE(firstText, QByteArrayView("message 0"));
    QCOMPARE(middleText, QByteArrayView("message " + QByteArray::number(count / 2)));

    // With sealing over, the sealer packs every sealed block again into the
    // quick form: the records read the same, from the cache and opened anew,
    // while it packs and after, and views held across the packing stay valid.
    QElapsedTimer packing;
    packing.start();
    // Reads everything over and over while packing runs, for at most a minute.
    while (store.BlockUsage().compact > 0 && packing.elapsed() < 60000)
        QVERIFY(checkAll());
    store.WaitPacked();
    usage = store.BlockUsage();
    QCOMPARE(usage.compact, 0);
    QCOMPARE(usage.backlog, 0);
    QVERIFY(usage.sealedBytes > 0 && usage.sealedBytes < usage.textBytes / 2);
    const quint64 beforeQuick = usage.decompressions;
    QVERIFY(checkAll());
    // After packing, a full read opens every sealed block again, except at most two.
    QVERIFY2(store.BlockUsage().decompressions + 2 >= beforeQuick + blocks - 1,
             qPrintable(QString::number(store.BlockUsage().decompressions - beforeQuick)));
    QCOMPARE(firstText, QByteArrayView("message 0"));
    QCOMPARE(middleText, QByteArrayView("message " + QByteArray::number(count / 2)));

    // Blocks whose records are all deleted go; the others still read.
    qsizetype firstBlockEnd = 0, unused = 0;
    // firstBlockEnd receives a record index; deleting every record before it frees three whole
    // blocks, as the count below requires.
    store.BlockRecords(2, unused, firstBlockEnd);
    std::vector<TRecordIndex> front;
    for (qsizetype r = 0; r < firstBlockEnd; ++r)
        front.push_back(TRecordIndex{quint32(r)});
    store.DeleteRecords(front);
    QCOMPARE(store.BlockUsage().blocks, qsizetype(blocks - 3));
    QCOMPARE(store.RecId(TRecordIndex{0}), quint32(firstBlockEnd + 1));
    QVERIFY(checkAll());
    store.AppendLines(Lines(count, 100));
    QVERIFY(checkAll());
    // Numbering goes on past the deletion: the last of the 100 new lines is recid 2100.
    QCOMPARE(store.RecId(TRecordIndex{quint32(store.RecordCount() - 1)}), quint32(count + 100));

    // Emptied while the sealer packs: what it packed is thrown away, and the
    // records written next read as written.
    const auto checkByRow = [&store] {
        TRecordCursor cursor(store);
        for (int i = 0; i < store.RecordCount(); ++i) {
            if (cursor.At(TRecordIndex{quint32(i)}).Utf8(LogField::Text) !=
                QByteArrayView("message " + QByteArray::number(i)))
                return false;
        }
        return true;
    };
    store.RemoveAll();
    // Refills the store and waits until every full block is sealed.
    store.AppendLines(Lines(0, count));
    store.WaitSealed();
    packing.restart();
    // Waits until the compact count drops below BlockCount() - 2, that is, until packing is under
    // way, and then empties the store in the middle of it.
    while (store.BlockUsage().compact >= qsizetype(store.BlockCount()) - 2 && packing.elapsed() < 60000)
        QThread::msleep(1);
    store.RemoveAll();
    store.AppendLines(Lines(0, count));
    QVERIFY(checkByRow());
    store.WaitPacked();
    QCOMPARE(store.BlockUsage().compact, 0);
    QVERIFY(checkByRow());
}

// A filter's pass reads every block once into a buffer of its own: the
// blocks the screen read stay cached, and a record a caller kept from the
// pass keeps its bytes while the pass moves on.
void TstRecordStore::passKeepsCache()
{
    TRecordStore store;
    store.SetBlockLayout({4096, 2});
    store.CreateFieldList();
    const int count = 2000;
    store.AppendLines(Lines(0, count));
    store.WaitSealed();
    const quint32 blocks = store.BlockCount();
    QVERIFY2(blocks > 10, qPrintable(QString::number(blocks)));

    const TRecordIndex onScreen{quint32(count / 2)};
    // Read as the screen would read it; its block then stays in the cache.
    const TRecordRef screen = store.Read(onScreen);
    const QByteArray screenText = screen.Utf8(LogField::Text).toByteArray();
    // Decompressions so far; only those made by the pass are counted below.
    const quint64 before = store.BlockUsage().decompressions;

    TRecordCursor pass(store, TRecordCursor::Pass);
    // Taken from the pass's first step; its view must still read "message 0" after the pass has
    // moved through every block.
    TRecordRef kept = pass.At(TRecordIndex{0});
    const QByteArrayView keptText = kept.Utf8(LogField::Text);
    for (int i = 0; i < count; ++i) {
        const TRecordRef& record = pass.At(TRecordIndex{quint32(i)});
        QCOMPARE(record.Utf8(LogField::Text), QByteArrayView("message " + QByteArray::number(int(record.RecId()) - 1)));
    }
    QCOMPARE(keptText, QByteArrayView("message 0"));
    const quint64 byPass = store.BlockUsage().decompressions - before;
    // Each sealed block at most once, and not the cached one of the record on screen.
    QVERIFY2(byPass <= quint64(blocks - 2), qPrintable(QString::number(byPass)));

    // The screen's block is still cached: reading it again opens nothing.
    const TRecordRef again = store.Read(onScreen);
    QCOMPARE(again.Utf8(LogField::Text), QByteArrayView(screenText));
    QCOMPARE(store.BlockUsage().decompressions - before, byPass);
}

void TstRecordStore::filterSkipsBlocks_data()
{
    QTest::addColumn<qsizetype>("blockSize");
    QTest::addColumn<bool>("inFile");
    QTest::newRow("sealed blocks") << qsizetype(4096) << false;
    QTest::newRow("file blocks") << qsizetype(4096) << true;
    QTest::newRow("larger sealed blocks") << qsizetype(32768) << false;
}

// The text filter skips the blocks whose sketch rules its words out, and
// finds the same rows as reading every record: in sealed blocks, in blocks
// read from a file (sketched in the background), and in the open block,
// which has no sketch.
void TstRecordStore::filterSkipsBlocks()
{
    QFETCH(qsizetype, blockSize);
    QFETCH(bool, inFile);
    TRecordStore store;
    store.SetBlockLayout({blockSize, 2, inFile});
    store.CreateFieldList();
    const int count = 12000;
    TLogLines lines;
    for (int i = 0; i < count; ++i) {
        // Four planted lines: mixed case at 1777, capitals at 6100, a Kelvin sign in place of K at
        // 9000, and the last line, which stays in the open block.
        if (i == 1777)
            lines.Append(QByteArray("01-15 13:45:07.123 E/Zoo( 1001): found a Zebra-Quokka here"));
        else if (i == 6100)
            lines.Append(QByteArray("01-15 13:45:07.123 W/Zoo( 1001): ZEBRA-QUOKKA again"));
        else if (i == 9000)
            lines.Append(QByteArray("01-15 13:45:07.123 I/Units( 1001): 300 \u212Aelvin-scale")); // KELVIN SIGN
        else if (i == count - 1)
            lines.Append(QByteArray("01-15 13:45:07.123 I/Zoo( 1001): last zebra-quokka, in the open block"));
        else
            lines.Append(Line(i));
    }
    store.AppendLines(lines);
    store.WaitSealed();
    const quint32 blocks = store.BlockCount();
    QVERIFY2(blocks > 10, qPrintable(QString::number(blocks)));

    // Counts the blocks opened by either route: decompressed, or read from the file.
    const auto opened = [&store] {
        const TTextBlocks::TUsage usage = store.BlockUsage();
        return usage.decompressions + usage.fileReads;
    };
    // Sets the search between DisableControls and EnableControls, then returns the record index of
    // each visible row.
    const auto filter = [&store](const QString& text, bool insensitive) {
        store.DisableControls();
        store.SetSearchText(text, insensitive);
        store.EnableControls();
        QList<quint32> rows;
        for (qsizetype v = 0; v < store.VisibleCount(); ++v)
            rows << store.VisibleToRecord(v).value;
        return rows;
    };
    // Gives the reference answer: the same expression tested on every record, with no block
    // skipped.
    const auto everyRecord = [&store](const QString& text, bool insensitive) {
        const TFilterExpression expression =
            TFilterExpression::Parse(TextFilterExpression(text), insensitive ? TLikePattern::CaseMode::Insensitive
                                                                             : TLikePattern::CaseMode::Sensitive);
        QList<quint32> rows;
        for (qsizetype r = 0; r < store.RecordCount(); ++r) {
            if (expression.Matches(store, TRecordIndex{quint32(r)}))
                rows << quint32(r);
        }
        return rows;
    };

    // Every block but the open one is sketched: sealed ones as they are
    // sealed, file blocks by the sealer once no more close (the load is over).
    QTRY_COMPARE_WITH_TIMEOUT(store.BlockUsage().sketched, qsizetype(blocks - 1), 20000);
    struct TCase
    {
        const char* text;
        bool insensitive;
        QList<quint32> rows;
        bool skips; // most blocks are never opened
    };
    // Case-insensitive zebra-quokka finds all three planted lines, the one in the open block
    // included; case-sensitive Zebra-Quokka finds only the mixed-case one at 1777.
    const TCase cases[] = {
        {"zebra-quokka", true, {1777, 6100, quint32(count - 1)}, true},
        {"Zebra-Quokka", false, {1777}, true},
        {"kelvin-scale", true, {9000}, true}, // k may be KELVIN SIGN: "elvin-scale" is what must be there
        {"no such words", true, {}, true},
        {"message 1", true, everyRecord(QStringLiteral("message 1"), true), false},
        {"ge", true, everyRecord(QStringLiteral("ge"), true), false}, // too short to rule anything out
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const quint64 before = opened();
        QCOMPARE(filter(text, c.insensitive), c.rows);
        // This count shadows the outer one and holds the blocks opened by this search alone.
        const quint64 count = opened() - before;
        QCOMPARE(everyRecord(text, c.insensitive), c.rows);
        if (c.skips)
            QVERIFY2(count <= 4, qPrintable(QStringLiteral("%1: %2 of %3 blocks opened").arg(text).arg(count).arg(blocks)));
    }
    // Memory counts the sketches.
    QVERIFY(store.BlockUsage().sketchBytes > 0);
}

// Memory is shown in megabytes of 10^6 bytes, with the ratio to the text in parentheses: 212000000
// / 684000000 is about 0.3099, shown as 0.31.
void TstRecordStore::memoryText_data()
{
    QTest::addColumn<qsizetype>("memory");
    QTest::addColumn<qsizetype>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a day's capture") << qsizetype(212'000'000) << qsizetype(684'000'000)
                                     << QStringLiteral("메모리 212 MB (텍스트의 0.31배)");
    // 3450000 bytes show as 3.5 MB, with one decimal where 212 has none, and the ratio is 3.45.
    QTest::newRow("small, more than its text")
        << qsizetype(3'450'000) << qsizetype(1'000'000) << QStringLiteral("메모리 3.5 MB (텍스트의 3.45배)");
    // With no text there is no ratio to give.
    QTest::newRow("no text yet") << qsizetype(1'000'000) << qsizetype(0) << QStringLiteral("메모리 1.0 MB");
}

void TstRecordStore::memoryText()
{
    QFETCH(qsizetype, memory);
    QFETCH(qsizetype, text);
    QFETCH(QString, expected);
    QCOMPARE(MemoryText(memory, text), expected);
}

BLOCK_LAYOUTS_MAIN(TstRecordStore, QCoreApplication)
#include "tst_recordstore.moc"
