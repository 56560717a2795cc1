/*
 * Runs the built tessaview-cli as a child process and checks its exit code, standard output and
 * standard error byte for byte against the sample fixtures or inline expectations. Start is the
 * only way a test runs the tool: it takes the arguments, standard input as a file or as bytes, and
 * an environment. It gives back a Run, which every test inspects. Tests that need a device use
 * TFakeBridge: they write a scenario, pass its path in TESSAVIEW_FAKEADB_SCENARIO, and sometimes
 * read back the bridge's argument log. initTestCase must succeed first, because it sets the m_cli
 * and m_sample paths that every other test uses. The exit codes checked are 0 for success, 1 for a
 * refusal or a device failure, 2 for a usage error, and 3 for a capture whose logcat ended by
 * itself.
 */
#include "adb/adbcommand.h"
#include "fakeadbfixture.h"
#include "logcat/filtercriteria.h"
#include "updatecheck/settingscipher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cerrno>
#include <signal.h>

// Runs the built tessaview-cli, which sits one folder above the tests.
class TstCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the slots in declaration order, each `_data` slot feeding the rows of the slot
    // after it; initTestCase runs before all of them.
    void initTestCase();
    void encipherSettingReadsLinesAndRefusesArguments();
    void tsvMatchesFixture_data();
    void tsvMatchesFixture();
    void filter_data();
    void filter();
    void json();
    void jsonEscapes();
    void controlBytes_data();
    void controlBytes();
    void numbersRunOverBatches();
    void formats_data();
    void formats();
    void criteriaAndSort_data();
    void criteriaAndSort();
    void criteriaAndSortOverBatches();
    void crashes_data();
    void crashes();
    void stats();
    void errors_data();
    void errors();
    void convertSlices_data();
    void convertSlices();
    void convertContent();
    void convertFormats_data();
    void convertFormats();
    void convertErrors_data();
    void convertErrors();
    void help();
    void commandHelp_data();
    void commandHelp();
    void textTools_data();
    void textTools();
    void perValueRoundTrip_data();
    void perValueRoundTrip();
    void devices_data();
    void devices();
    void capture_data();
    void capture();
    void captureIntoHeadEndsQuietly();
    void packages_data();
    void packages();
    void bridgeLeftAtTimeLimitEndsWithTool_data();
    void bridgeLeftAtTimeLimitEndsWithTool();

private:
    // What one run of the tool left behind: the exit code and all the bytes it wrote to each
    // stream.
    struct Run
    {
        // Stays -1 when the process did not start, did not finish within Start's time limit, or
        // crashed; no test expects -1, so any of these fails the comparison.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    // Runs m_cli with args and waits for it to end; stdinFile, when given, replaces input as
    // standard input, and an empty env keeps the inherited environment.
    Run Start(const QStringList& args, const QString& stdinFile = QString(), const QByteArray& input = {},
              const QProcessEnvironment& env = QProcessEnvironment());

    // Path of the tool binary, set by initTestCase.
    QString m_cli;
    // Path of cli_sample.log, the input whose parse output is cli_sample.tsv.
    QString m_sample;
};

namespace {

// Resolves a file of the test data folder; TESSAVIEW_TESTDATA, when set and not empty, wins over
// the search relative to the test.
QString TestData(const QString& name)
{
    const QString dir = qEnvironmentVariable("TESSAVIEW_TESTDATA");
    if (!dir.isEmpty())
        return dir + QLatin1Char('/') + name;
    // QFINDTESTDATA gives an empty string when nothing is found, so the later exists or compare
    // checks fail instead of reading a wrong file.
    return QFINDTESTDATA(QStringLiteral("../data/") + name);
}

// Whole contents of a file, or an empty array when it cannot be opened, so a missing fixture shows
// up as a failed comparison.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

void TstCli::initTestCase()
{
    // The tool is looked up one directory above the folder of the test binary.
    m_cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../tessaview-cli");
    // A failure here stops the whole test case; the message carries the path that was tried.
    QVERIFY2(QFileInfo(m_cli).isExecutable(), qPrintable(m_cli));
    m_sample = TestData(QStringLiteral("cli_sample.log"));
    // Without the sample, every parse test would compare against an empty output.
    QVERIFY(QFileInfo::exists(m_sample));
}

TstCli::Run TstCli::Start(const QStringList& args, const QString& stdinFile, const QByteArray& input,
                          const QProcessEnvironment& env)
{
    // A local QProcess: when it goes out of scope after a timeout, Qt kills the child, so a hung
    // tool cannot outlive the test.
    QProcess process;
    // Set before start, because the environment is read only when the process is launched.
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    // Redirecting from a file lets the tool read a regular file through standard input.
    if (!stdinFile.isEmpty())
        process.setStandardInputFile(stdinFile);
    // start is asynchronous; waitForStarted below reports whether the binary could be launched at
    // all.
    process.start(m_cli, args);
    Run run;
    if (!process.waitForStarted())
        return run;
    // Without a stdin file the given bytes are written, even when empty, and the channel is closed
    // so the tool sees end of input and a command reading standard input does not block.
    if (stdinFile.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    // Sixty seconds covers the slowest cases, such as the bridge time limit tests, which wait
    // about ten seconds inside the tool.
    if (!process.waitForFinished(60000))
        return run;
    // A crash gives CrashExit, whose exit code means nothing, so it is folded into -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

void TstCli::encipherSettingReadsLinesAndRefusesArguments()
{
    // One stored value a line, in the form the settings decipher; CR LF and a
    // last line without its end too; an empty line stays empty.
    const Run run = Start({QStringLiteral("encipher-setting")}, {}, "ftp.example.org\r\n\n비밀 pw:/x");
    // The tool must succeed with three values: one ended by CR LF, one empty, and one without a
    // line end.
    QCOMPARE(run.exitCode, 0);
    // Splitting on LF gives four pieces: the three output lines and the empty piece after the
    // final LF, so every output line, the last one too, ends in LF.
    const QList<QByteArray> lines = run.out.split('\n');
    // Four pieces also prove the CR of the first value was taken as part of its line end and not
    // as a line of its own.
    QCOMPARE(lines.size(), 4);
    // The enciphered form is read as Latin-1, since only ASCII text is expected there; deciphering
    // must give back the exact input, UTF-8 included.
    QCOMPARE(DecipherSetting(QString::fromLatin1(lines[0])), QStringLiteral("ftp.example.org"));
    // An empty input line stays an empty output line and is not enciphered into anything.
    QCOMPARE(lines[1], QByteArray());
    // The Korean value with a space, a colon and a slash comes back whole after deciphering.
    QCOMPARE(DecipherSetting(QString::fromLatin1(lines[2])), QStringLiteral("비밀 pw:/x"));
    // The plain host name must not appear anywhere in the enciphered output.
    QVERIFY(!run.out.contains("example"));
    // A value on the command line would show in the process list.
    const Run refused = Start({QStringLiteral("encipher-setting"), QStringLiteral("secret")});
    // A value given as an argument is a usage error, exit code 2.
    QCOMPARE(refused.exitCode, 2);
    // Nothing is enciphered when the value came on the command line.
    QVERIFY(refused.out.isEmpty());
    // The error message must not echo the value either.
    QVERIFY(!refused.err.contains("secret"));
}

// Three ways of naming the input; the SAMPLE placeholder is swapped for m_sample in the test.
void TstCli::tsvMatchesFixture_data()
{
    // args is the command line without the binary path.
    QTest::addColumn<QStringList>("args");
    // viaStdin makes Start redirect the sample file into standard input.
    QTest::addColumn<bool>("viaStdin");
    // The file is named on the command line.
    QTest::newRow("file") << QStringList{QStringLiteral("parse"), QStringLiteral("SAMPLE")} << false;
    // A dash as the file name means standard input.
    QTest::newRow("dash reads stdin") << QStringList{QStringLiteral("parse"), QStringLiteral("-")} << true;
    // With no file at all, parse reads standard input too.
    QTest::newRow("no file reads stdin") << QStringList{QStringLiteral("parse")} << true;
}

// The fixture mixes CR LF and LF ends, a blank line, a line of spaces, a
// separator, Korean, a TAB, a backslash, a lone CR and a last line without end.
void TstCli::tsvMatchesFixture()
{
    // The data row's list is a copy, so replacing the placeholder in it does not touch the row.
    QFETCH(QStringList, args);
    QFETCH(bool, viaStdin);
    // Rows that read standard input have no SAMPLE, and the replacement then changes nothing.
    args.replaceInStrings(QStringLiteral("SAMPLE"), m_sample);
    // When viaStdin is false, Start writes empty bytes and closes standard input, so the tool can
    // only get the records from the named file.
    const Run run = Start(args, viaStdin ? m_sample : QString());
    // Each of the three ways must succeed.
    QCOMPARE(run.exitCode, 0);
    // Nothing may be written to standard error, not even a warning.
    QCOMPARE(run.err, QByteArray());
    // The output must be the fixture byte for byte, whichever way the input came in.
    QCOMPARE(run.out, ReadAll(TestData(QStringLiteral("cli_sample.tsv"))));
}

// Each row gives the parse options and the recids expected, which are also the 1-based line
// numbers of cli_sample.tsv.
void TstCli::filter_data()
{
    // options go between parse and the file name.
    QTest::addColumn<QStringList>("options");
    // recids are listed in the order the tool prints them.
    QTest::addColumn<QList<int>>("recids");
    // Builds a QStringList from UTF-8 C strings, so the Korean search text reaches the tool
    // intact.
    const auto args = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* a : list)
            out << QString::fromUtf8(a);
        return out;
    };
    // A Korean search text matches only record 3.
    QTest::newRow("Korean") << args({"--filter", "결제"}) << QList<int>{3};
    // Matching ignores letter case: the upper-case text finds record 2.
    QTest::newRow("other case") << args({"--filter", "START PROC"}) << QList<int>{2};
    // The --filter=TEXT form is the same as two arguments.
    QTest::newRow("= form") << args({"--filter=device"}) << QList<int>{6};
    // The sample's TAB is stored as two spaces, so the search must use two spaces to find record
    // 4.
    QTest::newRow("a TAB is stored as two spaces") << args({"--filter", "col1  col2"}) << QList<int>{4};
    // An underscore matches exactly one character, as in a LIKE pattern.
    QTest::newRow("_ is one character") << args({"--filter", "o_e"}) << QList<int>{5};
    // A percent sign matches any run of characters, as in a LIKE pattern.
    QTest::newRow("% is any run") << args({"--filter", "lone%dropped"}) << QList<int>{5};
    // The leading space is part of the search text and is not trimmed.
    QTest::newRow("leading space kept") << args({"--filter", " proc"}) << QList<int>{2};
    // When nothing matches, the expected output is empty.
    QTest::newRow("nothing passes") << args({"--filter", "no such text"}) << QList<int>{};
    // An empty search text is no filter at all, so all six records are printed.
    QTest::newRow("empty text filters nothing") << args({"--filter", ""}) << QList<int>{1, 2, 3, 4, 5, 6};
}

// Only the records that pass are printed, each with its own recid: the lines
// of the unfiltered fixture.
void TstCli::filter()
{
    // Both output forms are checked against the same recids.
    QFETCH(QStringList, options);
    QFETCH(QList<int>, recids);
    // Splitting the fixture on LF puts the line of record n at index n - 1.
    const QList<QByteArray> all = ReadAll(TestData(QStringLiteral("cli_sample.tsv"))).split('\n');
    QByteArray expected;
    // Builds the expected output from the fixture lines of the passing records, each ended by LF,
    // so recids are kept and not renumbered.
    for (int recid : recids)
        expected += all[recid - 1] + '\n';

    // The file is given after the options.
    const Run run = Start(QStringList{QStringLiteral("parse")} << options << m_sample);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // An exact match shows that the passing records keep their order and their bytes.
    QCOMPARE(run.out, expected);

    // The same records as JSON.
    const Run json =
        Start(QStringList{QStringLiteral("parse"), QStringLiteral("--json")} << options << m_sample);
    // The JSON form must succeed too.
    QCOMPARE(json.exitCode, 0);
    // JSON output is one object per line.
    const QList<QByteArray> objects = json.out.split('\n');
    // One more piece than records: the empty piece after the final LF, which for the "nothing
    // passes" row is the whole output.
    QCOMPARE(objects.size(), recids.size() + 1);
    for (qsizetype i = 0; i < recids.size(); ++i) {
        // Each line parses as its own JSON document.
        const QJsonObject record = QJsonDocument::fromJson(objects[i]).object();
        // Only the recid is compared here; the json test checks the other fields.
        QCOMPARE(record.value(QStringLiteral("recid")).toInt(), recids[i]);
    }
}

// The JSON form of the whole sample, field by field, against the TSV fixture.
void TstCli::json()
{
    const Run run = Start({QStringLiteral("parse"), QStringLiteral("--json"), m_sample});
    // The tool must succeed.
    QCOMPARE(run.exitCode, 0);
    // One object per line.
    const QList<QByteArray> lines = run.out.split('\n');
    // Seven pieces: six records and the empty piece after the final LF.
    QCOMPARE(lines.size(), 7);
    // The output ends with a line end.
    QVERIFY(lines.last().isEmpty());

    // The keys, in the column order of the TSV, so keys[f] names TSV column f.
    const QStringList keys = {QStringLiteral("recid"), QStringLiteral("level"), QStringLiteral("time"),
                              QStringLiteral("pid"),   QStringLiteral("app"),   QStringLiteral("tag"),
                              QStringLiteral("text")};
    // Each TSV line of the expected output, unescaped, is the record.
    const QList<QByteArray> expected = ReadAll(TestData(QStringLiteral("cli_sample.tsv"))).split('\n');
    // One pass per record of the sample.
    for (int i = 0; i < 6; ++i) {
        // error receives the parse result of each line.
        QJsonParseError error;
        // The line parses on its own.
        const QJsonDocument doc = QJsonDocument::fromJson(lines[i], &error);
        // A line that does not parse is shown in the failure message.
        QVERIFY2(error.error == QJsonParseError::NoError, lines[i].constData());
        // Each line holds an object.
        const QJsonObject record = doc.object();
        // Exactly the seven keys, no more.
        QCOMPARE(record.keys().size(), keys.size());
        // The TSV fields of the same record, cut at TAB.
        const QList<QByteArray> fields = expected[i].split('\t');
        // recid is a JSON number, not a string, so it is checked apart from the other keys.
        QCOMPARE(record.value(QStringLiteral("recid")).toInt(), i + 1);
        // Starts at 1 because column 0, the recid, was just checked.
        for (int f = 1; f < keys.size(); ++f) {
            // The TSV field read as UTF-8, for comparison with the JSON string.
            QString value = QString::fromUtf8(fields[f]);
            // The TSV writes a backslash as two; undoing that is the only change the test makes
            // before comparing, so the sample's other fields must read the same in both forms.
            value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            // Every other field, empty ones included, is a JSON string.
            QCOMPARE(record.value(keys[f]).toString(), value);
        }
    }
}

// Bytes the JSON writer has to escape or replace, read from standard input.
void TstCli::jsonEscapes()
{
    // The input line has a tag of T followed by \x01, and text with control bytes, a quote, a
    // backslash, a byte \xff, a truncated three-byte sequence and Korean.
    const Run run = Start({QStringLiteral("parse"), QStringLiteral("--json")}, {},
                          QByteArray("D/T\x01(1): a\x01\x1f\"q\"\\ \xff\xe2\x82 한\n"));
    // The tool must succeed.
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("\\u0001") && run.out.contains("\\u001f"), run.out.constData());
    // error receives the parse result.
    QJsonParseError error;
    // The output is a single line holding a single object.
    const QJsonObject record = QJsonDocument::fromJson(run.out, &error).object();
    // The escaped output must still be valid JSON.
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The tag's trailing \x01 is trimmed, leaving T, since trailing codes of 32 or less are
    // dropped.
    QCOMPARE(record.value(QStringLiteral("tag")).toString(), QStringLiteral("T"));
    // In the text, each invalid byte becomes one replacement character U+FFFD: three for \xff and
    // the two bytes of the truncated sequence; the quote and the backslash come back unchanged
    // after JSON decoding.
    QCOMPARE(record.value(QStringLiteral("text")).toString(),
             QString::fromUtf8("a\x01\x1f\"q\"\\ \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd 한"));
}

