// Format benchmark: loading a `logcat -v threadtime` log.
//
//   bench_formats [LINES]     (default 1000000)
//
// Makes threadtime text in memory from the benchmarks' usual log (same tags,
// pids and messages), then reads it as a file is loaded: 4 MiB blocks through
// TLogReader (format detected) into batches that TRecordStore::AppendRecords
// takes. The floor is cutting the same bytes into lines with memchr. The
// same log in `-v time` form is loaded the same way for comparison.

#include "bench/loggenerator.h"
#include "logcat/loglines.h"
#include "logcat/logparser.h"
#include "logcat/logreader.h"
#include "logcat/recordstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "benchsupport.h"

using namespace BenchSupport;

namespace {

constexpr int Repeats = 5;
// Each load runs this many times and TLoad keeps the lowest times, so one run slowed by machine
// noise does not set the result.
constexpr qsizetype Block = qsizetype(4) << 20;
constexpr qsizetype BatchRecords = 32768;

// The `-v time` lines of `time` rewritten as threadtime, with a thread id.
std::string ToThreadTime(const std::string& time)
{
    std::string out;
    // About a tenth more room than the input, since each threadtime line gains a thread id column
    // and padding.
    out.reserve(time.size() + time.size() / 10);
    TParsedLine p;
    const char* s = time.data();
    const char* const end = s + time.size();
    char head[160];
    while (s < end) {
        const char* lf = static_cast<const char*>(std::memchr(s, '\n', size_t(end - s)));
        const char* stop = lf ? lf : end;
        // A CR before the LF is left out of the parsed line, so "text\r\n" parses as "text".
        const qsizetype length = stop - s - (stop > s && stop[-1] == '\r' ? 1 : 0);
        ParseLogLine(QByteArrayView(s, length), p);
        // Header: time, pid right-aligned in 5, a thread id made as pid + 17, level, tag padded to
        // 8, then ": "; pid 1234 with tag "Foo" gives " 1234  1251 " and "Foo     : ".
        const int n = std::snprintf(head, sizeof head, "%.*s %5d %5d %.*s %-8.*s: ", int(p.time.size()),
                                    p.time.data(), p.pidNumber, p.pidNumber + 17, int(p.level.size()),
                                    p.level.data(), int(p.tag.size()), p.tag.data());
        out.append(head, size_t(n));
        out.append(p.text.data(), size_t(p.text.size()));
        // Every written line ends in CR LF, the last one included.
        out += "\r\n";
        s = stop + 1;
    }
    return out;
}

// Seconds start at 1e9 so the first run's std::min replaces them; records, format and withLevel
// come from the latest run only.
struct TLoad
{
    double seconds = 1e9;
    double cpuSeconds = 1e9;
    qsizetype records = 0;
    qsizetype withLevel = 0; // records that got a level: the lines were read in their format
    LogFormat format = LogFormat::Auto;
};

// Each call builds a fresh store, reader and batch, so no state carries over between repeats.
void Load(const std::string& data, TLoad& best)
{
    TRecordStore store;
    store.CreateFieldList();
    TLogReader reader;
    TRecordBatch batch;
    batch.Reserve(BatchRecords + 4096);
    const double cpuStart = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    // Steps through data in Block-sized pieces; the last is the remainder, e.g. 10 MiB is fed as
    // 4, 4 and 2 MiB.
    for (size_t pos = 0; pos < data.size(); pos += size_t(Block)) {
        reader.Feed(QByteArrayView(data.data() + pos, qsizetype(std::min(size_t(Block), data.size() - pos))),
                    batch);
        // The check runs only after a whole block is fed, so the batch may hold more than
        // BatchRecords when it is appended.
        if (batch.Count() >= BatchRecords) {
            store.AppendRecords(batch);
            batch.Clear();
        }
    }
    // Finish lets the reader emit what it still holds after the last block, and that batch goes to
    // the store whatever its size.
    reader.Finish(batch);
    store.AppendRecords(batch);
    // The clocks stop after the final append; the level count below is not timed.
    best.seconds = std::min(best.seconds, double(timer.nsecsElapsed()) / 1e9);
    best.cpuSeconds = std::min(best.cpuSeconds, CpuSeconds() - cpuStart);
    best.records = store.RecordCount();
    best.format = reader.Format();
    best.withLevel = 0;
    // A record with a non-empty Level shows its line was split in the detected format; main
    // requires every record to have one.
    for (qsizetype r = 0; r < store.RecordCount(); ++r)
        best.withLevel += store.NameUtf8(TRecordIndex{quint32(r)}, LogField::Level).isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype lineCount = LineCountArgument(argc, argv, 1000000, "bench_formats [LINES]");
    // A negative count means the argument was rejected; exit code 2.
    if (lineCount < 0)
        return 2;

    // A fixed seed gives the same log on every run.
    TLogGenerator gen(20240115);
    const std::string time = gen.Generate(lineCount);
    // The threadtime text is built from the same lines, so both loads must yield lineCount
    // records.
    const std::string threadTime = ToThreadTime(time);
    const double mb = double(threadTime.size()) / 1e6;
    std::printf("input: %lld threadtime lines, %.1f MB (CR LF), %.0f bytes/line; load average %s\n",
                qlonglong(lineCount), mb, double(threadTime.size()) / double(lineCount),
                LoadAverage().c_str());

    double floorSeconds = 1e9;
    qsizetype floorLines = 0;
    TLoad load, timeLoad;
    // Turns taken, so a noisy neighbour hits all three alike.
    for (int i = 0; i < Repeats; ++i) {
        // LineSplitFloor also sets floorLines to the lines it found, checked against lineCount
        // below.
        floorSeconds = std::min(floorSeconds, LineSplitFloor(threadTime, floorLines));
        Load(threadTime, load);
        Load(time, timeLoad);
    }
    // Any mismatch means lines were dropped or read in the wrong format, so the times would not
    // compare; exit code 1.
    if (floorLines != lineCount || load.records != lineCount || load.withLevel != lineCount ||
        load.format != LogFormat::ThreadTime || timeLoad.records != lineCount ||
        timeLoad.format != LogFormat::Time) {
        std::printf("ERROR: %lld lines by memchr, threadtime: %lld records (%lld with a level) read as %s, "
                    "time: %lld records read as %s; %lld expected\n",
                    qlonglong(floorLines), qlonglong(load.records), qlonglong(load.withLevel),
                    LogFormatName(load.format), qlonglong(timeLoad.records), LogFormatName(timeLoad.format),
                    qlonglong(lineCount));
        return 1;
    }

    const double floorPerSec = double(lineCount) / floorSeconds;
    const double linesPerSec = double(lineCount) / load.seconds;
    std::printf("floor (memchr line split, same bytes): %.0f lines/s, %.0f MB/s\n", floorPerSec,
                mb / floorSeconds);
    std::printf(
        "load threadtime (4 MiB blocks -> reader, detected -> store, best of %d): %.3f s, %.0f lines/s, "
        "%.0f MB/s, %.1fx the floor's time\n",
        Repeats, load.seconds, linesPerSec, mb / load.seconds, load.seconds / floorSeconds);
    std::printf("  cpu time %.3f s (%.0f lines/s)\n", load.cpuSeconds, double(lineCount) / load.cpuSeconds);
    // Passes when the best wall-time rate reaches 3,000,000 lines/s; e.g. 1,000,000 lines in 0.25
    // s gives 4,000,000.
    std::printf("  target >= 3000000 lines/s: %s\n", Verdict(linesPerSec >= 3e6));
    // The last ratio is above 1 when threadtime loads slower than the -v time form.
    std::printf("load the same log as -v time (%.1f MB, best of %d): %.3f s, %.0f lines/s; threadtime takes "
                "%.2fx its time\n",
                double(time.size()) / 1e6, Repeats, timeLoad.seconds, double(lineCount) / timeLoad.seconds,
                load.seconds / timeLoad.seconds);
    return 0;
}
