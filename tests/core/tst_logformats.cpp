/*
 * Tests that the reader turns every form of logcat output into records with level, time, pid, tag
 * and text fields, and that it detects which form it was given. The local helper Read feeds bytes
 * to a TLogReader in chunks, appends each batch to a TRecordStore, and renders each stored record
 * as a '|'-joined string; test rows compare these strings with strings built by Rec. Each records
 * row is read twice: once whole, and once with CR LF line ends fed two bytes at a time, so neither
 * chunk boundaries nor line-end style may change the result. The other tests compare the reader
 * with the line-splitter and store path, keep only the log sections of a bugreport, bound very
 * long records, keep parsed fields inside truncated lines, and round-trip format names.
 */
#include "logcat/linesplitter.h"
#include "logcat/loglines.h"
#include "logcat/logparser.h"
#include "logcat/logreader.h"
#include "logcat/recordstore.h"

#include <QFile>
#include <QTest>

// Log files in every form `adb logcat -v` writes, read through the reader
// into a store as the file loader and `tessaview-cli parse` read them.
class TstLogFormats : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each *_data slot supplies QTest rows to the slot of the same name, which QTest then runs
    // once per row.
    void records_data();
    void records();
    void detect_data();
    void detect();
    void timeLogUnchanged_data();
    void timeLogUnchanged();
    void bugreport();
    void longRecordBounded();
    void cutShapesStayInside();
    void formatNames();
};

namespace {

// Result of one Read call: every stored record rendered by Describe, plus what the reader reported
// after Finish.
struct TRead
{
    QStringList records; // "level|time|pid|tag|text" each
    LogFormat format = LogFormat::Auto;
    // Set from reader.Colored(); records() expects it to be true exactly when the data starts with
    // an escape sequence "\x1b[".
    bool colored = false;
};

// The field order Level, Time, Pid, Tag, Text matches the argument order of Rec, so actual and
// expected strings line up field by field.
QString Describe(const TRecordStore& store, TRecordIndex r)
{
    QStringList fields;
    for (const LogField f : {LogField::Level, LogField::Time, LogField::Pid, LogField::Tag, LogField::Text})
        fields << store.Field(r, f);
    return fields.join(QLatin1Char('|'));
}

// Reads `data` in chunks of `chunk` bytes (0: at once) into a new store.
TRead Read(const QByteArray& data, LogFormat format = LogFormat::Auto, qsizetype chunk = 0)
{
    TRecordStore store;
    // The store gets its field list before any record goes in, as the expected store in
    // timeLogUnchanged does.
    store.CreateFieldList();
    TLogReader reader(format);
    TRecordBatch batch;
    // With 10 bytes and chunk 0, step is 10 and one Feed call gets every byte; with chunk 4, the
    // calls get 4, 4 and 2 bytes. The max with 1 keeps step positive when the data is empty.
    const qsizetype step = chunk > 0 ? chunk : std::max<qsizetype>(data.size(), 1);
    for (qsizetype pos = 0; pos < data.size(); pos += step) {
        reader.Feed(QByteArrayView(data).sliced(pos, std::min(step, data.size() - pos)), batch);
        // Each batch is stored and then cleared, so no record is appended twice when the next Feed
        // reuses the batch.
        store.AppendRecords(batch);
        batch.Clear();
    }
    // Finish releases whatever the reader still holds, such as a last line with no line end or a
    // long record with no closing blank line.
    reader.Finish(batch);
    store.AppendRecords(batch);
    TRead read;
    for (qsizetype r = 0; r < store.RecordCount(); ++r)
        read.records << Describe(store, TRecordIndex{quint32(r)});
    // Queried only after all input and Finish, so it reports the reader's final choice.
    read.format = reader.Format();
    read.colored = reader.Colored();
    return read;
}

// Builds an expected record string in the layout that Describe produces; text is a QByteArray
// decoded as UTF-8, so rows can hold Korean text.
QString Rec(const char* level, const char* time, const char* pid, const char* tag, const QByteArray& text)
{
    return QStringList{QString::fromUtf8(level), QString::fromUtf8(time), QString::fromUtf8(pid),
                       QString::fromUtf8(tag), QString::fromUtf8(text)}
        .join(QLatin1Char('|'));
}

// A record with only text. Separators, adb notices and lines that fit no format come out this way.
QString TextRec(const QByteArray& text)
{
    return Rec("", "", "", "", text);
}

// The record that every one-line case below describes, in each format.
const QString Full = Rec("D", "12-13 04:12:53.123", "1702", "WindowManager", "text");

} // namespace

