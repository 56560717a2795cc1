// Filter benchmark: the record store's filters over a loaded log.
//
//   bench_filter [LINES]     (default 1000000)
//
// Generates the same `logcat -v time` text as bench_ingest, loads it into a
// TRecordStore, and times each filter over every record.
//
// Text filter: the search box's step as the window runs it (suspend, filter
// off, case option on, "[text] LIKE '%<text>%'", filter on, resume), that is
// one LIKE over every record's text. The floor is a case-insensitive search
// for the same needle over the same text bytes, laid out back to back beforehand:
// memchr for either case of the needle's first letter, then a lowered compare.
//
// The store keeps its text in compressed blocks: the same filter also runs
// over a store whose blocks were never sealed (raw text, the old layout),
// loaded from the same data; the compressed store's time is given against it.
// Blocks are sealed compact first and packed into the quick form once sealing
// pauses: the filter runs over both, compact (packing held, as right after a
// burst) and quick (the form a capture spends its life in), the target
// judged on the latter. What no filter over compressed blocks can beat is
// printed beside each: the raw filter's time plus opening every block once
// on both cores.
// Then words only a few records hold (a crash's exception, one request's id),
// as users mostly search: a sealed block keeps a sketch of the three-byte
// sequences it holds, and the filter skips the blocks whose sketch rules the
// word out. The input has such lines added for it, one every RareEvery lines.
// Last, reading the rows of a screen at any row (what a repaint after a jump
// reads), with the block cache cold, against the same over the raw store.

#include "base/blockcodec.h"
#include "base/parallelfor.h"
#include "bench/loggenerator.h"
#include "logcat/filterexpression.h"
#include "logcat/linesplitter.h"
#include "logcat/loglines.h"
#include "logcat/recordstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "benchsupport.h"

using namespace BenchSupport;

namespace {

constexpr int Repeats = 5;
constexpr qsizetype RareEvery = 50000;

// `data` with a crash's lines added after every RareEvery lines.
std::string WithRareLines(const std::string& data, qsizetype& lines)
{
    std::string out;
    out.reserve(data.size() + data.size() / 1000);
    qsizetype line = 0;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        end = end == std::string::npos ? data.size() : end + 1;
        out.append(data, pos, end - pos);
        pos = end;
        if (++line % RareEvery == 0) {
            out += "01-15 13:59:59.999 E/AndroidRuntime( 4711): java.lang.NullPointerException: Attempt to "
                   "invoke virtual method on a null object reference (request 7d41c0e2)\r\n";
            ++lines;
        }
    }
    return out;
}

struct TRun
{
    double seconds = 1e9;
    double cpuSeconds = 1e9;
    qsizetype shown = 0;
};

// Best of the repeats; between them the filter goes off, untimed, so that
// every timed step evaluates every record.
TRun TimeTextFilter(TRecordStore& store, const QString& text, bool insensitive = true)
{
    TRun run;
    for (int i = 0; i < Repeats; ++i) {
        store.SetFiltered(false);
        const double cpuStart = CpuSeconds();
        QElapsedTimer timer;
        timer.start();
        ApplyTextFilter(store, text, insensitive);
        run.seconds = std::min(run.seconds, double(timer.nsecsElapsed()) / 1e9);
        run.cpuSeconds = std::min(run.cpuSeconds, CpuSeconds() - cpuStart);
        run.shown = store.VisibleCount();
    }
    store.SetFiltered(false);
    return run;
}

// Every record's text back to back, each followed by a NUL, with its start.
struct TTextBytes
{
    std::string bytes;
    std::vector<size_t> starts;
};

TTextBytes TextBytes(const TRecordStore& store)
{
    TTextBytes t;
    t.starts.reserve(size_t(store.RecordCount()) + 1);
    TRecordCursor cursor(store);
    for (qsizetype r = 0; r < store.RecordCount(); ++r) {
        const QByteArrayView text = cursor.At(TRecordIndex{quint32(r)}).Utf8(LogField::Text);
        t.starts.push_back(t.bytes.size());
        t.bytes.append(text.data(), size_t(text.size()));
        t.bytes.push_back('\0');
    }
    t.starts.push_back(t.bytes.size());
    return t;
}

