// Opening a big `-v threadtime` file as the window does, read in place: the
// store keeps where each record is in the file, not its text.
//
//   bench_openfile [LINES] [FILE]     (default 12000000 lines, about 2 GB)
//
// The file is made once by TLogGenerator into FILE (default
// /tmp/tessaview-bench-threadtime-LINES.log) and reused by later runs.
// Load: TLogFileLoader as the window runs it (worker thread reading and
// cutting, slices appended on the main thread between events), then the
// table's rows taken in. Wall time, the CPU time of the process (both
// threads: the machine is shared), and the resident memory it grew by
// (VmRSS after the load against before it; VmHWM for the peak).
// After the first load: a screen at 50 places, and a search for a word no
// line holds, at once (blocks the sealer has not sketched yet are read, and
// sketched by the search) and again a second later.
// Floor: reading the same file in 4 MiB blocks and counting its lines with
// memchr (what `wc -l` does), in the same run.
// lnav -n -q loading the same file, when lnav is installed, as many times as
// the load runs: its best wall time, and the load's ratio to it.

#include "bench/loggenerator.h"
#include "logcat/logfileloader.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "benchfiles.h"
#include "benchsupport.h"

using namespace BenchSupport;

namespace {

constexpr int Repeats = 2;

bool MakeFile(const QString& path, qsizetype lines)
{
    FILE* f = std::fopen(QFile::encodeName(path + QStringLiteral(".part")).constData(), "wb");
    if (!f)
        return false;
    TLogGenerator gen(20240115);
    constexpr qsizetype Chunk = 100000;
    for (qsizetype done = 0; done < lines; done += Chunk) {
        const std::string data = gen.Generate(std::min(Chunk, lines - done), true);
        if (std::fwrite(data.data(), 1, data.size(), f) != data.size()) {
            std::fclose(f);
            return false;
        }
    }
    return std::fclose(f) == 0 && QFile::rename(path + QStringLiteral(".part"), path);
}

struct TLoad
{
    double seconds = 0;
    double cpuSeconds = 0;
    qsizetype records = 0;
    qint64 rssGrowth = 0;
    qint64 peakGrowth = 0;
    qsizetype memory = 0;
    TTextBlocks::TUsage usage;
    TScreen screen;
    // A search for a word no line holds: the first reads every block (and
    // sketches it), the next skips the blocks their sketches rule out.
    double firstSearch = 0;
    double nextSearch = 0;
    qint64 rssAfterSearch = 0; // grown by, since before the load
    qsizetype sketchBytes = 0;
};

// The search box's step for `text`, ignoring case; its wall time. The
// filter goes off first, untimed: the same text again would change nothing.
double Search(TRecordStore& store, const QString& text)
{
    store.SetFiltered(false);
    QElapsedTimer timer;
    timer.start();
    ApplyTextFilter(store, text);
    return Seconds(timer);
}

TLoad Load(const QString& path, bool timeScreens)
{
    TLoad result;
    const qint64 rssBefore = StatusBytes("VmRSS");
    const qint64 peakBefore = StatusBytes("VmHWM");
    TRecordStore store;
    TLogFileLoader loader(&store);
    QEventLoop loop;
    QObject::connect(&loader, &TLogFileLoader::Finished, &loop, &QEventLoop::quit);
    const double cpuStart = ProcessCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!loader.Start(path, error)) {
        std::printf("ERROR: %s\n", qPrintable(error));
        return result;
    }
    loop.exec();
    TTableRows rows(store);
    result.seconds = Seconds(timer);
    result.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    result.records = rows.Count();
    result.rssGrowth = StatusBytes("VmRSS") - rssBefore;
    result.peakGrowth = StatusBytes("VmHWM") - peakBefore;
    result.memory = store.MemoryUsage();
    result.usage = store.BlockUsage();
    if (timeScreens) {
        result.screen = TimeScreens(store);
        result.firstSearch = Search(store, QStringLiteral("NullPointerException"));
        if (store.VisibleCount() != 0)
            std::printf("ERROR: a search for a word no line holds shows %lld rows\n",
                        qlonglong(store.VisibleCount()));
        QThread::sleep(1);
        result.nextSearch = Search(store, QStringLiteral("NullPointerException"));
        result.rssAfterSearch = StatusBytes("VmRSS") - rssBefore;
        result.sketchBytes = store.BlockUsage().sketchBytes;
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype lineCount = LineCountArgument(argc, argv, 12000000, "bench_openfile [LINES] [FILE]");
    if (lineCount < 0)
        return 2;
    const QString input = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                   : QStringLiteral("/tmp/tessaview-bench-threadtime-%1.log").arg(lineCount);
    if (!QFileInfo::exists(input)) {
        std::printf("making %s ...\n", qPrintable(input));
        std::fflush(stdout);
        if (!MakeFile(input, lineCount)) {
            std::printf("ERROR: cannot write %s\n", qPrintable(input));
            return 1;
        }
    }
    const double mb = double(QFileInfo(input).size()) / 1e6;
    std::printf("input: %s, %lld lines, %.1f MB `-v threadtime`; load average %s\n", qPrintable(input),
                qlonglong(lineCount), mb, LoadAverage().c_str());

    // The floor first: the file is then in the page cache for every run alike.
    double readFloor = 1e9;
    qsizetype floorLines = 0;
    TLoad first;
    double load = 1e9, loadCpu = 1e9;
    for (int i = 0; i < Repeats; ++i) {
        readFloor = std::min(readFloor, ReadFloor(input, floorLines));
        const TLoad run = Load(input, i == 0);
        if (i == 0)
            first = run;
        load = std::min(load, run.seconds);
        loadCpu = std::min(loadCpu, run.cpuSeconds);
    }
    if (first.records != lineCount || floorLines != lineCount) {
        std::printf("ERROR: %lld records, %lld lines by memchr, %lld expected\n", qlonglong(first.records),
                    qlonglong(floorLines), qlonglong(lineCount));
        return 1;
    }
    std::printf("floor (read 4 MiB blocks + memchr line count): %.3f s, %.0f MB/s\n", readFloor,
                mb / readFloor);
    std::printf("open in place (loader as the window runs it, rows taken in; best of %d): %.3f s wall, "
                "%.3f s cpu of the process, %.0f lines/s, %.1fx the floor's time\n",
                Repeats, load, loadCpu, double(lineCount) / load, load / readFloor);
    std::printf("  resident memory grown by %.0f MB (peak grown by %.0f MB); the store counts %.0f MB "
                "(%.3f x the file); text read in place %.0f MB, held %.1f MB in %lld file blocks\n",
                double(first.rssGrowth) / 1e6, double(first.peakGrowth) / 1e6, double(first.memory) / 1e6,
                double(first.memory) / (mb * 1e6), double(first.usage.inFileBytes) / 1e6,
                double(first.usage.rawBytes + first.usage.sealedBytes) / 1e6,
                qlonglong(first.usage.fileBlocks));
    std::printf("  target resident memory <= 300 MB: %s\n",
                Verdict(first.rssGrowth <= 300000000 && first.peakGrowth <= 300000000));
    std::printf("a screen of 128 rows read at %d jumps across the file: worst %.2f ms\n", ScreenJumps,
                first.screen.worstMs);
    std::printf("  target repaint <= 16 ms: %s\n", Verdict(first.screen.worstMs <= 16));
    std::printf("search for a word no line holds (\"NullPointerException\"): at once after the load %.3f s, "
                "a second later %.3f s (skips the blocks the sketches rule out)\n",
                first.firstSearch, first.nextSearch);
    std::printf("  after it: sketches %.1f MB, resident memory grown by %.0f MB since before the load; "
                "target <= 300 MB: %s\n",
                double(first.sketchBytes) / 1e6, double(first.rssAfterSearch) / 1e6,
                Verdict(first.rssAfterSearch <= 300'000'000));

    const QString lnav = QStandardPaths::findExecutable(QStringLiteral("lnav"));
    if (lnav.isEmpty()) {
        std::printf("lnav is not installed: no comparison (apt-get install lnav)\n");
        return 0;
    }
    // As many runs as the load had, the best of them: the same chance against
    // the machine's noise on both sides.
    double lnavSeconds = 1e9, lnavCpu = 1e9;
    for (int i = 0; i < Repeats; ++i) {
        const double childCpu = ProcessCpuSeconds(RUSAGE_CHILDREN);
        const double seconds = Run(lnav, {QStringLiteral("-n"), QStringLiteral("-q"), input});
        if (seconds < 0) {
            std::printf("lnav -n -q failed: no comparison\n");
            return 0;
        }
        lnavSeconds = std::min(lnavSeconds, seconds);
        lnavCpu = std::min(lnavCpu, ProcessCpuSeconds(RUSAGE_CHILDREN) - childCpu);
    }
    std::printf("lnav -n -q loading the same file (best of %d): %.3f s wall, %.3f s cpu\n", Repeats,
                lnavSeconds, lnavCpu);
    std::printf("  target load <= 0.5 x lnav's time: %s (%.2fx)\n", Verdict(load <= 0.5 * lnavSeconds),
                load / lnavSeconds);
    return 0;
}
