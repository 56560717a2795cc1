#include "logcat/logreader.h"

#include "base/text.h"
#include "logcat/logparser.h"

#include <cstring>

namespace {

constexpr QByteArrayView SeparatorStart = "--------- ";
constexpr QByteArrayView Bom = "\xEF\xBB\xBF";
constexpr QByteArrayView SectionStart = "------ ";
constexpr int SampleRecordLines = 10;
constexpr qsizetype SampleLinesAtMost = 1000;
// No logcat message comes near this; past it the long record ends, so that a
// file with one header and no more cannot grow one record without bound.
constexpr qsizetype LongRecordLimit = qsizetype(1) << 20;

bool IsRecordLine(QByteArrayView line)
{
    return !line.isEmpty() && !line.startsWith(SeparatorStart);
}

// The format of a bugreport section that holds a log, from its header
// "------ SYSTEM LOG (logcat -v threadtime -v printable -d *:v) ------";
// Auto for any other section.
LogFormat SectionFormat(QByteArrayView line)
{
    const qsizetype open = line.indexOf(QByteArrayView("(logcat"));
    if (open < 0)
        return LogFormat::Auto;
    LogFormat format = LogFormat::ThreadTime;
    bool option = false;
    qsizetype p = open + 7;
    while (p < line.size() && line[p] != ')') {
        while (p < line.size() && line[p] == ' ')
            ++p;
        const qsizetype start = p;
        while (p < line.size() && line[p] != ' ' && line[p] != ')')
            ++p;
        const QByteArrayView word = line.sliced(start, p - start);
        if (option) {
            const std::optional<LogFormat> named = LogFormatFromName(word);
            if (named && *named != LogFormat::Auto && *named != LogFormat::Bugreport)
                format = *named;
        }
        option = word == "-v";
    }
    return format;
}

bool IsBugreportStart(QByteArrayView line)
{
    return line.startsWith("========================================================") ||
           line.startsWith("== dumpstate") || line.indexOf(QByteArrayView("Bugreport format version")) >= 0;
}

} // namespace

TLogReader::TLogReader(LogFormat format) : m_wanted(format)
{
    m_held.Reserve(64);
}

void TLogReader::Feed(QByteArrayView chunk, TRecordBatch& out)
{
    m_tracking = false;
    FeedAt(chunk, out, -1);
}

void TLogReader::Feed(QByteArrayView chunk, TRecordBatch& out, qint64 fileOffset)
{
    m_tracking = fileOffset >= 0;
    FeedAt(chunk, out, fileOffset);
}

void TLogReader::FeedAt(QByteArrayView chunk, TRecordBatch& out, qint64 fileOffset)
{
    const char* const start = chunk.data();
    const auto take = [this, &out](QByteArrayView line) { TakeLine(line, out); };
    if (m_bomMatched >= 0) {
        while (m_bomMatched < 3 && !chunk.isEmpty() && chunk[0] == Bom[m_bomMatched]) {
            ++m_bomMatched;
            chunk = chunk.sliced(1);
        }
        if (m_bomMatched < 3 && chunk.isEmpty())
            return; // the mark may go on in the next chunk
        if (m_bomMatched < 3)
            m_cutter.Feed(Bom.first(m_bomMatched), take); // its start only: text, not a mark
        m_bomMatched = -1;
    }
    m_chunkData = chunk.data();
    m_chunkSize = chunk.size();
    m_chunkOffset = fileOffset + (chunk.data() - start);
    m_cutter.Feed(chunk, take);
    if (const qsizetype lf = chunk.lastIndexOf('\n'); lf >= 0)
        m_pendingStart = m_chunkOffset + lf + 1;
    m_chunkData = nullptr;
    m_chunkSize = 0;
}

void TLogReader::Finish(TRecordBatch& out)
{
    if (m_bomMatched > 0 && m_bomMatched < 3)
        m_cutter.Feed(Bom.first(m_bomMatched), [this, &out](QByteArrayView line) { TakeLine(line, out); });
    m_bomMatched = -1;
    m_cutter.Finish([this, &out](QByteArrayView line) { TakeLine(line, out); });
    if (!m_decided)
        Decide(out);
    FlushLong(out);
}

void TLogReader::TakeLine(QByteArrayView line, TRecordBatch& out)
{
    qint64 offset = -1;
    if (m_tracking) {
        // A line inside the chunk is where it lies; the line carried over
        // began where the chunk before ended its last line.
        if (line.data() >= m_chunkData && line.data() < m_chunkData + m_chunkSize)
            offset = m_chunkOffset + (line.data() - m_chunkData);
        else
            offset = m_pendingStart;
    }
    // Trailing codes go anyway: a CR LF line end costs no copy.
    line = TrimRight(line);
    if (std::memchr(line.data(), '\r', size_t(line.size()))) {
        // A CR that ends no line is dropped, as the loader always did.
        m_withoutCr.resize(0);
        for (const char c : line) {
            if (c != '\r')
                m_withoutCr.append(c);
        }
        line = TrimRight(QByteArrayView(m_withoutCr));
        offset = -1;
    }
    if (m_decided) {
        Process(line, offset, out);
        return;
    }
    m_held.Append(line);
    m_heldOffsets.push_back(offset);
    if (IsRecordLine(line))
        ++m_heldRecordLines;
    if (m_heldRecordLines >= SampleRecordLines || m_held.Count() >= SampleLinesAtMost)
        Decide(out);
}

