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

#include "logcat/appnames.h"
#include "logcat/linesplitter.h"
#include "logcat/loglines.h"
#include "logcat/recordstore.h"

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

namespace {

constexpr qsizetype ChunkSize = 64 * 1024;
constexpr int Repeats = 3;

// Deterministic logcat text. Realistic enough that the parser does the work
// it does on a device: padded pids, ~300 tags, mostly 100-150 character
// messages, some long JSON payloads, some Korean, a few TABs.
class TLogGenerator
{
public:
    explicit TLogGenerator(quint64 seed) : m_random(seed)
    {
        static const char* const parts[] = {
            "Activity", "Manager", "Window",  "Input",    "Audio",   "Surface", "Flinger",
            "Wifi",     "Connect", "Package", "System",   "Server",  "Blue",    "Camera",
            "Media",    "Codec",   "Sensor",  "Location", "Power",   "Battery", "Network",
            "Policy",   "Gnss",    "Telecom", "Sync",     "Account", "Job",     "Scheduler"};
        const int n = int(std::size(parts));
        for (int i = 0; int(m_tags.size()) < 300; ++i) {
            std::string tag = std::string(parts[i % n]) + parts[(i / n + i) % n];
            if (i >= n * n / 2)
                tag += std::to_string(i);
            if (std::find(m_tags.begin(), m_tags.end(), tag) == m_tags.end())
                m_tags.push_back(tag);
        }
        for (int i = 0; i < 80; ++i) {
            m_pids.push_back(int(100 + Next(32000)));
            m_apps.push_back(i < 10 ? "system_server" : "com.example.app" + std::to_string(i));
        }
    }

    // `adb shell ps` output naming every pid of the log.
    QStringList ProcessListing() const
    {
        QStringList lines{QStringLiteral("USER     PID   PPID  VSIZE  RSS     WCHAN    PC         NAME")};
        for (size_t i = 0; i < m_pids.size(); ++i)
            lines << QStringLiteral("u0_a%1 %2 1 123456 7890 ffffffff 00000000 S %3")
                         .arg(i)
                         .arg(m_pids[i])
                         .arg(QString::fromStdString(m_apps[i]));
        return lines;
    }

    std::string Generate(qsizetype lines)
    {
        static const char* const words[] = {
            "start",      "proc",          "activity", "display",  "window",  "focus",     "changed",
            "binder",     "transaction",   "failed",   "received", "intent",  "broadcast", "service",
            "connected",  "timeout",       "returned", "package",  "install", "surface",   "buffer",
            "frame",      "dropped",       "vsync",    "layer",    "token",   "uid=10123", "pid=4711",
            "0x7f3a9c10", "state=RESUMED", "null",     "true",     "false",   "ms"};
        static const char* const korean[] = {"결제",     "완료", "되었습니다", "사용자", "로그인", "실패",
                                             "네트워크", "연결", "화면",       "전환",   "요청",   "응답"};
        std::string out;
        out.reserve(size_t(lines) * 170);
        int ms = 7123, sec = 45 * 60, hour = 13;
        char head[128];
        for (qsizetype i = 0; i < lines; ++i) {
            ms += int(Next(4));
            if (ms >= 60000) {
                ms -= 60000;
                if (++sec >= 3600) {
                    sec = 0;
                    hour = (hour + 1) % 24;
                }
            }
            const quint64 l = Next(100);
            const char level = l < 10 ? 'V' : l < 50 ? 'D' : l < 80 ? 'I' : l < 92 ? 'W' : l < 99 ? 'E' : 'F';
            const size_t p = size_t(Next(m_pids.size()));
            const std::string& tag = m_tags[size_t(Next(m_tags.size()))];
            const int n = std::snprintf(head, sizeof head, "01-15 %02d:%02d:%02d.%03d %c/%s(%5d): ", hour,
                                        sec / 60, ms / 1000, ms % 1000, level, tag.c_str(), m_pids[p]);
            out.append(head, size_t(n));

            const quint64 kind = Next(1000);
            if (kind < 4) {
                // A JSON payload of 1-4 KB.
                const size_t target = size_t(1024 + Next(3072));
                out += "response={\"items\":[";
                const size_t start = out.size();
                for (int k = 0; out.size() - start < target; ++k)
                    out += "{\"id\":" + std::to_string(k) + ",\"name\":\"" + words[Next(std::size(words))] +
                           "\",\"value\":" + std::to_string(Next(100000)) + "},";
                out += "{}]}";
            } else if (kind < 34) {
                AppendWords(out, korean, std::size(korean), 40 + Next(40));
            } else {
                const size_t length = kind < 230 ? 20 + Next(40) : 100 + Next(51);
                AppendWords(out, words, std::size(words), length);
                if (kind % 97 == 0)
                    out += "\tcol2\tcol3";
            }
            out += "\r\n";
        }
        return out;
    }

private:
    quint64 Next(quint64 bound) { return m_random() % bound; }

