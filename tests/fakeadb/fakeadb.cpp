// fakeadb: a stand-in for the debug bridge, installed as `adb` in the build's
// tests/fakeadb folder. It prints what a scenario file asks for, so tests can
// produce any output a real bridge could (line-end mixes, split characters,
// NUL bytes, floods, never-ending streams, exit codes) without a device.
//
// Scenario file: $TESSAVIEW_FAKEADB_SCENARIO, else scenario.txt next to the
// executable. Line based, UTF-8; `#` starts a comment line, blank lines are
// skipped. Directives before the first section header are the default script.
//
//   [logcat]         section header: the section applies when the argument
//   [shell ps]       list holds these words one after another. When several
//                    sections apply, the one with the most words wins (the
//                    first of them on a tie); when none applies, the default
//                    script runs; without a default the fake prints an error
//                    to stderr and exits 1.
//
// Directives (TEXT is everything after the directive's single blank, with the
// escapes \r \n \t \\ \0 \xHH; nothing is appended to it, so the scenario
// writes its own line ends):
//   out TEXT                 write TEXT to stdout, then flush
//   err TEXT                 the same to stderr
//   file PATH                write the bytes of a file to stdout
//   sleep MS                 pause
//   repeat N|forever TEXT    write TEXT N times (or forever); {n} in TEXT
//                            becomes the repetition number, 1-based
//   tick N|forever MS TEXT   as repeat, with a pause of MS after each one
//   big BYTES CHAR           write BYTES copies of CHAR (one huge line)
//   pidfile PATH             write this process's id to PATH
//   exit CODE                end now with CODE (the end of the script is exit 0)
//   hang                     never end (sleep until killed)
//
// Every run appends its argument list as one compact JSON array line to
// $TESSAVIEW_FAKEADB_ARGLOG when that is set. Output is written raw and
// unbuffered, so a reader sees each directive's bytes as soon as they are out.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <limits>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {

struct Section
{
    QList<QByteArray> words; // empty for the default script
    QList<QByteArray> lines;
    bool isDefault = false;
};

void WriteRaw(FILE* stream, const QByteArray& bytes)
{
    if (!bytes.isEmpty())
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

[[noreturn]] void Fail(const QByteArray& message)
{
    WriteRaw(stderr, "fakeadb: " + message + '\n');
    std::exit(1);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray Unescape(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '0':
            out += '\0';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                Fail("bad \\x escape in: " + text);
            out += char(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            out += '\\';
            out += e;
        }
    }
    return out;
}

QList<Section> ParseScenario(const QByteArray& data)
{
    QList<Section> sections;
    sections.append(Section{{}, {}, true});
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            Section s;
            for (const QByteArray& w : trimmed.mid(1, trimmed.size() - 2).split(' '))
                if (!w.isEmpty())
                    s.words.append(w);
            sections.append(s);
            continue;
        }
        sections.last().lines.append(line);
    }
    return sections;
}

bool Contains(const QList<QByteArray>& args, const QList<QByteArray>& words)
{
    for (qsizetype i = 0; i + words.size() <= args.size(); ++i) {
        qsizetype k = 0;
        while (k < words.size() && args[i + k] == words[k])
            ++k;
        if (k == words.size())
            return true;
    }
    return false;
}

const Section* Choose(const QList<Section>& sections, const QList<QByteArray>& args)
{
    const Section* best = nullptr;
    for (const Section& s : sections) {
        if (s.isDefault || !Contains(args, s.words))
            continue;
        if (!best || s.words.size() > best->words.size())
            best = &s;
    }
    if (!best && !sections.first().lines.isEmpty())
        best = &sections.first();
    return best;
}

// Splits "directive rest" at the first blank; `rest` keeps its own blanks.
void SplitFirst(const QByteArray& line, QByteArray& head, QByteArray& rest)
{
    const qsizetype blank = line.indexOf(' ');
    head = blank < 0 ? line : line.left(blank);
    rest = blank < 0 ? QByteArray() : line.mid(blank + 1);
}

