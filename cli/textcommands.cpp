// tessaview-cli url-decode, url-encode, split, join, json-format, xml-format:
// the data window's text tools as filters from standard input to standard
// output. The defaults are the program's own at its first start.

#include "cli/commands.h"
#include "settings/config.h"
#include "tools/jsonview.h"
#include "tools/splitjoin.h"
#include "tools/textlines.h"
#include "tools/urlcoding.h"
#include "tools/xmlview.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// What the window's error alert says before the message.
const char* const ErrorIntro = "다음과 같은 오류가 발생하였습니다.";

// On Windows the C streams start in text mode, which turns CR LF into LF and can end input early
// at Ctrl-Z. Binary mode passes the bytes through unchanged, so line ends are handled only by the
// code below; elsewhere this does nothing.
void SetBinaryMode()
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

// All of standard input, decoded as the editor decodes a paste: UTF-8, with
// malformed bytes shown as U+FFFD.
bool ReadInput(QString& text, int& status)
{
    SetBinaryMode();
    QByteArray bytes;
    // Reads in 1 MiB blocks until one comes back short. A 2.5 MiB input is read as 1, 1 and 0.5
    // MiB; an input of exactly 1 MiB takes a second read that returns 0.
    std::vector<char> block(size_t(1) << 20);
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), stdin);
        bytes.append(block.data(), qsizetype(n));
        if (n < block.size())
            break;
    }
    // A short read means either end of input or an error, and only ferror tells the two apart.
    if (std::ferror(stdin)) {
        status = CliError(std::string("cannot read standard input: ") + std::strerror(errno), CliExit::Usage);
        return false;
    }
    text = QString::fromUtf8(bytes);
    return true;
}

// The input's lines, without the line end that ends the last one; no input
// has no lines.
QList<QStringView> InputLines(const QString& text)
{
    QStringView body(text);
    // Only one trailing line end is removed, so "a\n\n" keeps its blank last line. A CR LF is
    // checked first, so it is not taken as a lone LF, which would leave a stray CR.
    if (body.endsWith(u"\r\n"))
        body.chop(2);
    else if (body.endsWith(u'\n') || body.endsWith(u'\r'))
        body.chop(1);
    // The test is on the whole text, not the trimmed body. An input that is only "\n" still
    // reaches DocumentLines, with an empty body.
    if (text.isEmpty())
        return {};
    return DocumentLines(body);
}

// Appends `text` with every line end (CR LF, LF, lone CR) written as LF.
void AppendWithLf(QByteArray& out, const QString& text)
{
    // The scan works on UTF-8 bytes. A CR byte never occurs inside a multi-byte UTF-8 sequence, so
    // every CR found is a real one. For example, "a\r\nb\rc" becomes "a\nb\nc".
    const QByteArray utf8 = text.toUtf8();
    // The output grows by at most the UTF-8 size plus the LF that AppendLine adds.
    out.reserve(out.size() + utf8.size() + 1);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r') {
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
            out.append('\n');
        } else {
            out.append(c);
        }
    }
}

// Each value ends with LF. A value that holds line ends of its own comes out as several lines.
void AppendLine(QByteArray& out, const QString& text)
{
    AppendWithLf(out, text);
    out.append('\n');
}

int WriteOutput(const QByteArray& out)
{
    // The whole output is built in memory and written at once. The fflush result is checked
    // because a buffered write can fail only when it is flushed.
    if (std::fwrite(out.constData(), 1, size_t(out.size()), stdout) != size_t(out.size()) ||
        std::fflush(stdout) != 0)
        return CliError(std::string("cannot write output: ") + std::strerror(errno), CliExit::Failure);
    return CliExit::Done;
}

int ToolError(const QString& message)
{
    // The message is converted to the local 8-bit encoding, the one the console is expected to
    // show.
    return CliError(message.toLocal8Bit().toStdString(), CliExit::Failure);
}

