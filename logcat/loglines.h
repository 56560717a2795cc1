#pragma once

#include "logcat/logformat.h"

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

// A batch of records read from a log file (TLogReader): the bytes of each
// record, one line or, in the long format, several joined by LF, with the
// format to parse it by and, when the record's bytes are exactly the file's
// (not rewritten by the reader), where they start in the file (-1 otherwise).
// Same threading as TLogLines.
class TRecordBatch
{
public:
    void Reserve(qsizetype records, qsizetype bytesPerRecord = 128)
    {
        m_lines.Reserve(records, bytesPerRecord);
        m_formats.reserve(size_t(records));
        m_offsets.reserve(size_t(records));
    }
    void Clear()
    {
        m_lines.Clear();
        m_formats.clear();
        m_offsets.clear();
        m_inFile = false;
    }
    void Append(QByteArrayView record, LogFormat format, qint64 fileOffset = -1)
    {
        m_lines.Append(record);
        m_formats.push_back(format);
        m_offsets.push_back(fileOffset);
        m_inFile = m_inFile || fileOffset >= 0;
    }

    qsizetype Count() const { return m_lines.Count(); }
    bool IsEmpty() const { return m_lines.IsEmpty(); }
    QByteArrayView Record(qsizetype i) const { return m_lines.Line(i); }
    LogFormat Format(qsizetype i) const { return m_formats[size_t(i)]; }
    qint64 Offset(qsizetype i) const { return m_offsets[size_t(i)]; }
    // Whether any record has its place in the file.
    bool InFile() const { return m_inFile; }

private:
    TLogLines m_lines;
    std::vector<LogFormat> m_formats;
    std::vector<qint64> m_offsets;
    bool m_inFile = false;
};
