#pragma once

// Helpers of the benchmarks that time whole files and child programs: wall and
// CPU time, the process's memory, the floor of reading a file, a child run.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace BenchSupport {

inline double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// CPU time of this process (all its threads) or of its ended children: the
// machine is shared, and wall time alone hides how much of it was waiting.
inline double ProcessCpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
inline qint64 StatusBytes(const char* name)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    qint64 kb = -1;
    const size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
            kb = std::atoll(line + n + 1);
            break;
        }
    }
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}

// Reads the file in 4 MiB blocks and counts its lines with memchr.
inline double ReadFloor(const QString& path, qsizetype& lines)
{
    QElapsedTimer timer;
    timer.start();
    lines = 0;
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return 1e9;
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::vector<char> block(size_t(4) << 20);
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), f);
        const char* p = block.data();
        const char* const end = p + n;
        while (const void* hit = std::memchr(p, '\n', size_t(end - p))) {
            ++lines;
            p = static_cast<const char*>(hit) + 1;
        }
        if (n < block.size())
            break;
    }
    std::fclose(f);
    return Seconds(timer);
}

// Wall time of a child run (its output dropped), or a negative value when it
// failed or ran over 30 minutes.
inline double Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(1800000))
        return -1;
    const double seconds = Seconds(timer);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::printf("  %s exited with %d: %s\n", qPrintable(program), process.exitCode(),
                    process.readAllStandardError().left(200).constData());
        return -1;
    }
    return seconds;
}

} // namespace BenchSupport
