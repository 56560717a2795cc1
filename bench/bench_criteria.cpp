// Table benchmark: the filter criteria, the sort and the column values over
// a store of generated records, and a capture's batch arriving with every
// filter and a sort on.
//
//   bench_criteria [LINES]     (default 1000000)
//
// Fills a store with `logcat -v time` records, then times on the same rows:
// applying a three-item criteria tree, sorting by tag, the distinct tags for
// a drop-down, and appending 10,000-line batches with a text filter, the
// criteria and the sort on against the same append with none of them. The
// floor is one pass over the rows that reads the fields involved (for the
// criteria, every text byte by memchr), measured in the same run.

#include "bench/loggenerator.h"
#include "logcat/filterexpression.h"
#include "logcat/linesplitter.h"
#include "logcat/loglines.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "benchsupport.h"

using namespace BenchSupport;

namespace {

constexpr int Repeats = 3;
constexpr qsizetype BatchLines = 10000;
// A batch takes about a millisecond: the best of many rounds is what the
// code costs, not what a busy machine happened to do to one of them.
constexpr int AppendRounds = 41;

struct TTime
{
    double wall = 1e9;
    double cpu = 1e9;
    void Take(const TTime& t)
    {
        wall = std::min(wall, t.wall);
        cpu = std::min(cpu, t.cpu);
    }
};

TTime Seconds(const std::function<void()>& work)
{
    const double cpu = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    work();
    return {double(timer.nsecsElapsed()) / 1e9, CpuSeconds() - cpu};
}

// Best of `Repeats`; `prepare` runs untimed before each.
TTime Best(const std::function<void()>& prepare, const std::function<void()>& work)
{
    TTime best;
    for (int i = 0; i < Repeats; ++i) {
        prepare();
        best.Take(Seconds(work));
    }
    return best;
}

TLogLines Slice(const TLogLines& all, qsizetype first, qsizetype count)
{
    TLogLines lines;
    lines.Reserve(count, 180);
    for (qsizetype i = first; i < first + count && i < all.Count(); ++i)
        lines.Append(all.Line(i));
    return lines;
}

// [level] <> 'V' AND ([tag] LIKE 'Activity%' OR [text] LIKE '%timeout%')
TFilterCriteria Tree()
{
    TFilterCriteria criteria;
    criteria.AddItem({LogField::Level, FilterOperator::NotEqual, QStringLiteral("V"), {}, {}});
    TFilterGroup either{
        FilterJoin::Or,
        {TFilterItem{LogField::Tag, FilterOperator::Like, QStringLiteral("Activity%"), {}, {}},
         TFilterItem{LogField::Text, FilterOperator::Like, QStringLiteral("%timeout%"), {}, {}}}};
    criteria.root.items.emplace_back(either);
    criteria.active = true;
    return criteria;
}

// The same tree written out by hand, to check the rows against.
bool TreeByHand(const TRecordStore& store, TRecordIndex r)
{
    const TRecordRef record = store.Read(r);
    if (record.Utf8(LogField::Level) == QByteArrayView("V"))
        return false;
    const QByteArrayView text = record.Utf8(LogField::Text);
    return record.Utf8(LogField::Tag).startsWith("Activity") ||
           std::search(text.begin(), text.end(), "timeout", "timeout" + 7) != text.end();
}

// One pass reading the given fields of every visible row; with `scanText`
// every byte of the text goes through memchr. Returns a sum so that the pass
// is not optimised away.
size_t FieldPass(const TRecordStore& store, std::initializer_list<LogField> fields, bool scanText)
{
    size_t sum = 0;
    const qsizetype rows = store.VisibleCount();
    TRecordCursor cursor(store);
    for (qsizetype v = 0; v < rows; ++v) {
        const TRecordRef& r = cursor.At(store.VisibleToRecord(v));
        for (const LogField f : fields) {
            const QByteArrayView value = r.Utf8(f);
            sum += size_t(value.size());
            if (scanText && f == LogField::Text && !value.isEmpty())
                sum += std::memchr(value.data(), '\x01', size_t(value.size())) != nullptr;
            else if (!value.isEmpty())
                sum += uchar(value[0]);
        }
    }
    return sum;
}

TTime FloorOf(const TRecordStore& store, std::initializer_list<LogField> fields, bool scanText)
{
    size_t sink = 0;
    const TTime time = Best([] {}, [&] { sink += FieldPass(store, fields, scanText); });
    if (sink == 0)
        std::printf("(empty pass)\n");
    return time;
}

// "12.3 ms (cpu 10.1 ms), 2.1x the floor"
void PrintTime(const char* what, const TTime& time, const TTime& floor)
{
    std::printf("%s: %.1f ms (cpu %.1f ms), %.1fx the floor's time (cpu %.1fx)\n", what, time.wall * 1e3,
                time.cpu * 1e3, time.wall / floor.wall, time.cpu / floor.cpu);
}

bool SortedByTag(const TRecordStore& store, const TTableRows& rows)
{
    for (qsizetype row = 1; row < rows.Count(); ++row) {
        const TRecordIndex a = rows.RecordAt(row - 1), b = rows.RecordAt(row);
        const QByteArrayView x = store.NameUtf8(a, LogField::Tag), y = store.NameUtf8(b, LogField::Tag);
        const int c = std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end(),
                                                   [](char p, char q) { return uchar(p) < uchar(q); })
                          ? 1
                          : (x == y ? 0 : -1);
        if (c > 0 || (c == 0 && !(a < b)))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype lineCount = LineCountArgument(argc, argv, 1000000, "bench_criteria [LINES]");
    if (lineCount < 0)
        return 2;

    TLogGenerator gen(20240115);
    const qsizetype extra = qsizetype(AppendRounds) * BatchLines;
    TLogLines all;
    {
        const std::string data = gen.Generate(lineCount + extra);
        TLineSplitter splitter;
        all.Reserve(lineCount + extra, 180);
        splitter.Feed(QByteArrayView(data.data(), qsizetype(data.size())), all);
        splitter.Finish(all);
    }
    TRecordStore store;
    store.CreateFieldList();
    for (qsizetype first = 0; first < lineCount; first += 65536)
        store.AppendLines(Slice(all, first, std::min<qsizetype>(65536, lineCount - first)));
    if (store.RecordCount() != lineCount) {
        std::printf("ERROR: %lld records stored, %lld generated\n", qlonglong(store.RecordCount()),
                    qlonglong(lineCount));
        return 1;
    }
    std::printf("store: %lld records; load average %s\n", qlonglong(lineCount), LoadAverage().c_str());

    // Criteria.
    const TFilterCriteria tree = Tree();
    TTableRows rows(store);
    const TTime criteriaFloor = FloorOf(store, {LogField::Level, LogField::Tag, LogField::Text}, true);
    const TTime criteriaTime =
        Best([&] { rows.SetCriteria(TFilterCriteria()); }, [&] { rows.SetCriteria(tree); });
    qsizetype expected = 0;
    for (qsizetype r = 0; r < store.RecordCount(); ++r)
        expected += TreeByHand(store, TRecordIndex{quint32(r)});
    if (rows.Count() != expected) {
        std::printf("ERROR: the criteria kept %lld rows, %lld pass them\n", qlonglong(rows.Count()),
                    qlonglong(expected));
        return 1;
    }
    std::printf("floor (level, tag and every text byte of each row, memchr): %.1f ms (cpu %.1f ms)\n",
                criteriaFloor.wall * 1e3, criteriaFloor.cpu * 1e3);
    std::printf("criteria %s, %lld of %lld rows kept\n", qPrintable(tree.Text()), qlonglong(rows.Count()),
                qlonglong(lineCount));
    PrintTime("  apply (best of 3)", criteriaTime, criteriaFloor);
    std::printf("  target <= 150 ms: %s\n", Verdict(criteriaTime.wall <= 0.150));

    // Sort.
    rows.SetCriteria(TFilterCriteria());
    const TTime tagFloor = FloorOf(store, {LogField::Tag}, false);
    const TTime sortTime = Best([&] { rows.SetSort({}); }, [&] { rows.SetSort({LogField::Tag, false}); });
    if (rows.Count() != lineCount || !SortedByTag(store, rows)) {
        std::printf("ERROR: the rows are not in tag order\n");
        return 1;
    }
    std::printf("floor (the tag of each row): %.1f ms (cpu %.1f ms)\n", tagFloor.wall * 1e3,
                tagFloor.cpu * 1e3);
    PrintTime("sort all rows by tag (best of 3)", sortTime, tagFloor);
    std::printf("  target <= 400 ms: %s\n", Verdict(sortTime.wall <= 0.400));

    // Distinct values for a drop-down, over the rows as sorted just now.
    QStringList tags;
    const TTime distinctTime = Best([] {}, [&] { tags = DistinctValues(store, rows, LogField::Tag); });
    if (tags.isEmpty() || !std::is_sorted(tags.begin(), tags.end(), [](const QString& a, const QString& b) {
            return a.toUtf8() < b.toUtf8();
        })) {
        std::printf("ERROR: %lld distinct tags, not in order\n", qlonglong(tags.size()));
        return 1;
    }
    std::printf("distinct tags: %lld values\n", qlonglong(tags.size()));
    PrintTime("  over all rows (best of 3)", distinctTime, tagFloor);
    std::printf("  target <= 150 ms: %s\n", Verdict(distinctTime.wall <= 0.150));

    // A capture's batch: the store parses it and its text filter sees the new
    // records; the rows' criteria see the ones it shows; the sort merges them
    // in. Two stores of the same records take the same batches in turns: one
    // with none of these, one with the text filter, as a capture goes on with
    // them. Over the second, three sets of rows take each batch: without
    // criteria and sort, with the criteria, with both, to show each one's share.
    TRecordStore filtered;
    filtered.CreateFieldList();
    filtered.SetFilterCaseInsensitive(true);
    const QString textFilter = TextFilterExpression(QStringLiteral("e"));
    filtered.SetFilterExpression(textFilter);
    filtered.SetFiltered(true);
    for (qsizetype first = 0; first < lineCount; first += 65536)
        filtered.AppendLines(Slice(all, first, std::min<qsizetype>(65536, lineCount - first)));
    TTableRows plain(store);
    TTableRows textOnly(filtered);
    TTableRows withCriteria(filtered);
    withCriteria.SetCriteria(tree);
    TTableRows full(filtered);
    full.SetCriteria(tree);
    full.SetSort({LogField::Tag, false});
    const auto timeAppend = [](TRecordStore& target, TLogLines batch) {
        const qsizetype first = target.VisibleCount();
        const TTime time = Seconds([&] { target.AppendLines(batch); });
        return std::make_pair(time, first);
    };
    const auto timeRows = [](const TRecordStore& target, TTableRows& rows, qsizetype first) {
        return Seconds([&] { rows.Append(first, target.VisibleCount() - first); });
    };
    const auto sum = [](const TTime& a, const TTime& b) { return TTime{a.wall + b.wall, a.cpu + b.cpu}; };
    TTime bestPlain, bestText, bestCriteria, bestFull;
    qsizetype fullAdded = 0;
    for (int round = 0; round < AppendRounds; ++round) {
        // Each store gets its own copy of the batch, made just before, so
        // that both find it equally warm, as a capture's fresh batch is.
        const qsizetype before = full.Count();
        const auto [plainStore, plainFirst] =
            timeAppend(store, Slice(all, lineCount + round * BatchLines, BatchLines));
        const TTime plainTime = sum(plainStore, timeRows(store, plain, plainFirst));
        const auto [textStore, textFirst] =
            timeAppend(filtered, Slice(all, lineCount + round * BatchLines, BatchLines));
        const TTime textTime = sum(textStore, timeRows(filtered, textOnly, textFirst));
        const TTime criteriaTime = sum(textStore, timeRows(filtered, withCriteria, textFirst));
        const TTime fullTime = sum(textStore, timeRows(filtered, full, textFirst));
        // The first round only warms up.
        if (round > 0) {
            bestPlain.Take(plainTime);
            bestText.Take(textTime);
            bestCriteria.Take(criteriaTime);
            bestFull.Take(fullTime);
        }
        fullAdded = full.Count() - before;
    }
    if (!SortedByTag(filtered, full) || withCriteria.Count() != full.Count()) {
        std::printf("ERROR: appended rows are out of tag order\n");
        return 1;
    }
    const auto line = [&](const char* what, const TTime& time) {
        std::printf("  %-42s %.2f ms (cpu %.2f ms), %.2fx the plain append (cpu %.2fx)\n", what,
                    time.wall * 1e3, time.cpu * 1e3, time.wall / bestPlain.wall, time.cpu / bestPlain.cpu);
    };
    std::printf("append %lld lines to %lld records (best of %d each); text filter %s, the criteria above; "
                "%lld rows shown in the end, %lld added by the last batch\n",
                qlonglong(BatchLines), qlonglong(lineCount), AppendRounds - 1, qPrintable(textFilter),
                qlonglong(full.Count()), qlonglong(fullAdded));
    line("no filter, no sort:", bestPlain);
    line("text filter:", bestText);
    line("text filter + criteria:", bestCriteria);
    line("text filter + criteria + sort by tag:", bestFull);
    std::printf("  target <= 2x: %s\n", Verdict(bestFull.wall <= 2 * bestPlain.wall));
    return 0;
}