// Records whose text holds `needle` (ASCII, lower case), ignoring ASCII case.
TRun Floor(const TTextBytes& t, const std::string& needle)
{
    TRun run;
    for (int i = 0; i < Repeats; ++i) {
        const double cpuStart = CpuSeconds();
        QElapsedTimer timer;
        timer.start();
        const char* const base = t.bytes.data();
        const char* const end = base + t.bytes.size();
        const char lower = needle[0];
        const char upper = char(std::toupper(uchar(lower)));
        const size_t n = needle.size();
        qsizetype found = 0;
        size_t record = 0;
        const char* nextLower = static_cast<const char*>(std::memchr(base, lower, size_t(end - base)));
        const char* nextUpper = static_cast<const char*>(std::memchr(base, upper, size_t(end - base)));
        while (nextLower || nextUpper) {
            const char* p = !nextUpper || (nextLower && nextLower < nextUpper) ? nextLower : nextUpper;
            bool hit = size_t(end - p) >= n;
            for (size_t k = 1; hit && k < n; ++k)
                hit = char(std::tolower(uchar(p[k]))) == needle[k];
            const char* from = p + 1;
            if (hit) {
                // One hit a record: go on at the next record.
                while (t.starts[record + 1] <= size_t(p - base))
                    ++record;
                ++found;
                ++record;
                from = base + t.starts[record];
            }
            if (nextLower && nextLower < from)
                nextLower = static_cast<const char*>(std::memchr(from, lower, size_t(end - from)));
            if (nextUpper && nextUpper < from)
                nextUpper = static_cast<const char*>(std::memchr(from, upper, size_t(end - from)));
        }
        run.seconds = std::min(run.seconds, double(timer.nsecsElapsed()) / 1e9);
        run.cpuSeconds = std::min(run.cpuSeconds, CpuSeconds() - cpuStart);
        run.shown = found;
    }
    return run;
}