void TstLogFormats::records_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<LogFormat>("format"); // Auto: detected
    QTest::addColumn<LogFormat>("read");   // the format read
    QTest::addColumn<QStringList>("records");

    // The requested format comes last and defaults to Auto, so most rows test detection; only the
    // rows at the end name a format.
    const auto row = [](const char* name, const QByteArray& data, LogFormat read, const QStringList& records,
                        LogFormat format = LogFormat::Auto) {
        QTest::newRow(name) << data << format << read << records;
    };
    using F = LogFormat;
    // Brief and process lines carry no time, so only the time field is empty.
    const QString noTime = Rec("D", "", "1702", "WindowManager", "text");

    // One line per format, as logcat prints them with its default modifiers.
    row("time", "12-13 04:12:53.123 D/WindowManager( 1702): text\n", F::Time, {Full});
    // The thread id 2395 is not among the stored fields, so this line gives Full.
    row("threadtime", "12-13 04:12:53.123  1702  2395 D WindowManager: text\n", F::ThreadTime, {Full});
    row("brief", "D/WindowManager( 1702): text\n", F::Brief, {noTime});
    row("process", "D( 1702) text  (WindowManager)\n", F::Process, {noTime});
    row("tag", "D/WindowManager: text\n", F::Tag, {Rec("D", "", "", "WindowManager", "text")});
    // The thread format has no tag. Of the two numbers, the first becomes the pid.
    row("thread", "D( 1702: 2395) text\n", F::Thread, {Rec("D", "", "1702", "", "text")});
    // Colons and parentheses do not make a raw line parsed: the whole line is the text.
    row("raw", "text with: colon (and parens)\n", F::Raw, {TextRec("text with: colon (and parens)")});
    // A header line, then the message lines, then the blank line that ends the record.
    row("long", "[ 12-13 04:12:53.123  1702: 2395 D/WindowManager ]\ntext\n\n", F::Long, {Full});

    // Modifiers. Time keeps its printed text, cut to 18 characters.
    row("threadtime year", "2026-12-13 04:12:53.123  1702  2395 D WindowManager: text\n", F::ThreadTime,
        {Rec("D", "2026-12-13 04:12:5", "1702", "WindowManager", "text")});
    // The time keeps its first 18 characters. "12-13 04:12:53.123456" becomes "12-13
    // 04:12:53.123", and in the row above "2026-12-13 04:12:53.123" becomes "2026-12-13 04:12:5".
    row("threadtime usec", "12-13 04:12:53.123456  1702  2395 D WindowManager: text\n", F::ThreadTime,
        {Full});
    row("threadtime nsec", "12-13 04:12:53.123456789  1702  2395 D WindowManager: text\n", F::ThreadTime,
        {Full});
    // The leading spaces are dropped, and "1765599173.123" is 14 characters, under the cut, so it
    // stays whole.
    row("threadtime epoch", "     1765599173.123  1702  2395 D WindowManager: text\n", F::ThreadTime,
        {Rec("D", "1765599173.123", "1702", "WindowManager", "text")});
    row("threadtime monotonic", "  4711.123  1702  2395 D WindowManager: text\n", F::ThreadTime,
        {Rec("D", "4711.123", "1702", "WindowManager", "text")});
    // The zone "+0900" lies past the 18th character of the time, so it falls away and the record
    // is Full.
    row("threadtime zone", "12-13 04:12:53.123 +0900  1702  2395 D WindowManager: text\n", F::ThreadTime,
        {Full});
    // A year and a zone together: only "2026-12-12 19:12:5" remains, so both the zone and the last
    // seconds digit are gone.
    row("threadtime UTC zone year", "2026-12-12 19:12:53.123 +0000  1702  2395 D WindowManager: text\n",
        F::ThreadTime, {Rec("D", "2026-12-12 19:12:5", "1702", "WindowManager", "text")});
    // Three numbers stand before the level: uid, pid, thread id. The second one is the pid.
    row("threadtime uid", "12-13 04:12:53.123  1000  1702  2395 D WindowManager: text\n", F::ThreadTime,
        {Full});
    // The uid can be a name such as "root". The tag "init" is padded with spaces, which do not
    // reach the field.
    row("threadtime uid name", "12-13 04:12:53.123  root     1     1 I init    : text\n", F::ThreadTime,
        {Rec("I", "12-13 04:12:53.123", "1", "init", "text")});
    // With the printable modifier, escapes such as \11 and \302\240 stay in the text exactly as
    // printed.
    row("threadtime printable", "12-13 04:12:53.123  1702  2395 D WindowManager: a\\11b \\302\\240\n",
        F::ThreadTime, {Rec("D", "12-13 04:12:53.123", "1702", "WindowManager", "a\\11b \\302\\240")});
    row("time year", "2026-12-13 04:12:53.123 D/WindowManager( 1702): text\n", F::Time,
        {Rec("D", "2026-12-13 04:12:5", "1702", "WindowManager", "text")});
    row("time usec", "12-13 04:12:53.123456 D/WindowManager( 1702): text\n", F::Time, {Full});
    row("time zone", "12-13 04:12:53.123 -0500 D/WindowManager( 1702): text\n", F::Time, {Full});
    row("time epoch", "     1765599173.123 D/WindowManager( 1702): text\n", F::Time,
        {Rec("D", "1765599173.123", "1702", "WindowManager", "text")});
    // Monotonic seconds, "12.345678", are 9 characters and are kept whole.
    row("time monotonic", "    12.345678 D/WindowManager( 1702): text\n", F::Time,
        {Rec("D", "12.345678", "1702", "WindowManager", "text")});
    // In "( 1000: 1702)", the last number is taken as the pid and the uid is dropped.
    row("time uid", "12-13 04:12:53.123 D/WindowManager( 1000: 1702): text\n", F::Time, {Full});
    // A named uid in brief form: the pid is the number after "root:".
    row("brief uid name", "I/init    ( root:    1): text\n", F::Brief, {Rec("I", "", "1", "init", "text")});
    row("process uid", "D( 1000: 1702) text  (WindowManager)\n", F::Process, {noTime});
    // Of the three numbers, the middle one, 1702, is the pid.
    row("thread uid", "D( 1000: 1702: 2395) text\n", F::Thread, {Rec("D", "", "1702", "", "text")});
    // The long header can also carry an epoch time and a uid. The pid is again the middle number.
    row("long uid epoch", "[      1765599173.123  1000: 1702: 2395 D/WindowManager ]\ntext\n\n", F::Long,
        {Rec("D", "1765599173.123", "1702", "WindowManager", "text")});

    // Colour codes, in the old 256-colour and the newer 8-colour form.
    row("color threadtime", "\x1b[38;5;75m12-13 04:12:53.123  1702  2395 D WindowManager: text\x1b[0m\n",
        F::ThreadTime, {Full});
    // The colour codes around each line are stripped, and each line still gives its own record.
    row("color brief", "\x1b[33mW/Tag( 1): one\x1b[0m\n\x1b[31mE/Tag( 1): two\x1b[0m\n", F::Brief,
        {Rec("W", "", "1", "Tag", "one"), Rec("E", "", "1", "Tag", "two")});
    // In long form, the colour reset after the last message line is stripped, and the message
    // keeps its inner line break.
    row("color long", "\x1b[31m[ 12-13 04:12:53.123  1702: 2395 E/Tag ]\nfirst\nlast\x1b[0m\n\n", F::Long,
        {Rec("E", "12-13 04:12:53.123", "1702", "Tag", "first\nlast")});

    // Long records span lines; the blank line after each ends it, a blank
    // line inside a message stays, and logcat's separators stand between.
    row("long multi-line",
        "--------- beginning of main\n"
        "[ 12-13 04:12:53.123  1702: 2395 D/WindowManager ]\nfirst\n\n  indented\tTAB\n\n"
        "--------- beginning of system\n"
        "[ 12-13 04:12:53.200   612:  640 E/Tag       ]\n\n"
        "[ 12-13 04:12:53.300   612:  640 I/Tag       ]\n--------- not a separator\n",
        F::Long,
        {TextRec("--------- beginning of main"),
         Rec("D", "12-13 04:12:53.123", "1702", "WindowManager", "first\n\n  indented  TAB"),
         TextRec("--------- beginning of system"), Rec("E", "12-13 04:12:53.200", "612", "Tag", ""),
         Rec("I", "12-13 04:12:53.300", "612", "Tag", "--------- not a separator")});

    // Shapes inside a format: separators, empty messages, padded and empty
    // tags, ": " in the message, a line that fits no format.
    row("threadtime details",
        "--------- beginning of main\n"
        "12-13 04:12:53.123  1702  2395 I Tag     : \n"
        "12-13 04:12:53.123  1702  2395 W My Tag  : a: b\n"
        "12-13 04:12:53.123  1702  2395 E         : no tag\n"
        "adb: device offline\n",
        F::ThreadTime,
        {TextRec("--------- beginning of main"), Rec("I", "12-13 04:12:53.123", "1702", "Tag", ""),
         Rec("W", "12-13 04:12:53.123", "1702", "My Tag", "a: b"),
         Rec("E", "12-13 04:12:53.123", "1702", "", "no tag"), TextRec("adb: device offline")});
    // The process text is what stands before the final "  (Tag)". An empty message gives "", and
    // an inner "(b)" stays in the text.
    row("process details", "I(  612)   (Tag)\nI(  612) a  (b)  (Tag)\n", F::Process,
        {Rec("I", "", "612", "Tag", ""), Rec("I", "", "612", "Tag", "a  (b)")});
    // A UTF-8 tag is read like any other. The tab in the message comes out as two spaces, as in
    // the long multi-line row.
    row("Korean and TAB", "12-13 04:12:53.123  1702  2395 I 결제모듈: 결제\t완료\n", F::ThreadTime,
        {Rec("I", "12-13 04:12:53.123", "1702", "결제모듈", "결제  완료")});

    // A byte-order mark at the start goes; only its start is text.
    row("UTF-8 byte-order mark",
        "\xEF\xBB\xBF"
        "12-13 04:12:53.123 D/WindowManager( 1702): text\n",
        F::Time, {Full});
    // "\xEF\xBB" followed by 'x' is not a full byte-order mark, so its bytes stay in the text and
    // the line is raw.
    row("start of a byte-order mark", "\xEF\xBBx\n", F::Raw, {TextRec("\xEF\xBBx")});
    // A lone first byte of a mark with no line end still becomes a record, once Finish is called.
    row("start of a byte-order mark alone", "\xEF", F::Raw, {TextRec("\xEF")});

    // A named format wins over detection.
    row("threadtime read as time", "12-13 04:12:53.123  1702  2395 D WindowManager: text\n", F::Time,
        {Rec("", "12-13 04:12:53.123", "", "", "-13 04:12:53.123  1702  2395 D WindowManager: text")},
        F::Time);
    // Raw, when named, keeps a well-formed time line as plain text.
    row("time read as raw", "12-13 04:12:53.123 D/WindowManager( 1702): text\n", F::Raw,
        {TextRec("12-13 04:12:53.123 D/WindowManager( 1702): text")}, F::Raw);
    // A named format that the line does not fit gives a text-only record rather than falling back
    // to detection.
    row("time read as threadtime", "12-13 04:12:53.123 D/WindowManager( 1702): text\n", F::ThreadTime,
        {TextRec("12-13 04:12:53.123 D/WindowManager( 1702): text")}, F::ThreadTime);
}