namespace {

// The input line of a record with level I, pid 1, no time, and what each
// format prints for it, given the tag and text as each format writes them.
QByteArray Line(const QByteArray& tag, const QByteArray& text)
{
    // The pid field is padded as logcat pads it; the tool must drop the space.
    return "I/" + tag + "( 1): " + text;
}
// Columns are recid 1, level I, an empty time, pid 1, an empty app, the tag and the text, each
// separated by TAB.
QByteArray TsvLine(const QByteArray& tag, const QByteArray& text)
{
    // The TAB and LF written here are real separators; only the tag and text arguments carry the
    // format's escapes.
    return "1\tI\t\t1\t\t" + tag + '\t' + text + '\n';
}
// pid is written as a JSON string and recid as a number; the keys follow the order the tool uses.
QByteArray JsonLine(const QByteArray& tag, const QByteArray& text)
{
    // A raw literal, so the quotes around the fields need no escaping here; the text is followed
    // by the closing quote, the brace and LF.
    return R"({"recid":1,"level":"I","time":"","pid":"1","app":"","tag":")" + tag + R"(","text":")" + text +
           "\"}\n";
}

} // namespace

// Each row gives one device line and the exact TSV and JSON the tool prints for it, read either by
// parse or by a capture.
void TstCli::controlBytes_data()
{
    // viaCapture sends the line through the fake bridge's logcat instead of standard input.
    QTest::addColumn<bool>("viaCapture");
    // line is the input without its line end.
    QTest::addColumn<QByteArray>("line");
    // tsv and json are the full expected output, line end included.
    QTest::addColumn<QByteArray>("tsv");
    QTest::addColumn<QByteArray>("json");

    // A row is built from the tag and text as the device sends them and as each format writes
    // them.
    const auto row = [](const char* name, bool viaCapture, const QByteArray& tag, const QByteArray& text,
                        const QByteArray& tsvTag, const QByteArray& tsvText, const QByteArray& jsonTag,
                        const QByteArray& jsonText) {
        // The row name is also the test's data tag in failures.
        QTest::newRow(name) << viaCapture << Line(tag, text) << TsvLine(tsvTag, tsvText)
                            << JsonLine(jsonTag, jsonText);
    };
    // Values end in a printable character: trailing codes <= 32 are trimmed.
    row("colour and window title", false, "T", "\x1b[31mred\x1b[0m \x1b]0;owned\x07 x", "T",
        R"(\x1b[31mred\x1b[0m \x1b]0;owned\x07 x)", "T", R"(\u001b[31mred\u001b[0m \u001b]0;owned\u0007 x)");
    // The length 7 keeps the NUL inside the array; DEL, 0x7f, is escaped although it is above
    // 0x20.
    row("NUL, BEL, DEL", false, "T", QByteArray("a\0b\x07z\x7fz", 7), "T", R"(a\x00b\x07z\x7fz)", "T",
        R"(a\u0000b\u0007z\u007fz)");
    row("other control bytes", false, "T", "a\x01\x08\x0b\x0c\x0e\x1fz", "T", R"(a\x01\x08\x0b\x0c\x0e\x1fz)",
        "T", R"(a\u0001\b\u000b\f\u000e\u001fz)");
    // U+009B is a one-character CSI; U+00A0 and up are text.
    row("C1 controls", false, "T", "\xc2\x80 \xc2\x9bJ \xc2\x9f \xc2\xa0\xc2\xa9", "T",
        "\\u0080 \\u009bJ \\u009f \xc2\xa0\xc2\xa9", "T", "\\u0080 \\u009bJ \\u009f \xc2\xa0\xc2\xa9");
    // Far from the start, past the eight-byte fast path, at differing offsets.
    row("inside long plain runs", false, "T", "0123456789\x01ghijklmnopqrstuvw\x7fxyz ghijklmnop\xc2\x9bz",
        "T", R"(0123456789\x01ghijklmnopqrstuvw\x7fxyz ghijklmnop\u009bz)", "T",
        R"(0123456789\u0001ghijklmnopqrstuvw\u007fxyz ghijklmnop\u009bz)");
    // A broken sequence still never hides the control byte after it.
    row("invalid UTF-8 before a control", false, "T", "a\xc2\x1bz\xe2\x82\x1bz\x9bz", "T",
        "a\xc2\\x1bz\xe2\x82\\x1bz\x9bz", "T",
        "a\xef\xbf\xbd\\u001bz\xef\xbf\xbd\xef\xbf\xbd\\u001bz\xef\xbf\xbdz");
    // TSV doubles the backslash and leaves the quotes; JSON escapes both; the Korean text is raw
    // in each.
    row("Korean, backslash, quote", false, "T", "한국어 \\ \"q\"", "T", R"(한국어 \\ "q")", "T",
        R"(한국어 \\ \"q\")");
    // In the tag, a TAB and an ESC are written as escapes, so the tag cannot add a TSV column.
    row("TAB and ESC in the tag", false, "a\tb\x1bz", "x", R"(a\tb\x1bz)", "x", R"(a\tb\u001bz)", "x");
    // A capture keeps a CR inside a line, and prints through its own record path.
    row("capture: CR, ESC, C1", true, "T", "a\rb\x1b[2Jc\xc2\x9bz\\e", "T", R"(a\rb\x1b[2Jc\u009bz\\e)", "T",
        R"(a\rb\u001b[2Jc\u009bz\\e)");
}

// A device's text never reaches the terminal raw: the exact output of both
// formats, and no byte below 0x20 in TSV but the separators and the line end.
void TstCli::controlBytes()
{
    // Which path reads the line.
    QFETCH(bool, viaCapture);
    // The device line itself.
    QFETCH(QByteArray, line);
    // Expected TSV.
    QFETCH(QByteArray, tsv);
    // Expected JSON.
    QFETCH(QByteArray, json);

    // Made for every row; it is only set up and used when viaCapture is set.
    TFakeBridge bridge;
    // Empty for parse rows, so the tool inherits the test's environment.
    QProcessEnvironment env;
    // parse reads standard input for these rows, since no file is named.
    QStringList args{QStringLiteral("parse")};
    // Only the capture row goes through the bridge.
    if (viaCapture) {
        // Fails with the bridge's message when the fake bridge binary is absent.
        QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
        // The bridge's scenario and log files must be usable.
        QVERIFY(bridge.IsValid());
        QByteArray escaped; // every byte as \xHH, so the scenario holds any
        for (const char c : line)
            escaped += "\\x" + QByteArray(1, c).toHex();
        // The scenario lists one device, gives a ps with only a header so no application name is
        // known, and has logcat send the escaped line ended by CR LF.
        QVERIFY(bridge.WriteScenario("[devices]\nout List of devices attached\\nemu\\tdevice\\n\\n\n"
                                     "[shell ps]\nout USER PID PPID VSIZE RSS WCHAN PC NAME\\r\\n\n"
                                     "[logcat]\nout " +
                                     escaped + "\\r\\n\n"));
        // The whole system environment is kept, so the tool still finds everything else it needs.
        env = QProcessEnvironment::systemEnvironment();
        // Points the fake bridge at this test's scenario.
        env.insert(QStringLiteral("TESSAVIEW_FAKEADB_SCENARIO"), bridge.ScenarioPath());
        // capture reads from the bridge found in that folder.
        args = QStringList{QStringLiteral("capture"), QStringLiteral("--adb-path"), TFakeBridge::Folder()};
    }

    // The fake bridge's logcat ends by itself, which a capture reports.
    const int done = viaCapture ? 3 : 0;
    // The same bytes go to standard input for both paths; parse reads them, and the capture's
    // expected output comes from the bridge's line.
    const Run asTsv = Start(args, {}, line + '\n', env);
    // 3 for the capture, whose logcat ended by itself; 0 for parse.
    QCOMPARE(asTsv.exitCode, done);
    // The whole TSV output, byte for byte.
    QCOMPARE(asTsv.out, tsv);
    // Scans every byte of the TSV output.
    for (qsizetype i = 0; i < asTsv.out.size(); ++i) {
        const uchar c = uchar(asTsv.out[i]);
        // Below 0x20, only a TAB separator or the final LF may appear; the message names the
        // offending byte in hex and its offset.
        QVERIFY2(c >= 0x20 || c == '\t' || (c == '\n' && i == asTsv.out.size() - 1),
                 qPrintable(QStringLiteral("byte 0x%1 at %2").arg(c, 2, 16, QLatin1Char('0')).arg(i)));
    }
    // Exactly six TABs, so seven fields, proving no TAB from the tag or text was left unescaped.
    QCOMPARE(asTsv.out.count('\t'), 6);

    // Appending to args is fine here, since this is the last run that uses it.
    const Run asJson = Start(args << QStringLiteral("--json"), {}, line + '\n', env);
    // The same exit code as the TSV run.
    QCOMPARE(asJson.exitCode, done);
    // The whole JSON output, byte for byte.
    QCOMPARE(asJson.out, json);
    QJsonParseError error;
    // Parsing the output checks that the escapes form valid JSON.
    QJsonDocument::fromJson(asJson.out, &error);
    // Any parse error fails the row.
    QCOMPARE(error.error, QJsonParseError::NoError);
}

// Records are printed in batches; their numbers still run 1..N over the input.
void TstCli::numbersRunOverBatches()
{
    // The input has to be a named file, since the file is passed on the command line.
    QTemporaryFile file;
    // open creates the file on disk.
    QVERIFY(file.open());
    // 70000 records go past 65536, one more than the largest index checked below.
    const int count = 70000;
    // All the lines are gathered before they are written.
    QByteArray data;
    for (int i = 1; i <= count; ++i)
        data += "01-15 13:45:07.123 I/Bulk( 1): line " + QByteArray::number(i) + "\r\n";
    // The lines end in CR LF, which parse must strip.
    file.write(data);
    // Closing flushes the data before the tool reads the file.
    file.close();
    // parse reads the file by name.
    const Run run = Start({QStringLiteral("parse"), file.fileName()});
    // The tool must succeed.
    QCOMPARE(run.exitCode, 0);
    // One piece per record, plus the empty piece after the final LF.
    const QList<QByteArray> lines = run.out.split('\n');
    // 70001 pieces mean 70000 records.
    QCOMPARE(lines.size(), count + 1);
    // The first record, the records on each side of index 65535/65536, and the last record.
    for (int i : {0, 65535, 65536, count - 1}) {
        // Record at index i has recid i + 1, so numbering does not restart after a batch.
        const QByteArray n = QByteArray::number(i + 1);
        // The pid's padding space is gone and the app field is empty.
        QCOMPARE(lines[i], n + "\tI\t01-15 13:45:07.123\t1\t\tBulk\tline " + n);
    }
}

