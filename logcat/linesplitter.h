#pragma once

#include "base/linecutter.h"
#include "logcat/loglines.h"

#include <QByteArrayView>

// Cuts the byte stream of a capture (or a log file) into log lines: the cut of
// TLineCutter (every LF ends a line, a CR before it goes with it), each line
// then trimmed right (codes <= 32) and appended to a TLogLines batch, an empty
// result included. Bytes stay UTF-8 until a view asks for text. Not
// thread-safe; one instance per stream.
class TLineSplitter
{
public:
    // Feeds one chunk; complete lines are appended to `out`. O(chunk size),
    // no allocation per line.
    void Feed(QByteArrayView chunk, TLogLines& out)
    {
        m_cutter.Feed(chunk, [&out](QByteArrayView line) { Emit(line, out); });
    }
    // Hands the pending fragment (a last line without its line end) to `out`,
    // trimmed right; returns false when nothing was pending.
    bool Finish(TLogLines& out)
    {
        return m_cutter.Finish([&out](QByteArrayView line) { Emit(line, out); });
    }
    bool HasPending() const { return m_cutter.HasPending(); }

private:
    static void Emit(QByteArrayView line, TLogLines& out)
    {
        qsizetype n = line.size();
        while (n > 0 && uchar(line[n - 1]) <= 32)
            --n;
        out.Append(line.first(n));
    }

    TLineCutter m_cutter;
};
