#pragma once

// What every benchmark prints beside its figures: the verdict, the machine's
// load and the CPU time spent, and the one way the benchmarks load a store.

#include "logcat/linesplitter.h"
#include "logcat/loglines.h"
#include "logcat/recordstore.h"

#include <QByteArrayView>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace BenchSupport {

// The floor of reading a text: its lines counted by memchr, in seconds.
inline double LineSplitFloor(const std::string& data, qsizetype& lines)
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

// The line count a benchmark is given as its first argument, or `fallback`
// without one; -1, with `usage` on stderr, when it is not a positive number.
inline qsizetype LineCountArgument(int argc, char** argv, qsizetype fallback, const char* usage)
{
    const qsizetype count = argc > 1 ? qsizetype(std::atoll(argv[1])) : fallback;
    if (count <= 0) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return -1;
    }
    return count;
}

inline const char* Verdict(bool pass)
{
    return pass ? "PASS" : "MISS";
}

// The one-minute load average, "" where the system does not tell it.
inline std::string LoadAverage()
{
    char text[64] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f))
            text[0] = 0;
        std::fclose(f);
    }
    const std::string s(text);
    return s.substr(0, s.find(' '));
}

// The machine is shared: the CPU time of this thread is printed beside wall
// time to show how much waiting was in it.
inline double CpuSeconds()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
#else
    return double(std::clock()) / CLOCKS_PER_SEC;
#endif
}

// Appends `data` to `store` the way a capture does: read in 64 KiB chunks, cut
// into lines, one batch a chunk. `afterChunk`, when given, runs after each
// chunk with the chunk's number.
inline void AppendInChunks(TRecordStore& store, const std::string& data,
                           const std::function<void(size_t)>& afterChunk = {})
{
    constexpr size_t ChunkSize = 64 * 1024;
    TLineSplitter splitter;
    TLogLines lines;
    lines.Reserve(10000);
    for (size_t pos = 0; pos < data.size(); pos += ChunkSize) {
        lines.Clear();
        splitter.Feed(QByteArrayView(data.data() + pos, qsizetype(std::min(ChunkSize, data.size() - pos))),
                      lines);
        if (!lines.IsEmpty())
            store.AppendLines(lines);
        if (afterChunk)
            afterChunk(pos / ChunkSize);
    }
    lines.Clear();
    if (splitter.Finish(lines))
        store.AppendLines(lines);
}

// The search box's timer step for `text`: suspend, filter off, the case
// option, "[text] LIKE '%<text>%'", filter on, resume.
inline void ApplyTextFilter(TRecordStore& store, const QString& text, bool insensitive = true)
{
    store.DisableControls();
    store.SetSearchText(text, insensitive);
    store.EnableControls();
}

// Loads `data` into `store` as a capture does. With `raw` the store never
// seals a block (the text stays as it came: the baseline of the compressed
// store); otherwise it waits until every full block is sealed.
inline void LoadStore(TRecordStore& store, const std::string& data, bool raw)
{
    store.CreateFieldList();
    store.SetSealingPaused(raw);
    AppendInChunks(store, data);
    if (!raw)
        store.WaitSealed();
}

// The rows of a screen (128) read at jumps far apart across the store, as a
// repaint after a jump reads them: the worst time, and the sealed blocks
// opened a jump on average.
inline constexpr int ScreenJumps = 50;

struct TScreen
{
    double worstMs = 0;
    double blocksOpened = 0; // decompressions a jump, on average
};

inline TScreen TimeScreens(const TRecordStore& store)
{
    TScreen screen;
    const quint64 openedBefore = store.BlockUsage().decompressions;
    qsizetype sink = 0;
    for (int jump = 0; jump < ScreenJumps; ++jump) {
        // Far apart, so that no jump finds the last one's blocks cached.
        const qsizetype first = qsizetype((quint64(jump) * 7919 % ScreenJumps) *
                                          quint64(store.RecordCount() - 128) / ScreenJumps);
        std::vector<TRecordIndex> rows(128);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = TRecordIndex{quint32(first + qsizetype(i))};
        QElapsedTimer timer;
        timer.start();
        std::vector<QString> texts(rows.size());
        store.ReadInBlockOrder(rows, [&](size_t i, const TRecordRef& record) {
            texts[i] = record.Field(LogField::Time) + record.Field(LogField::Text);
        });
        screen.worstMs = std::max(screen.worstMs, double(timer.nsecsElapsed()) / 1e6);
        for (const QString& text : texts)
            sink += text.size();
    }
    screen.blocksOpened = double(store.BlockUsage().decompressions - openedBefore) / ScreenJumps;
    if (sink == 0)
        std::printf("(no text read)\n");
    return screen;
}

} // namespace BenchSupport
