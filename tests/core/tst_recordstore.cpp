#include "logcat/loglines.h"
#include "logcat/recordstore.h"

#include <QSignalSpy>
#include <QTest>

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
    void manyRecords();
};

namespace {

QByteArray Line(int n, char level = 'D', const QByteArray& tag = "Tag")
{
    return "01-15 13:45:07.123 " + QByteArray(1, level) + "/" + tag + "(" +
           QByteArray::number(1000 + n % 50) + "): message " + QByteArray::number(n);
}

TLogLines Lines(int first, int count)
{
    TLogLines lines;
    for (int i = first; i < first + count; ++i)
        lines.Append(Line(i));
    return lines;
}

QList<quint32> RecIds(const TRecordStore& store)
{
    QList<quint32> ids;
    for (qsizetype r = 0; r < store.RecordCount(); ++r)
        ids << store.RecId(TRecordIndex{quint32(r)});
    return ids;
}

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
    int throwFor = -1;
    quint32 LookupApp(int pid, TRecordStore& store) override
    {
        calls << pid;
        if (pid == throwFor)
            throw std::runtime_error("lookup failed");
        return store.InternApp("app" + QByteArray::number(pid));
    }
};

} // namespace

void TstRecordStore::numbering()
{
    TRecordStore store;
    QVERIFY(!store.AppendLogLine(Line(0))); // not opened yet
    QCOMPARE(store.RecordCount(), 0);

    store.CreateFieldList();
    QVERIFY(store.IsOpen());
    QVERIFY(store.AppendLogLine(Line(1)));
    QVERIFY(!store.AppendLogLine(QByteArray()));
    QVERIFY(store.AppendLogLine(QStringLiteral("D/태그(1): 한글")));
    QCOMPARE(RecIds(store), QList<quint32>({1, 2}));
    QCOMPARE(store.Field(TRecordIndex{1}, LogField::Tag), QStringLiteral("태그"));
    QCOMPARE(store.Field(TRecordIndex{1}, LogField::RecId), QStringLiteral("2"));

    store.RemoveAll(); // numbering goes on
    QCOMPARE(store.RecordCount(), 0);
    store.AppendLines(Lines(0, 3));
    QCOMPARE(RecIds(store), QList<quint32>({3, 4, 5}));
    QCOMPARE(store.Field(TRecordIndex{0}, LogField::Text), QStringLiteral("message 0"));

    store.CreateFieldList(); // recreated: numbering starts again
    store.AppendLines(Lines(0, 2));
    QCOMPARE(RecIds(store), QList<quint32>({1, 2}));
}

