#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstring>
#include <utility>

// Cuts a child's byte stream into lines as it arrives: the capture and the
// command runner's per-line callback both read their child through it.
//
// A line ends at every LF; a CR right before the LF belongs to the line end.
// Any other CR stays in the line (CR CR LF gives a line ending in one CR).
// Bytes are cut before they are decoded, so a UTF-8 character split between
// two reads is reassembled by carrying the pending bytes over, and NUL bytes
// stay in the line. Not thread-safe; one instance per stream.
class TLineCutter
{
public:
    // Feeds one chunk and calls `sink(QByteArrayView line)` for every complete
    // line, without its line end. O(chunk size); a line that lies whole inside
    // the chunk is handed over without a copy.
    template <typename Sink> void Feed(QByteArrayView chunk, Sink&& sink)
    {
        const char* data = chunk.data();
        const qsizetype size = chunk.size();
        qsizetype lineStart = 0;
        while (lineStart < size) {
            const void* hit = std::memchr(data + lineStart, '\n', size_t(size - lineStart));
            if (!hit)
                break;
            const qsizetype lf = static_cast<const char*>(hit) - data;
            if (m_pending.isEmpty()) {
                sink(WithoutCr(QByteArrayView(data + lineStart, lf - lineStart)));
            } else {
                m_pending.append(data + lineStart, lf - lineStart);
                sink(WithoutCr(QByteArrayView(m_pending)));
                m_pending.resize(0);
            }
            lineStart = lf + 1;
        }
        if (lineStart < size)
            m_pending.append(data + lineStart, size - lineStart);
    }

    // Hands a pending last line (one without its LF) to `sink` as it is, and
    // empties the cutter. False when nothing was pending.
    template <typename Sink> bool Finish(Sink&& sink)
    {
        if (m_pending.isEmpty())
            return false;
        const QByteArray rest = std::exchange(m_pending, QByteArray());
        sink(QByteArrayView(rest));
        return true;
    }

    bool HasPending() const { return !m_pending.isEmpty(); }

private:
    static QByteArrayView WithoutCr(QByteArrayView line)
    {
        return !line.isEmpty() && line.back() == '\r' ? line.chopped(1) : line;
    }

    QByteArray m_pending;
};

// Cuts a finished command's whole output into lines, where CR, LF and CR LF
// each end a line. A line end at the very end adds no empty entry, so CR CR LF
// yields one empty line between two. The bytes are decoded first
// (DecodeConsoleOutput: up to the first NUL).
QStringList SplitOutputLines(const QByteArray& output);
// The same cut for text that is already decoded.
QStringList SplitOutputLines(const QString& text);
