#include "cli/recordprinter.h"

#include "base/text.h"
#include "logcat/recordstore.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>

namespace {

constexpr size_t OutputBuffer = size_t(1) << 20;

struct TEscapeTable
{
    // Marks the bytes that may need more than a plain copy. 0xC2 leads the
    // C1 controls (U+0080..U+009F), which some terminals act on (U+009B is CSI).
    bool tsv[256] = {};
    bool json[256] = {};
    TEscapeTable()
    {
        for (int c = 0; c < 256; ++c) {
            tsv[c] = c < 0x20 || c == 0x7F || c == 0xC2 || c == '\\';
            json[c] = c < 0x20 || c >= 0x7F || c == '"' || c == '\\';
        }
    }
};
const TEscapeTable Escapes;

// Eight bytes at a time: most of a log is plain ASCII that is copied as is.
constexpr quint64 Ones = 0x0101010101010101ull;
constexpr quint64 Highs = 0x8080808080808080ull;

constexpr quint64 AnyBelow0x20(quint64 x)
{
    return (x - Ones * 0x20) & ~x & Highs;
}
constexpr quint64 AnyEqual(quint64 x, char c)
{
    const quint64 y = x ^ (Ones * uchar(c));
    return (y - Ones) & ~y & Highs;
}
constexpr quint64 TsvMask(quint64 x)
{
    return AnyBelow0x20(x) | AnyEqual(x, '\\') | AnyEqual(x, '\x7f') | AnyEqual(x, '\xc2');
}
constexpr quint64 JsonMask(quint64 x)
{
    return (x & Highs) | AnyBelow0x20(x) | AnyEqual(x, '\\') | AnyEqual(x, '"') | AnyEqual(x, '\x7f');
}

// The first byte at or after p that the table marks, or end.
template <quint64 (*Mask)(quint64)> const char* SkipPlain(const char* p, const char* end, const bool* table)
{
    for (;;) {
        while (end - p >= 8) {
            quint64 x;
            std::memcpy(&x, p, 8);
            if (Mask(x))
                break;
            p += 8;
        }
        const char* stop = std::min(end, p + 8);
        while (p < stop && !table[uchar(*p)])
            ++p;
        if (p < stop || p == end)
            return p;
    }
}

const char Hex[] = "0123456789abcdef";

char* WriteHex(char* o, uchar c)
{
    o[0] = Hex[c >> 4];
    o[1] = Hex[c & 15];
    return o + 2;
}

// \u00XX: the character U+00XX.
char* WriteU00(char* o, uchar c)
{
    std::memcpy(o, "\\u00", 4);
    return WriteHex(o + 4, c);
}

// A C1 control, U+0080..U+009F, starts at p (*p is 0xC2).
bool IsC1Control(const char* p, const char* end)
{
    return Utf8CharLength(p, end) == 2 && uchar(p[1]) < 0xA0;
}

// Control bytes and DEL become \xHH and C1 controls \u00HH, so a device's text
// cannot drive a UTF-8 terminal or make grep call the output binary. Other bytes,
// invalid UTF-8 included, are copied. At most four output bytes per input byte.
char* EscapeTsv(char* o, QByteArrayView value)
{
    const char* p = value.data();
    const char* const end = p + value.size();
    while (p < end) {
        const char* run = p;
        p = SkipPlain<TsvMask>(p, end, Escapes.tsv);
        std::memcpy(o, run, size_t(p - run));
        o += p - run;
        if (p == end)
            break;
        const uchar c = uchar(*p);
        if (c == 0xC2) {
            if (IsC1Control(p, end)) {
                o = WriteU00(o, uchar(p[1]));
                p += 2;
            } else {
                *o++ = *p++;
            }
            continue;
        }
        *o++ = '\\';
        ++p;
        switch (c) {
        case '\t':
            *o++ = 't';
            break;
        case '\r':
            *o++ = 'r';
            break;
        case '\n':
            *o++ = 'n';
            break;
        case '\\':
            *o++ = '\\';
            break;
        default:
            *o++ = 'x';
            o = WriteHex(o, c);
            break;
        }
    }
    return o;
}

// At most six output bytes per input byte (\u00XX); a byte that begins no
// well-formed UTF-8 sequence becomes U+FFFD. DEL and the C1 controls are
// escaped too, though JSON allows them raw: the output may reach a terminal.
char* EscapeJson(char* o, QByteArrayView value)
{
    const char* p = value.data();
    const char* const end = p + value.size();
    while (p < end) {
        const char* run = p;
        p = SkipPlain<JsonMask>(p, end, Escapes.json);
        std::memcpy(o, run, size_t(p - run));
        o += p - run;
        if (p == end)
            break;
        const uchar c = uchar(*p);
        if (c == '"' || c == '\\') {
            *o++ = '\\';
            *o++ = char(c);
            ++p;
        } else if (c >= '\b' && c <= '\r' && c != '\v') {
            // JSON's short forms for BS, TAB, LF, FF and CR; VT has none.
            *o++ = '\\';
            *o++ = "btn\0fr"[c - '\b'];
            ++p;
        } else if (c < 0x20 || c == 0x7F) {
            o = WriteU00(o, c);
            ++p;
        } else if (c == 0xC2 && IsC1Control(p, end)) {
            o = WriteU00(o, uchar(p[1]));
            p += 2;
        } else {
            const qsizetype n = Utf8CharLength(p, end);
            if (n == 1) {
                std::memcpy(o, "\xef\xbf\xbd", 3);
                o += 3;
            } else {
                std::memcpy(o, p, size_t(n));
                o += n;
            }
            p += n;
        }
    }
    return o;
}

constexpr LogField PrintedFields[] = {LogField::Level, LogField::Time, LogField::Pid,
                                      LogField::App,   LogField::Tag,  LogField::Text};
constexpr size_t FieldCount = std::size(PrintedFields);

void WriteRecord(quint32 recid, const QByteArrayView (&values)[FieldCount], RecordFormat format, TOutput& out)
{
    const bool json = format == RecordFormat::Json;
    size_t bytes = 0;
    for (const QByteArrayView& value : values)
        bytes += size_t(value.size());
    char* o = out.Reserve(bytes * (json ? 6 : 4) + 128);
    if (json) {
        std::memcpy(o, "{\"recid\":", 9);
        o += 9;
        o = std::to_chars(o, o + 11, recid).ptr;
        for (size_t i = 0; i < FieldCount; ++i) {
            *o++ = ',';
            *o++ = '"';
            const char* name = LogFieldName(PrintedFields[i]);
            const size_t len = std::strlen(name);
            std::memcpy(o, name, len);
            o += len;
            std::memcpy(o, "\":\"", 3);
            o += 3;
            o = EscapeJson(o, values[i]);
            *o++ = '"';
        }
        *o++ = '}';
    } else {
        o = std::to_chars(o, o + 11, recid).ptr;
        for (const QByteArrayView& value : values) {
            *o++ = '\t';
            o = EscapeTsv(o, value);
        }
    }
    *o++ = '\n';
    out.Commit(o);
    out.EndRecord();
}

} // namespace

