#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

// A batch of complete log lines, kept as UTF-8 bytes in one buffer with one
// span per line: a burst of thousands of lines costs two allocations, not one
// string per line. Not thread-safe: the capture thread fills it between
// hand-overs and the main thread reads it only inside one.
class TLogLines
{
public:
    TLogLines() = default;

    // Reserves room for `lines` lines of about `bytesPerLine` bytes each.
    void Reserve(qsizetype lines, qsizetype bytesPerLine = 128);
    void Clear();
    // Appends one line (already without its line end); an empty line is kept.
    void Append(QByteArrayView line);
    void Append(const QString& line) { Append(QByteArrayView(line.toUtf8())); }
    void Append(const QByteArray& line) { Append(QByteArrayView(line)); } // settles the overload

    qsizetype Count() const { return qsizetype(m_spans.size()); }
    bool IsEmpty() const { return m_spans.empty(); }
    QByteArrayView Line(qsizetype i) const
    {
        const Span& s = m_spans[size_t(i)];
        return QByteArrayView(m_data.constData() + s.offset, s.length);
    }

private:
    struct Span
    {
        qsizetype offset;
        qsizetype length;
    };
    QByteArray m_data;
    std::vector<Span> m_spans;
};