void TstLogFormats::records()
{
    QFETCH(QByteArray, data);
    QFETCH(LogFormat, format);
    QFETCH(LogFormat, read);
    QFETCH(QStringList, records);

    const TRead whole = Read(data, format);
    QCOMPARE(whole.records, records);
    QCOMPARE(whole.format, read);
    // The colour flag is checked only for the whole read. The pieces read below compares records
    // and format only.
    QCOMPARE(whole.colored, data.startsWith("\x1b["));
    // With CR LF line ends, and fed two bytes at a time (a mark split too).
    QByteArray crlf = data;
    // Every line end becomes CR LF, including the blank lines that end long records; the records
    // must not change.
    crlf.replace("\n", "\r\n");
    // Two-byte chunks split CR from LF and split the byte-order mark across Feed calls.
    const TRead pieces = Read(crlf, format, 2);
    QCOMPARE(pieces.records, records);
    QCOMPARE(pieces.format, read);
}

void TstLogFormats::detect_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<LogFormat>("format");
    using F = LogFormat;
    // One threadtime line and one time line, reused by the rows below.
    const QByteArray tt = "12-13 04:12:53.123  1702  2395 D WindowManager: text\n";
    const QByteArray time = "12-13 04:12:53.123 D/WindowManager( 1702): text\n";

    // adb daemon notices before the records do not stop threadtime from being detected.
    QTest::newRow("adb notices before threadtime")
        << QByteArray("* daemon not running; starting now at tcp:5037\n* daemon started successfully\n") +
               tt.repeated(3)
        << F::ThreadTime;
    // A brief-shaped line between time lines leaves the choice at Time.
    QTest::newRow("time with lines without time") << time + "E/NoTime( 9): x\n" + time << F::Time;
    // With only separators or no data at all, nothing decides, and the choice is Time. Free text,
    // as in the row after the next, gives Raw instead.
    QTest::newRow("only separators") << QByteArray("--------- beginning of main\n\n") << F::Time;
    QTest::newRow("empty") << QByteArray() << F::Time;
    QTest::newRow("free text") << QByteArray("hello\nworld: x\n(1) y\n") << F::Raw;
    // Detection looks only at the first ten record lines. Ten free-text lines decide Raw, and the
    // twenty threadtime lines after them are never looked at.
    QTest::newRow("threadtime after ten record lines is not looked at")
        << QByteArray("a\n").repeated(10) + tt.repeated(20) << F::Raw;
    // One free-text line before a time line still gives Time.
    QTest::newRow("half fit") << QByteArray("free text\n") + time << F::Time;
    // Both lines also fit the tag form, with "A( 1)" as the tag, but brief is chosen.
    QTest::newRow("brief, not tag") << QByteArray("D/A( 1): x\nI/B( 2): y\n") << F::Brief;
    // The second line has no ':' right after ")", so it fits tag but not brief, and Tag is chosen.
    QTest::newRow("tag") << QByteArray("D/A: x\nI/B( 2) y: z\n") << F::Tag;
    // The second line has no trailing "(tag)", so it fits thread but not process, and Thread is
    // chosen.
    QTest::newRow("thread, not process") << QByteArray("D( 1: 2) x  (y)\nD( 1: 2) z\n") << F::Thread;
    QTest::newRow("long after a separator")
        << QByteArray("--------- beginning of main\n[ 12-13 04:12:53.123  1702: 2395 D/T ]\nx\n\n")
        << F::Long;
    // The dumpstate banner alone is enough to detect a bugreport.
    QTest::newRow("bugreport") << QByteArray("========================================================\n"
                                             "== dumpstate: 2026-12-13 04:12:53\n")
                               << F::Bugreport;
    // A bugreport log-section header is enough, even without the banner.
    QTest::newRow("bugreport's log section alone")
        << QByteArray("------ SYSTEM LOG (logcat -v threadtime -d *:v) ------\n") + tt << F::Bugreport;
}