// Each row gives parse options, the input bytes, and the exact TSV expected.
void TstCli::formats_data()
{
    // Extra parse options; the input comes on standard input.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");

    // Threadtime lines with a separator, CR LF ends, and a TAB in the first message.
    const QByteArray threadTime = "--------- beginning of main\r\n"
                                  "12-13 04:12:53.123  1702  2395 D WindowManager: a\tb\r\n"
                                  "12-13 04:12:53.124  1702  2395 I WindowManager: c\r\n";
    // Detection: the separator becomes a record with only its recid and text; the pid 1702 is
    // kept, the 2395 after it is not printed, and the TAB becomes two spaces.
    QTest::newRow("threadtime detected")
        << QStringList() << threadTime
        << QByteArray("1\t\t\t\t\t\t--------- beginning of main\n"
                      "2\tD\t12-13 04:12:53.123\t1702\t\tWindowManager\ta  b\n"
                      "3\tI\t12-13 04:12:53.124\t1702\t\tWindowManager\tc\n");
    // RAW in upper case is accepted; each line is kept whole as text, and its level, time, pid and
    // tag fields stay empty.
    QTest::newRow("threadtime read as raw")
        << QStringList{QStringLiteral("--format"), QStringLiteral("RAW")} << threadTime
        << QByteArray("1\t\t\t\t\t\t--------- beginning of main\n"
                      "2\t\t\t\t\t\t12-13 04:12:53.123  1702  2395 D WindowManager: a  b\n"
                      "3\t\t\t\t\t\t12-13 04:12:53.124  1702  2395 I WindowManager: c\n");
    // A long-format header sets level, time, pid and tag; its message lines are joined with an
    // escaped \n, the leading TAB becomes two spaces, and the blank line ends the record.
    QTest::newRow("long, --format=long")
        << QStringList{QStringLiteral("--format=long")}
        << QByteArray("[ 12-13 04:12:53.123  1702: 2395 E/AndroidRuntime ]\nFATAL EXCEPTION: main\n"
                      "\tat com.example.Main\n\n")
        << QByteArray("1\tE\t12-13 04:12:53.123\t1702\t\tAndroidRuntime\t"
                      "FATAL EXCEPTION: main\\n  at com.example.Main\n");
}

// The whole input path of the command: detection, --format, records printed.
void TstCli::formats()
{
    // Options are passed before any input source; no file is named, so standard input is read.
    QFETCH(QStringList, options);
    // Written to standard input.
    QFETCH(QByteArray, input);
    // The exact TSV expected.
    QFETCH(QByteArray, out);
    // The command is parse followed by the options.
    const Run run = Start(QStringList{QStringLiteral("parse")} + options, {}, input);
    // Checked before the exit code, so a failure shows the tool's message first.
    QCOMPARE(run.err, QByteArray());
    // The tool must succeed.
    QCOMPARE(run.exitCode, 0);
    // Byte-for-byte match.
    QCOMPARE(run.out, out);
}

// Each row gives options for parse --crashes, the input, and the recids printed.
void TstCli::crashes_data()
{
    // Options added after --crashes.
    QTest::addColumn<QStringList>("options");
    // Read from standard input.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<int>>("recids"); // printed, in order

    // Builds a brief-with-time line; the pid is right-justified to five columns, so 7 becomes "
    // 7" as logcat writes it.
    const auto line = [](const char* level, const char* tag, int pid, const QByteArray& text) {
        return "01-02 10:00:00.000 " + QByteArray(level) + "/" + tag + "(" +
               QByteArray::number(pid).rightJustified(5) + "): " + text + "\r\n";
    };
    // Record 2 starts a group that takes records 3 and 4 of pid 7 and ends at record 5 of pid 612;
    // record 7 starts another group, and record 8, of pid 10, is printed as a start of its own.
    // With --filter a, records 1, 5 and 8 are dropped first, so record 6 follows record 4 in the
    // group: 2, 3, 4, 6, 7.
    const QByteArray javaCrash = line("D", "A", 7, "before") +                             // 1
                                 line("E", "AndroidRuntime", 7, "FATAL EXCEPTION: main") + // 2
                                 line("E", "AndroidRuntime", 7, "java.lang.Error") +       // 3
                                 line("I", "Other", 7, "same pid goes on") +               // 4
                                 line("I", "System", 612, "system event") +                // 5
                                 line("I", "Other", 7, "after the group") +                // 6
                                 line("F", "libc", 9, "Fatal signal 6 (SIGABRT)") +        // 7
                                 line("F", "DEBUG", 10, "*** *** *** *** *** ***");        // 8
    // Record 1 comes before any start and record 6 comes after the group has ended, so neither is
    // printed.
    QTest::newRow("each crash with its pid's records until another pid")
        << QStringList() << javaCrash << QList<int>{2, 3, 4, 7, 8};
    // Record 5 has no "a": the group goes on over it.
    QTest::newRow("the search box's filter first")
        << QStringList{QStringLiteral("--filter"), QStringLiteral("a")} << javaCrash
        << QList<int>{2, 3, 4, 6, 7};

    // The first line of a group of one pid and tag followed by 250 more of the same.
    QByteArray flood = line("E", "ActivityManager", 612, "ANR in com.example.app");
    // 250 detail lines make 251 records in a single group.
    for (int i = 0; i < 250; ++i)
        flood += line("E", "ActivityManager", 612, "detail " + QByteArray::number(i));
    // The expected records are 1 to 200.
    QList<int> first200;
    for (int i = 1; i <= 200; ++i)
        first200 << i;
    // The group stops after 200 records, its start included.
    QTest::newRow("200 records a crash at most") << QStringList() << flood << first200;

    // The store is printed and emptied in batches of 32768 lines; a group goes on over the cut.
    QByteArray batches;
    // Records 1 to 32766 are filler, so the start is record 32767 and the batch of 32768 ends
    // right after record 32768.
    for (int i = 0; i < 32766; ++i)
        batches += line("I", "Fill", 1, "x");
    // The crash start is record 32767, with pid 5.
    batches += line("E", "AndroidRuntime", 5, "FATAL EXCEPTION: main");
    // Records 32768 to 32771 continue the crash group with the same pid.
    for (int i = 0; i < 4; ++i)
        batches += line("E", "AndroidRuntime", 5, "at " + QByteArray::number(i));
    // Record 32772, of another pid, ends the group.
    batches += line("I", "Fill", 1, "x");
    // The group is printed whole: 32767, the last record of the first batch, and three records of
    // the second.
    QTest::newRow("a group over a batch boundary")
        << QStringList() << batches << QList<int>{32767, 32768, 32769, 32770, 32771};
}

void TstCli::crashes()
{
    // Options added after --crashes.
    QFETCH(QStringList, options);
    // Written to standard input.
    QFETCH(QByteArray, input);
    // The recids expected, in order.
    QFETCH(QList<int>, recids);
    // The options come before the dash, so they are parsed as options and the dash names standard
    // input.
    const Run run = Start(QStringList{QStringLiteral("parse"), QStringLiteral("--crashes")} + options +
                              QStringList{QStringLiteral("-")},
                          QString(), input);
    // The tool must succeed.
    QCOMPARE(run.exitCode, 0);
    // The recid of each printed row is the text before the first TAB.
    QList<int> printed;
    for (const QByteArray& row : run.out.split('\n'))
        if (!row.isEmpty())
            printed << row.left(row.indexOf('\t')).toInt();
    // Same records, in the same order.
    QCOMPARE(printed, recids);

    // A group is the records after a start in log order: no other order.
    const Run sorted = Start({QStringLiteral("parse"), QStringLiteral("--crashes"), QStringLiteral("--sort"),
                              QStringLiteral("pid"), QStringLiteral("-")},
                             QString(), input);
    // A usage error, not a silent choice between the two.
    QCOMPARE(sorted.exitCode, 2);
    // The message names both options and ends in LF.
    QVERIFY(sorted.err.startsWith("tessaview-cli: --crashes cannot be combined with --sort\n"));
}

// --stats prints the table's memory instead of the records, as the status bar says it.
void TstCli::stats()
{
    // 20000 short records, held in memory since they come from standard input.
    QByteArray input;
    for (int i = 0; i < 20000; ++i)
        input += "01-15 13:45:07.123 I/Tag( 12): message " + QByteArray::number(i) + '\n';
    // --stats is given with the dash for standard input.
    const Run run =
        Start({QStringLiteral("parse"), QStringLiteral("--stats"), QStringLiteral("-")}, QString(), input);
    // The tool must succeed.
    QCOMPARE(run.exitCode, 0);
    // One line only: a size in MB with at most one decimal, then a ratio with two decimals, in the
    // Korean wording of the window's status bar.
    QVERIFY2(QRegularExpression(QStringLiteral("^메모리 \\d+(\\.\\d)? MB \\(텍스트의 \\d+\\.\\d\\d배\\)\n$"))
                 .match(QString::fromUtf8(run.out))
                 .hasMatch(),
             run.out.constData());

    // A file is read in place, as the window opens it: its text is not held,
    // and what a sort prints is what it prints from standard input.
    QTemporaryDir dir;
    // The file holds the 20000 records and one more with a TAB.
    const QString path = dir.filePath(QStringLiteral("in.log"));
    // Written through QFile so the bytes land unchanged.
    QFile file(path);
    // The file must be written.
    QVERIFY(file.open(QIODevice::WriteOnly) &&
            file.write(input + "01-15 13:45:07.123 I/Tag( 12): a\tTAB\n") > 0);
    // Closing flushes the data before the tool reads the file.
    file.close();
    // Reads the two-decimal ratio; an output without it gives -1, which fails the checks below.
    const auto ratio = [](const QByteArray& out) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("텍스트의 (\\d+\\.\\d\\d)배")).match(QString::fromUtf8(out));
        return m.hasMatch() ? m.captured(1).toDouble() : -1;
    };
    // --stats on the file itself, named on the command line.
    const Run inPlace = Start({QStringLiteral("parse"), QStringLiteral("--stats"), path});
    // The tool must succeed.
    QCOMPARE(inPlace.exitCode, 0);
    // Reading the file in place must take less than half the ratio of reading standard input.
    QVERIFY2(ratio(inPlace.out) >= 0 && ratio(inPlace.out) < ratio(run.out) / 2, inPlace.out.constData());
    // A descending text sort, run once on the file and once on standard input.
    const QStringList sorted{QStringLiteral("parse"), QStringLiteral("--sort"), QStringLiteral("text:desc")};
    // The file named on the command line.
    const Run fromFile = Start(sorted + QStringList{path});
    // The same file redirected into standard input.
    const Run fromStdin = Start(sorted + QStringList{QStringLiteral("-")}, path);
    // The tool must succeed.
    QCOMPARE(fromFile.exitCode, 0);
    // 20001 lines: the 20000 records and the one with the TAB.
    QVERIFY(fromFile.out.count('\n') == 20001);
    // Both runs must print the same bytes, the TAB record included.
    QCOMPARE(fromFile.out, fromStdin.out);
}

namespace {

// The FilterString of criteria that are switched on.
QString CriteriaValue(TFilterGroup root, bool active = true)
{
    // A fresh TFilterCriteria holding only the given root and switch.
    TFilterCriteria criteria;
    criteria.root = std::move(root);
    criteria.active = active;
    // This string is what --criteria takes on the command line.
    return criteria.ToFilterString();
}

// The last two fields of TFilterItem keep their defaults.
TFilterItem Item(LogField column, FilterOperator op, const QString& value)
{
    // Fills the column, the operator and the value.
    return TFilterItem{column, op, value, {}, {}};
}

} // namespace

void TstCli::criteriaAndSort_data()
{
    // Options passed to parse.
    QTest::addColumn<QStringList>("options");
    // recids printed, in the expected order.
    QTest::addColumn<QList<int>>("recids");
    // Turns a filter tree into the --criteria option and its value.
    const auto criteria = [](TFilterGroup root, bool active = true) {
        return QStringList{QStringLiteral("--criteria"), CriteriaValue(std::move(root), active)};
    };
    using F = LogField;
    using O = FilterOperator;
    // The sample: 1 a separator, 2 D 345 ActivityManager, 3 I 1234 결제모듈,
    // 4 W 77 "Tag With Space", 5 E 9 NoTime, 6 a line without level, pid or tag.
    QTest::newRow("criteria: level") << criteria({FilterJoin::And, {Item(F::Level, O::Equal, "E")}})
                                     << QList<int>{5};
    // Pid is compared as a number: 345 and 1234 are greater than 100, while 77 is not, although
    // "77" sorts after "100" as text.
    QTest::newRow("criteria: pid as a number")
        << criteria({FilterJoin::And, {Item(F::Pid, O::Greater, "100")}}) << QList<int>{2, 3};
    // An OR of two LIKE items: a tag ending in Space gives record 4, and a text starting with the
    // Korean word gives record 3.
    QTest::newRow("criteria: OR of LIKEs")
        << criteria({FilterJoin::Or, {Item(F::Tag, O::Like, "%Space"), Item(F::Text, O::Like, "결제%")}})
        << QList<int>{3, 4};
    // recid can be filtered too: at least 2 and less than 4 gives 2 and 3.
    QTest::newRow("criteria: recid")
        << criteria({FilterJoin::And, {Item(F::RecId, O::GreaterOrEqual, "2"), Item(F::RecId, O::Less, "4")}})
        << QList<int>{2, 3};
    // The same level criteria switched off let all six records through.
    QTest::newRow("criteria switched off")
        << criteria({FilterJoin::And, {Item(F::Level, O::Equal, "E")}}, false)
        << QList<int>{1, 2, 3, 4, 5, 6};
    // "Hex:" with no digits is an empty criteria string, and every record passes.
    QTest::newRow("criteria: Hex: alone")
        << QStringList{"--criteria", "Hex:"} << QList<int>{1, 2, 3, 4, 5, 6};
    // Ascending numeric pid: records 1 and 6 have no pid and come first in recid order, then 9,
    // 77, 345, 1234.
    QTest::newRow("sort pid") << QStringList{"--sort", "pid"} << QList<int>{1, 6, 5, 4, 2, 3};
    // Descending: the numbers from largest down, then the two empty pids, still 1 before 6.
    QTest::newRow("sort pid:desc") << QStringList{"--sort", "pid:desc"} << QList<int>{3, 2, 4, 5, 1, 6};
    // --sort=tag is the same as two arguments; the empty tags come first, then ActivityManager,
    // NoTime, Tag With Space and the Korean tag.
    QTest::newRow("sort=tag") << QStringList{"--sort=tag"} << QList<int>{1, 6, 2, 5, 4, 3};
    // The column name and direction are read without regard to letter case.
    QTest::newRow("sort TEXT:DESC") << QStringList{"--sort", "TEXT:DESC"} << QList<int>{3, 6, 5, 4, 2, 1};
    // A descending recid sort gives the input order reversed.
    QTest::newRow("sort recid:desc") << QStringList{"--sort", "recid:desc"} << QList<int>{6, 5, 4, 3, 2, 1};
    // Level not empty drops records 1 and 6; the tag sort descending then gives 3, 4, 5, 2.
    QTest::newRow("criteria and sort")
        << criteria({FilterJoin::And, {Item(F::Level, O::NotEqual, "")}}) + QStringList{"--sort", "tag:desc"}
        << QList<int>{3, 4, 5, 2};
    // --filter e lets 1, 2, 5 and 6 through; the criteria then take 2 and 5.
    QTest::newRow("filter and criteria")
        << QStringList{"--filter", "E"} + criteria({FilterJoin::And, {Item(F::Level, O::NotEqual, "")}})
        << QList<int>{2, 5};
    // Option order does not matter: the filter leaves 1, 2, 5 and 6, the criteria keep 2 and 5,
    // and the tag sort puts NoTime before ActivityManager.
    QTest::newRow("filter, criteria and sort")
        << criteria({FilterJoin::And, {Item(F::Level, O::NotEqual, "")}}) +
               QStringList{"--sort", "tag:desc", "--filter=e"}
        << QList<int>{5, 2};
}

