#include "logcat/linesplitter.h"

#include <cstring>

void TLineSplitter::Emit(QByteArrayView line, TLogLines& out)
{
    // Right trim of codes <= 32; usually only the CR of CR LF goes.
    qsizetype n = line.size();
    while (n > 0 && uchar(line[n - 1]) <= 32)
        --n;
    out.Append(line.first(n));
}

void TLineSplitter::Feed(QByteArrayView chunk, TLogLines& out)
{
    const char* data = chunk.data();
    const qsizetype size = chunk.size();
    qsizetype lineStart = 0; // where the current line's bytes begin in this chunk
    qsizetype pos = 0;
    while (pos < size) {
        const void* hit = std::memchr(data + pos, '\n', size_t(size - pos));
        if (!hit)
            break;
        const qsizetype lf = static_cast<const char*>(hit) - data;
        // The byte before the LF may still sit in the pending bytes of the last chunk.
        const bool afterCr =
            lf > lineStart ? data[lf - 1] == '\r' : !m_pending.isEmpty() && m_pending.back() == '\r';
        if (m_mode == EolMode::Undecided)
            m_mode = afterCr ? EolMode::CrLf : EolMode::Lf;
        if (m_mode == EolMode::CrLf && !afterCr) {
            pos = lf + 1; // a bare LF stays inside the line
            continue;
        }
        // The CR of a CR LF is taken away by the right trim.
        if (m_pending.isEmpty()) {
            Emit(QByteArrayView(data + lineStart, lf - lineStart), out);
        } else {
            m_pending.append(data + lineStart, lf - lineStart);
            Emit(m_pending, out);
            m_pending.resize(0);
        }
        lineStart = pos = lf + 1;
    }
    if (lineStart < size)
        m_pending.append(data + lineStart, size - lineStart);
}

bool TLineSplitter::Finish(TLogLines& out)
{
    m_mode = m_startMode;
    if (m_pending.isEmpty())
        return false;
    Emit(m_pending, out);
    m_pending.clear();
    return true;
}
