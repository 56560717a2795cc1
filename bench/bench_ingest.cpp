// Ingest benchmark: a capture's path from pipe bytes to stored records.
//
//   bench_ingest [LINES]     (default 1000000)
//
// Generates `logcat -v time` output in memory, feeds it in 64 KiB chunks
// through TLineSplitter -> TLogLines -> TRecordStore::AppendLines, and
// compares with the floor of cutting the same buffer into lines with memchr.
// The ingest runs twice over: without application names, and with the name
// table a capture keeps, filled for every pid of the log from a process
// listing. Then times tessaview-cli parse of the same data written to a file.
//
// The store seals its full blocks on a worker while the capture goes on: the
// live rate counts the ingest and the wait for the last blocks to be sealed,
// and the backlog of unsealed blocks is watched after every chunk. Memory is
// what the table holds for it all (store and table rows), and the process's
// resident growth, against the text; the floor is the text's own zstd size
// in the same blocks, the least the store can take for the text.

#include "base/blockcodec.h"
#include "bench/loggenerator.h"
#include "logcat/appnames.h"
#include "logcat/linesplitter.h"
#include "logcat/loglines.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "benchsupport.h"

using namespace BenchSupport;

namespace {

constexpr int Repeats = 3;

qsizetype ResidentBytes()
{
    long size = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return qsizetype(resident) * sysconf(_SC_PAGESIZE);
}

double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TIngest
{
    double seconds = 0;
    double cpuSeconds = 0;
    qsizetype records = 0;
    qsizetype memory = 0;
    qsizetype residentDelta = 0;
    double sealSeconds = 0;    // the wait after the ingest for the last blocks to be sealed
    qsizetype maxBacklog = 0;  // unsealed full blocks, the most seen after a chunk
    qsizetype tableMemory = 0; // store and table rows, all sealed
    // Once the sealer has packed every block into the quick form (asked of one run).
    double packSeconds = 0;
    qsizetype packedTableMemory = 0;
    qsizetype packedResidentDelta = 0;
    qsizetype textBytes = 0;
    qsizetype named = 0;    // records that got an application name
    bool refreshed = false; // a lookup asked for a refresh (none should)
};

TIngest Ingest(const std::string& data, const TLogGenerator& gen, bool withNames, bool pack = false)
{
    TIngest result;
    const qsizetype before = ResidentBytes();
    TRecordStore store;
    store.CreateFieldList();
    TAppNames names;
    if (withNames) {
        names.InitArrayAppList();
        names.UpdateApplicationName(gen.ProcessListing());
        store.SetAppLookup(&names);
    }

    const double cpuStart = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    // Watching the sealer's backlog every 16 chunks.
    AppendInChunks(store, data, [&](size_t chunk) {
        if (chunk % 16 == 0)
            result.maxBacklog = std::max(result.maxBacklog, store.BlockUsage().backlog);
    });
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    QElapsedTimer sealTimer;
    sealTimer.start();
    store.WaitSealed();
    result.sealSeconds = double(sealTimer.nsecsElapsed()) / 1e9;
    const TTableRows rows(store);
    result.tableMemory = store.MemoryUsage() + rows.MemoryUsage();
    result.textBytes = store.TextBytes();
    result.cpuSeconds = CpuSeconds() - cpuStart;
    result.records = store.RecordCount();
    result.memory = store.MemoryUsage();
    result.residentDelta = ResidentBytes() - before;
    result.refreshed = names.IsRefreshing();
    for (qsizetype r = 0; r < store.RecordCount(); ++r)
        if (!store.NameUtf8(TRecordIndex{quint32(r)}, LogField::App).isEmpty())
            ++result.named;
    if (pack) {
        QElapsedTimer packTimer;
        packTimer.start();
        store.WaitPacked();
        result.packSeconds = double(packTimer.nsecsElapsed()) / 1e9;
        result.packedTableMemory = store.MemoryUsage() + rows.MemoryUsage();
        result.packedResidentDelta = ResidentBytes() - before;
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype lineCount = LineCountArgument(argc, argv, 1000000, "bench_ingest [LINES]");
    if (lineCount < 0)
        return 2;

    TLogGenerator gen(20240115);
    const std::string data = gen.Generate(lineCount);
    const double mb = double(data.size()) / 1e6;
    std::printf("input: %lld lines, %.1f MB of UTF-8 text (CR LF), %.0f bytes/line; load average %s\n",
                qlonglong(lineCount), mb, double(data.size()) / double(lineCount), LoadAverage().c_str());

    double floorSeconds = 1e9;
    qsizetype floorLines = 0;
    for (int i = 0; i < Repeats; ++i)
        floorSeconds = std::min(floorSeconds, LineSplitFloor(data, floorLines));

    // The two variants take turns, so a noisy neighbour hits both alike.
    TIngest first, firstBare;
    double best = 1e9, bestCpu = 1e9, bestBare = 1e9, bestBareCpu = 1e9;
    for (int i = 0; i < Repeats; ++i) {
        const TIngest bare = Ingest(data, gen, false);
        const TIngest run = Ingest(data, gen, true, i == 0);
        if (i == 0) {
            first = run;
            firstBare = bare;
        }
        best = std::min(best, run.seconds);
        bestCpu = std::min(bestCpu, run.cpuSeconds);
        bestBare = std::min(bestBare, bare.seconds);
        bestBareCpu = std::min(bestBareCpu, bare.cpuSeconds);
    }
    if (first.records != lineCount || firstBare.records != lineCount || floorLines != lineCount) {
        std::printf("ERROR: %lld records, %lld lines by memchr, %lld expected\n", qlonglong(first.records),
                    qlonglong(floorLines), qlonglong(lineCount));
        return 1;
    }
    if (first.named != lineCount || first.refreshed || firstBare.named != 0) {
        std::printf("ERROR: %lld of %lld records named with the table (refresh asked: %s), %lld without\n",
                    qlonglong(first.named), qlonglong(lineCount), first.refreshed ? "yes" : "no",
                    qlonglong(firstBare.named));
        return 1;
    }

    const double linesPerSec = double(lineCount) / best;
    const double bareLinesPerSec = double(lineCount) / bestBare;
    const double floorPerSec = double(lineCount) / floorSeconds;
    std::printf("floor (memchr line split): %.0f lines/s, %.0f MB/s\n", floorPerSec, mb / floorSeconds);
    std::printf(
        "ingest without names (64 KiB chunks -> splitter -> store, best of %d): %.3f s, %.0f lines/s, "
        "%.0f MB/s, %.1fx the floor's time\n",
        Repeats, bestBare, bareLinesPerSec, mb / bestBare, bestBare / floorSeconds);
    std::printf("  cpu time %.3f s (%.0f lines/s)\n", bestBareCpu, double(lineCount) / bestBareCpu);
    std::printf("ingest with the name table (every pid named, best of %d): %.3f s, %.0f lines/s, %.0f MB/s, "
                "%.1fx the floor's time, %.2fx the time without names\n",
                Repeats, best, linesPerSec, mb / best, best / floorSeconds, best / bestBare);
    std::printf("  cpu time %.3f s (%.0f lines/s)\n", bestCpu, double(lineCount) / bestCpu);
    std::printf("  target >= 4000000 lines/s: %s\n", Verdict(linesPerSec >= 4e6));

    // Live: the ingest and the sealing it leaves, on both cores.
    const double live = first.seconds + first.sealSeconds;
    std::printf(
        "live ingest with sealing (first run, names): %.3f s + %.3f s for the last blocks to be sealed, "
        "%.0f lines/s; most unsealed blocks seen: %lld\n",
        first.seconds, first.sealSeconds, double(lineCount) / live, qlonglong(first.maxBacklog));
    std::printf("  target >= 1500000 lines/s with no backlog (<= 2 blocks waiting): %s\n",
                Verdict(double(lineCount) / live >= 1.5e6 && first.maxBacklog <= 2));

    const double text = double(data.size());
    qsizetype sealedFloor = 0;
    {
        // The floor: the text alone, sealed in blocks of the store's size.
        const qsizetype block = TTextBlocks::DefaultBlockSize;
        for (size_t pos = 0; pos < data.size(); pos += size_t(block))
            sealedFloor += TBlockCodec::Seal(
                               QByteArrayView(data.data() + pos,
                                              qsizetype(std::min<size_t>(size_t(block), data.size() - pos))))
                               .size();
    }
    std::printf("memory of the table (store + rows, all sealed): %.1f MB, %.1f bytes/record, %.3f x the text "
                "(%s)\n",
                double(first.tableMemory) / 1e6, double(first.tableMemory) / double(lineCount),
                double(first.tableMemory) / text, qPrintable(MemoryText(first.tableMemory, first.textBytes)));
    std::printf("  floor (the text sealed alone, 1 MiB blocks): %.1f MB, %.3f x the text\n",
                double(sealedFloor) / 1e6, double(sealedFloor) / text);
    std::printf("  target <= 0.4 x the text: %s\n", Verdict(double(first.tableMemory) <= 0.4 * text));
    std::printf("resident set delta: %.1f MB, %.1f bytes/record, %.3f x the text; target <= 0.4 x: %s\n",
                double(first.residentDelta) / 1e6, double(first.residentDelta) / double(lineCount),
                double(first.residentDelta) / text, Verdict(double(first.residentDelta) <= 0.4 * text));
    // The form a capture spends its life in: packed again once sealing paused.
    std::printf("once every block is packed into the quick form (%.1f s after the ingest):\n", first.packSeconds);
    std::printf("  memory of the table: %.1f MB, %.3f x the text (%s); target <= 0.4 x: %s\n",
                double(first.packedTableMemory) / 1e6, double(first.packedTableMemory) / text,
                qPrintable(MemoryText(first.packedTableMemory, first.textBytes)),
                Verdict(double(first.packedTableMemory) <= 0.4 * text));
    std::printf("  resident set delta: %.1f MB, %.3f x the text; target <= 0.4 x: %s\n",
                double(first.packedResidentDelta) / 1e6, double(first.packedResidentDelta) / text,
                Verdict(double(first.packedResidentDelta) <= 0.4 * text));

    // The command-line companion on the same data, from a file, output discarded.
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../tessaview-cli");
    if (!QFileInfo(cli).isExecutable()) {
        std::printf("tessaview-cli parse: not built (%s): MISS\n", qPrintable(cli));
        return 0;
    }
    QTemporaryFile file;
    if (!file.open() || file.write(data.data(), qint64(data.size())) != qint64(data.size()) ||
        !file.flush()) {
        std::printf("tessaview-cli parse: cannot write the temporary file: MISS\n");
        return 0;
    }
    file.close();
    double cliBest = 1e9, cliCpu = 1e9;
    for (int i = 0; i < Repeats; ++i) {
        const double cpuStart = ChildrenCpuSeconds();
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(cli, {QStringLiteral("parse"), file.fileName()});
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            std::printf("tessaview-cli parse failed: %s\n", process.readAllStandardError().constData());
            return 1;
        }
        cliBest = std::min(cliBest, double(timer.nsecsElapsed()) / 1e9);
        cliCpu = std::min(cliCpu, ChildrenCpuSeconds() - cpuStart);
    }
    const double cliTarget = 0.5 * double(lineCount) / 1e6;
    std::printf("tessaview-cli parse FILE > /dev/null (best of %d): %.3f s, %.0f lines/s, %.0f MB/s, "
                "%.1fx the floor's time\n",
                Repeats, cliBest, double(lineCount) / cliBest, mb / cliBest, cliBest / floorSeconds);
    std::printf("  cpu time %.3f s\n", cliCpu);
    std::printf("  target < %.2f s: %s\n", cliTarget, Verdict(cliBest < cliTarget));
    return 0;
}
