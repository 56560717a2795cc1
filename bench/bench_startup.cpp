// Start-up of the real program: the time from starting `tessaview` until its
// main window is painted, and its resident memory once the window has stood
// idle for a while; beside a bare Qt Widgets program (startupfloor) started
// and measured the same way in the same run. Both report their first paint
// with TESSAVIEW_REPORT_SHOWN (shell/shownprobe.h). Each program runs several
// times, alternating; medians are printed.
//
// The platform is QT_QPA_PLATFORM when set (xcb with DISPLAY for a real X
// server), else offscreen. The program runs with a private HOME, so it starts
// as on a first run, and with a fake bridge that lists one device.
//
// Environment: BENCH_STARTUP_ROUNDS (default 5), BENCH_STARTUP_IDLE_MS (2000).

#include "benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchSupport::Verdict;

constexpr double TargetRssMb = 80;
constexpr double TargetShownSeconds = 0.4;

struct TRun
{
    double shownSeconds = 0;
    double rssMb = 0;
    double cpuSeconds = 0; // the program's own CPU time up to the reading
};

struct TStatus
{
    double rssMb = 0;
    double cpuSeconds = 0;
};

TStatus ReadStatus(qint64 pid)
{
    TStatus status;
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                status.rssMb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const double ticks = double(sysconf(_SC_CLK_TCK));
        status.cpuSeconds = (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
    }
    return status;
}

void Pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One start: the time to the "shown" line, then the memory after `idleMs`.
bool RunOnce(const QString& program, const QProcessEnvironment& env, int idleMs, TRun& run)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QByteArray out;
    QEventLoop loop;
    QElapsedTimer timer;
    double shown = -1;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        out += process.readAllStandardOutput();
        if (shown < 0 && out.contains("shown\n")) {
            shown = double(timer.nsecsElapsed()) / 1e9;
            loop.quit();
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    timer.start();
    process.start(program, {});
    loop.exec();
    if (shown < 0) {
        std::printf("%s did not report its window (exit %d)\n", qPrintable(program), process.exitCode());
        process.kill();
        process.waitForFinished();
        return false;
    }
    Pause(idleMs);
    const TStatus status = ReadStatus(process.processId());
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
    run = {shown, status.rssMb, status.cpuSeconds};
    return status.rssMb > 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct TSummary
{
    double shownSeconds;
    double rssMb;
    double cpuSeconds;
};

TSummary Summarise(const std::vector<TRun>& runs)
{
    std::vector<double> shown, rss, cpu;
    for (const TRun& run : runs) {
        shown.push_back(run.shownSeconds);
        rss.push_back(run.rssMb);
        cpu.push_back(run.cpuSeconds);
    }
    return {Median(shown), Median(rss), Median(cpu)};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString program = QStringLiteral(TESSAVIEW_PROGRAM);
    const QString floor = bin + QStringLiteral("/startupfloor");
    const int rounds = std::max(1, qEnvironmentVariableIntValue("BENCH_STARTUP_ROUNDS") ?: 5);
    const int idleMs = std::max(100, qEnvironmentVariableIntValue("BENCH_STARTUP_IDLE_MS") ?: 2000);

    QTemporaryDir home;
    if (!home.isValid() || !QFile::exists(program) || !QFile::exists(floor)) {
        std::printf("needs %s and %s\n", qPrintable(program), qPrintable(floor));
        return 1;
    }
    // One device for every listing, success for anything else.
    const QString scenario = home.filePath(QStringLiteral("scenario.txt"));
    QFile file(scenario);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("exit 0\n"
               "[devices]\n"
               "out List of devices attached\\r\\n\n"
               "out emulator-5554\\tdevice\\r\\n\n"
               "out \\r\\n\n");
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString platform = env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("PATH"), bin + QStringLiteral("/fakeadb:") + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("TESSAVIEW_FAKEADB_SCENARIO"), scenario);
    env.insert(QStringLiteral("TESSAVIEW_REPORT_SHOWN"), QStringLiteral("1"));

    std::printf("== start-up: %s against a bare Qt window, %d rounds, RSS %d ms after the first paint, "
                "platform %s, load average %s\n",
                qPrintable(program), rounds, idleMs, qPrintable(platform),
                BenchSupport::LoadAverage().c_str());

    std::vector<TRun> floorRuns, programRuns;
    for (int round = 0; round < rounds; ++round) {
        TRun floorRun, programRun;
        if (!RunOnce(floor, env, idleMs, floorRun) || !RunOnce(program, env, idleMs, programRun))
            return 1;
        floorRuns.push_back(floorRun);
        programRuns.push_back(programRun);
        std::printf("round %d: floor %.3f s %6.1f MB   tessaview %.3f s %6.1f MB (cpu %.2f s)\n", round + 1,
                    floorRun.shownSeconds, floorRun.rssMb, programRun.shownSeconds, programRun.rssMb,
                    programRun.cpuSeconds);
    }
    const TSummary f = Summarise(floorRuns);
    const TSummary p = Summarise(programRuns);
    std::printf("floor (bare QWidget):  shown %.3f s, idle RSS %6.1f MB, cpu %.2f s\n", f.shownSeconds,
                f.rssMb, f.cpuSeconds);
    std::printf("tessaview:             shown %.3f s, idle RSS %6.1f MB, cpu %.2f s\n", p.shownSeconds,
                p.rssMb, p.cpuSeconds);
    std::printf("above the floor:       shown +%.3f s (%.2fx), RSS +%.1f MB (%.2fx)\n",
                p.shownSeconds - f.shownSeconds, p.shownSeconds / f.shownSeconds, p.rssMb - f.rssMb,
                p.rssMb / f.rssMb);
    std::printf("target shown <= %.1f s: %s\n", TargetShownSeconds,
                Verdict(p.shownSeconds <= TargetShownSeconds));
    std::printf("target idle RSS <= %.0f MB: %s\n", TargetRssMb, Verdict(p.rssMb <= TargetRssMb));
    return 0;
}