// Only the records that pass, as parse prints them, keeping their recid, in
// the table's order.
void TstCli::criteriaAndSort()
{
    // Options passed to parse.
    QFETCH(QStringList, options);
    // recids expected, in order.
    QFETCH(QList<int>, recids);
    // Line n - 1 of the fixture is the TSV of record n.
    const QList<QByteArray> lines = ReadAll(TestData(QStringLiteral("cli_sample.tsv"))).split('\n');
    QByteArray expected;
    // Builds the expected output from whole fixture lines, so filtered and sorted records keep
    // their recids.
    for (int id : recids)
        expected += lines.at(id - 1) + '\n';

    // The file name comes after the options.
    const Run run = Start(QStringList{QStringLiteral("parse")} + options + QStringList{m_sample});
    // Nothing on standard error.
    QCOMPARE(run.err, QByteArray());
    // The tool must succeed.
    QCOMPARE(run.exitCode, 0);
    // Exact bytes and order.
    QCOMPARE(run.out, expected);

    // The JSON run reads the sample from standard input, so the same options are checked on that
    // path too.
    const Run json =
        Start(QStringList{QStringLiteral("parse"), QStringLiteral("--json")} + options, m_sample);
    // The JSON run must succeed.
    QCOMPARE(json.exitCode, 0);
    QList<int> printed;
    // The recid of each JSON line, skipping the empty piece after the final LF.
    for (const QByteArray& line : json.out.split('\n')) {
        if (!line.isEmpty())
            printed << QJsonDocument::fromJson(line).object().value(QStringLiteral("recid")).toInt();
    }
    // The JSON order must match the TSV order.
    QCOMPARE(printed, recids);
}

// Past one batch of the reader: the criteria apply to every batch, and a
// sort orders the whole input.
void TstCli::criteriaAndSortOverBatches()
{
    // The input has to be a named file.
    QTemporaryFile file;
    // open creates the file on disk.
    QVERIFY(file.open());
    // 70000 records, more than one batch.
    const int count = 70000;
    QByteArray data;
    // The tag cycles over Bulk1, Bulk2, Bulk0, since it is taken from i mod 3.
    for (int i = 1; i <= count; ++i)
        data += "01-15 13:45:07.123 I/Bulk" + QByteArray::number(i % 3) + "( 1): line " +
                QByteArray::number(i) + "\n";
    // Written in one go.
    file.write(data);
    // Closing flushes the data before the tool reads the file.
    file.close();
    // Drops every record whose recid is a multiple of 3.
    const QString notBulk0 = CriteriaValue(
        {FilterJoin::And, {Item(LogField::Tag, FilterOperator::NotEqual, QStringLiteral("Bulk0"))}});
    // The criteria and the sort on the same run.
    const Run run = Start({QStringLiteral("parse"), QStringLiteral("--criteria"), notBulk0,
                           QStringLiteral("--sort"), QStringLiteral("tag:desc"), file.fileName()});
    // The tool must succeed.
    QCOMPARE(run.exitCode, 0);
    // Pieces cut on LF.
    const QList<QByteArray> lines = run.out.split('\n');
    // Bulk2 (2, 5, ... 69998), then Bulk1 (1, 4, ... 70000); none of Bulk0.
    QCOMPARE(lines.size(), 46667 + 1);
    // 70000 minus 23333 multiples of 3 leaves 46667 records: Bulk2 has 23333 of them, so indexes 0
    // to 23332, and Bulk1 has 23334, indexes 23333 to 46666. Records of the same tag stay in recid
    // order even in a descending sort.
    QVERIFY(lines.first().startsWith("2\tI\t"));
    // Last Bulk2 record.
    QVERIFY(lines.at(23332).startsWith("69998\t"));
    // First Bulk1 record.
    QVERIFY(lines.at(23333).startsWith("1\tI\t"));
    // Last Bulk1 record.
    QVERIFY(lines.at(46666).startsWith("70000\t"));
    // Sample rows from both tag groups and both sides of the change.
    for (int i : {0, 100, 23332, 23333, 40000, 46666}) {
        // Fields of a sampled row.
        const QList<QByteArray> fields = lines.at(i).split('\t');
        // No record with a recid that is a multiple of 3 got through.
        QVERIFY(fields.at(0).toInt() % 3 != 0);
        // Field 5 is the tag, which must agree with the recid it came from.
        QCOMPARE(fields.at(5), "Bulk" + QByteArray::number(fields.at(0).toInt() % 3));
    }

    // The same criteria without a sort keep input order.
    const Run unsorted =
        Start({QStringLiteral("parse"), QStringLiteral("--criteria"), notBulk0, file.fileName()});
    // The tool must succeed.
    QCOMPARE(unsorted.exitCode, 0);
    // Pieces cut on LF.
    const QList<QByteArray> inOrder = unsorted.out.split('\n');
    // Same count without the sort.
    QCOMPARE(inOrder.size(), 46667 + 1);
    // 65536 minus its 21845 multiples of 3 gives 43691 records up to 65536, so it sits at index
    // 43690; 65537 is not a multiple of 3 and follows it.
    QVERIFY(inOrder.at(43690).startsWith("65536\t")); // across the batch boundary, in input order
    QVERIFY(inOrder.at(43691).startsWith("65537\t"));
}

void TstCli::convertSlices_data()
{
    // Options for both convert and parse.
    QTest::addColumn<QStringList>("options");
    // All the sample, in file order.
    QTest::newRow("everything, file order") << QStringList{};
    // A numeric pid sort.
    QTest::newRow("sort pid:desc") << QStringList{"--sort", "pid:desc"};
    // A text filter.
    QTest::newRow("filter") << QStringList{"--filter", "E"};
    // Criteria and a sort together.
    QTest::newRow("criteria and sort") << QStringList{
        "--criteria", CriteriaValue({FilterJoin::And, {Item(LogField::Level, FilterOperator::NotEqual, "")}}),
        "--sort", "tag:desc"};
}

// convert saves the slice that parse prints: loading its file gives the same
// messages in the same order.
void TstCli::convertSlices()
{
    // The same options are given to convert and to parse.
    QFETCH(QStringList, options);
    // The text column of each row, so only the messages are compared; value gives an empty field
    // for a short row.
    const auto texts = [](const QByteArray& tsv) {
        QList<QByteArray> out;
        for (const QByteArray& line : tsv.split('\n')) {
            if (!line.isEmpty())
                out << line.split('\t').value(6);
        }
        return out;
    };
    // The temporary folder receives the converted file.
    QTemporaryDir dir;
    // The OUT path.
    const QString saved = dir.filePath(QStringLiteral("saved.log"));
    // convert takes the options, then IN, then OUT.
    const Run convert =
        Start(QStringList{QStringLiteral("convert")} + options + QStringList{m_sample, saved});
    // Nothing on standard error.
    QCOMPARE(convert.err, QByteArray());
    // The tool must succeed.
    QCOMPARE(convert.exitCode, 0);
    // What convert writes is -v time text, whatever detection would make of an odd slice.
    const Run reloaded =
        Start({QStringLiteral("parse"), QStringLiteral("--format"), QStringLiteral("time"), saved});
    // The slice that parse prints directly from the sample with the same options.
    const Run direct = Start(QStringList{QStringLiteral("parse")} + options + QStringList{m_sample});
    // The reload must succeed.
    QCOMPARE(reloaded.exitCode, 0);
    // An empty result would make the comparison below pass trivially.
    QVERIFY(!texts(direct.out).isEmpty());
    // Same messages, same order.
    QCOMPARE(texts(reloaded.out), texts(direct.out));
    // The written file ends its last line with CR LF.
    QVERIFY(ReadAll(saved).endsWith("\r\n"));
}

void TstCli::convertContent()
{
    // Standard input to standard output; the separator first is written alone.
    const Run run = Start({QStringLiteral("convert"), QStringLiteral("-"), QStringLiteral("-")}, QString(),
                          "--------- beginning of main\n"
                          "01-15 13:45:07.123 D/ActivityManager(  345): Start proc\r\n\n"
                          "W/한글( 7): 한국어\r");
    // Nothing on standard error.
    QCOMPARE(run.err, QByteArray());
    // The tool must succeed.
    QCOMPARE(run.exitCode, 0);
    // Every line ends in CR LF, the blank input line gives no line, the pid padding is dropped,
    // and the record without a time starts with a space where the time would go; the lone CR at
    // the end counts as a line end.
    QCOMPARE(run.out, QByteArray("--------- beginning of main\r\n"
                                 "01-15 13:45:07.123 D/ActivityManager(345): Start proc\r\n"
                                 " W/한글(7): 한국어\r\n"));

    // The same file in and out: replaced only once written whole.
    QTemporaryDir dir;
    // Input and output are the same path.
    const QString path = dir.filePath(QStringLiteral("same.log"));
    // The file is written before the run.
    QFile file(path);
    // The file must open.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // B before A, so the sort changes the order.
    file.write("01-15 13:45:07.123 I/B( 2): two\n01-15 13:45:07.123 I/A( 1): one\n");
    // Closing flushes the data before the tool reads the file.
    file.close();
    // Sorting by tag and writing over the input.
    const Run same =
        Start({QStringLiteral("convert"), QStringLiteral("--sort"), QStringLiteral("tag"), path, path});
    // The tool must succeed.
    QCOMPARE(same.exitCode, 0);
    // Both records are there, sorted, with pids unpadded and CR LF ends, so the input was fully
    // read before the file was replaced.
    QCOMPARE(ReadAll(path),
             QByteArray("01-15 13:45:07.123 I/A(1): one\r\n01-15 13:45:07.123 I/B(2): two\r\n"));
}

void TstCli::convertFormats_data()
{
    // Options passed to convert.
    QTest::addColumn<QStringList>("options");
    // in is written to standard input.
    QTest::addColumn<QByteArray>("in");
    // out is the exact standard output expected.
    QTest::addColumn<QByteArray>("out");
    // Threadtime lines with LF ends, one of them with a Korean tag and text.
    const QByteArray threadTime = "--------- beginning of main\n"
                                  "01-15 13:45:07.123  1702  2395 D WindowManager: focus changed\n"
                                  "01-15 13:45:07.124  4321  4321 E 한글: 오류\n";
    // Detection turns threadtime into -v time lines: the second number after the time is dropped
    // and the first is written as the pid.
    QTest::newRow("threadtime detected")
        << QStringList{} << threadTime
        << QByteArray("--------- beginning of main\r\n"
                      "01-15 13:45:07.123 D/WindowManager(1702): focus changed\r\n"
                      "01-15 13:45:07.124 E/한글(4321): 오류\r\n");
    // raw keeps each line whole as text, written with an empty level, tag and pid; the separator
    // line is still written alone.
    QTest::newRow("--format raw keeps each line as text")
        << QStringList{"--format", "raw"} << threadTime
        << QByteArray("--------- beginning of main\r\n"
                      " /(): 01-15 13:45:07.123  1702  2395 D WindowManager: focus changed\r\n"
                      " /(): 01-15 13:45:07.124  4321  4321 E 한글: 오류\r\n");
    // Brief lines have no time, so each output line starts with a space, and the pid padding is
    // dropped.
    QTest::newRow("brief, --format=brief")
        << QStringList{"--format=brief"} << QByteArray("D/Tag( 12): one\nW/Other(  3): two\n")
        << QByteArray(" D/Tag(12): one\r\n W/Other(3): two\r\n");
    // The long format is detected without --format; a message of two lines is written with an LF
    // between them, and only the record ends in CR LF.
    QTest::newRow("long, multi-line message")
        << QStringList{}
        << QByteArray("[ 01-15 13:45:07.123  1702: 2395 I/Tag ]\nfirst\nsecond\n\n"
                      "[ 01-15 13:45:07.124  1702: 2395 W/Tag ]\nthird\n\n")
        << QByteArray("01-15 13:45:07.123 I/Tag(1702): first\nsecond\r\n"
                      "01-15 13:45:07.124 W/Tag(1702): third\r\n");
}

// convert reads every format parse reads and writes -v time lines.
void TstCli::convertFormats()
{
    // Options passed to convert.
    QFETCH(QStringList, options);
    // Written to standard input.
    QFETCH(QByteArray, in);
    // The exact output expected.
    QFETCH(QByteArray, out);
    // Both IN and OUT are a dash, so the output comes on standard output.
    const Run run =
        Start(QStringList{QStringLiteral("convert")} + options + QStringList{"-", "-"}, QString(), in);
    // Nothing on standard error.
    QCOMPARE(run.err, QByteArray());
    // The tool must succeed.
    QCOMPARE(run.exitCode, 0);
    // Byte-for-byte match.
    QCOMPARE(run.out, out);

    // An unknown format name is checked with the same input.
    const Run bad = Start({QStringLiteral("convert"), QStringLiteral("--format"), QStringLiteral("nonsense"),
                           QStringLiteral("-"), QStringLiteral("-")},
                          QString(), in);
    // Usage error.
    QCOMPARE(bad.exitCode, 2);
    // The message quotes the name and starts the list of known names with auto.
    QVERIFY2(bad.err.startsWith("tessaview-cli: --format: unknown format 'nonsense' (auto|"),
             bad.err.constData());
    // Nothing is written when the format is refused.
    QCOMPARE(bad.out, QByteArray());
}

