// tessaview-cli parse: reads a log the way the program loads a log file
// (lines end at CR LF or LF, a lone CR is dropped, trailing codes <= 32 go,
// blank lines make no record; any `logcat -v` format or a bugreport, detected
// or named by --format) and prints one record a line: the rows the table
// would show, through the search box's text filter (--filter), the filter
// criteria and the sort.

#include "cli/commands.h"
#include "cli/recordprinter.h"
#include "logcat/filesource.h"
#include "logcat/loglines.h"
#include "logcat/logreader.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"

#include <QString>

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
constexpr int CrashGroupRecords = 200;  // a crash start and the records of its pid after it

struct TParseOptions : TSliceOptions
{
    RecordFormat format = RecordFormat::Tsv;
    bool crashes = false; // only the crash starts, each with its pid's records after it
    bool stats = false;   // the memory the table would take instead of the records
};

class TParseCommand
{
public:
    TParseCommand(const TParseOptions& options, TOutput& out)
        : m_format(options.format), m_out(out), m_rows(m_store), m_reader(options.input)
    {
        ApplySlice(options, m_store, m_rows);
        m_sorted = bool(options.sort.column);
        m_crashes = options.crashes;
        m_stats = options.stats;
        m_batch.Reserve(BatchLines + 4096);
    }

    // Reads the records of a regular file in place, as the window does: the
    // store keeps where they are in `source` (the same file, as fed).
    void ReadInPlace(std::shared_ptr<TFileSource> source)
    {
        m_store.SetFileSource(std::move(source));
        m_inPlace = true;
    }

    void Feed(QByteArrayView block)
    {
        if (m_inPlace)
            m_reader.Feed(block, m_batch, m_offset);
        else
            m_reader.Feed(block, m_batch);
        m_offset += block.size();
        if (m_batch.Count() >= BatchLines)
            Flush();
    }

    void Finish()
    {
        m_reader.Finish(m_batch);
        Flush();
        if (m_stats) {
            m_rows.Rebuild();
            // The figures once the sealer has caught up and packed, as a
            // window settles to them.
            m_store.WaitPacked();
            PrintValueLine(
                MemoryText(m_store.MemoryUsage() + m_rows.MemoryUsage(), m_store.TextBytes()).toUtf8(),
                m_out);
        } else if (m_sorted) {
            m_rows.Rebuild();
            Print();
        }
    }

private:
    // Appends the batch; without a sort prints it and empties the store, with
    // one keeps every record for the end. Record numbers go on either way, so
    // they run over the whole input.
    void Flush()
    {
        m_store.AppendRecords(m_batch);
        m_batch.Clear();
        if (m_sorted || m_stats)
            return;
        m_rows.Append(m_rows.VisibleSeen(), m_store.VisibleCount() - m_rows.VisibleSeen());
        Print();
        m_store.RemoveAll();
        m_rows.Rebuild();
    }

    void Print()
    {
        TRecordCursor cursor(m_store);
        for (qsizetype row = 0; row < m_rows.Count(); ++row) {
            const TRecordIndex record = m_rows.RecordAt(row);
            if (!m_crashes || InCrashGroup(record))
                PrintRecord(cursor.At(record), m_format, m_out);
        }
    }

    // A crash start opens a group; the records after it stay in while they
    // have its pid, up to CrashGroupRecords in all. Groups may span batches.
    bool InCrashGroup(TRecordIndex record)
    {
        const QByteArrayView pid = m_store.NameUtf8(record, LogField::Pid);
        if (m_store.IsCrashStart(record)) {
            m_groupPid = pid.toByteArray();
            m_groupLeft = CrashGroupRecords - 1;
            return true;
        }
        if (m_groupLeft > 0 && pid == QByteArrayView(m_groupPid)) {
            --m_groupLeft;
            return true;
        }
        m_groupLeft = 0;
        return false;
    }

    RecordFormat m_format;
    TOutput& m_out;
    TRecordStore m_store;
    TTableRows m_rows;
    bool m_sorted = false;
    TLogReader m_reader;
    TRecordBatch m_batch;
    bool m_crashes = false;
    bool m_stats = false;
    bool m_inPlace = false;
    qint64 m_offset = 0;
    QByteArray m_groupPid;
    int m_groupLeft = 0;
};

} // namespace