void PrintValueLine(QByteArrayView value, TOutput& out)
{
    char* o = out.Reserve(size_t(value.size()) * 4 + 1);
    o = EscapeTsv(o, value);
    *o++ = '\n';
    out.Commit(o);
    out.EndRecord();
}

TOutput::TOutput(FILE* file, bool flushEachRecord)
    : m_file(file), m_buffer(OutputBuffer), m_flushEachRecord(flushEachRecord)
{
}

char* TOutput::Reserve(size_t n)
{
    if (m_buffer.size() - m_used < n) {
        Flush();
        if (m_buffer.size() < n)
            m_buffer.resize(n);
    }
    return m_buffer.data() + m_used;
}

void TOutput::EndRecord()
{
    if (m_flushEachRecord)
        Flush();
}

bool TOutput::Flush()
{
    const auto fail = [this] {
        if (!m_failed)
            m_readerGone = errno == EPIPE;
        m_failed = true;
    };
    errno = 0;
    if (m_used > 0 && std::fwrite(m_buffer.data(), 1, m_used, m_file) != m_used)
        fail();
    m_used = 0;
    if (std::fflush(m_file) != 0)
        fail();
    return !m_failed;
}

void PrintRecord(const TRecordStore& store, TRecordIndex index, RecordFormat format, TOutput& out)
{
    PrintRecord(store.Read(index), format, out);
}

void PrintRecord(const TRecordRef& record, RecordFormat format, TOutput& out)
{
    QByteArrayView values[FieldCount];
    for (size_t i = 0; i < FieldCount; ++i)
        values[i] = record.Utf8(PrintedFields[i]);
    WriteRecord(record.RecId(), values, format, out);
}

void PrintRecord(const TLogRecord& record, RecordFormat format, TOutput& out)
{
    const QByteArray utf8[FieldCount] = {record.level.toUtf8(), record.time.toUtf8(), record.pid.toUtf8(),
                                         record.app.toUtf8(),   record.tag.toUtf8(),  record.text.toUtf8()};
    QByteArrayView values[FieldCount];
    for (size_t i = 0; i < FieldCount; ++i)
        values[i] = utf8[i];
    WriteRecord(record.recid, values, format, out);
}

void PrintRecords(const TRecordStore& store, RecordFormat format, TOutput& out)
{
    TRecordCursor cursor(store);
    for (qsizetype row = 0; row < store.VisibleCount(); ++row)
        PrintRecord(cursor.At(store.VisibleToRecord(row)), format, out);
}