void TstCli::convertErrors_data()
{
    // DIR stands for the test's temporary folder and SAMPLE for m_sample; both are replaced in the
    // test.
    QTest::addColumn<QString>("in");
    // The OUT path.
    QTest::addColumn<QString>("out");
    // message is the start of standard error; the system's reason follows it.
    QTest::addColumn<QByteArray>("message");
    // An input that does not exist.
    QTest::newRow("missing input") << QStringLiteral("DIR/missing.log") << QStringLiteral("DIR/out.log")
                                   << QByteArray("tessaview-cli: cannot open DIR/missing.log: ");
    // A folder given as the input.
    QTest::newRow("input is a folder") << QStringLiteral("DIR") << QStringLiteral("DIR/out.log")
                                       << QByteArray("tessaview-cli: cannot open DIR: ");
    // An output path inside a folder that does not exist.
    QTest::newRow("output folder missing") << QStringLiteral("SAMPLE") << QStringLiteral("DIR/no/out.log")
                                           << QByteArray("tessaview-cli: cannot write DIR/no/out.log: ");
    // A folder given as the output.
    QTest::newRow("output is a folder") << QStringLiteral("SAMPLE") << QStringLiteral("DIR")
                                        << QByteArray("tessaview-cli: cannot write DIR: ");
}

// One line on standard error, exit code 2, and an output that was there stays.
void TstCli::convertErrors()
{
    // The IN argument.
    QFETCH(QString, in);
    // The OUT argument.
    QFETCH(QString, out);
    // The expected start of standard error.
    QFETCH(QByteArray, message);
    // A fresh folder for each row.
    QTemporaryDir dir;
    // Swaps the placeholders for real paths in both arguments.
    for (QString* s : {&in, &out}) {
        s->replace(QStringLiteral("SAMPLE"), m_sample);
        s->replace(QStringLiteral("DIR"), dir.path());
    }
    // The message is bytes, so the folder path is converted with the file-name encoding the tool
    // writes.
    message.replace("DIR", QFile::encodeName(dir.path()));
    // An existing out.log with known content, in every row.
    QFile existing(dir.filePath(QStringLiteral("out.log")));
    // The file must open.
    QVERIFY(existing.open(QIODevice::WriteOnly));
    // The content the failed run must leave alone.
    existing.write("keep me\n");
    // Closing flushes it to disk.
    existing.close();

    // convert with IN and OUT.
    const Run run = Start({QStringLiteral("convert"), in, out});
    // Usage error.
    QCOMPARE(run.exitCode, 2);
    // The message starts as the row says.
    QVERIFY2(run.err.startsWith(message), run.err.constData());
    // Exactly one line on standard error.
    QCOMPARE(run.err.count('\n'), 1);
    // out.log still holds what was written before the run, whichever argument was wrong.
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("out.log"))), QByteArray("keep me\n"));

    // Only one file given.
    const Run usage = Start({QStringLiteral("convert"), m_sample});
    // Usage error.
    QCOMPARE(usage.exitCode, 2);
    // The message names both missing arguments.
    QVERIFY(usage.err.startsWith("tessaview-cli: convert needs IN and OUT\n"));
}

void TstCli::errors_data()
{
    // args is the command line.
    QTest::addColumn<QStringList>("args");
    // message is the start of standard error.
    QTest::addColumn<QByteArray>("message");
    // usage set means standard error must also hold the parse usage text; unset means it must be a
    // single line.
    QTest::addColumn<bool>("usage");
    // A file that cannot be opened is one line, without the usage text.
    QTest::newRow("missing file") << QStringList{QStringLiteral("parse"),
                                                 QStringLiteral("/nonexistent/x.log")}
                                  << QByteArray("tessaview-cli: cannot open /nonexistent/x.log: ") << false;
    // A folder given as the file.
    QTest::newRow("directory") << QStringList{QStringLiteral("parse"), QStringLiteral("/")}
                               << QByteArray("tessaview-cli: cannot open /: ") << false;
    // No command at all prints the usage.
    QTest::newRow("no command") << QStringList{} << QByteArray("tessaview-cli: ") << true;
    // An unknown command prints the usage.
    QTest::newRow("unknown command") << QStringList{QStringLiteral("show")} << QByteArray("tessaview-cli: ")
                                     << true;
    // An unknown option prints the usage.
    QTest::newRow("unknown option") << QStringList{QStringLiteral("parse"), QStringLiteral("--xml")}
                                    << QByteArray("tessaview-cli: ") << true;
    // --filter as the last argument has no text to take.
    QTest::newRow("--filter without text") << QStringList{QStringLiteral("parse"), QStringLiteral("--filter")}
                                           << QByteArray("tessaview-cli: --filter needs a text\n") << true;
    // --per-value refuses any other option.
    QTest::newRow("split --per-value with another option")
        << QStringList{"split", "--per-value", "--decode"} << QByteArray("tessaview-cli: --per-value ")
        << true;
    // The refusal holds whichever side the other option is on.
    QTest::newRow("join --per-value with another option")
        << QStringList{"join", "--char=&", "--per-value"} << QByteArray("tessaview-cli: --per-value ")
        << true;
    // parse takes one file at most.
    QTest::newRow("two files") << QStringList{QStringLiteral("parse"), QStringLiteral("a"),
                                              QStringLiteral("b")}
                               << QByteArray("tessaview-cli: ") << true;
    // A valid saved criteria with one item, used to build damaged values.
    TFilterCriteria one;
    one.AddItem(Item(LogField::Level, FilterOperator::Equal, QStringLiteral("E")));
    // Save gives the stored bytes.
    QByteArray newer = one.Save();
    // Raising the first stored byte by one, which the row below calls a newer version.
    newer[0] = char(newer[0] + 1);
    // Puts the given value after --criteria.
    const auto criteria = [](const QString& value) {
        return QStringList{QStringLiteral("parse"), QStringLiteral("--criteria"), value};
    };
    // Every criteria error starts this way.
    const QByteArray badCriteria("tessaview-cli: --criteria: ");
    // G is not a hex digit.
    QTest::newRow("criteria: not hex") << criteria("Hex:0G") << badCriteria << false;
    // A value without the expected form.
    QTest::newRow("criteria: not a filter value") << criteria("level=E") << badCriteria << false;
    // One more digit makes an odd count, which cannot form whole bytes.
    QTest::newRow("criteria: odd digit") << criteria(one.ToFilterString() + "0") << badCriteria << false;
    // A single digit cannot hold one byte.
    QTest::newRow("criteria: too short to hold a byte") << criteria("Hex:0") << badCriteria << false;
    // The stored bytes minus their last two, encoded properly.
    QTest::newRow("criteria: truncated")
        << criteria(TFilterCriteria::EncodeFilterString(one.Save().chopped(2))) << badCriteria << false;
    // The raised version byte, encoded properly.
    QTest::newRow("criteria: newer version")
        << criteria(TFilterCriteria::EncodeFilterString(newer)) << badCriteria << false;
    // --criteria as the last argument has no value.
    QTest::newRow("criteria without value")
        << QStringList{"parse", "--criteria"} << QByteArray("tessaview-cli: ") << true;
    // The message quotes the unknown column.
    QTest::newRow("sort: unknown column")
        << QStringList{"parse", "--sort", "message"}
        << QByteArray("tessaview-cli: --sort: unknown column 'message'") << true;
    // Only asc and desc are known directions; tag:down is refused.
    QTest::newRow("sort: unknown direction")
        << QStringList{"parse", "--sort", "tag:down"} << QByteArray("tessaview-cli: --sort: ") << true;
    // --sort as the last argument has no value.
    QTest::newRow("sort without value")
        << QStringList{"parse", "--sort"} << QByteArray("tessaview-cli: ") << true;
    // The message quotes the name and starts the list of known names.
    QTest::newRow("format: unknown name")
        << QStringList{"parse", "--format", "color"}
        << QByteArray("tessaview-cli: --format: unknown format 'color' (auto|time|threadtime|") << true;
    // --format as the last argument has no name.
    QTest::newRow("format without value")
        << QStringList{"parse", "--format"} << QByteArray("tessaview-cli: --format needs a name") << true;
    // --adb-path as the last argument has no folder.
    QTest::newRow("devices: --adb-path without folder")
        << QStringList{QStringLiteral("devices"), QStringLiteral("--adb-path")}
        << QByteArray("tessaview-cli: ") << true;
    // devices does not take -s.
    QTest::newRow("devices: unknown option") << QStringList{QStringLiteral("devices"), QStringLiteral("-s")}
                                             << QByteArray("tessaview-cli: ") << true;
    // devices takes no positional argument.
    QTest::newRow("devices: extra argument") << QStringList{QStringLiteral("devices"), QStringLiteral("x")}
                                             << QByteArray("tessaview-cli: ") << true;
    // A delimiter is a single character.
    QTest::newRow("split: two characters")
        << QStringList{QStringLiteral("split"), QStringLiteral("--d1"), QStringLiteral("ab")}
        << QByteArray("tessaview-cli: --d1 takes one character") << true;
    // --d2 as the last argument has no character.
    QTest::newRow("split: --d2 without value") << QStringList{QStringLiteral("split"), QStringLiteral("--d2")}
                                               << QByteArray("tessaview-cli: --d2 needs a character") << true;
    // join does not take --decode, which the split row above shows split accepts.
    QTest::newRow("join: unknown option") << QStringList{QStringLiteral("join"), QStringLiteral("--decode")}
                                          << QByteArray("tessaview-cli: ") << true;
    // json-format reads only standard input and takes no file.
    QTest::newRow("json-format: extra argument")
        << QStringList{QStringLiteral("json-format"), QStringLiteral("x.json")}
        << QByteArray("tessaview-cli: ") << true;
}

void TstCli::errors()
{
    // The command line.
    QFETCH(QStringList, args);
    // Expected start of standard error.
    QFETCH(QByteArray, message);
    // Whether the usage text is expected.
    QFETCH(bool, usage);
    // No input is given, so standard input is closed empty.
    const Run run = Start(args);
    // Every error row is a usage error.
    QCOMPARE(run.exitCode, 2);
    // Nothing on standard output.
    QCOMPARE(run.out, QByteArray());
    // The message starts as the row says.
    QVERIFY2(run.err.startsWith(message), run.err.constData());
    // Usage rows print the parse usage along with the message.
    if (usage)
        QVERIFY(run.err.contains("Usage: tessaview-cli parse"));
    else
        QCOMPARE(run.err.count('\n'), 1);
}

// The general help goes to standard output and is not an error.
void TstCli::help()
{
    // --help with no command.
    const Run run = Start({QStringLiteral("--help")});
    // Help is not an error.
    QCOMPARE(run.exitCode, 0);
    // The first two lines give the parse synopsis, wrapped with the second line aligned under the
    // first option.
    QVERIFY(run.out.startsWith(
        "Usage: tessaview-cli parse [--json] [--filter TEXT] [--criteria VALUE]\n"
        "                         [--sort COLUMN[:desc]] [--format NAME] [--crashes] [--stats] [FILE|-]\n"));
    // Each option's description sits on its own indented line after it.
    QVERIFY(run.out.contains("--filter TEXT\n              only the records whose text contains TEXT"));
    // Nothing on standard error.
    QCOMPARE(run.err, QByteArray());
}

// Each row gives a command and the start of its own help section.
void TstCli::commandHelp_data()
{
    // The command name.
    QTest::addColumn<QString>("command");
    // The start of the command's help section.
    QTest::addColumn<QByteArray>("section");
    QTest::newRow("parse") << "parse" << QByteArray("parse: reads a logcat log");
    QTest::newRow("convert") << "convert" << QByteArray("convert: loads the log file IN");
    QTest::newRow("devices") << "devices" << QByteArray("devices: lists the connected devices");
    QTest::newRow("capture") << "capture" << QByteArray("capture: captures a device's log live");
    QTest::newRow("url-decode") << "url-decode" << QByteArray("url-decode: decodes %XX");
    QTest::newRow("url-encode") << "url-encode" << QByteArray("url-encode: encodes each line");
    QTest::newRow("split") << "split" << QByteArray("split: cuts each line");
    QTest::newRow("join") << "join" << QByteArray("join: trims the lines");
    QTest::newRow("json-format") << "json-format" << QByteArray("json-format: the JSON");
    QTest::newRow("xml-format") << "xml-format" << QByteArray("xml-format: the XML");
    QTest::newRow("packages") << "packages" << QByteArray("packages: lists the packages");
    QTest::newRow("encipher-setting")
        << "encipher-setting" << QByteArray("encipher-setting: reads one value");
}

// `COMMAND --help` (or -h, after other options too) prints that command's
// usage and help, and no other command's.
void TstCli::commandHelp()
{
    // The command name.
    QFETCH(QString, command);
    // The start of that command's help section.
    QFETCH(QByteArray, section);
    // A prefix of every command's section, used to make sure only one command's section is
    // printed.
    static const QList<QByteArray> sections = {
        "parse: reads",     "convert: loads",  "devices: lists",  "capture: captures",
        "url-decode: dec",  "url-encode: enc", "split: cuts",     "join: trims",
        "json-format: the", "xml-format: the", "packages: lists", "encipher-setting: reads"};
    // Both help forms: --help, and -h after another option, even one the command may not take.
    for (const QStringList& args : {QStringList{command, QStringLiteral("--help")},
                                    QStringList{command, QStringLiteral("--json"), QStringLiteral("-h")}}) {
        // No input is given.
        const Run run = Start(args);
        // Help is not an error.
        QCOMPARE(run.exitCode, 0);
        // Nothing on standard error.
        QCOMPARE(run.err, QByteArray());
        // The usage is the command's own.
        QVERIFY2(run.out.startsWith("Usage: tessaview-cli " + command.toUtf8()), run.out.constData());
        // One Usage line only, so no other command's usage is printed.
        QCOMPARE(run.out.count("Usage: "), 1);
        // The section follows a line end.
        QVERIFY2(run.out.contains("\n" + section), run.out.constData());
        // Every other command's section, except the one that starts with this command's name and a
        // colon.
        for (const QByteArray& other : sections)
            if (!other.startsWith(command.toUtf8() + ':'))
                QVERIFY2(!run.out.contains("\n" + other), other.constData());
    }
}

