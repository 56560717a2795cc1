// Sort benchmark: the table's rows sorted by message text, ascending and
// descending, over a store of generated records.
//
//   bench_sort [LINES]     (default 1000000)
//
// The floor, measured in the same run on the same rows, is std::sort of each
// row's first 8 text bytes as one number: what ordering the rows costs when
// no byte past the eighth is ever looked at. The figure is the whole
// TTableRows::SetSort (gathering the values, ordering, putting the rows in
// place), and the result is checked against a comparison sort.
#include "base/text.h"
#include "bench/loggenerator.h"
#include "logcat/linesplitter.h"
#include "logcat/loglines.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"
#include "logcat/valuesort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "benchsupport.h"

using namespace BenchSupport;

namespace {

constexpr int Repeats = 3;

struct TTime
{
    double wall = 1e9;
    double cpu = 1e9;
};

// Best of `Repeats`; `prepare` runs untimed before each.
TTime Best(const std::function<void()>& prepare, const std::function<void()>& work)
{
    TTime best;
    for (int i = 0; i < Repeats; ++i) {
        prepare();
        const double cpu = CpuSeconds();
        QElapsedTimer timer;
        timer.start();
        work();
        best.wall = std::min(best.wall, double(timer.nsecsElapsed()) / 1e9);
        best.cpu = std::min(best.cpu, CpuSeconds() - cpu);
    }
    return best;
}

void PrintTime(const char* what, const TTime& time, const TTime& floor)
{
    std::printf("%s: %.1f ms (cpu %.1f ms), %.1fx the floor's time (cpu %.1fx)\n", what, time.wall * 1e3,
                time.cpu * 1e3, time.wall / floor.wall, time.cpu / floor.cpu);
}

quint64 Prefix(QByteArrayView value)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, value.data(), size_t(std::min<qsizetype>(value.size(), 8)));
    return qFromBigEndian<quint64>(bytes);
}