void TstLogFormats::detect()
{
    QFETCH(QByteArray, data);
    QFETCH(LogFormat, format);
    // Only the detected format is checked here, reading with Auto in a single chunk.
    QCOMPARE(Read(data).format, format);
}

void TstLogFormats::timeLogUnchanged_data()
{
    QTest::addColumn<QByteArray>("data");
    // Mixes CR LF and LF ends, blank and space-only lines, a tag with spaces, a lone CR inside a
    // line, broken time lines, a 3000-byte line and a last line with no line end.
    QByteArray odd = QByteArray("--------- beginning of main\r\n"
                                "01-15 13:45:07.123 D/ActivityManager(  345): Start proc\r\n"
                                "\r\n   \r\n"
                                "01-15 13:45:07.300 W/Tag With Space(  77): col1\tcol2\\path  \r\n"
                                "E/NoTime( 9): lone\rCR dropped\r\n"
                                "01-15 13:45:07.123  Debug/T(1): x\n"
                                "error: device offline\n"
                                "01-15 13:45:07.123 I/결제모듈(  77): 결제가 완료되었습니다\n"
                                "01-15 13:45:07.123 I/T(abc): \x1b[31mred\x1b[0m\n"
                                "-----\tx (1): y\n"
                                "abc\n"
                                "01-15 13:45:07.123 D/T(1)한글 메시지\n") +
                     QByteArray(3000, 'x') + "\n01-15 13:45:07.123 I/Last( 1): no line end";
    QTest::newRow("odd lines") << odd;
    QFile sample(qEnvironmentVariable("TESSAVIEW_TESTDATA") + QStringLiteral("/cli_sample.log"));
    // The data function fails when the sample file cannot be opened from the directory named by
    // TESSAVIEW_TESTDATA.
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QTest::newRow("cli sample") << sample.readAll();
}