// Each row gives the arguments, standard input, exit code, the exact standard output, and a piece
// that standard error must contain.
void TstCli::textTools_data()
{
    // args is split from a string at '|'.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    // Each row's expected exit code.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // Splitting the argument string at '|' lets an argument hold a space, as in --d2= followed by
    // a space.
    const auto row = [](const char* name, const QString& args, const QByteArray& input, int exitCode,
                        const QByteArray& out, const QByteArray& err = {}) {
        QTest::newRow(name) << args.split(u'|') << input << exitCode << out << err;
    };
    // A URL with a CR LF end, used by the split rows.
    const QByteArray url = "http://host/app?a=1&b=x%20y\r\n";
    // %20 becomes a space, %XX bytes make UTF-8, %u00e9 becomes é in UTF-8, an empty line stays, a
    // lone % at the end is dropped, and the last line gains an LF.
    row("url-decode, line by line", "url-decode", "a%20b\n%EA%B0%80 %u00e9\n\n100%", 0,
        "a b\n\xea\xb0\x80 \xc3\xa9\n\n100\n");
    // A decoded CR LF inside a line is written as LF.
    row("url-decode, line break inside", "url-decode", "a%0D%0Ab\r\n", 0, "a\nb\n");
    // Port 80 is dropped, the host keeps its case, spaces and non-ASCII bytes are percent-encoded,
    // and + stays as it is.
    row("url-encode", "url-encode", "http://Host:80/a b/c.html?q=\xea\xb0\x80 \xeb\x82\x98&x=1+2\n", 0,
        "http://Host/a%20b/c.html?q=%EA%B0%80%20%EB%82%98&x=1+2\n");
    // The second line has no protocol, so the tool refuses with exit 1, writes nothing, and ends
    // the message in English after the Korean text.
    row("url-encode refuses", "url-encode", "http://h/\na=1&b=2\n", 1, "",
        "tessaview-cli: \xeb\x8b\xa4\xec\x9d\x8c\xea\xb3\xbc \xea\xb0\x99\xec\x9d\x80 "
        "\xec\x98\xa4\xeb\xa5\x98\xea\xb0\x80 \xeb\xb0\x9c\xec\x83\x9d\xed\x95\x98\xec\x98\x80"
        "\xec\x8a\xb5\xeb\x8b\x88\xeb\x8b\xa4. Protocol field is empty\n");
    // By default the line is cut after each ? and &, and the delimiters are kept.
    row("split, first-start settings", "split", url, 0, "http://host/app?\na=1&\nb=x%20y\n");
    // --no-keep drops the delimiters, and --decode decodes %20.
    row("split --no-keep --decode", "split|--no-keep|--decode", url, 0, "http://host/app\na=1\nb=x y\n");
    // --d1=; and --d2 , replace the delimiters, so & no longer cuts; the empty line is kept.
    row("split, own delimiters", "split|--d1=;|--d2|,", "a;b,c&d\n\n", 0, "a;\nb,\nc&d\n\n");
    // An empty --d1 and a space --d2 leave a line without spaces unchanged.
    row("split, no delimiters", "split|--d1=|--d2= ", "a?b&c\n", 0, "a?b&c\n");
    // By default the lines are joined and the space is encoded as %20.
    row("join, first-start settings", "join", "http://host/app?\na=1&\nb=x y\n", 0,
        "http://host/app?a=1&b=x%20y\n");
    // Each line gets & unless it already ends in it, the blank line is skipped, and --no-encode
    // keeps the space.
    row("join --char & --no-encode", "join|--char|&|--no-encode", "http://host/app?\r\na=1&\r\n\r\nb=x y\r\n",
        0, "http://host/app?&a=1&b=x y&\n");
    // Joined lines without a protocol are refused with exit 1.
    row("join refuses", "join", "a=1\nb=2\n", 1, "", "Protocol field is empty\n");
    // --per-value skips blank and space-only lines but keeps spaces inside a value, encoding them
    // and the + sign.
    row("join --per-value, blank lines skipped, lines not trimmed", "join|--per-value",
        "http://h/?\n\n  \nq= a b &\nr=+\n", 0, "http://h/?q=%20a%20b%20&r=%2B\n");
    // Text before the first bracket is dropped; nesting is indented by two spaces per level; an
    // empty array stays [].
    row("json-format", "json-format", "resp=[1,[2,true],[],null]\n", 0,
        "[\n  1,\n  [\n    2,\n    true\n  ],\n  [],\n  null\n]\n");
    row("json-format, strings", "json-format", R"({"s":"a\"b\\c\n\u00e9"})", 0,
        "{\n  \"s\":\"a\"b\\c\\n\xc3\xa9\"\n}\n");
    // Input with only spaces is refused with exit 1.
    row("json-format, nothing", "json-format", " \n", 1, "",
        "tessaview-cli: \xeb\xb3\x80\xed\x99\x98\xed\x95\xa0 "
        "\xeb\xac\xb8\xec\x9e\x90\xec\x97\xb4\xec\x9d\xb4 "
        "\xec\x97\x86\xec\x8a\xb5\xeb\x8b\x88\xeb\x8b\xa4.\n");
    row("json-format, not JSON", "json-format", "{\"a\":", 1, "",
        "tessaview-cli: JSON 오류: 1행 6열 syntax error while parsing value - unexpected end of input");
    row("json-format, place counted in the input", "json-format", "id 7 resp=\r\n{\"가\":1,\r\n \"b\" 2}\n",
        1, "", "tessaview-cli: JSON 오류: 3행 6열 syntax error while parsing object separator");
    // The explicit length keeps the NUL; \xff becomes U+FFFD, and the bytes after the NUL are
    // ignored.
    row("json-format, invalid UTF-8 and NUL", "json-format", QByteArray("[\"\xff\", 1]\0tail", 14), 0,
        "[\n  \"\xef\xbf\xbd\",\n  1\n]\n");
    // 10000 nested arrays are refused at the limit of 1000 levels.
    row("json-format, too deep", "json-format", QByteArray(10000, '[') + QByteArray(10000, ']'), 1, "",
        "tessaview-cli: Nesting deeper than 1000 levels\n");
    // The prefix before the first tag is dropped, single quotes become double, &amp;lt; is shown
    // as &lt;, and the empty element is written as <c />.
    row("xml-format", "xml-format", "log: <a x='1'><b>t &amp;lt; u</b><c/></a>\r\n", 0,
        "<a x=\"1\">\n  <b>t &lt; u</b>\n  <c />\n</a>\n");
    // The line number counts from the start of the input, the "log" line included.
    row("xml-format, mismatched tags", "xml-format", "log\n<a>\n  <b>x</c>\n</a>\n", 1, "",
        "tessaview-cli: 변환중 오류가 발행하였습니다. XML 오류: 3행 Start-end tags mismatch\n");
    // Text with no element is refused with exit 1.
    row("xml-format, no element", "xml-format", "plain text\n", 1, "",
        "tessaview-cli: \xeb\xb3\x80\xed\x99\x98\xec\xa4\x91 \xec\x98\xa4\xeb\xa5\x98\xea\xb0\x80 "
        "\xeb\xb0\x9c\xed\x96\x89\xed\x95\x98\xec\x98\x80\xec\x8a\xb5\xeb\x8b\x88\xeb\x8b\xa4. "
        "No root element found in xml\n");
}

// The text tools read standard input and write LF line ends; a refusal is
// one line on standard error and exit code 1, with nothing on standard output.
void TstCli::textTools()
{
    // The arguments.
    QFETCH(QStringList, args);
    // Written to standard input.
    QFETCH(QByteArray, input);
    // Expected exit code.
    QFETCH(int, exitCode);
    // Exact standard output.
    QFETCH(QByteArray, out);
    // A piece standard error must contain.
    QFETCH(QByteArray, err);
    // No file is named, so the tool reads standard input.
    const Run run = Start(args, {}, input);
    // Matches the row's exit code.
    QCOMPARE(run.exitCode, exitCode);
    // Output is exact, so every line ends in LF and a refused run writes nothing.
    QCOMPARE(run.out, out);
    // Rows with no error piece must leave standard error empty.
    if (err.isEmpty())
        QCOMPARE(run.err, QByteArray());
    else
        QVERIFY2(run.err.contains(err), run.err.constData());
    // At most one line on standard error.
    QVERIFY(run.err.count('\n') <= 1);
}

namespace {

// A query as an HTML form reads it: pieces cut at "&" (empty ones skipped),
// the name at the first "=", "+" a space, %XX bytes of UTF-8.
QStringList FormPairs(const QString& url)
{
    // The fragment is cut first, so a ? or & inside it neither starts nor cuts the query.
    const qsizetype hash = url.indexOf(u'#');
    // Without a hash, the whole URL is used.
    const QString body = hash >= 0 ? url.left(hash) : url;
    // The first ? starts the query.
    const qsizetype question = body.indexOf(u'?');
    // One string per piece of the query.
    QStringList pairs;
    // No query gives an empty list.
    if (question < 0)
        return pairs;
    // + is turned into a space before percent-decoding, so an encoded %2B survives as a plus;
    // %uXXXX is not decoded here.
    const auto decode = [](QString text) {
        text.replace(u'+', u' ');
        // The %XX bytes are decoded as UTF-8.
        return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
    };
    // Pieces are cut at &, and empty ones are skipped.
    for (const QString& piece : body.mid(question + 1).split(u'&', Qt::SkipEmptyParts)) {
        // The name ends at the first = of the piece.
        const qsizetype equals = piece.indexOf(u'=');
        // A piece without = gives "name|"; later = signs stay in the value.
        pairs << (equals < 0 ? decode(piece) + u'|'
                             : decode(piece.left(equals)) + u'=' + decode(piece.mid(equals + 1)));
    }
    // The form's reading of the query, in piece order.
    return pairs;
}

} // namespace

void TstCli::perValueRoundTrip_data()
{
    // url is fed to split --per-value.
    QTest::addColumn<QString>("url");
    // lines are the lines split prints.
    QTest::addColumn<QStringList>("lines");
    // joined is what join --per-value makes of them.
    QTest::addColumn<QString>("joined");
    // Name and value of each piece as a form reads them ("name|" for a piece without "=").
    QTest::addColumn<QStringList>("pairs");

    // + in the input is a space and %2B a plus; join writes the space as %20 and keeps %2B.
    QTest::newRow("plus is a space, %2B a plus")
        << "http://h/s?q=a+b%2Bc&x=1" << QStringList{"http://h/s?", "q=a b+c&", "x=1"}
        << "http://h/s?q=a%20b%2Bc&x=1" << QStringList{"q=a b+c", "x=1"};
    // Split shows %26 and %23 decoded; join encodes them again, since an & or # inside a value
    // would otherwise cut it.
    QTest::newRow("%26 and %23 inside values")
        << "http://h/s?q=a%26b&h=%23tag" << QStringList{"http://h/s?", "q=a&b&", "h=#tag"}
        << "http://h/s?q=a%26b&h=%23tag" << QStringList{"q=a&b", "h=#tag"};
    // The encoded redirect is shown decoded on one line, its inner & included, and join restores
    // the exact original encoding.
    QTest::newRow("nested redirect URL")
        << "https://login.example.com/"
           "auth?redirect=https%3A%2F%2Fapp.example.com%2Fcb%3Fa%3D1%26b%3D2&state=xyz"
        << QStringList{"https://login.example.com/auth?", "redirect=https://app.example.com/cb?a=1&b=2&",
                       "state=xyz"}
        << "https://login.example.com/"
           "auth?redirect=https%3A%2F%2Fapp.example.com%2Fcb%3Fa%3D1%26b%3D2&state=xyz"
        << QStringList{"redirect=https://app.example.com/cb?a=1&b=2", "state=xyz"};
    // A form reads the unencoded inner & as a cut, giving next and b; join then encodes the :, /,
    // ? and = inside next's value.
    QTest::newRow("nested URL not encoded")
        << "http://h/?next=http://x/?a=1&b=2" << QStringList{"http://h/?", "next=http://x/?a=1&", "b=2"}
        << "http://h/?next=http%3A%2F%2Fx%2F%3Fa%3D1&b=2" << QStringList{"next=http://x/?a=1", "b=2"};
    // The path keeps its Korean text unencoded in the joined URL, while the values are
    // percent-encoded as UTF-8.
    QTest::newRow("Korean, encoded and not")
        << "http://h/검색?q=%EA%B0%80+%EB%82%98&r=다" << QStringList{"http://h/검색?", "q=가 나&", "r=다"}
        << "http://h/검색?q=%EA%B0%80%20%EB%82%98&r=%EB%8B%A4" << QStringList{"q=가 나", "r=다"};
    // An emoji, encoded or raw, gives the same four encoded UTF-8 bytes.
    QTest::newRow("emoji") << "http://h/?e=%F0%9F%98%80&t=😀" << QStringList{"http://h/?", "e=😀&", "t=😀"}
                           << "http://h/?e=%F0%9F%98%80&t=%F0%9F%98%80" << QStringList{"e=😀", "t=😀"};
    // %uXXXX escapes are decoded, a surrogate pair into one character, and joined back as UTF-8
    // %XX.
    QTest::newRow("%uXXXX, a surrogate pair too")
        << "http://h/?n=%uD55C%uAE00&c=%u00e9&s=%uD83D%uDE00"
        << QStringList{"http://h/?", "n=한글&", "c=é&", "s=😀"}
        << "http://h/?n=%ED%95%9C%EA%B8%80&c=%C3%A9&s=%F0%9F%98%80" << QStringList{"n=한글", "c=é", "s=😀"};
    // The fragment becomes a line of its own, is not cut at its ? or &, and is joined back
    // unchanged.
    QTest::newRow("#fragment kept as it is")
        << "http://h/p?a=1&b=x%20y#sec?x=1&y" << QStringList{"http://h/p?", "a=1&", "b=x y", "#sec?x=1&y"}
        << "http://h/p?a=1&b=x%20y#sec?x=1&y" << QStringList{"a=1", "b=x y"};
    // With no query there are no pairs, only the base and the fragment.
    QTest::newRow("fragment without a query")
        << "http://h/p#top" << QStringList{"http://h/p", "#top"} << "http://h/p#top" << QStringList{};
    // Split shows the value's & followed by the separator; join encodes the first and keeps a
    // trailing separator.
    QTest::newRow("a last value that ends with &")
        << "http://h/?a=1&b=x%26" << QStringList{"http://h/?", "a=1&", "b=x&&"} << "http://h/?a=1&b=x%26&"
        << QStringList{"a=1", "b=x&"};
    // A piece without =, an empty value, an empty piece and an empty name keep their places; the
    // joined URL is the input itself.
    QTest::newRow("no =, empty value, empty name, empty piece")
        << "http://h/?flag&e=&&=v" << QStringList{"http://h/?", "flag&", "e=&", "&", "=v"}
        << "http://h/?flag&e=&&=v" << QStringList{"flag|", "e=", "=v"};
    // %25 is shown as %, and = signs after the first one are encoded by join as %3D.
    QTest::newRow("percent sign and = inside a value")
        << "http://h/?p=100%25&t=YWJj%3D%3D&u=a=b"
        << QStringList{"http://h/?", "p=100%&", "t=YWJj==&", "u=a=b"}
        << "http://h/?p=100%25&t=YWJj%3D%3D&u=a%3Db" << QStringList{"p=100%", "t=YWJj==", "u=a=b"};
    // A CR LF inside a value is shown as the control pictures U+240D U+240A, so the value stays on
    // one line; join turns them back into %0D%0A.
    QTest::newRow("line break inside a value")
        << "http://h/?m=a%0D%0Ab" << QStringList{"http://h/?", "m=a\u240D\u240Ab"} << "http://h/?m=a%0D%0Ab"
        << QStringList{"m=a\r\nb"};
}