// Takes `NAME VALUE` or `NAME=VALUE` at args[i] (moving i past a separate
// value), where VALUE is one character or nothing.
OptionTaken TakeCharacterOption(const std::vector<std::string>& args, size_t& i, const std::string& name,
                                QString& value, std::string& problem)
{
    const std::string& a = args[i];
    std::string raw;
    // This is a prefix test. "--d1=;" gives ";", and "--d1=" gives an empty value, which is
    // allowed.
    if (a.rfind(name + "=", 0) == 0) {
        raw = a.substr(name.size() + 1);
    } else if (a == name) {
        if (i + 1 >= args.size()) {
            problem = name + " needs a character";
            return OptionTaken::MissingValue;
        }
        // A separate value is consumed here, so the caller's loop skips it.
        raw = args[++i];
    } else {
        return OptionTaken::NotThisOption;
    }
    value = QString::fromLocal8Bit(raw.c_str());
    // A character outside the BMP takes two UTF-16 units (a surrogate pair). It is still accepted
    // as one character.
    const bool pair = value.size() == 2 && value[0].isHighSurrogate() && value[1].isLowSurrogate();
    if (value.size() > 1 && !pair) {
        problem = name + " takes one character, not '" + raw + "'";
        // A value that is too long also returns MissingValue, so the caller reports `problem` as a
        // usage error.
        return OptionTaken::MissingValue;
    }
    return OptionTaken::Taken;
}

int NoArguments(const std::vector<std::string>& args)
{
    // The loop returns on the first argument, whatever it is. A lone "-" counts as an argument,
    // not an option. Callers treat any nonzero result as an error to return.
    for (const std::string& a : args) {
        if (a.size() > 1 && a[0] == '-')
            return UsageError("unknown option '" + a + "'");
        return UsageError("unexpected argument '" + a + "'");
    }
    return CliExit::Done;
}

} // namespace

int RunUrlDecodeCommand(const std::vector<std::string>& args)
{
    if (const int status = NoArguments(args))
        return status;
    QString input;
    int status = CliExit::Done;
    if (!ReadInput(input, status))
        return status;
    QByteArray out;
    // Each line is decoded on its own and written on its own line.
    for (const QStringView line : InputLines(input))
        AppendLine(out, URLDecode(line));
    return WriteOutput(out);
}

int RunUrlEncodeCommand(const std::vector<std::string>& args)
{
    if (const int status = NoArguments(args))
        return status;
    QString input;
    int status = CliExit::Done;
    if (!ReadInput(input, status))
        return status;
    QByteArray out;
    for (const QStringView line : InputLines(input)) {
        const TUrlEncoded encoded = URLEncode(line);
        // The command stops at the first line that fails. Since output is written only at the end,
        // nothing of the earlier lines appears.
        if (!encoded.Ok())
            return ToolError(QString::fromUtf8(ErrorIntro) + u' ' + encoded.error);
        AppendLine(out, encoded.url);
    }
    return WriteOutput(out);
}

int RunSplitCommand(const std::vector<std::string>& args)
{
    // A fresh TConfig supplies the first-start defaults. Options given on the command line then
    // override them.
    const TConfig defaults;
    TSplitOptions options;
    options.delimiter1 = defaults.DelimiterText_1;
    options.delimiter2 = defaults.DelimiterText_2;
    options.keepDelimiter = defaults.Delimiter_Checked;
    options.urlDecode = defaults.UrlDecode_Checked;
    bool perValue = false;
    bool otherOption = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string problem;
        bool taken = false;
        for (const auto& [name, value] : {std::pair<std::string, QString*>{"--d1", &options.delimiter1},
                                          std::pair<std::string, QString*>{"--d2", &options.delimiter2}}) {
            // TakeCharacterOption may advance i past a separate value. Trying --d1 and then --d2
            // means only one of them can take a given argument.
            const OptionTaken result = TakeCharacterOption(args, i, name, *value, problem);
            if (result == OptionTaken::MissingValue)
                return UsageError(problem);
            if (result == OptionTaken::Taken) {
                taken = true;
                break;
            }
        }
        // This records any option that conflicts with --per-value. The conflict is checked only
        // after all arguments are read, so the order of the options does not matter.
        otherOption = otherOption || taken || a == "--no-keep" || a == "--decode";
        if (taken)
            continue;
        if (a == "--no-keep")
            options.keepDelimiter = false;
        else if (a == "--decode")
            options.urlDecode = true;
        else if (a == "--per-value")
            perValue = true;
        else if (a.size() > 1 && a[0] == '-')
            return UsageError("unknown option '" + a + "'");
        else
            return UsageError("unexpected argument '" + a + "'");
    }
    if (perValue && otherOption)
        return UsageError("--per-value cuts at ?, & and # and decodes as a form: it takes no other option");
    QString input;
    int status = CliExit::Done;
    if (!ReadInput(input, status))
        return status;
    QByteArray out;
    QStringList pieces;
    for (const QStringView line : InputLines(input)) {
        // `pieces` is reused for every line, so it is emptied before each line is split.
        pieces.clear();
        if (perValue)
            pieces = SplitTextPerValue(line);
        else
            SplitLine(line, options, pieces);
        for (const QString& piece : pieces)
            AppendLine(out, piece);
    }
    return WriteOutput(out);
}