    void AppendWords(std::string& out, const char* const* words, size_t count, size_t length)
    {
        const size_t start = out.size();
        while (out.size() - start < length) {
            if (out.size() > start)
                out += ' ';
            out += words[Next(count)];
        }
    }

    std::mt19937_64 m_random;
    std::vector<std::string> m_tags;
    std::vector<int> m_pids;
    std::vector<std::string> m_apps;
};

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

const char* Verdict(bool pass)
{
    return pass ? "PASS" : "MISS";
}

// The machine is shared: CPU time of this process (or of the finished
// children) is printed beside wall time to show how much waiting was in it.
double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string LoadAverage()
{
    char text[64] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f))
            text[0] = 0;
        std::fclose(f);
    }
    std::string s(text);
    return s.substr(0, s.find(' '));
}

struct TIngest
{
    double seconds = 0;
    double cpuSeconds = 0;
    qsizetype records = 0;
    qsizetype memory = 0;
    qsizetype residentDelta = 0;
    qsizetype named = 0;    // records that got an application name
    bool refreshed = false; // a lookup asked for a refresh (none should)
};

TIngest Ingest(const std::string& data, const TLogGenerator& gen, bool withNames)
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
    TLineSplitter splitter;
    TLogLines lines;
    lines.Reserve(10000);
    for (size_t pos = 0; pos < data.size(); pos += ChunkSize) {
        lines.Clear();
        splitter.Feed(
            QByteArrayView(data.data() + pos, qsizetype(std::min<size_t>(ChunkSize, data.size() - pos))),
            lines);
        if (!lines.IsEmpty())
            store.AppendLines(lines);
    }
    lines.Clear();
    if (splitter.Finish(lines))
        store.AppendLines(lines);
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    result.cpuSeconds = CpuSeconds() - cpuStart;
    result.records = store.RecordCount();
    result.memory = store.MemoryUsage();
    result.residentDelta = ResidentBytes() - before;
    result.refreshed = names.IsRefreshing();
    for (qsizetype r = 0; r < store.RecordCount(); ++r)
        if (!store.FieldUtf8(TRecordIndex{quint32(r)}, LogField::App).isEmpty())
            ++result.named;
    return result;
}

double Floor(const std::string& data, qsizetype& lines)
{
    QElapsedTimer timer;
    timer.start();
    lines = 0;
    const char* p = data.data();
    const char* const end = p + data.size();
    while (const void* hit = std::memchr(p, '\n', size_t(end - p))) {
        ++lines;
        p = static_cast<const char*>(hit) + 1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype lineCount = argc > 1 ? qsizetype(std::atoll(argv[1])) : 1000000;
    if (lineCount <= 0) {
        std::fprintf(stderr, "usage: bench_ingest [LINES]\n");
        return 2;
    }

    TLogGenerator gen(20240115);
    const std::string data = gen.Generate(lineCount);
    const double mb = double(data.size()) / 1e6;
    std::printf("input: %lld lines, %.1f MB of UTF-8 text (CR LF), %.0f bytes/line; load average %s\n",
                qlonglong(lineCount), mb, double(data.size()) / double(lineCount), LoadAverage().c_str());

    double floorSeconds = 1e9;
    qsizetype floorLines = 0;
    for (int i = 0; i < Repeats; ++i)
        floorSeconds = std::min(floorSeconds, Floor(data, floorLines));

    // The two variants take turns, so a noisy neighbour hits both alike.
    TIngest first, firstBare;
    double best = 1e9, bestCpu = 1e9, bestBare = 1e9, bestBareCpu = 1e9;
    for (int i = 0; i < Repeats; ++i) {
        const TIngest bare = Ingest(data, gen, false);
        const TIngest run = Ingest(data, gen, true);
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

    const double text = double(data.size());
    const double allowed = 1.3 * text + 32.0 * double(lineCount);
    std::printf("store MemoryUsage: %.1f MB, %.1f bytes/record, %.3f x text size\n",
                double(first.memory) / 1e6, double(first.memory) / double(lineCount),
                double(first.memory) / text);
    std::printf("  target <= 1.3 x text + 32 bytes/record (%.1f MB): %s\n", allowed / 1e6,
                Verdict(double(first.memory) <= allowed));
    std::printf("resident set delta: %.1f MB, %.1f bytes/record, %.3f x text size: %s\n",
                double(first.residentDelta) / 1e6, double(first.residentDelta) / double(lineCount),
                double(first.residentDelta) / text, Verdict(double(first.residentDelta) <= allowed));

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
