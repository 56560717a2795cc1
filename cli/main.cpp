// tessaview-cli: the record parser without the window, for scripts and checks.
//
//   tessaview-cli parse [--json] [FILE|-]
//
// Reads a log the way the program loads a log file (lines end at CR LF or LF,
// a lone CR is dropped, trailing codes <= 32 go, blank lines make no record)
// and prints one record a line.

#include "logcat/linesplitter.h"
#include "logcat/loglines.h"
#include "logcat/logparser.h"
#include "logcat/recordstore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char* const Usage = "Usage: tessaview-cli parse [--json] [FILE|-]\n"
                          "       tessaview-cli --help\n";

const char* const Help =
    "Reads a logcat log (the output of `logcat -v time` or a saved log file; FILE \"-\"\n"
    "or none reads standard input) and prints one record a line:\n"
    "recid, level, time, pid, app, tag, text, separated by TAB. TAB, CR, LF and\n"
    "backslash inside a value are written as \\t \\r \\n \\\\.\n"
    "\n"
    "  --json      one JSON object a line instead\n"
    "  -h, --help  this help\n"
    "\n"
    "Exit status: 0 done, 1 output could not be written, 2 usage error or unreadable input.\n";

constexpr size_t ReadBlock = size_t(4) << 20;
constexpr qsizetype BatchLines = 32768; // about 5 MB of records: the store reuses its blocks
constexpr size_t OutputBuffer = size_t(1) << 20;

// Output through one large buffer; a value is escaped straight into it.
class TOutput
{
public:
    explicit TOutput(FILE* file) : m_file(file), m_buffer(OutputBuffer) {}

    // Room for at least n bytes at the returned pointer; Commit the end used.
    char* Reserve(size_t n)
    {
        if (m_buffer.size() - m_used < n) {
            Flush();
            if (m_buffer.size() < n)
                m_buffer.resize(n);
        }
        return m_buffer.data() + m_used;
    }
    void Commit(char* end) { m_used = size_t(end - m_buffer.data()); }

    bool Flush()
    {
        if (m_used > 0 && std::fwrite(m_buffer.data(), 1, m_used, m_file) != m_used)
            m_failed = true;
        m_used = 0;
        return !m_failed;
    }
    bool Failed() const { return m_failed; }

private:
    FILE* m_file;
    std::vector<char> m_buffer;
    size_t m_used = 0;
    bool m_failed = false;
};