// A `-v time` log gives the records that reading it line by line through the
// parser of a capture gives, however it is cut into blocks.
void TstLogFormats::timeLogUnchanged()
{
    QFETCH(QByteArray, data);
    TRecordStore expected;
    expected.CreateFieldList();
    TLineSplitter splitter;
    TLogLines lines;
    splitter.Feed(data, lines);
    splitter.Finish(lines);
    for (qsizetype i = 0; i < lines.Count(); ++i)
        expected.AppendLogLine(lines.Line(i).toByteArray().replace('\r', QByteArray()));
    QStringList want;
    for (qsizetype r = 0; r < expected.RecordCount(); ++r)
        want << Describe(expected, TRecordIndex{quint32(r)});
    // Guards against a trivial pass: the expected side must hold more than five records.
    QVERIFY(want.size() > 5);

    // Chunk sizes 0, 1, 7 and 4096 put the Feed boundaries at different bytes, including between
    // every pair of bytes.
    for (const qsizetype chunk : {qsizetype(0), qsizetype(1), qsizetype(7), qsizetype(4096)}) {
        const TRead read = Read(data, LogFormat::Auto, chunk);
        QCOMPARE(read.format, LogFormat::Time);
        QCOMPARE(read.records, want);
    }
    // Naming Time instead of detecting it must give the same records.
    QCOMPARE(Read(data, LogFormat::Time).records, want);
}

