#pragma once

#include "logcat/loglines.h"

#include <QByteArray>
#include <QByteArrayView>

// Cuts the byte stream of a capture into lines. Bytes are kept as UTF-8 until
// a view asks for text, so a multi-byte character split between two reads is
// reassembled simply by carrying the pending bytes over; NUL bytes stay in the
// line instead of cutting the chunk short.
//
// Line ends: a stream whose first line end is CR LF is cut at CR LF only (a
// bare LF or CR stays inside the line); a stream whose first line end is a
// bare LF (adb on newer devices prints raw LF output) is cut at every LF.
// Each complete line is trimmed right (codes <= 32) and appended to `out`, an
// empty result included. Not thread-safe; one instance per stream.
class TLineSplitter
{
public:
    enum class EolMode
    {
        Undecided,
        CrLf,
        Lf,
    };

    TLineSplitter() = default;
    // Starts in the given mode instead of deciding at the first line end; a
    // file reader passes Lf to cut at CR LF and at LF alike.
    explicit TLineSplitter(EolMode mode) : m_mode(mode), m_startMode(mode) {}

    // Feeds one chunk; complete lines are appended to `out`. O(chunk size),
    // no allocation per line.
    void Feed(QByteArrayView chunk, TLogLines& out);
    // Hands the pending fragment (a last line without its line end) to `out`,
    // trimmed right; returns false when nothing was pending. Ends the stream:
    // the next Feed starts a new one in the starting mode.
    bool Finish(TLogLines& out);
    bool HasPending() const { return !m_pending.isEmpty(); }
    EolMode Mode() const { return m_mode; }

private:
    void Emit(QByteArrayView line, TLogLines& out);

    QByteArray m_pending;
    EolMode m_mode = EolMode::Undecided;
    EolMode m_startMode = EolMode::Undecided;
};