struct TEscapeTable
{
    bool tsv[256] = {};
    bool json[256] = {}; // needs more than a plain copy
    TEscapeTable()
    {
        for (const char c : {'\t', '\r', '\n', '\\'})
            tsv[uchar(c)] = true;
        for (int c = 0; c < 256; ++c)
            json[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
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
    return AnyBelow0x20(x) | AnyEqual(x, '\\');
}
constexpr quint64 JsonMask(quint64 x)
{
    return (x & Highs) | AnyBelow0x20(x) | AnyEqual(x, '\\') | AnyEqual(x, '"');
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

// At most two output bytes per input byte.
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
        *o++ = '\\';
        switch (*p++) {
        case '\t':
            *o++ = 't';
            break;
        case '\r':
            *o++ = 'r';
            break;
        case '\n':
            *o++ = 'n';
            break;
        default:
            *o++ = '\\';
            break;
        }
    }
    return o;
}

// At most six output bytes per input byte (\u00XX); a byte that begins no
// well-formed UTF-8 sequence becomes U+FFFD.
char* EscapeJson(char* o, QByteArrayView value)
{
    static const char Hex[] = "0123456789abcdef";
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
        } else if (c < 0x20) {
            std::memcpy(o, "\\u00", 4);
            o[4] = Hex[c >> 4];
            o[5] = Hex[c & 15];
            o += 6;
            ++p;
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

constexpr TLogField PrintedFields[] = {TLogField::Level, TLogField::Time, TLogField::Pid,
                                       TLogField::App,   TLogField::Tag,  TLogField::Text};

void PrintRecords(const TRecordStore& store, bool json, TOutput& out)
{
    for (qsizetype r = 0; r < store.RecordCount(); ++r) {
        const TRecordIndex index{quint32(r)};
        QByteArrayView values[std::size(PrintedFields)];
        size_t bytes = 0;
        for (size_t i = 0; i < std::size(PrintedFields); ++i) {
            values[i] = store.FieldUtf8(index, PrintedFields[i]);
            bytes += size_t(values[i].size());
        }
        char* o = out.Reserve(bytes * (json ? 6 : 2) + 128);
        if (json) {
            std::memcpy(o, "{\"recid\":", 9);
            o += 9;
            o = std::to_chars(o, o + 11, store.RecId(index)).ptr;
            for (size_t i = 0; i < std::size(PrintedFields); ++i) {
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
            o = std::to_chars(o, o + 11, store.RecId(index)).ptr;
            for (const QByteArrayView& value : values) {
                *o++ = '\t';
                o = EscapeTsv(o, value);
            }
        }
        *o++ = '\n';
        out.Commit(o);
    }
}

class TParseCommand
{
public:
    TParseCommand(bool json, TOutput& out) : m_json(json), m_out(out)
    {
        m_store.CreateFieldList();
        m_lines.Reserve(BatchLines + 4096);
    }

    void Feed(QByteArrayView block)
    {
        m_splitter.Feed(block, m_lines);
        if (m_lines.Count() >= BatchLines)
            Flush();
    }

    void Finish()
    {
        m_splitter.Finish(m_lines);
        Flush();
    }

private:
    // Appends the batch, prints it and empties the store; record numbers go
    // on, so they run over the whole input.
    void Flush()
    {
        m_store.DisableControls();
        for (qsizetype i = 0; i < m_lines.Count(); ++i) {
            QByteArrayView line = m_lines.Line(i);
            if (std::memchr(line.data(), '\r', size_t(line.size()))) {
                // A CR that ends no line is dropped, as when a log file is loaded.
                m_scratch.resize(0);
                for (const char c : line) {
                    if (c != '\r')
                        m_scratch.append(c);
                }
                line = m_scratch;
            }
            m_store.AppendLogLine(line);
        }
        m_store.EnableControls();
        PrintRecords(m_store, m_json, m_out);
        m_store.RemoveAll();
        m_lines.Clear();
    }

    bool m_json;
    TOutput& m_out;
    TRecordStore m_store;
    TLineSplitter m_splitter{TLineSplitter::EolMode::Lf};
    TLogLines m_lines;
    QByteArray m_scratch;
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "tessaview-cli: %s\n", message.c_str());
    return 2;
}

int UsageError(const char* message)
{
    std::fprintf(stderr, "tessaview-cli: %s\n%s", message, Usage);
    return 2;
}

FILE* OpenInput(const std::string& path)
{
#ifdef _WIN32
    return _wfopen(reinterpret_cast<const wchar_t*>(QString::fromLocal8Bit(path.c_str()).utf16()), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

int RunParse(bool json, const std::string& path)
{
    const bool useStdin = path.empty() || path == "-";
    const std::string name = useStdin ? std::string("standard input") : path;
    FILE* in = useStdin ? stdin : OpenInput(path);
    if (!in)
        return Fail("cannot open " + name + ": " + std::strerror(errno));
    struct stat info;
    if (fstat(fileno(in), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (!useStdin)
            std::fclose(in);
        return Fail("cannot open " + name + ": " + std::strerror(EISDIR));
    }
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::setvbuf(in, nullptr, _IONBF, 0); // reads are large already

    TOutput out(stdout);
    TParseCommand command(json, out);
    std::vector<char> block(ReadBlock);
    int status = 0;
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), in);
        if (n > 0)
            command.Feed(QByteArrayView(block.data(), qsizetype(n)));
        if (n < block.size()) {
            if (std::ferror(in))
                status = Fail("cannot read " + name + ": " + std::strerror(errno));
            break;
        }
    }
    if (!useStdin)
        std::fclose(in);
    command.Finish(); // what was read before a read error is still printed
    if (!out.Flush() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tessaview-cli: cannot write output: %s\n", std::strerror(errno));
        return status ? status : 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--")
            break;
        if (a == "-h" || a == "--help") {
            std::fputs(Usage, stdout);
            std::fputs("\n", stdout);
            std::fputs(Help, stdout);
            return 0;
        }
    }
    if (args.empty())
        return UsageError("no command given");
    if (args.front() != "parse")
        return UsageError(("unknown command '" + args.front() + "'").c_str());

    bool json = false;
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--json") {
            json = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return UsageError(("unknown option '" + a + "'").c_str());
        } else {
            files.push_back(a);
        }
    }
    if (files.size() > 1)
        return UsageError("only one FILE may be given");
    return RunParse(json, files.empty() ? std::string() : files.front());
}