void TstLogFormats::bugreport()
{
    const QByteArray data =
        "========================================================\n"
        "== dumpstate: 2026-12-13 04:12:53\n"
        "========================================================\n"
        "\n"
        "Build: UP1A.231005.007\n"
        "------ UPTIME (uptime) ------\n"
        "up 3 days, 12-13 04:12:53.123  1702  2395 D NotLog: no\n"
        "------ 0.003s was the duration of 'UPTIME' ------\n"
        "------ SYSTEM LOG (logcat -v threadtime -v printable -v uid -d *:v) ------\n"
        "--------- beginning of main\n"
        "12-13 04:12:53.123  1000  1702  2395 D WindowManager: text\n"
        "\n"
        "12-13 04:12:53.200 10061  4321  4321 E AndroidRuntime: FATAL EXCEPTION: main\n"
        "[logcat: 0.1s elapsed]\n"
        "------ 0.342s was the duration of 'SYSTEM LOG' ------\n"
        "------ KERNEL LOG (dmesg) ------\n"
        "[    0.000000] Booting Linux\n"
        "------ EVENT LOG (logcat -b events -v threadtime -v printable -v uid -d *:v) ------\n"
        "12-13 04:12:53.300  1000  1702  1720 I am_proc_start: [0,4321,10061,com.example]\n"
        "------ LAST LOGCAT (logcat -L -v long -d *:v) ------\n"
        "[ 12-13 03:00:00.000   612:  640 W/Old ]\nbefore the reboot\n\n"
        "------ 0.010s was the duration of 'LAST LOGCAT' ------\n"
        "DUMP OF SERVICE activity:\n"
        "12-13 04:12:53.400  1702  2395 D NotLog: no\n";
    // Only the three log sections are kept, each starting with its header as a text record. The
    // blank line, "[logcat: 0.1s elapsed]" and the duration lines are dropped, as are
    // threadtime-looking lines under UPTIME and DUMP OF SERVICE. LAST LOGCAT lines are read in
    // long form.
    const QStringList want = {
        TextRec("------ SYSTEM LOG (logcat -v threadtime -v printable -v uid -d *:v) ------"),
        TextRec("--------- beginning of main"),
        Full,
        Rec("E", "12-13 04:12:53.200", "4321", "AndroidRuntime", "FATAL EXCEPTION: main"),
        TextRec("------ EVENT LOG (logcat -b events -v threadtime -v printable -v uid -d *:v) ------"),
        Rec("I", "12-13 04:12:53.300", "1702", "am_proc_start", "[0,4321,10061,com.example]"),
        TextRec("------ LAST LOGCAT (logcat -L -v long -d *:v) ------"),
        Rec("W", "12-13 03:00:00.000", "612", "Old", "before the reboot"),
    };
    // The bugreport is read once whole and once in 5-byte chunks, which split the section headers.
    for (const qsizetype chunk : {qsizetype(0), qsizetype(5)}) {
        const TRead read = Read(data, LogFormat::Auto, chunk);
        QCOMPARE(read.format, LogFormat::Bugreport);
        QCOMPARE(read.records, want);
    }
}