// Best time to open every block of `data`, sealed in the store's block size
// in the compact or the quick form, once, on both cores (a buffer per thread,
// reused): the part of a filter over compressed blocks that no matching can save.
double OpenAllSeconds(const std::string& data, bool quick)
{
    const size_t block = size_t(TTextBlocks::DefaultBlockSize);
    std::vector<QByteArray> sealed;
    for (size_t pos = 0; pos < data.size(); pos += block) {
        const QByteArrayView raw(data.data() + pos, qsizetype(std::min(block, data.size() - pos)));
        sealed.push_back(quick ? TBlockCodec::SealQuick(raw) : TBlockCodec::Seal(raw));
    }
    double best = 1e9;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        bool ok = true;
        ParallelFor(qsizetype(sealed.size()), 1, [&](int, qsizetype begin, qsizetype end) {
            std::vector<char> out(block);
            for (qsizetype b = begin; b < end; ++b)
                if (!TBlockCodec::Open(sealed[size_t(b)], out.data(), qsizetype(out.size())))
                    ok = false;
        });
        if (!ok)
            return -1;
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype lineCount = LineCountArgument(argc, argv, 1000000, "bench_filter [LINES]");
    if (lineCount < 0)
        return 2;

    // The first case-insensitive pattern builds the case tables, once a run.
    QElapsedTimer first;
    first.start();
    const bool compiled =
        TLikePattern(QStringLiteral("%x%"), TLikePattern::CaseMode::Insensitive).Matches("X");
    const double firstMs = double(first.nsecsElapsed()) / 1e6;

    TLogGenerator gen(20240115);
    const qsizetype generated = lineCount;
    qsizetype lines = lineCount;
    const std::string data = WithRareLines(gen.Generate(generated), lines);
    const qsizetype rareLines = lines - generated;
    std::printf("input: %lld lines (%lld of them a crash's, added), %.1f MB of UTF-8 text (CR LF); "
                "load average %s\n",
                qlonglong(lines), qlonglong(rareLines), double(data.size()) / 1e6, LoadAverage().c_str());

    TRecordStore store;
    LoadStore(store, data, false);
    // Held compact for the first figures; packed below.
    store.SetSealingPaused(true);
    TRecordStore raw;
    LoadStore(raw, data, true);
    if (store.RecordCount() != lines || raw.RecordCount() != lines) {
        std::printf("ERROR: %lld records, %lld expected\n", qlonglong(store.RecordCount()), qlonglong(lines));
        return 1;
    }
    const TTextBytes text = TextBytes(store);
    const double textMb = double(text.bytes.size() - text.starts.size() + 1) / 1e6;
    std::printf("store: %lld records, %.1f MB in the text column\n", qlonglong(store.RecordCount()), textMb);

    if (!compiled) {
        std::printf("ERROR: '%%x%%' ignoring case does not match \"X\"\n");
        return 1;
    }
    std::printf("first case-insensitive pattern of the run (builds the case tables): %.1f ms\n", firstMs);

    // --- Text filter ---------------------------------------------------------
    std::printf("\ntext filter (the search box's step, best of %d)\n", Repeats);
    const TRun floor = Floor(text, "timeout");
    const TRun rawBox = TimeTextFilter(raw, QStringLiteral("TimeOut"));
    if (rawBox.shown != floor.shown) {
        std::printf("ERROR: the filter shows %lld records, the floor finds %lld\n", qlonglong(rawBox.shown),
                    qlonglong(floor.shown));
        return 1;
    }
    std::printf("floor (case-insensitive memchr + compare over the text bytes, \"timeout\"): %.1f ms, "
                "%.0f lines/s, %.0f MB/s\n",
                floor.seconds * 1e3, double(lineCount) / floor.seconds, textMb / floor.seconds);
    std::printf("  cpu time %.1f ms\n", floor.cpuSeconds * 1e3);
    std::printf("\"TimeOut\" -> [text] LIKE '%%TimeOut%%', ignoring case, %lld records shown\n",
                qlonglong(rawBox.shown));
    std::printf("  over the raw store (blocks never sealed): %.1f ms (cpu %.1f ms), %.2fx the floor's time\n",
                rawBox.seconds * 1e3, rawBox.cpuSeconds * 1e3, rawBox.seconds / floor.seconds);
    // The store's text column, sealed as the store seals it (its blocks also
    // hold the times, which this leaves out: these floors are a little low).
    const auto overBlocks = [&](const char* form, const TRun& run, bool quick) {
        const double openAll = OpenAllSeconds(text.bytes, quick);
        if (openAll < 0) {
            std::printf("ERROR: a sealed block did not open\n");
            return false;
        }
        if (run.shown != rawBox.shown) {
            std::printf("ERROR: the %s store shows %lld records, the raw one %lld\n", form, qlonglong(run.shown),
                        qlonglong(rawBox.shown));
            return false;
        }
        std::printf("  over %s blocks: %.1f ms (cpu %.1f ms), %.0f lines/s, %.0f MB/s; %.2fx the raw store\n",
                    form, run.seconds * 1e3, run.cpuSeconds * 1e3, double(lineCount) / run.seconds,
                    textMb / run.seconds, run.seconds / rawBox.seconds);
        std::printf("    floor over them (opening every block once on both cores, %.1f ms, + the raw filter): "
                    "%.1f ms, %.2fx the raw filter; the filter is %.2fx that floor\n",
                    openAll * 1e3, (openAll + rawBox.seconds) * 1e3, (openAll + rawBox.seconds) / rawBox.seconds,
                    run.seconds / (openAll + rawBox.seconds));
        return true;
    };
    const TRun compactBox = TimeTextFilter(store, QStringLiteral("TimeOut"));
    if (!overBlocks("compact (zstd, as sealed; packing held)", compactBox, false))
        return 1;
    store.SetFiltered(false);
    QElapsedTimer packing;
    packing.start();
    store.SetSealingPaused(false);
    store.WaitPacked();
    std::printf("  packing every block into the quick form (the sealer's idle work, on its own thread, "
                "after a pause of 0.25 s): %.2f s\n",
                double(packing.nsecsElapsed()) / 1e9);
    if (store.BlockUsage().compact != 0) {
        std::printf("ERROR: %lld blocks left compact\n", qlonglong(store.BlockUsage().compact));
        return 1;
    }
    const TRun box = TimeTextFilter(store, QStringLiteral("TimeOut"));
    if (!overBlocks("quick (LZ4 HC, packed)", box, true))
        return 1;
    std::printf("  quick blocks / raw: %.2fx; target <= 2x: %s\n", box.seconds / rawBox.seconds,
                Verdict(box.seconds <= 2 * rawBox.seconds));
    std::printf("  quick blocks: target <= 100 ms: %s\n", Verdict(box.seconds <= 0.1));

    // Other shapes, for comparison: another word, wildcards inside, Korean
    // (no case: bytes compared), a letter with a non-ASCII case (folding
    // character by character), and the same needle case-sensitive.
    struct TShape
    {
        const char* label;
        QString text;
        bool insensitive;
    };
    const TShape shapes[] = {
        {"another word \"0x7f3a9c10\"", QStringLiteral("0x7f3a9c10"), true},
        {"wildcards \"binder%fail_d\"", QStringLiteral("binder%fail_d"), true},
        {"Korean words (no case)", QStringLiteral("네트워크 연결"), true},
        {"folded letters (no match)", QStringLiteral("ÄRGER"), true},
        {"case-sensitive \"timeout\"", QStringLiteral("timeout"), false},
    };
    store.SetFiltered(false);
    raw.SetFiltered(false);
    for (const TShape& shape : shapes) {
        const TRun run = TimeTextFilter(store, shape.text, shape.insensitive);
        std::printf("  %-30s %7.1f ms (cpu %6.1f ms), %9.0f lines/s, %5.2fx the floor's time; %lld shown\n",
                    shape.label, run.seconds * 1e3, run.cpuSeconds * 1e3, double(lineCount) / run.seconds,
                    run.seconds / floor.seconds, qlonglong(run.shown));
    }
    store.SetFiltered(false);

    // --- Rare words ----------------------------------------------------------
    const TTextBlocks::TUsage usage = store.BlockUsage();
    std::printf("\nrare words (best of %d; the raw store's blocks were never sealed, so have no sketch)\n",
                Repeats);
    std::printf("sketches: %.2f MB for %lld blocks, %.2f%% of the text\n", double(usage.sketchBytes) / 1e6,
                qlonglong(usage.blocks), 100.0 * double(usage.sketchBytes) / double(usage.textBytes));
    const TShape rare[] = {
        {"\"NullPointerException\"", QStringLiteral("NullPointerException"), true},
        {"a request's id \"7d41c0e2\"", QStringLiteral("7d41c0e2"), true},
        {"absent \"SurfaceFlinger\"", QStringLiteral("SurfaceFlinger"), true},
    };
    for (const TShape& shape : rare) {
        const quint64 before = store.BlockUsage().decompressions;
        const TRun run = TimeTextFilter(store, shape.text, shape.insensitive);
        const double opened = double(store.BlockUsage().decompressions - before) / Repeats;
        const TRun rawRun = TimeTextFilter(raw, shape.text, shape.insensitive);
        if (run.shown != rawRun.shown) {
            std::printf("ERROR: %s: the compressed store shows %lld records, the raw one %lld\n", shape.label,
                        qlonglong(run.shown), qlonglong(rawRun.shown));
            return 1;
        }
        std::printf("  %-30s %7.1f ms (cpu %6.1f ms), raw store %6.1f ms: %5.2fx; %lld shown, "
                    "%.0f of %lld blocks opened\n",
                    shape.label, run.seconds * 1e3, run.cpuSeconds * 1e3, rawRun.seconds * 1e3,
                    run.seconds / rawRun.seconds, qlonglong(run.shown), opened, qlonglong(usage.blocks));
    }
    store.SetFiltered(false);

    // --- A screen at any row -------------------------------------------------
    // What the table reads after a jump: the time and text of 128 rows about
    // the row, block by block, each time at another place of the log (the
    // cache cold for it). Worst of the jumps.
    std::printf("\nscreen of 128 rows at %d places of the log, worst\n", ScreenJumps);
    const TScreen screen = TimeScreens(store);
    const TScreen rawScreen = TimeScreens(raw);
    std::printf("raw store (floor): %.2f ms; compressed: %.2f ms, %.1f blocks opened a jump\n",
                rawScreen.worstMs, screen.worstMs, screen.blocksOpened);
    std::printf("  target <= 16 ms: %s\n", Verdict(screen.worstMs <= 16.0));
    return 0;
}
