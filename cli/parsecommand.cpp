// tessaview-cli parse: reads a log the way the program loads a log file
// (lines end at CR LF or LF, a lone CR is dropped, trailing codes <= 32 go,
// blank lines make no record) and prints one record a line; with --filter,
// only the records the search box's text filter lets through.

#include "cli/commands.h"
#include "cli/recordprinter.h"
#include "logcat/filterexpression.h"
#include "logcat/linesplitter.h"
#include "logcat/loglines.h"
#include "logcat/recordstore.h"

#include <cerrno>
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

constexpr size_t ReadBlock = size_t(4) << 20;
constexpr qsizetype BatchLines = 32768; // about 5 MB of records: the store reuses its blocks

class TParseCommand
{
public:
    TParseCommand(RecordFormat format, const QString& filter, TOutput& out) : m_format(format), m_out(out)
    {
        m_store.CreateFieldList();
        m_lines.Reserve(BatchLines + 4096);
        // The search box's rule: an empty text filters nothing.
        if (!filter.isEmpty()) {
            m_store.SetFilterCaseInsensitive(true);
            m_store.SetFilterExpression(TextFilterExpression(filter));
            m_store.SetFiltered(true);
        }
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
        PrintRecords(m_store, m_format, m_out);
        m_store.RemoveAll();
        m_lines.Clear();
    }

    RecordFormat m_format;
    TOutput& m_out;
    TRecordStore m_store;
    TLineSplitter m_splitter;
    TLogLines m_lines;
    QByteArray m_scratch;
};

FILE* OpenInput(const std::string& path)
{
#ifdef _WIN32
    return _wfopen(reinterpret_cast<const wchar_t*>(QString::fromLocal8Bit(path.c_str()).utf16()), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

int RunParse(RecordFormat format, const QString& filter, const std::string& path)
{
    const bool useStdin = path.empty() || path == "-";
    const std::string name = useStdin ? std::string("standard input") : path;
    FILE* in = useStdin ? stdin : OpenInput(path);
    if (!in)
        return CliError("cannot open " + name + ": " + std::strerror(errno), CliExit::Usage);
    struct stat info;
    if (fstat(fileno(in), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (!useStdin)
            std::fclose(in);
        return CliError("cannot open " + name + ": " + std::strerror(EISDIR), CliExit::Usage);
    }
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::setvbuf(in, nullptr, _IONBF, 0); // reads are large already

    TOutput out(stdout);
    TParseCommand command(format, filter, out);
    std::vector<char> block(ReadBlock);
    int status = 0;
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), in);
        if (n > 0)
            command.Feed(QByteArrayView(block.data(), qsizetype(n)));
        if (n < block.size()) {
            if (std::ferror(in))
                status = CliError("cannot read " + name + ": " + std::strerror(errno), CliExit::Usage);
            break;
        }
    }
    if (!useStdin)
        std::fclose(in);
    command.Finish(); // what was read before a read error is still printed
    if (!out.Flush() || std::fflush(stdout) != 0) {
        const int failed =
            CliError(std::string("cannot write output: ") + std::strerror(errno), CliExit::Failure);
        return status ? status : failed;
    }
    return status;
}

} // namespace

int RunParseCommand(const std::vector<std::string>& args)
{
    static const std::string FilterPrefix = "--filter=";
    RecordFormat format = RecordFormat::Tsv;
    QString filter;
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--json") {
            format = RecordFormat::Json;
        } else if (!optionsEnded && a.rfind(FilterPrefix, 0) == 0) {
            filter = QString::fromLocal8Bit(a.substr(FilterPrefix.size()).c_str());
        } else if (!optionsEnded && a == "--filter") {
            if (i + 1 >= args.size())
                return UsageError("--filter needs a text");
            filter = QString::fromLocal8Bit(args[++i].c_str());
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() > 1)
        return UsageError("only one FILE may be given");
    return RunParse(format, filter, files.empty() ? std::string() : files.front());
}