// A long header followed by more text than any message holds: the text is
// kept, in records of at most about a mebibyte, not one without bound.
void TstLogFormats::longRecordBounded()
{
    const QByteArray line(1000, 'x');
    QByteArray data = "[ 12-13 04:12:53.123  1702: 2395 D/T ]\n";
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        data += line + '\n';
    // About 3 MB of message after one long header, fed in 64 KiB chunks.
    const TRead read = Read(data, LogFormat::Auto, 65536);
    QCOMPARE(read.format, LogFormat::Long);
    QVERIFY(read.records.size() > 1);
    QVERIFY(read.records.first().startsWith(QLatin1String("D|12-13 04:12:53.123|1702|T|xxx")));
    // The first record stays under 2^20 + 100 characters, that is 1,048,676, so the text is split
    // into several records.
    QVERIFY(read.records.first().size() < (1 << 20) + 100);
    qsizetype xs = 0;
    for (const QString& r : read.records)
        xs += r.count(QLatin1Char('x'));
    // 3000 lines of 1000 x each give 3,000,000 x across all records, so no text is lost or
    // duplicated by the split. The header holds no x.
    QCOMPARE(xs, qsizetype(count) * line.size());
}

// Every line shape cut short at every byte, read in every format: a record
// is always made, and every field lies inside the record (the time of a
// `-v time` line may lie in the parser's own buffer).
void TstLogFormats::cutShapesStayInside()
{
    const QByteArray shapes[] = {
        "12-13 04:12:53.123  1000  1702  2395 D WindowManager: text",
        "2026-12-13 04:12:53.123456 +0900  1702  2395 D WindowManager: text",
        "     1765599173.123 D/WindowManager( 1000: 1702): text",
        "I/init    ( root:    1): text",
        "D( 1000: 1702) text  (WindowManager)",
        "D( 1000: 1702: 2395) text",
        "D/WindowManager: text",
        "[ 12-13 04:12:53.123  1000: 1702: 2395 D/WindowManager ]\nline\n\nline",
        "[      4711.123  1702: 2395 D/T ]",
        "--------- beginning of main",
    };
    // Every named single-line or long format is tried; Auto and Bugreport are not in this list.
    constexpr LogFormat formats[] = {LogFormat::Time,    LogFormat::ThreadTime, LogFormat::Brief,
                                     LogFormat::Process, LogFormat::Tag,        LogFormat::Thread,
                                     LogFormat::Raw,     LogFormat::Long};
    // One TParsedLine is reused for every call, so a field left over from an earlier call would
    // point outside the current record and fail the checks.
    TParsedLine p;
    for (const QByteArray& shape : shapes) {
        for (qsizetype n = 1; n <= shape.size(); ++n) {
            // The first n bytes of the shape, from a single byte up to the whole shape; for n = 3
            // the first shape gives "12-".
            const QByteArrayView record = QByteArrayView(shape).first(n);
            for (const LogFormat format : formats) {
                const QByteArray where = shape.first(n) + " as " + LogFormatName(format);
                // ParseLogRecord must accept every non-empty prefix in every format.
                QVERIFY2(ParseLogRecord(format, record, p), where.constData());
                // An empty view passes. A field passes if it lies in the record, and the time may
                // instead lie in p.timeBuffer.
                const auto inside = [&](QByteArrayView v, bool orTimeBuffer) {
                    const auto within = [&v](const char* begin, qsizetype size) {
                        // True when v starts at or after begin and ends no later than begin +
                        // size.
                        return v.data() >= begin && v.data() + v.size() <= begin + size;
                    };
                    return v.isEmpty() || within(record.data(), record.size()) ||
                           (orTimeBuffer && within(p.timeBuffer, qsizetype(sizeof p.timeBuffer)));
                };
                QVERIFY2(inside(p.level, false) && inside(p.pid, false) && inside(p.tag, false) &&
                             inside(p.text, false) && inside(p.time, true),
                         where.constData());
                // Upper bounds on field sizes: level 4, time 72, pid 32, tag 256.
                QVERIFY2(p.level.size() <= 4 && p.time.size() <= 72 && p.pid.size() <= 32 &&
                             p.tag.size() <= 256,
                         where.constData());
            }
        }
    }
    // Empty input is the one case where no record is made.
    QVERIFY(!ParseLogRecord(LogFormat::ThreadTime, QByteArrayView(), p));
}

void TstLogFormats::formatNames()
{
    // Each name maps to a format whose name maps back to the same string, and the name appears in
    // the '|'-separated list from LogFormatNames.
    for (const char* name :
         {"auto", "time", "threadtime", "brief", "process", "tag", "thread", "raw", "long", "bugreport"}) {
        const std::optional<LogFormat> format = LogFormatFromName(name);
        QVERIFY2(format, name);
        QCOMPARE(QByteArray(LogFormatName(*format)), QByteArray(name));
        QVERIFY(QByteArray(LogFormatNames()).split('|').contains(name));
    }
    // Names match regardless of letter case, so "ThreadTime" is accepted. "color" is not a format
    // name, and neither is the empty string.
    QCOMPARE(LogFormatFromName("ThreadTime"), std::optional<LogFormat>(LogFormat::ThreadTime));
    QCOMPARE(LogFormatFromName("color"), std::nullopt);
    QCOMPARE(LogFormatFromName(""), std::nullopt);
}

// Runs the test without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TstLogFormats)
#include "tst_logformats.moc"
