// Live capture through the real bridge: the resident memory a capture grows
// by, against the text it holds.
//
//   bench_capture [LINES]     (default 2000000)
//
// Writes LINES lines of the synthetic `logcat -v time` log (TLogGenerator, as
// bench_ingest) to a file, starts the fake device of tests/fakedevice behind
// a private, real adb server with that file as its log, and captures it with
// TLogcatThread into a record store as the window does (the lines handed over
// a chunk at a time, appended on the main thread). Once every line is stored
// and every full block sealed: the process's resident memory grown since
// before the capture (VmRSS), and the store's own count, each against the
// log's text. Floor: that text sealed alone in blocks of the store's size. Also the capture's rate, which the bridge and the fake device
// bound (about 125k lines/s here), not the store.
//
// Needs adb (Debian package adb) and python3; says why and stops otherwise.

#include "adb/adbcommand.h"
#include "base/blockcodec.h"
#include "bench/loggenerator.h"
#include "logcat/logcatthread.h"
#include "logcat/recordstore.h"
#include "logcat/textblocks.h"
#include "tests/core/fakedevicefixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>

#include "benchfiles.h"
#include "benchsupport.h"

using namespace BenchSupport;

namespace {

// The window's side of a capture, without the window: every batch goes
// straight into the store.
class TStoreHost : public ILogcatHost
{
public:
    TRecordStore store;

    void TableView_BeginUpdate() override {}
    void TableView_EndUpdate() override {}
    void TableView_AutoScroll() override {}
    void MainForm_SohwInfoBox() override {}
    void MainForm_CloseInfoBox() override {}
    void UpdateLogList(const TLogLines& batch) override { store.AppendLines(batch); }
};

// Waits, running the event loop, until `done` or `ms` have passed.
template <class F> bool WaitFor(F done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype lineCount = LineCountArgument(argc, argv, 2000000, "bench_capture [LINES]");
    if (lineCount < 0)
        return 2;
    if (qEnvironmentVariableIsEmpty("TESSAVIEW_FAKEDEVICE"))
        qputenv("TESSAVIEW_FAKEDEVICE", TESSAVIEW_FAKEDEVICE_DIR);
    const QString why = TFakeDevice::Unavailable();
    if (!why.isEmpty()) {
        std::printf("capture through the real bridge: not run: %s\n", qPrintable(why));
        return 0;
    }

    QTemporaryDir folder;
    const QString logPath = folder.filePath(QStringLiteral("capture.log"));
    qsizetype fileBytes = 0;
    qsizetype sealedFloor = 0;
    {
        TLogGenerator gen(20240115);
        const std::string data = gen.Generate(lineCount);
        fileBytes = qsizetype(data.size());
        // The floor: the text sealed alone, in blocks of the store's size.
        const size_t block = size_t(TTextBlocks::DefaultBlockSize);
        for (size_t pos = 0; pos < data.size(); pos += block)
            sealedFloor +=
                TBlockCodec::Seal(QByteArrayView(data.data() + pos, qsizetype(std::min(block, data.size() - pos))))
                    .size();
        QFile file(logPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(data.data(), qint64(data.size())) != qint64(data.size())) {
            std::printf("ERROR: cannot write %s\n", qPrintable(logPath));
            return 1;
        }
    }
    std::printf("input: %lld lines, %.1f MB of `logcat -v time` text, replayed by the fake device; load average %s\n",
                qlonglong(lineCount), double(fileBytes) / 1e6, LoadAverage().c_str());

    TFakeDevice device;
    QByteArray output;
    if (!device.Start({QStringLiteral("--logcat"), logPath}, &output)) {
        std::printf("ERROR: the fake device did not start:\n%s\n", output.constData());
        return 1;
    }

    TStoreHost host;
    host.store.CreateFieldList();
    const qint64 rssBefore = StatusBytes("VmRSS");
    const double cpuBefore = ProcessCpuSeconds();
    const TAdbCommand cmd = AdbCommands::Logcat(QString(), device.Serial(), QStringLiteral("V"));
    TLogcatThread thread(&host, device.Serial(), QStringLiteral("V"), cmd.program, cmd.arguments,
                         device.StatePath());
    QElapsedTimer timer;
    timer.start();
    thread.start();
    // The fake device holds the stream open after the last line: the capture
    // is complete once the store has every line.
    const bool complete = WaitFor([&] { return host.store.RecordCount() >= lineCount; }, 600000);
    const double seconds = Seconds(timer);
    thread.requestInterruption();
    thread.WaitDelivering(15000);
    QCoreApplication::sendPostedEvents();
    host.store.WaitSealed();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    if (!complete || host.store.RecordCount() != lineCount) {
        std::printf("ERROR: %lld of %lld lines captured in %.1f s\n", qlonglong(host.store.RecordCount()),
                    qlonglong(lineCount), seconds);
        return 1;
    }
    const qint64 rssAfter = StatusBytes("VmRSS");

    // As bench_ingest: against the log's own text, which the store holds
    // all of (its fields, without the lines' frames).
    const double text = double(fileBytes);
    const double memory = double(host.store.MemoryUsage());
    std::printf("capture (adb logcat through the real server, TLogcatThread, store): %.1f s, %.0f lines/s, "
                "cpu of the process %.1f s\n",
                seconds, double(lineCount) / seconds, cpu);
    std::printf("text: %.1f MB (the store holds %.1f MB of it: the fields, without the lines' frames)\n",
                text / 1e6, double(host.store.TextBytes()) / 1e6);
    std::printf("floor (the text sealed alone, %lld KiB blocks): %.1f MB, %.3f x the text\n",
                qlonglong(TTextBlocks::DefaultBlockSize >> 10), double(sealedFloor) / 1e6,
                double(sealedFloor) / text);
    std::printf("memory of the store by its own count: %.1f MB, %.3f x the text (%s)\n", memory / 1e6, memory / text,
                qPrintable(MemoryText(qsizetype(memory), qsizetype(text))));
    const double grown = double(rssAfter - rssBefore);
    std::printf("resident memory grown by the capture: %.1f MB, %.1f bytes a line, %.3f x the text\n", grown / 1e6,
                grown / double(lineCount), grown / text);
    std::printf("  target <= 0.4 x the text: %s\n", Verdict(grown <= 0.4 * text));

    // The form the capture's blocks spend their life in: packed again once
    // the stream paused.
    QElapsedTimer packing;
    packing.start();
    host.store.WaitPacked();
    const double packSeconds = Seconds(packing);
    const double packedMemory = double(host.store.MemoryUsage());
    const double packedGrown = double(StatusBytes("VmRSS") - rssBefore);
    std::printf("once every block is packed into the quick form (%.1f s later): the store counts %.1f MB, "
                "%.3f x the text; resident memory grown by %.1f MB, %.3f x the text\n",
                packSeconds, packedMemory / 1e6, packedMemory / text, packedGrown / 1e6, packedGrown / text);
    std::printf("  target <= 0.4 x the text: %s\n", Verdict(packedGrown <= 0.4 * text));
    return 0;
}
