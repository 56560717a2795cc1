/*
 * Each Append copies the line's bytes to the end of one shared buffer and records its offset and
 * length, which Line(i) turns back into a view.
 */
#include "logcat/loglines.h"

void TLogLines::Reserve(qsizetype lines, qsizetype bytesPerLine)
{
    m_spans.reserve(size_t(lines));
    m_data.reserve(lines * bytesPerLine);
}

void TLogLines::Clear()
{
    m_spans.clear();
    m_data.resize(0); // keeps the capacity for the next chunk
}

void TLogLines::Append(QByteArrayView line)
{
    m_spans.push_back({m_data.size(), line.size()});
    m_data.append(line.data(), line.size());
}
