// tessaview-cli convert: loads a log file as the program loads one (any
// `logcat -v` format or a bugreport, detected or named by --format) and saves
// its records as the program saves the table's rows, in file order or in
// --sort's, through the search box's text filter (--filter) and the filter
// criteria (--criteria), as parse takes them.

#include "cli/commands.h"
#include "logcat/logfile.h"
#include "logcat/loglines.h"
#include "logcat/logreader.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"

#include <QFile>
#include <QIODevice>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr size_t ReadBlock = size_t(4) << 20;
constexpr qsizetype BatchLines = 32768;

// Records in, file lines out. Without a sort each batch is written and then
// dropped, so memory stays flat however long the input is.
class TConverter
{
public:
    TConverter(const TSliceOptions& options, QIODevice& out)
        : m_rows(m_store), m_reader(options.input), m_writer(out), m_sorted(bool(options.sort.column))
    {
        ApplySlice(options, m_store, m_rows);
        m_records.Reserve(BatchLines + 4096);
    }

    // False once writing failed.
    bool Feed(QByteArrayView block)
    {
        m_reader.Feed(m_decoder.Feed(block), m_records);
        return m_records.Count() < BatchLines || Flush();
    }

    bool Finish()
    {
        m_reader.Feed(m_decoder.Finish(), m_records);
        m_reader.Finish(m_records);
        if (!Flush())
            return false;
        if (m_sorted) {
            m_rows.Rebuild();
            Write();
        }
        return m_writer.Flush();
    }

    QString WriteError() const { return m_writer.ErrorString(); }

private:
    bool Flush()
    {
        m_store.AppendRecords(m_records);
        m_records.Clear();
        if (m_sorted)
            return true;
        m_rows.Append(m_rows.VisibleSeen(), m_store.VisibleCount() - m_rows.VisibleSeen());
        Write();
        m_store.RemoveAll();
        m_rows.Rebuild();
        return !m_writer.Failed();
    }

    void Write()
    {
        std::vector<TRecordIndex> records(size_t(m_rows.Count()));
        for (qsizetype row = 0; row < m_rows.Count(); ++row)
            records[size_t(row)] = m_rows.RecordAt(row);
        m_writer.Write(m_store, records);
    }

    TRecordStore m_store;
    TTableRows m_rows;
    TLogFileDecoder m_decoder;
    TLogReader m_reader;
    TRecordBatch m_records;
    TLogFileWriter m_writer;
    bool m_sorted;
};

int RunConvert(const TSliceOptions& options, const std::string& inPath, const std::string& outPath)
{
    const bool fromStdin = inPath == "-";
    const bool toStdout = outPath == "-";
    const std::string inName = fromStdin ? std::string("standard input") : inPath;
    const std::string outName = toStdout ? std::string("standard output") : outPath;

    // The input first: a file that cannot be read leaves the output alone.
    FILE* in = fromStdin ? stdin : OpenInput(inPath);
    if (!in)
        return CliError("cannot open " + inName + ": " + std::strerror(errno), CliExit::Usage);
    const auto closeIn = std::unique_ptr<FILE, int (*)(FILE*)>(fromStdin ? nullptr : in, &std::fclose);
    struct stat info;
    if (fstat(fileno(in), &info) == 0 && S_ISDIR(info.st_mode))
        return CliError("cannot open " + inName + ": " + std::strerror(EISDIR), CliExit::Usage);
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::setvbuf(in, nullptr, _IONBF, 0);

    std::string readError;
    const auto convert = [&](QIODevice& out, QString& error) {
        TConverter converter(options, out);
        std::vector<char> block(ReadBlock);
        for (;;) {
            const size_t n = std::fread(block.data(), 1, block.size(), in);
            if (n > 0 && !converter.Feed(QByteArrayView(block.data(), qsizetype(n)))) {
                error = converter.WriteError();
                return false;
            }
            if (n < block.size()) {
                if (std::ferror(in)) {
                    // Half a file is not what was asked for: the output is left as it was.
                    readError = std::strerror(errno);
                    return false;
                }
                break;
            }
        }
        if (!converter.Finish()) {
            error = converter.WriteError();
            return false;
        }
        return true;
    };

    QString writeError;
    bool written = false;
    if (toStdout) {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        QFile out;
        written = out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered) && convert(out, writeError);
        if (written && std::fflush(stdout) != 0) {
            writeError = QString::fromLocal8Bit(std::strerror(errno));
            written = false;
        }
    } else {
        written = SaveFileSafely(QString::fromLocal8Bit(outPath.c_str()), convert, writeError);
    }
    if (!readError.empty())
        return CliError("cannot read " + inName + ": " + readError, CliExit::Usage);
    if (!written)
        return CliError("cannot write " + outName + ": " + writeError.toLocal8Bit().toStdString(),
                        CliExit::Usage);
    return CliExit::Done;
}

} // namespace

int RunConvertCommand(const std::vector<std::string>& args)
{
    TSliceOptions options;
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (const int taken = optionsEnded ? -1 : TakeSliceOption(args, i, options); taken >= 0) {
            if (taken != 0)
                return taken;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2)
        return UsageError("convert needs IN and OUT");
    return RunConvert(options, files[0], files[1]);
}