qint64 Count(const QByteArray& word, const QByteArray& line)
{
    if (word == "forever")
        return std::numeric_limits<qint64>::max();
    bool ok = false;
    const qint64 n = word.toLongLong(&ok);
    if (!ok || n < 0)
        Fail("bad count in: " + line);
    return n;
}

void Repeat(qint64 times, int pauseMs, const QByteArray& text)
{
    const bool numbered = text.contains("{n}");
    for (qint64 i = 1; i <= times; ++i) {
        if (numbered) {
            QByteArray t = text;
            WriteRaw(stdout, t.replace("{n}", QByteArray::number(i)));
        } else {
            WriteRaw(stdout, text);
        }
        if (pauseMs > 0)
            QThread::msleep(ulong(pauseMs));
    }
}

int Run(const Section& script)
{
    for (const QByteArray& line : script.lines) {
        qsizetype start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start; // directives may be indented
        QByteArray cmd, rest;
        SplitFirst(line.mid(start), cmd, rest);
        if (cmd == "out") {
            WriteRaw(stdout, Unescape(rest));
        } else if (cmd == "err") {
            WriteRaw(stderr, Unescape(rest));
        } else if (cmd == "file") {
            QFile f(QString::fromUtf8(rest));
            if (!f.open(QIODevice::ReadOnly))
                Fail("cannot read " + rest);
            WriteRaw(stdout, f.readAll());
        } else if (cmd == "sleep") {
            QThread::msleep(ulong(Count(rest.trimmed(), line)));
        } else if (cmd == "repeat") {
            QByteArray n, text;
            SplitFirst(rest, n, text);
            Repeat(Count(n, line), 0, Unescape(text));
        } else if (cmd == "tick") {
            QByteArray n, tail, ms, text;
            SplitFirst(rest, n, tail);
            SplitFirst(tail, ms, text);
            Repeat(Count(n, line), int(Count(ms, line)), Unescape(text));
        } else if (cmd == "big") {
            QByteArray n, ch;
            SplitFirst(rest, n, ch);
            const QByteArray c = Unescape(ch);
            if (c.size() != 1)
                Fail("big wants one character: " + line);
            const qint64 total = Count(n, line);
            const QByteArray block(64 * 1024, c[0]);
            for (qint64 done = 0; done < total; done += block.size())
                WriteRaw(stdout, block.left(qsizetype(qMin<qint64>(block.size(), total - done))));
        } else if (cmd == "pidfile") {
            QFile f(QString::fromUtf8(rest));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                Fail("cannot write " + rest);
            f.write(QByteArray::number(QCoreApplication::applicationPid()));
        } else if (cmd == "exit") {
            return int(Count(rest.trimmed(), line));
        } else if (cmd == "hang") {
            for (;;)
                QThread::sleep(3600);
        } else {
            Fail("unknown directive: " + line);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    QCoreApplication app(argc, argv);

    QList<QByteArray> args;
    QJsonArray json;
    for (int i = 1; i < argc; ++i) {
        args.append(QByteArray(argv[i]));
        json.append(QString::fromLocal8Bit(argv[i]));
    }

    const QByteArray argLog = qgetenv("TESSAVIEW_FAKEADB_ARGLOG");
    if (!argLog.isEmpty()) {
        QFile f(QString::fromLocal8Bit(argLog));
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n');
    }

    QString scenarioPath = qEnvironmentVariable("TESSAVIEW_FAKEADB_SCENARIO");
    if (scenarioPath.isEmpty())
        scenarioPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("scenario.txt"));
    QFile scenario(scenarioPath);
    if (!scenario.open(QIODevice::ReadOnly))
        Fail("cannot read scenario " + scenarioPath.toLocal8Bit());

    const QList<Section> sections = ParseScenario(scenario.readAll());
    const Section* script = Choose(sections, args);
    if (!script) {
        QByteArray joined;
        for (const QByteArray& a : args)
            joined += ' ' + a;
        Fail("no scenario section for:" + joined);
    }
    return Run(*script);
}