int RunJoinCommand(const std::vector<std::string>& args)
{
    const TConfig defaults;
    TJoinOptions options;
    options.joinText = defaults.Join_Text;
    options.urlEncode = defaults.UrlEncode_Checked;
    bool perValue = false;
    bool otherOption = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string problem;
        // Every argument is offered to --char first. Only arguments it does not take fall through
        // to the other tests.
        const OptionTaken result = TakeCharacterOption(args, i, "--char", options.joinText, problem);
        if (result == OptionTaken::MissingValue)
            return UsageError(problem);
        otherOption = otherOption || result == OptionTaken::Taken || a == "--no-encode";
        if (result == OptionTaken::Taken)
            continue;
        if (a == "--no-encode")
            options.urlEncode = false;
        else if (a == "--per-value")
            perValue = true;
        else if (a.size() > 1 && a[0] == '-')
            return UsageError("unknown option '" + a + "'");
        else
            return UsageError("unexpected argument '" + a + "'");
    }
    if (perValue && otherOption)
        return UsageError(
            "--per-value keeps the delimiters and encodes each name and value: it takes no other "
            "option");
    QString input;
    int status = CliExit::Done;
    if (!ReadInput(input, status))
        return status;
    // Join works on the whole input, not line by line, and writes a single output line.
    if (perValue) {
        QByteArray out;
        AppendLine(out, JoinTextPerValue(input));
        return WriteOutput(out);
    }
    const TUrlEncoded joined = JoinText(input, options);
    if (!joined.Ok())
        return ToolError(QString::fromUtf8(ErrorIntro) + u' ' + joined.error);
    QByteArray out;
    AppendLine(out, joined.url);
    return WriteOutput(out);
}

namespace {

// Reads standard input, converts it and writes the readable text ending in one
// LF; a reader's error is shown as `notice` writes it.
template <typename Convert, typename Notice>
int RunConversion(const std::vector<std::string>& args, Convert convert, Notice notice)
{
    if (const int status = NoArguments(args))
        return status;
    QString input;
    int status = CliExit::Done;
    if (!ReadInput(input, status))
        return status;
    const TConversion result = convert(input);
    // Only a Converted result goes on to be written. Each other status ends the command with an
    // error message and no output.
    switch (result.status) {
    case ConversionStatus::NothingToConvert:
        return ToolError(QString::fromUtf8(NothingToConvertText));
    case ConversionStatus::ReaderError:
    case ConversionStatus::TooDeep:
        return ToolError(notice(result));
    case ConversionStatus::Converted:
        break;
    }
    QByteArray out;
    AppendWithLf(out, result.text);
    // An LF is added only when the converted text does not already end in one. So "x\r\n" becomes
    // "x\n", not "x\n\n".
    if (!out.endsWith('\n'))
        out.append('\n');
    return WriteOutput(out);
}

} // namespace

int RunJsonFormatCommand(const std::vector<std::string>& args)
{
    return RunConversion(
        args, [](const QString& text) { return ConvertJson(text); },
        [](const TConversion& result) {
            // JSON reader errors are worded by JsonErrorNotice, while a TooDeep result uses its
            // own error text unchanged.
            return result.status == ConversionStatus::ReaderError ? JsonErrorNotice(result) : result.error;
        });
}

int RunXmlFormatCommand(const std::vector<std::string>& args)
{
    return RunConversion(
        args, [](const QString& text) { return ConvertXml(text); },
        [](const TConversion& result) {
            const QString message =
                result.status == ConversionStatus::ReaderError ? XmlErrorNotice(result) : result.error;
            // The XML caption is put before both kinds of error, the reader's notice and the
            // TooDeep text.
            return QString::fromUtf8(XmlReaderErrorCaption) + u' ' + message;
        });
}