// split --per-value then join --per-value keeps every name and value of the
// query, and the base and fragment as they were.
void TstCli::perValueRoundTrip()
{
    // The URL fed to split.
    QFETCH(QString, url);
    // Expected lines from split.
    QFETCH(QStringList, lines);
    // Expected joined URL.
    QFETCH(QString, joined);
    // Expected name and value pairs.
    QFETCH(QStringList, pairs);
    // FormPairs cannot read %uXXXX, so those URLs skip the check on the input.
    if (!url.contains(QLatin1String("%u")))
        QCOMPARE(FormPairs(url), pairs);

    // The input ends in CR LF; the output lines end in LF.
    const Run split =
        Start({QStringLiteral("split"), QStringLiteral("--per-value")}, {}, url.toUtf8() + "\r\n");
    // Split must succeed.
    QCOMPARE(split.exitCode, 0);
    // Nothing on standard error.
    QCOMPARE(split.err, QByteArray());
    // Each expected line followed by LF.
    QCOMPARE(QString::fromUtf8(split.out), lines.join(u'\n') + u'\n');

    // join reads exactly what split printed.
    const Run join = Start({QStringLiteral("join"), QStringLiteral("--per-value")}, {}, split.out);
    // Join must succeed.
    QCOMPARE(join.exitCode, 0);
    // Nothing on standard error.
    QCOMPARE(join.err, QByteArray());
    // One line, ended by LF.
    QCOMPARE(QString::fromUtf8(join.out), joined + u'\n');
    // A form reads the same names and values from the joined URL as from the input.
    QCOMPARE(FormPairs(joined), pairs);
    // The fragment, from # on, is the same text in both.
    if (url.contains(u'#'))
        QCOMPARE(joined.mid(joined.indexOf(u'#')), url.mid(url.indexOf(u'#')));

    // Joined again, the URL does not change: nothing is encoded twice.
    const Run again = Start({QStringLiteral("split"), QStringLiteral("--per-value")}, {}, join.out);
    // Splitting and joining the joined URL again.
    const Run rejoined = Start({QStringLiteral("join"), QStringLiteral("--per-value")}, {}, again.out);
    // The second join gives the first joined URL again.
    QCOMPARE(QString::fromUtf8(rejoined.out), joined + u'\n');
}

void TstCli::devices_data()
{
    // script is the [devices] section of the scenario.
    QTest::addColumn<QByteArray>("script");
    // FAKE: the fake bridge's folder, FAKE=: the same as one argument; PATH: no
    // option, the bridge is found on the search path.
    QTest::addColumn<QString>("adbPath");
    // Expected exit code.
    QTest::addColumn<int>("exitCode");
    // Exact standard output.
    QTest::addColumn<QByteArray>("out");
    // Expected standard error: either exact, or, for the bridge message without LF, the start of
    // it.
    QTest::addColumn<QByteArray>("err");

    // A daemon start line, then one device and one offline device, with CR LF ends.
    const QByteArray listing = "out * daemon started successfully\\r\\nList of devices attached\\r\\n"
                               "emulator-5554\\tdevice\\r\\nR58M12345\\toffline\\r\\n\\r\\n\n";
    // The message for a bridge that cannot run, built from the platform's program file name.
    const QByteArray unrunnable = "tessaview-cli: " + AdbCommands::ProgramFileName().toUtf8() +
                                  QByteArray("를 실행할 수 없습니다. ") +
                                  AdbCommands::ProgramFileName().toUtf8() + QByteArray("를 지정해 주세요.");
    // Serials are printed one a line, the offline one included, and the daemon line is skipped.
    QTest::newRow("serials") << listing << "FAKE" << 0 << QByteArray("emulator-5554\nR58M12345\n")
                             << QByteArray();
    // No option: the folder is put first on PATH by the test.
    QTest::newRow("adb on PATH") << listing << "PATH" << 0 << QByteArray("emulator-5554\nR58M12345\n")
                                 << QByteArray();
    // --adb-path=DIR as a single argument.
    QTest::newRow("--adb-path=DIR") << listing << "FAKE=" << 0 << QByteArray("emulator-5554\nR58M12345\n")
                                    << QByteArray();
    // An empty listing prints nothing and still succeeds.
    QTest::newRow("no device") << QByteArray("out List of devices attached\\n\\n\n") << "FAKE" << 0
                               << QByteArray() << QByteArray();
    // A bridge that exits 1 without output counts as not runnable.
    QTest::newRow("no output") << QByteArray("exit 1\n") << "FAKE" << 1 << QByteArray() << unrunnable;
    // A folder with no bridge in it gives the same message.
    QTest::newRow("no bridge there") << listing << "/nonexistent/folder" << 1 << QByteArray() << unrunnable;
    // The runner's own error is passed on in full, ended by LF, and exact.
    QTest::newRow("runner error") << QByteArray("big 2000000 x\n") << "FAKE" << 1 << QByteArray()
                                  << QByteArray("tessaview-cli: DSiExecuteAndCapture: Buffer full!\n");
}