void TstRecordStore::deleteRecords_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<quint32>>("remove");    // record indices
    QTest::addColumn<QList<quint32>>("remaining"); // recids

    QTest::newRow("one in the middle") << 5 << QList<quint32>{2} << QList<quint32>{1, 2, 4, 5};
    QTest::newRow("several unsorted with duplicates")
        << 8 << QList<quint32>{6, 0, 3, 6, 3} << QList<quint32>{2, 3, 5, 6, 8};
    QTest::newRow("out of range ignored") << 3 << QList<quint32>{1, 7} << QList<quint32>{1, 3};
    QTest::newRow("first and last") << 4 << QList<quint32>{3, 0} << QList<quint32>{2, 3};
    QTest::newRow("all") << 3 << QList<quint32>{0, 1, 2} << QList<quint32>{};
    QTest::newRow("nothing") << 3 << QList<quint32>{} << QList<quint32>{1, 2, 3};
    // Deleting most records makes the store move the survivors' bytes.
    QList<quint32> most;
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
    QSignalSpy reset(&store, &TRecordStore::StoreReset);
    std::vector<TRecordIndex> indices;
    for (quint32 i : remove)
        indices.push_back(TRecordIndex{i});
    store.DeleteRecords(indices);
    QCOMPARE(RecIds(store), remaining);
    QCOMPARE(reset.count(), remove.isEmpty() ? 0 : 1);
    for (qsizetype r = 0; r < store.RecordCount(); ++r) {
        const TRecordIndex index{quint32(r)};
        const int n = int(store.RecId(index)) - 1;
        QCOMPARE(store.FieldUtf8(index, LogField::Text).toByteArray(), "message " + QByteArray::number(n));
        QCOMPARE(store.FieldUtf8(index, LogField::Pid).toByteArray(), QByteArray::number(1000 + n % 50));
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
    QCOMPARE(reset.count(), 1);

    // A single append outside a batch is announced at once.
    store.AppendLogLine(Line(0));
    QCOMPARE(appended.count(), 1);
    QCOMPARE(appended.takeFirst(), QVariantList({qsizetype(0), qsizetype(1)}));

    // A batch is announced once, empty lines not counted.
    TLogLines batch = Lines(1, 4);
    batch.Append(QByteArrayView());
    store.AppendLines(batch);
    QCOMPARE(appended.count(), 1);
    QCOMPARE(appended.takeFirst(), QVariantList({qsizetype(1), qsizetype(4)}));
    QVERIFY(!store.ControlsDisabled());

    // Nested suspension: one signal after the outermost resume.
    store.DisableControls();
    store.AppendLines(Lines(5, 2));
    store.AppendLogLine(Line(7));
    QCOMPARE(appended.count(), 0);
    store.EnableControls();
    QCOMPARE(appended.count(), 1);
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
    QCOMPARE(reset.count(), 4);
}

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
    QCOMPARE(calls, 7);
    QCOMPARE(store.VisibleCount(), 3);
    QCOMPARE(store.VisibleToRecord(0).value, 1u);
    QCOMPARE(store.VisibleToRecord(2).value, 4u);

    // Appended records are tested once each; the signal speaks in visible rows.
    QSignalSpy appended(&store, &TRecordStore::RecordsAppended);
    store.AppendLogLine(Line(7, 'D'));
    store.AppendLogLine(Line(8, 'E'));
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
    store.AppendLogLine("D/T( 42 ): x");
    store.AppendLogLine("--------- beginning of system");
    store.AppendLogLine("D/T(abc): x");
    store.AppendLogLine("D/T(42): y");
    QCOMPARE(lookup.calls, QList<int>({42, 0, 42}));
    QCOMPARE(store.Field(TRecordIndex{1}, LogField::App), QStringLiteral("app42"));
    QCOMPARE(store.Field(TRecordIndex{2}, LogField::App), QString());
    QCOMPARE(store.Field(TRecordIndex{3}, LogField::App), QStringLiteral("app0"));
    QCOMPARE(store.Record(TRecordIndex{4}).app, QStringLiteral("app42"));

    QCOMPARE(store.InternApp("app42"), store.InternApp(QByteArray("app42")));
    QCOMPARE(store.InternApp(""), 0u);
    const QByteArray longName = QByteArray("가").repeated(130);
    const quint32 id = store.InternApp(longName);
    QCOMPARE(store.InternApp(QByteArray("가").repeated(128)), id);

    // An id the table never gave out reads as no name.
    struct BadLookup : IAppNameLookup
    {
        quint32 LookupApp(int, TRecordStore&) override { return 9999; }
    } bad;
    store.SetAppLookup(&bad);
    store.AppendLogLine("D/T(1): z");
    QCOMPARE(store.Field(TRecordIndex{5}, LogField::App), QString());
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
        if (lines.Count() == 4096 || i == total - 1) {
            store.AppendLines(lines);
            lines.Clear();
        }
    }
    QCOMPARE(store.RecordCount(), total);
    QCOMPARE(lookup.calls.size(), total);
    for (int i : {0, 1, 4999, 5000, 5001, 65535, 65536, 65537, 150000, 255000, total - 1}) {
        const TRecordIndex r{quint32(i)};
        QCOMPARE(store.RecId(r), quint32(i + 1));
        QCOMPARE(store.LevelLetter(r), QChar(QLatin1Char(i % 10000 == 5000 ? 'I' : "VDIWE"[i % 5])));
        QCOMPARE(store.Field(r, LogField::App), QStringLiteral("app%1").arg(1000 + i % 50));
        const QByteArray text = "message " + QByteArray::number(i);
        QCOMPARE(store.FieldUtf8(r, LogField::Text).toByteArray(),
                 i % 10000 == 5000 ? text + "  " + big : text);
    }
    // The store holds about the text it was given, not a string object per field.
    QVERIFY(store.MemoryUsage() > bytes / 2);
    QVERIFY2(store.MemoryUsage() < bytes * 13 / 10 + 32 * total,
             qPrintable(QStringLiteral("%1 bytes for %2 bytes of text").arg(store.MemoryUsage()).arg(bytes)));
    store.RemoveAll();
    QVERIFY(store.MemoryUsage() < 12 << 20); // a few spare blocks stay
}

QTEST_GUILESS_MAIN(TstRecordStore)
#include "tst_recordstore.moc"