void TLogReader::Decide(TRecordBatch& out)
{
    m_decided = true;
    for (qsizetype i = 0; i < m_held.Count() && !m_colored; ++i)
        m_colored = IsRecordLine(m_held.Line(i)) && m_held.Line(i).startsWith("\x1b[");
    m_format = m_wanted;
    if (m_format == LogFormat::Auto) {
        TLogLines sample;
        for (qsizetype i = 0; i < m_held.Count(); ++i)
            sample.Append(m_colored ? WithoutColour(m_held.Line(i)) : m_held.Line(i));
        m_format = Detect(sample);
    }
    for (qsizetype i = 0; i < m_held.Count(); ++i)
        Process(m_held.Line(i), m_heldOffsets[size_t(i)], out);
    m_held = TLogLines();
    m_heldOffsets = std::vector<qint64>();
}

LogFormat TLogReader::Detect(const TLogLines& lines)
{
    qsizetype first = 0;
    while (first < lines.Count() && lines.Line(first).isEmpty())
        ++first;
    if (first < lines.Count() && IsBugreportStart(lines.Line(first)))
        return LogFormat::Bugreport;

    // In the order that wins a tie: a line of a process log with the uid
    // modifier fits the thread format too, and every brief line fits tag.
    constexpr LogFormat Candidates[] = {LogFormat::ThreadTime, LogFormat::Time,  LogFormat::Process,
                                        LogFormat::Thread,     LogFormat::Brief, LogFormat::Tag};
    int fits[std::size(Candidates)] = {};
    int records = 0;
    bool firstRecord = true;
    for (qsizetype i = first; i < lines.Count(); ++i) {
        const QByteArrayView line = lines.Line(i);
        if (line.startsWith(SectionStart) && SectionFormat(line) != LogFormat::Auto)
            return LogFormat::Bugreport;
        if (!IsRecordLine(line))
            continue;
        if (firstRecord && LineFitsFormat(LogFormat::Long, line))
            return LogFormat::Long;
        firstRecord = false;
        ++records;
        for (size_t c = 0; c < std::size(Candidates); ++c)
            fits[c] += LineFitsFormat(Candidates[c], line) ? 1 : 0;
    }
    if (records == 0)
        return LogFormat::Time;
    size_t best = 0;
    for (size_t c = 1; c < std::size(Candidates); ++c) {
        if (fits[c] > fits[best])
            best = c;
    }
    // Time and brief lines are read by the same rules: a time log with lines
    // that lost their time stays a time log.
    int fitting = fits[best];
    if (Candidates[best] == LogFormat::Time || Candidates[best] == LogFormat::Brief)
        fitting = fits[1] + fits[4];
    return fitting * 2 >= records ? Candidates[best] : LogFormat::Raw;
}

void TLogReader::Process(QByteArrayView line, qint64 offset, TRecordBatch& out)
{
    if (m_colored) {
        const QByteArrayView plain = WithoutColour(line);
        if (plain.data() != line.data())
            offset = -1;
        line = plain;
    }
    if (m_format != LogFormat::Bugreport) {
        ProcessIn(m_format, line, offset, out);
        return;
    }
    if (line.startsWith(SectionStart)) {
        // Every section ends where the next begins; a log section's header
        // stays as a marker of where its records come from.
        FlushLong(out);
        m_section = SectionFormat(line);
        if (m_section != LogFormat::Auto)
            out.Append(line, LogFormat::Raw, offset);
        return;
    }
    // Older reports close a log section with "[logcat: 0.1s elapsed]".
    if (m_section != LogFormat::Auto && !(line.startsWith("[logcat:") && line.endsWith("elapsed]")))
        ProcessIn(m_section, line, offset, out);
}

void TLogReader::ProcessIn(LogFormat format, QByteArrayView line, qint64 offset, TRecordBatch& out)
{
    if (format != LogFormat::Long) {
        if (!line.isEmpty())
            out.Append(line, format, offset);
        return;
    }
    if (LineFitsFormat(LogFormat::Long, line)) {
        FlushLong(out);
        m_long.resize(0);
        m_long.append(line.data(), line.size());
        m_longPending = true;
        m_longLastBlank = false;
        return;
    }
    // logcat's own separators stand between records, after the blank line.
    if (line.startsWith(SeparatorStart) && (!m_longPending || m_longLastBlank)) {
        FlushLong(out);
        out.Append(line, LogFormat::Raw, offset);
        return;
    }
    if (m_longPending) {
        if (m_long.size() + line.size() < LongRecordLimit) {
            m_long.append('\n');
            m_long.append(line.data(), line.size());
            m_longLastBlank = line.isEmpty();
            return;
        }
        FlushLong(out);
    }
    if (!line.isEmpty())
        out.Append(line, LogFormat::Raw, offset);
}

void TLogReader::FlushLong(TRecordBatch& out)
{
    if (!m_longPending)
        return;
    // The blank line after each record, and a message's own trailing blank lines.
    qsizetype n = m_long.size();
    while (n > 0 && m_long[n - 1] == '\n')
        --n;
    out.Append(QByteArrayView(m_long.constData(), n), LogFormat::Long);
    m_longPending = false;
    m_long.resize(0);
}

// The line without SGR sequences (ESC '[' digits and ';' 'm'); any other
// escape stays. The view lives until the next call.
QByteArrayView TLogReader::WithoutColour(QByteArrayView line)
{
    const char* s = line.data();
    const qsizetype n = line.size();
    if (n == 0 || !std::memchr(s, '\x1b', size_t(n)))
        return line;
    m_withoutColour.resize(0);
    qsizetype i = 0;
    while (i < n) {
        if (s[i] == '\x1b' && i + 1 < n && s[i + 1] == '[') {
            qsizetype j = i + 2;
            while (j < n && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';'))
                ++j;
            if (j < n && s[j] == 'm') {
                i = j + 1;
                continue;
            }
        }
        m_withoutColour.append(s[i]);
        ++i;
    }
    return TrimRight(QByteArrayView(m_withoutColour));
}