void TstCli::devices()
{
    // The [devices] section.
    QFETCH(QByteArray, script);
    // How the bridge is named.
    QFETCH(QString, adbPath);
    // Expected exit code.
    QFETCH(int, exitCode);
    // Exact standard output.
    QFETCH(QByteArray, out);
    // Expected standard error.
    QFETCH(QByteArray, err);

    // The fake bridge binary must be built.
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    // The folder that holds the fake bridge.
    const QString fakeDir = TFakeBridge::Folder();
    // Sets up the scenario and its files.
    TFakeBridge bridge;
    // The bridge's files must be usable.
    QVERIFY(bridge.IsValid());
    // The scenario holds only the devices section.
    QVERIFY(bridge.WriteScenario(script));

    // The system environment, so PATH and the rest are kept.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the fake bridge at this row's scenario.
    env.insert(QStringLiteral("TESSAVIEW_FAKEADB_SCENARIO"), bridge.ScenarioPath());
    // devices is the command.
    QStringList args{QStringLiteral("devices")};
    // PATH mode puts the fake folder first, with ':' as the separator of the search path.
    if (adbPath == QLatin1String("PATH"))
        env.insert(QStringLiteral("PATH"), fakeDir + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    else if (adbPath == QLatin1String("FAKE="))
        args << QStringLiteral("--adb-path=") + fakeDir;
    else
        args << QStringLiteral("--adb-path") << (adbPath == QLatin1String("FAKE") ? fakeDir : adbPath);

    // No standard input.
    const Run run = Start(args, {}, {}, env);
    // Matches the row's exit code.
    QCOMPARE(run.exitCode, exitCode);
    // Exact standard output.
    QCOMPARE(run.out, out);
    // Only the not-runnable message has no LF in its row, since a hint follows it on the same
    // line.
    if (exitCode == 1 && !err.endsWith('\n')) {
        // The bridge message, then a hint, on one line.
        QVERIFY2(run.err.startsWith(err), run.err.constData());
        // The hint names --adb-path.
        QVERIFY2(run.err.contains("--adb-path"), run.err.constData());
        // Message and hint make a single line.
        QCOMPARE(run.err.count('\n'), 1);
        // The line ends in LF.
        QVERIFY(run.err.endsWith('\n'));
    } else {
        // Every other row's standard error is exact, an empty one included.
        QCOMPARE(run.err, err);
    }
}

void TstCli::capture_data()
{
    // Extra capture options after --adb-path.
    QTest::addColumn<QStringList>("args");
    // The [devices] section of the scenario.
    QTest::addColumn<QByteArray>("devices");
    // Expected exit code.
    QTest::addColumn<int>("exitCode");
    // Exact standard output.
    QTest::addColumn<QByteArray>("out");
    // Expected start of standard error.
    QTest::addColumn<QByteArray>("err");
    // The logcat call the bridge must have logged, or empty when logcat must not be run.
    QTest::addColumn<QString>("logcatArgs");

    // Two devices, both ready.
    const QByteArray listing =
        "out List of devices attached\\nemulator-5554\\tdevice\\nR58M\\tdevice\\n\\n\n";
    // Application names come from ps for pids 4321 and 612; pid 777 is not in ps, so its app is
    // empty; the last line is printed although it has no line end.
    const QByteArray rows = "1\tI\t01-02 10:00:00.000\t4321\tcom.example.my_app\tMyApp\tstarted\n"
                            "2\tE\t01-02 10:00:00.001\t612\tsystem_server\tAM\tcrash\n"
                            "3\tD\t01-02 10:00:00.002\t777\t\tNew\tlast line, no line end\n";
    // The bridge's logcat ends while the device stays listed: the capture
    // ended without being asked to.
    const QByteArray ended = "tessaview-cli: logcat of ";
    // Without -s the first listed device is used, read with -v time and the filter *:V.
    QTest::newRow("first listed device, names from ps")
        << QStringList() << listing << 3 << rows << ended + "emulator-5554 ended: adb logcat exit 0\n"
        << QStringLiteral("[\"-s\",\"emulator-5554\",\"logcat\",\"-v\",\"time\",\"*:V\"]");
    // -s picks the second device, and --level e in lower case becomes *:E.
    QTest::newRow("-s and --level") << QStringList{QStringLiteral("-s"), QStringLiteral("R58M"),
                                                   QStringLiteral("--level"), QStringLiteral("e")}
                                    << listing << 3 << rows << ended + "R58M ended: adb logcat exit 0\n"
                                    << QStringLiteral("[\"-s\",\"R58M\",\"logcat\",\"-v\",\"time\",\"*:E\"]");
    // A serial not in the listing gives exit 1, and logcat is never run.
    QTest::newRow("serial not listed")
        << QStringList{QStringLiteral("-s"), QStringLiteral("XYZ")} << listing << 1 << QByteArray()
        << QByteArray("tessaview-cli: device 'XYZ' is not connected\n") << QString();
    // An empty listing gives exit 1 with its own message.
    QTest::newRow("no device") << QStringList() << QByteArray("out List of devices attached\\n\\n\n") << 1
                               << QByteArray() << QByteArray("tessaview-cli: no device is connected\n")
                               << QString();
    // A bridge that cannot run gives a message that starts with the program file name.
    QTest::newRow("bridge unrunnable")
        << QStringList() << QByteArray("exit 1\n") << 1 << QByteArray()
        << "tessaview-cli: " + AdbCommands::ProgramFileName().toUtf8() << QString();
    // An unknown level is a usage error, exit 2, and the message lists the letters allowed.
    QTest::newRow("bad level") << QStringList{QStringLiteral("--level"), QStringLiteral("X")} << listing << 2
                               << QByteArray()
                               << QByteArray("tessaview-cli: --level needs one of V D I W E F S")
                               << QString();
}

// A capture through the fake bridge that ends by itself: every record is
// printed with its application name, the pending last fragment included, and
// the end is reported.
void TstCli::capture()
{
    // Extra capture options.
    QFETCH(QStringList, args);
    // The [devices] section.
    QFETCH(QByteArray, devices);
    // Expected exit code.
    QFETCH(int, exitCode);
    // Exact standard output.
    QFETCH(QByteArray, out);
    // Expected start of standard error.
    QFETCH(QByteArray, err);
    // The expected logcat call, or empty.
    QFETCH(QString, logcatArgs);

    // The fake bridge binary must be built.
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    // The folder that holds the fake bridge.
    const QString fakeDir = TFakeBridge::Folder();
    // Sets up the scenario and its files.
    TFakeBridge bridge;
    // The bridge's files must be usable.
    QVERIFY(bridge.IsValid());
    // The ps output gives two application names; logcat sends two lines, with a pause between
    // them, and a third line without its line end.
    QVERIFY(bridge.WriteScenario(
        "[devices]\n" + devices +
        "[shell ps]\n"
        "out USER PID PPID VSIZE RSS WCHAN PC NAME\\r\\n\n"
        "out u0_a61 4321 250 1450260 60320 SyS_epoll_ 0000000000000000 S com.example.my_app\\r\\n\n"
        "out system 612 250 1735712 131480 SyS_epoll_ 0000000000000000 S system_server\\r\\n\n"
        "[logcat]\n"
        "out 01-02 10:00:00.000 I/MyApp( 4321): started\\r\\n\n"
        "sleep 50\n"
        "out 01-02 10:00:00.001 E/AM(  612): crash\\r\\n\n"
        "out 01-02 10:00:00.002 D/New(  777): last line, no line end\n"));

    // The system environment, so the rest is kept.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the fake bridge at this row's scenario.
    env.insert(QStringLiteral("TESSAVIEW_FAKEADB_SCENARIO"), bridge.ScenarioPath());
    // The bridge writes each call's arguments to this file.
    env.insert(QStringLiteral("TESSAVIEW_FAKEADB_ARGLOG"), bridge.ArgLogPath());
    // The row's options come after --adb-path and its folder.
    const Run run = Start(
        QStringList{QStringLiteral("capture"), QStringLiteral("--adb-path"), fakeDir} + args, {}, {}, env);
    // Matches the row's exit code.
    QCOMPARE(run.exitCode, exitCode);
    // Exact standard output.
    QCOMPARE(run.out, out);
    // The message starts as the row says.
    QVERIFY2(run.err.startsWith(err), run.err.constData());
    // What the bridge was called with.
    const QByteArray calls = ReadAll(bridge.ArgLogPath());
    // Rows that stop before the capture must not have called logcat at all.
    if (logcatArgs.isEmpty())
        QVERIFY2(!calls.contains("logcat"), calls.constData());
    else
        QVERIFY2(calls.contains(logcatArgs.toUtf8()), calls.constData());
}

void TstCli::packages_data()
{
    // Extra packages options.
    QTest::addColumn<QStringList>("args");
    // The [devices] section.
    QTest::addColumn<QByteArray>("devices");
    // Expected exit code.
    QTest::addColumn<int>("exitCode");
    // Exact standard output.
    QTest::addColumn<QByteArray>("out");
    // Expected start of standard error.
    QTest::addColumn<QByteArray>("err");
    // The listing call expected, or empty when none should be made.
    QTest::addColumn<QString>("listingArgs");

    // Two devices, both ready.
    const QByteArray listing =
        "out List of devices attached\\nemulator-5554\\tdevice\\nR58M\\tdevice\\n\\n\n";
    // The call for the first listed device.
    const QString first = QStringLiteral("[\"-s\",\"emulator-5554\",\"shell\",\"pm\",\"list\",\"packages\"]");
    // Without --all, the three system names that the --all row adds are left out; the rest keep
    // the device's order, and the name with an ESC shows it as \x1b.
    QTest::newRow("system packages left out, device order")
        << QStringList() << listing << 0
        << QByteArray("com.zeta.app\ncom.example.app\ncom.sktx.app\ncom.Example.Tools\nweird\\x1b[31mname\n")
        << QByteArray() << first;
    // --all prints every name, in the device's order.
    QTest::newRow("--all") << QStringList{QStringLiteral("--all")} << listing << 0
                           << QByteArray(
                                  "com.zeta.app\nandroid\ncom.android.phone\ncom.example.app\ncom.skt.tmap\n"
                                  "com.sktx.app\ncom.Example.Tools\nweird\\x1b[31mname\n")
                           << QByteArray() << first;
    // The filter text matches with its letter case, so only com.Example.Tools matches.
    QTest::newRow("--filter keeps letter case")
        << QStringList{QStringLiteral("--filter"), QStringLiteral("Example")} << listing << 0
        << QByteArray("com.Example.Tools\n") << QByteArray() << first;
    // In the filter, _ is one character and % any run, so com._x%app matches com.example.app; -s
    // picks the second device.
    QTest::newRow("--filter wildcards, -s, --all")
        << QStringList{QStringLiteral("-s"), QStringLiteral("R58M"), QStringLiteral("--all"),
                       QStringLiteral("--filter=com._x%app")}
        << listing << 0 << QByteArray("com.example.app\n") << QByteArray()
        << QStringLiteral("[\"-s\",\"R58M\",\"shell\",\"pm\",\"list\",\"packages\"]");
    // A serial not in the listing gives exit 1, and no listing call is made.
    QTest::newRow("serial not listed")
        << QStringList{QStringLiteral("-s"), QStringLiteral("XYZ")} << listing << 1 << QByteArray()
        << QByteArray("tessaview-cli: device 'XYZ' is not connected\n") << QString();
    // An empty listing gives exit 1 with its own message.
    QTest::newRow("no device") << QStringList() << QByteArray("out List of devices attached\\n\\n\n") << 1
                               << QByteArray() << QByteArray("tessaview-cli: no device is connected\n")
                               << QString();
    // A bridge that cannot run gives a message that starts with the program file name.
    QTest::newRow("bridge unrunnable")
        << QStringList() << QByteArray("exit 1\n") << 1 << QByteArray()
        << "tessaview-cli: " + AdbCommands::ProgramFileName().toUtf8() << QString();
    // --filter without text is a usage error, exit 2.
    QTest::newRow("--filter without text")
        << QStringList{QStringLiteral("--filter")} << listing << 2 << QByteArray()
        << QByteArray("tessaview-cli: --filter needs a text") << QString();
}

// The listing through the fake bridge, with the package window's rules.
void TstCli::packages()
{
    // Extra packages options.
    QFETCH(QStringList, args);
    // The [devices] section.
    QFETCH(QByteArray, devices);
    // Expected exit code.
    QFETCH(int, exitCode);
    // Exact standard output.
    QFETCH(QByteArray, out);
    // Expected start of standard error.
    QFETCH(QByteArray, err);
    // The expected listing call, or empty.
    QFETCH(QString, listingArgs);

    // The fake bridge binary must be built.
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    // Sets up the scenario and its files.
    TFakeBridge bridge;
    // The bridge's files must be usable.
    QVERIFY(bridge.IsValid());
    // CR LF, CR CR LF, LF and no line end; an error line of the bridge gives no name.
    QVERIFY(bridge.WriteScenario("[devices]\n" + devices +
                                 "[pm list packages]\n"
                                 "out package:com.zeta.app\\r\\n\n"
                                 "out package:android\\r\\r\\n\n"
                                 "out package:com.android.phone\\n\n"
                                 "out Error: could not access the Package Manager. package: down\\r\\n\n"
                                 "out package:com.example.app\\r\\n\n"
                                 "out package:com.skt.tmap\\r\\npackage:com.sktx.app\\r\\n\n"
                                 "out package:com.Example.Tools\\r\\n\n"
                                 "out package:weird\\x1b[31mname\n"));

    // The system environment, so the rest is kept.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the fake bridge at this row's scenario.
    env.insert(QStringLiteral("TESSAVIEW_FAKEADB_SCENARIO"), bridge.ScenarioPath());
    // The bridge writes each call's arguments to this file.
    env.insert(QStringLiteral("TESSAVIEW_FAKEADB_ARGLOG"), bridge.ArgLogPath());
    // The row's options come after --adb-path and its folder.
    const Run run = Start(
        QStringList{QStringLiteral("packages"), QStringLiteral("--adb-path"), TFakeBridge::Folder()} + args,
        {}, {}, env);
    // Matches the row's exit code.
    QCOMPARE(run.exitCode, exitCode);
    // Exact standard output.
    QCOMPARE(run.out, out);
    // The message starts as the row says.
    QVERIFY2(run.err.startsWith(err), run.err.constData());
    // Rows with no message must leave standard error empty.
    if (err.isEmpty())
        QCOMPARE(run.err, QByteArray());
    // Failures are one line.
    if (exitCode == 1)
        QCOMPARE(run.err.count('\n'), 1);
    // What the bridge was called with.
    const QByteArray calls = ReadAll(bridge.ArgLogPath());
    // Rows that stop before the listing must not have asked for packages.
    if (listingArgs.isEmpty())
        QVERIFY2(!calls.contains("packages"), calls.constData());
    else
        QVERIFY2(calls.contains(listingArgs.toUtf8() + '\n'), calls.constData());
}

// `capture | head -5`: once head has its lines and goes, the capture ends
// without a word and with status 0, and its logcat child is gone with it.
void TstCli::captureIntoHeadEndsQuietly()
{
    // The fake bridge binary must be built.
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    // Sets up the scenario and its files.
    TFakeBridge bridge;
    // The bridge's files must be usable.
    QVERIFY(bridge.IsValid());
    // The logcat writes its pid to a file and then keeps sending numbered lines without ending by
    // itself.
    QVERIFY(bridge.WriteScenario("[devices]\nout List of devices attached\\nemulator-5554\\tdevice\\n\\n\n"
                                 "[shell ps]\nout USER PID PPID VSIZE RSS WCHAN PC NAME\\r\\n\n"
                                 "[logcat]\npidfile " +
                                 QFile::encodeName(bridge.PidPath()) +
                                 "\ntick forever 5 01-02 10:00:00.000 I/Tag(    1): line {n}\\r\\n\n"));
    // The system environment, so the rest is kept.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the fake bridge at this scenario.
    env.insert(QStringLiteral("TESSAVIEW_FAKEADB_SCENARIO"), bridge.ScenarioPath());

    // Run directly, not through Start, since its output is piped into another process.
    QProcess cli;
    QProcess head;
    // Set before start, which reads it.
    cli.setProcessEnvironment(env);
    // The pipe into head has to be set up before cli starts.
    cli.setStandardOutputProcess(&head);
    // head ends after five lines, closing the read end of the pipe.
    head.start(QStringLiteral("head"), {QStringLiteral("-5")});
    // The capture writes into head's pipe.
    cli.start(m_cli, {QStringLiteral("capture"), QStringLiteral("--adb-path"), TFakeBridge::Folder()});
    // head takes its five lines and ends.
    QVERIFY(head.waitForFinished(30000));
    // Exactly five lines reached head.
    QCOMPARE(head.readAllStandardOutput().count('\n'), 5);
    // The capture must end on its own once its output is gone.
    QVERIFY(cli.waitForFinished(30000));
    // Not killed by a signal, which would be a CrashExit here.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // Status 0, not the capture-ended code 3.
    QCOMPARE(cli.exitCode(), 0);
    // Nothing on standard error.
    QCOMPARE(cli.readAllStandardError(), QByteArray());
    // The pid the fake logcat wrote to its file.
    const qint64 pid = TFakeBridge::ReadPid(bridge.PidPath());
    // The bridge must have written its pid.
    QVERIFY(pid > 0);
    // ESRCH means no such process, not even a zombie; QTRY_VERIFY retries for a while, since the
    // child may end slightly after the tool.
    QTRY_VERIFY(::kill(pid_t(pid), 0) == -1 && errno == ESRCH);
}

void TstCli::bridgeLeftAtTimeLimitEndsWithTool_data()
{
    // Tool command.
    QTest::addColumn<QStringList>("args");
    // Exact standard output.
    QTest::addColumn<QByteArray>("out");
    // Expected exit code.
    QTest::addColumn<int>("exitCode");
    // devices prints the device it read before the bridge hung.
    QTest::newRow("devices") << QStringList{QStringLiteral("devices")} << QByteArray("emulator-5554\n") << 0;
    // Its logcat ends while the device is still listed.
    QTest::newRow("capture") << QStringList{QStringLiteral("capture")}
                             << QByteArray("1\tI\t01-02 10:00:00.000\t1\t\tTag\ttext\n") << 3;
}

// `adb devices` prints a device, then never ends (a stuck server): after the
// listing's 10 s the tool goes on with what it read, and when it exits, that
// bridge is gone too.
void TstCli::bridgeLeftAtTimeLimitEndsWithTool()
{
    // Tool command.
    QFETCH(QStringList, args);
    // Exact standard output.
    QFETCH(QByteArray, out);
    // Expected exit code.
    QFETCH(int, exitCode);
    // The fake bridge binary must be built.
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    // Sets up the scenario and its files.
    TFakeBridge bridge;
    // The bridge's files must be usable.
    QVERIFY(bridge.IsValid());
    // The devices call writes its pid, prints one device, then hangs; the ps and logcat sections
    // let the capture go on.
    QVERIFY(bridge.WriteScenario("[devices]\npidfile " + QFile::encodeName(bridge.PidPath()) +
                                 "\nout List of devices attached\\nemulator-5554\\tdevice\\n\nhang\n"
                                 "[shell ps]\nout USER PID PPID VSIZE RSS WCHAN PC NAME\\r\\n\n"
                                 "[logcat]\nout 01-02 10:00:00.000 I/Tag(    1): text\\r\\n\n"));
    // The system environment, so the rest is kept.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the fake bridge at this scenario.
    env.insert(QStringLiteral("TESSAVIEW_FAKEADB_SCENARIO"), bridge.ScenarioPath());
    // Start's limit of 60 s leaves room for the tool's 10 s wait.
    const Run run =
        Start(args + QStringList{QStringLiteral("--adb-path"), TFakeBridge::Folder()}, {}, {}, env);
    // The pid of the hung devices bridge.
    const qint64 pid = TFakeBridge::ReadPid(bridge.PidPath());
    // The bridge must have written its pid.
    QVERIFY(pid > 0);
    // The tool reaps what it kills; a zombie would still answer kill(pid, 0).
    const auto gone = [pid] { return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH; };
    // On any return, a failed check included, a bridge still running is killed, so no hung process
    // outlives the test.
    const auto stopBridge = qScopeGuard([&] {
        if (!gone())
            ::kill(pid_t(pid), SIGKILL);
    });
    // Matches the row's exit code.
    QCOMPARE(run.exitCode, exitCode);
    // Exact standard output.
    QCOMPARE(run.out, out);
    // Retries until the hung bridge no longer exists.
    QTRY_VERIFY(gone());
}

// A main with QCoreApplication and no GUI, which applicationDirPath in initTestCase needs; the moc
// include is required because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