FILE* OpenInput(const std::string& path)
{
#ifdef _WIN32
    return _wfopen(reinterpret_cast<const wchar_t*>(QString::fromLocal8Bit(path.c_str()).utf16()), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

namespace {

int RunParse(const TParseOptions& options, const std::string& path)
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
    TParseCommand command(options, out);
    // Records kept for the end (a sort, the memory figure) are read back from
    // the file rather than held, as in the window.
    if (!useStdin && (options.stats || options.sort.column)) {
        QString ignored;
        if (std::shared_ptr<TFileSource> source =
                TFileSource::Open(QString::fromLocal8Bit(path.c_str()), ignored))
            command.ReadInPlace(std::move(source));
    }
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

// COLUMN[:asc|:desc], the column by its field name in any case.
bool ParseSort(const std::string& text, TTableRows::TSort& sort)
{
    QString column = QString::fromLocal8Bit(text.c_str()).toLower();
    sort.descending = false;
    if (column.endsWith(QLatin1String(":desc"))) {
        sort.descending = true;
        column.chop(5);
    } else if (column.endsWith(QLatin1String(":asc"))) {
        column.chop(4);
    }
    for (int f = 0; f < LogFieldCount; ++f) {
        if (column == QLatin1String(LogFieldName(LogField(f)))) {
            sort.column = LogField(f);
            return true;
        }
    }
    return false;
}

// A FilterString as the settings keep it: empty or "Hex:" alone for none,
// else "Hex:" and the hex digits of the criteria's stream. Returns the exit
// status of a bad value, after saying why, or 0.
int ParseCriteria(const std::string& text, TFilterCriteria& criteria)
{
    const QString value = QString::fromLocal8Bit(text.c_str());
    if (value.isEmpty() || value == QLatin1String("Hex:"))
        return 0;
    const std::optional<QByteArray> stream = TFilterCriteria::DecodeFilterString(value);
    if (!value.startsWith(QLatin1String("Hex:")) || !stream || stream->isEmpty())
        return CliError("--criteria: not a filter value (\"Hex:\" and pairs of hex digits)", CliExit::Usage);
    if (!criteria.Load(*stream))
        return CliError("--criteria: the filter value is damaged or from a newer version", CliExit::Usage);
    return 0;
}

int TakeSliceOption(const std::vector<std::string>& args, size_t& i, TSliceOptions& slice)
{
    std::string value;
    if (const OptionTaken filter = TakeValueOption(args, i, "--filter", value);
        filter != OptionTaken::NotThisOption) {
        if (filter == OptionTaken::MissingValue)
            return UsageError("--filter needs a text");
        slice.filter = QString::fromLocal8Bit(value.c_str());
        return 0;
    }
    if (const OptionTaken criteria = TakeValueOption(args, i, "--criteria", value);
        criteria != OptionTaken::NotThisOption) {
        if (criteria == OptionTaken::MissingValue)
            return UsageError("--criteria needs a value");
        return ParseCriteria(value, slice.criteria);
    }
    if (const OptionTaken sort = TakeValueOption(args, i, "--sort", value);
        sort != OptionTaken::NotThisOption) {
        if (sort == OptionTaken::MissingValue)
            return UsageError("--sort needs a column");
        if (!ParseSort(value, slice.sort))
            return UsageError("--sort: unknown column '" + value +
                              "' (recid, level, time, pid, app, tag or text, with :desc for descending)");
        return 0;
    }
    if (const OptionTaken format = TakeValueOption(args, i, "--format", value);
        format != OptionTaken::NotThisOption) {
        if (format == OptionTaken::MissingValue)
            return UsageError(std::string("--format needs a name (") + LogFormatNames() + ")");
        const std::optional<LogFormat> named =
            LogFormatFromName(QByteArrayView(value.data(), qsizetype(value.size())));
        if (!named)
            return UsageError("--format: unknown format '" + value + "' (" + LogFormatNames() + ")");
        slice.input = *named;
        return 0;
    }
    return -1;
}

void ApplySlice(const TSliceOptions& slice, TRecordStore& store, TTableRows& rows)
{
    store.CreateFieldList();
    store.SetSearchText(slice.filter); // as the search box filters
    rows.Rebuild();
    rows.SetCriteria(slice.criteria);
    rows.SetSort(slice.sort);
}

int RunParseCommand(const std::vector<std::string>& args)
{
    TParseOptions options;
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--json") {
            options.format = RecordFormat::Json;
        } else if (!optionsEnded && a == "--crashes") {
            options.crashes = true;
        } else if (!optionsEnded && a == "--stats") {
            options.stats = true;
        } else if (const int taken = optionsEnded ? -1 : TakeSliceOption(args, i, options); taken >= 0) {
            if (taken != 0)
                return taken;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() > 1)
        return UsageError("only one FILE may be given");
    // A group is the records after a crash start in log order; another order has no "after".
    if (options.crashes && options.sort.column)
        return UsageError("--crashes cannot be combined with --sort");
    return RunParse(options, files.empty() ? std::string() : files.front());
}
