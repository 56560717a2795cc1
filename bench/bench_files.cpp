// Log file benchmark: loading a `-v time` file into the store, saving the
// rows, and tessaview-cli convert, each beside its floor in the same run.
//
//   bench_files [LINES]     (default 1000000, about 160 MB)
//
// Load: TLogFileLoader as the window runs it (worker thread reading 4 MiB
// blocks, slices appended on the main thread between events), then the
// table's rows taken in at once as when the update bracket closes. Floor:
// reading the same file and cutting it into lines with memchr.
// Save: every row through TLogFileWriter into a file beside it, renamed into
// place. Floors: one fwrite of the same bytes; and the same bytes written as
// safely as the save writes them (beside, synced to the disk, renamed over
// the last copy), which is what the disk allows a save.
// Memory: the store after the load against the text size, and against the
// store a capture fills from the same text.
// Convert: tessaview-cli convert of the file, against `lnav -n -q` loading it
// when lnav is installed.

#include "bench/loggenerator.h"
#include "logcat/logfile.h"
#include "logcat/logfileloader.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "benchfiles.h"
#include "benchsupport.h"

using namespace BenchSupport;

namespace {

constexpr int Repeats = 3;

double WriteFloor(const std::string& data, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return 1e9;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return Seconds(timer);
}

// The same bytes, saved as safely as the program saves: written beside
// `path`, synced to the disk, renamed over it.
double DurableWriteFloor(const std::string& data, const QString& path)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray beside = target + ".new";
    QElapsedTimer timer;
    timer.start();
    FILE* f = std::fopen(beside.constData(), "wb");
    if (!f)
        return 1e9;
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size() && std::fflush(f) == 0 &&
                         ::fdatasync(fileno(f)) == 0;
    std::fclose(f);
    if (!written || std::rename(beside.constData(), target.constData()) != 0)
        return 1e9;
    return Seconds(timer);
}

struct TLoad
{
    double seconds = 0;
    double cpuSeconds = 0;
    double rowsSeconds = 0; // of it, taking the rows in for the table
    qsizetype records = 0;
    qsizetype memory = 0;
    int slices = 0;
};

TLoad Load(const QString& path, TRecordStore& store)
{
    TLoad result;
    TLogFileLoader loader(&store);
    QEventLoop loop;
    QObject::connect(&loader, &TLogFileLoader::Finished, &loop, &QEventLoop::quit);
    QObject::connect(&loader, &TLogFileLoader::ProgressChanged, &loop, [&] { ++result.slices; });

    const double cpuStart = ProcessCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!loader.Start(path, error)) {
        std::printf("ERROR: %s\n", qPrintable(error));
        return result;
    }
    loop.exec();
    QElapsedTimer rows;
    rows.start();
    TTableRows tableRows(store);
    result.rowsSeconds = Seconds(rows);
    result.seconds = Seconds(timer);
    result.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    result.records = tableRows.Count();
    result.memory = store.MemoryUsage();
    return result;
}