// The rows against a comparison sort of the same records: equal texts in
// record order in both directions.
bool SortedByText(const TRecordStore& store, const TTableRows& rows, bool descending)
{
    std::vector<TRecordIndex> expected(size_t(store.RecordCount()));
    std::vector<QByteArray> texts(expected.size());
    TRecordCursor cursor(store);
    for (size_t i = 0; i < expected.size(); ++i) {
        expected[i] = TRecordIndex{quint32(i)};
        texts[i] = cursor.At(expected[i]).Utf8(LogField::Text).toByteArray();
    }
    std::stable_sort(expected.begin(), expected.end(), [&](TRecordIndex a, TRecordIndex b) {
        const int c = CompareBytes(texts[a.value], texts[b.value]);
        return descending ? c > 0 : c < 0;
    });
    if (rows.Count() != qsizetype(expected.size()))
        return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (rows.RecordAt(qsizetype(i)) != expected[i])
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype lineCount = LineCountArgument(argc, argv, 1000000, "bench_sort [LINES]");
    if (lineCount < 0)
        return 2;

    TRecordStore store;
    store.CreateFieldList();
    std::string generated;
    {
        TLogGenerator gen(20240115);
        const std::string data = gen.Generate(lineCount);
        generated = data;
        TLogLines all;
        TLineSplitter splitter;
        all.Reserve(lineCount, 180);
        splitter.Feed(QByteArrayView(data.data(), qsizetype(data.size())), all);
        splitter.Finish(all);
        store.AppendLines(all);
    }
    if (store.RecordCount() != lineCount) {
        std::printf("ERROR: %lld records stored, %lld generated\n", qlonglong(store.RecordCount()),
                    qlonglong(lineCount));
        return 1;
    }
    std::printf("store: %lld records; load average %s\n", qlonglong(lineCount), LoadAverage().c_str());

    std::vector<quint64> prefixes(static_cast<size_t>(lineCount));
    const TTime floor = Best(
        [&] {
            TRecordCursor cursor(store);
            for (qsizetype r = 0; r < lineCount; ++r)
                prefixes[size_t(r)] = Prefix(cursor.At(TRecordIndex{quint32(r)}).Utf8(LogField::Text));
        },
        [&] { std::sort(prefixes.begin(), prefixes.end()); });
    std::printf("floor (std::sort of the 8-byte text prefixes): %.1f ms (cpu %.1f ms)\n", floor.wall * 1e3,
                floor.cpu * 1e3);

    TTableRows rows(store);
    for (const bool descending : {false, true}) {
        const TTime time = Best([&] { rows.SetSort({}); },
                                [&] {
                                    rows.SetSort({LogField::Text, descending});
                                });
        if (!SortedByText(store, rows, descending)) {
            std::printf("ERROR: the rows are not in text order (%s)\n",
                        descending ? "descending" : "ascending");
            return 1;
        }
        PrintTime(descending ? "sort all rows by text, descending (best of 3)"
                             : "sort all rows by text, ascending (best of 3)",
                  time, floor);
        std::printf("  target <= 300 ms: %s\n", Verdict(time.wall <= 0.300));
    }

    // The store's text is in compressed blocks: the same sort over a store
    // whose blocks were never sealed (the raw text) is the baseline.
    store.WaitSealed();
    // Held compact (as sealed) for the first figure; packed below.
    store.SetSealingPaused(true);
    TRecordStore raw;
    LoadStore(raw, generated, true);
    generated.clear();
    generated.shrink_to_fit();
    TTableRows rawRows(raw);
    const TTime rawTime = Best([&] { rawRows.SetSort({}); },
                               [&] {
                                   rawRows.SetSort({LogField::Text, false});
                               });
    const TTime sealedTime = Best([&] { rows.SetSort({}); }, [&] { rows.SetSort({LogField::Text, false}); });
    if (!SortedByText(store, rows, false) || rawRows.Count() != rows.Count()) {
        std::printf("ERROR: the compressed store's rows are not in text order\n");
        return 1;
    }
    std::printf("sort by text over the raw store (blocks never sealed): %.1f ms (cpu %.1f ms)\n",
                rawTime.wall * 1e3, rawTime.cpu * 1e3);
    std::printf("sort by text over the compressed store, blocks compact (zstd, as sealed; packing held): "
                "%.1f ms (cpu %.1f ms), %.2fx the raw store's\n",
                sealedTime.wall * 1e3, sealedTime.cpu * 1e3, sealedTime.wall / rawTime.wall);
    std::printf("  target <= 2x: %s\n", Verdict(sealedTime.wall <= 2 * rawTime.wall));
    QElapsedTimer packing;
    packing.start();
    store.SetSealingPaused(false);
    store.WaitPacked();
    const double packSeconds = double(packing.nsecsElapsed()) / 1e9;
    const TTime quickTime = Best([&] { rows.SetSort({}); }, [&] { rows.SetSort({LogField::Text, false}); });
    if (!SortedByText(store, rows, false)) {
        std::printf("ERROR: the packed store's rows are not in text order\n");
        return 1;
    }
    std::printf("the same, blocks packed into the quick form (LZ4 HC, %.1f s after sealing): %.1f ms (cpu %.1f ms), "
                "%.2fx the raw store's\n",
                packSeconds, quickTime.wall * 1e3, quickTime.cpu * 1e3, quickTime.wall / rawTime.wall);
    std::printf("  target <= 2x: %s\n", Verdict(quickTime.wall <= 2 * rawTime.wall));

    // The path before blocks: the texts held in memory, sorted as views.
    std::string all;
    std::vector<size_t> starts;
    {
        TRecordCursor cursor(store);
        for (qsizetype r = 0; r < lineCount; ++r) {
            const QByteArrayView text = cursor.At(TRecordIndex{quint32(r)}).Utf8(LogField::Text);
            starts.push_back(all.size());
            all.append(text.data(), size_t(text.size()));
        }
        starts.push_back(all.size());
    }
    std::vector<QByteArrayView> views(static_cast<size_t>(lineCount));
    for (size_t i = 0; i < views.size(); ++i)
        views[i] = QByteArrayView(all.data() + starts[i], qsizetype(starts[i + 1] - starts[i]));
    const TTime viewTime = Best([] {}, [&] { (void)SortByBytes(views, false); });
    std::printf(
        "the texts held raw in memory, sorted as views (the order alone, no table): %.1f ms (cpu %.1f ms); "
        "the compressed store's sort is %.2fx that\n",
        viewTime.wall * 1e3, viewTime.cpu * 1e3, sealedTime.wall / viewTime.wall);
    return 0;
}