double Save(const TRecordStore& store, const QString& path)
{
    TTableRows rows(store);
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!SaveFileSafely(
            path, [&](QIODevice& out, QString& why) { return WriteLogRows(store, rows, out, why); }, error)) {
        std::printf("ERROR: save: %s\n", qPrintable(error));
        return 1e9;
    }
    return Seconds(timer);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype lineCount = LineCountArgument(argc, argv, 1000000, "bench_files [LINES]");
    if (lineCount < 0)
        return 2;
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("device.log"));
    TLogGenerator gen(20240115);
    const std::string data = gen.Generate(lineCount);
    {
        FILE* f = std::fopen(QFile::encodeName(input).constData(), "wb");
        if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
            std::printf("ERROR: cannot write %s\n", qPrintable(input));
            return 1;
        }
    }
    const double mb = double(data.size()) / 1e6;
    std::printf("input: %lld lines, %.1f MB `-v time` file (CR LF), %.0f bytes/line; load average %s\n",
                qlonglong(lineCount), mb, double(data.size()) / double(lineCount), LoadAverage().c_str());

    // Floors and measurements take turns, so a noisy neighbour hits both alike.
    double readFloor = 1e9, writeFloor = 1e9, durableFloor = 1e9, load = 1e9, loadCpu = 1e9, rowsTime = 1e9, save = 1e9;
    qsizetype floorLines = 0;
    TLoad first;
    const QString floorOut = dir.filePath(QStringLiteral("floor.log"));
    const QString durableOut = dir.filePath(QStringLiteral("durable.log"));
    const QString saved = dir.filePath(QStringLiteral("saved.log"));
    for (int i = 0; i < Repeats; ++i) {
        readFloor = std::min(readFloor, ReadFloor(input, floorLines));
        TRecordStore store;
        const TLoad run = Load(input, store);
        if (i == 0)
            first = run;
        load = std::min(load, run.seconds);
        loadCpu = std::min(loadCpu, run.cpuSeconds);
        rowsTime = std::min(rowsTime, run.rowsSeconds);
        writeFloor = std::min(writeFloor, WriteFloor(data, floorOut));
        durableFloor = std::min(durableFloor, DurableWriteFloor(data, durableOut));
        save = std::min(save, Save(store, saved));
    }
    if (first.records != lineCount || floorLines != lineCount) {
        std::printf("ERROR: %lld records, %lld lines by memchr, %lld expected\n", qlonglong(first.records),
                    qlonglong(floorLines), qlonglong(lineCount));
        return 1;
    }

    const double loadRate = double(lineCount) / load;
    std::printf("floor (read + memchr line split): %.3f s, %.0f lines/s, %.0f MB/s\n", readFloor,
                double(lineCount) / readFloor, mb / readFloor);
    std::printf("load (worker reads, main thread appends in slices, rows taken in; best of %d): %.3f s, "
                "%.0f lines/s, %.0f MB/s, %.1fx the floor's time\n",
                Repeats, load, loadRate, mb / load, load / readFloor);
    std::printf("  cpu time of both threads %.3f s (%.0f lines/s); of the wall time, taking the rows in for "
                "the table: %.3f s; %d progress reports\n",
                loadCpu, double(lineCount) / loadCpu, rowsTime, first.slices);
    std::printf("  target >= 3000000 lines/s: %s\n", Verdict(loadRate >= 3e6));

    const QFileInfo savedInfo(saved);
    const double savedMb = double(savedInfo.size()) / 1e6;
    std::printf("floor (one fwrite of the same bytes): %.3f s, %.0f MB/s\n", writeFloor, mb / writeFloor);
    std::printf(
        "save (%lld rows, temporary file renamed into place; best of %d): %.3f s, %.1f MB, %.0f MB/s, "
        "%.1fx the floor's time\n",
        qlonglong(lineCount), Repeats, save, savedMb, savedMb / save, save / writeFloor);
    std::printf("  target >= 400 MB/s: %s\n", Verdict(savedMb / save >= 400));
    std::printf("  floor saved as safely (written beside, synced to the disk, renamed over the last copy): "
                "%.3f s, %.0f MB/s; the save takes %.2fx that\n",
                durableFloor, mb / durableFloor, save / durableFloor);

    // Today's capture path over the same text, for the memory comparison.
    TRecordStore captured;
    captured.CreateFieldList();
    AppendInChunks(captured, data);
    const double text = double(data.size());
    std::printf("memory after load: %.1f MB, %.3f x text; the capture path on the same text: %.1f MB, "
                "%.3f x text\n",
                double(first.memory) / 1e6, double(first.memory) / text, double(captured.MemoryUsage()) / 1e6,
                double(captured.MemoryUsage()) / text);
    std::printf("  target <= 1.13 x text and <= the capture path: %s\n",
                Verdict(double(first.memory) <= 1.13 * text && first.memory <= captured.MemoryUsage()));

    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../tessaview-cli");
    if (!QFileInfo(cli).isExecutable()) {
        std::printf("tessaview-cli convert: not built (%s): MISS\n", qPrintable(cli));
        return 0;
    }
    const QString converted = dir.filePath(QStringLiteral("converted.log"));
    double convert = 1e9;
    double childCpu = ProcessCpuSeconds(RUSAGE_CHILDREN);
    for (int i = 0; i < Repeats; ++i) {
        const double s = Run(cli, {QStringLiteral("convert"), input, converted});
        if (s < 0) {
            std::printf("tessaview-cli convert: failed: MISS\n");
            return 1;
        }
        convert = std::min(convert, s);
    }
    const double convertCpu = (ProcessCpuSeconds(RUSAGE_CHILDREN) - childCpu) / Repeats;
    std::printf("tessaview-cli convert (best of %d): %.3f s, %.0f lines/s, %.1fx the read floor's time; "
                "cpu time %.3f s a run\n",
                Repeats, convert, double(lineCount) / convert, convert / readFloor, convertCpu);
    const QString lnav = QStandardPaths::findExecutable(QStringLiteral("lnav"));
    if (lnav.isEmpty()) {
        std::printf("  lnav is not installed: no comparison (apt-get install lnav)\n");
        return 0;
    }
    double lnavSeconds = 1e9;
    childCpu = ProcessCpuSeconds(RUSAGE_CHILDREN);
    for (int i = 0; i < Repeats; ++i) {
        const double s = Run(lnav, {QStringLiteral("-n"), QStringLiteral("-q"), input});
        if (s < 0) {
            std::printf("  lnav -n -q failed: no comparison\n");
            return 0;
        }
        lnavSeconds = std::min(lnavSeconds, s);
    }
    std::printf(
        "lnav -n -q loading the same file (best of %d): %.3f s, %.0f lines/s; cpu time %.3f s a run\n",
        Repeats, lnavSeconds, double(lineCount) / lnavSeconds,
        (ProcessCpuSeconds(RUSAGE_CHILDREN) - childCpu) / Repeats);
    std::printf("  target convert < lnav load: %s (%.2fx lnav's time)\n", Verdict(convert < lnavSeconds),
                convert / lnavSeconds);
    return 0;
}
