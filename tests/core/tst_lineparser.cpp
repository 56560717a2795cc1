/*
 * Table-driven checks of the logcat line parser and of the record store built on it. Each row of
 * parse_data gives a raw line, whether a record results, and the fields expected. parse runs
 * ParseLogLine on the line and compares every field. It then appends the same line to a fresh
 * TRecordStore whose app lookup is a spy, and checks that the stored record reads back the same
 * fields, gets id 1, and triggers one lookup with the pid number unless it is a separator.
 * trimHelpers checks Trim and TrimRight on byte views and on QStrings.
 */
#include "base/text.h"
#include "logcat/logparser.h"
#include "logcat/recordstore.h"

#include <QTest>

// Every case goes through the pure parser and through the store, which must
// keep exactly the parsed fields (with TABs of the text turned into two spaces).
class TstLineParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void trimHelpers();
};

namespace {

// Builds runs of multi-byte characters for the length limits, e.g. Repeat("시", 20) is 20
// characters but 60 bytes.
QByteArray Repeat(const char* s, int n)
{
    return QByteArray(s).repeated(n);
}

// A literal with embedded NULs, whole.
template <size_t N> QByteArray Lit(const char (&s)[N])
{
    // N counts the NUL the compiler appends, so N - 1 keeps every embedded NUL, which a plain
    // const char* constructor would stop at: Lit("a\0b") has N = 4 and yields 3 bytes.
    return QByteArray(s, N - 1);
}

// Builds the text the store keeps: only when the parser flagged a TAB is each TAB widened to two
// spaces, so one expected column serves both the parser check and the store check.
QByteArray StoredText(QByteArrayView text, bool hasTab)
{
    QByteArray t = text.toByteArray();
    return hasTab ? t.replace('\t', "  ") : t;
}

} // namespace

void TstLineParser::parse_data()
{
    QTest::addColumn<QByteArray>("line");
    // Whether a record results at all; in these rows only the empty line gives false.
    QTest::addColumn<bool>("made");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QByteArray>("level");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("pid");
    // The pid as a number, 0 whenever the pid field does not read as an integer, as in "abc" or "1
    // 2".
    QTest::addColumn<int>("pidNumber");
    QTest::addColumn<QByteArray>("text"); // as stored

    // Timestamp with its trailing space; the expected time field leaves that space out.
    const QByteArray T = "01-15 13:45:07.123 ";
    using B = QByteArray;

    QTest::newRow("worked example") << B(T + "D/ActivityManager(  345): Start proc") << true << false
                                    << B("01-15 13:45:07.123") << B("D") << B("ActivityManager") << B("345")
                                    << 345 << B("Start proc");
    QTest::newRow("no time (second char /)")
        << B("D/ActivityManager(  345): Start proc") << true << false << B() << B("D") << B("ActivityManager")
        << B("345") << 345 << B("Start proc");
    QTest::newRow("empty line") << B() << false << false << B() << B() << B() << B() << 0 << B();
    QTest::newRow("separator trimmed right") << B("--------- beginning of main \t ") << true << true << B()
                                             << B() << B() << B() << 0 << B("--------- beginning of main");
    QTest::newRow("separator keeps inner TAB")
        << B("-----\tx (1): y") << true << true << B() << B() << B() << B() << 0 << B("-----\tx (1): y");
    QTest::newRow("single dash") << B("-") << true << true << B() << B() << B() << B() << 0 << B("-");
    // Without "/" and "(...)" the text loses its first two characters, as "abc" keeps only "c".
    // The Korean row below drops two whole characters, not two bytes.
    QTest::newRow("adb error without / ( )")
        << B("error: device 'emulator-5554' not found") << true << false << B("error: device") << B() << B()
        << B() << 0 << B("ror: device 'emulator-5554' not found");
    // A line with no space gets a time field of one space, here and in the 1 MB word row.
    QTest::newRow("no space at all") << B("abc") << true << false << B(" ") << B() << B() << B() << 0
                                     << B("c");
    QTest::newRow("single character") << B("x") << true << false << B(" ") << B() << B() << B() << 0 << B();
    QTest::newRow("one space only") << B("one two") << true << false << B("one ") << B() << B() << B() << 0
                                    << B("e two");
    QTest::newRow("level and slash only")
        << B("D/") << true << false << B() << B("D") << B() << B() << 0 << B();
    QTest::newRow("tag inner spaces, padding removed")
        << B(T + "I/My Tag   (  12): x") << true << false << B("01-15 13:45:07.123") << B("I") << B("My Tag")
        << B("12") << 12 << B("x");
    QTest::newRow("tag and pid trimmed of TABs and NULs")
        << B(T + Lit("W/\tTag\t( \t77\0 ): x")) << true << false << B("01-15 13:45:07.123") << B("W")
        << B("Tag") << B("77") << 77 << B("x");
    QTest::newRow("TABs become two spaces, leading spaces kept")
        << B(T + "D/T( 1):    a\tb\t\tc") << true << false << B("01-15 13:45:07.123") << B("D") << B("T")
        << B("1") << 1 << B("   a  b    c");
    QTest::newRow("level cut to one character, not trimmed")
        << B(T + " Debug/T(1): x") << true << false << B("01-15 13:45:07.123") << B(" ") << B("T") << B("1")
        << 1 << B("x");
    QTest::newRow("multibyte level cut to one character")
        << B(T + "경고/T(1): x") << true << false << B("01-15 13:45:07.123") << B("경") << B("T") << B("1")
        << 1 << B("x");
    QTest::newRow("pid not a number")
        << B("D/T( abc ): x") << true << false << B() << B("D") << B("T") << B("abc") << 0 << B("x");
    QTest::newRow("pid with sign") << B("D/T(-5): x") << true << false << B() << B("D") << B("T") << B("-5")
                                   << -5 << B("x");
    QTest::newRow("pid with inner space")
        << B("D/T(1 2): x") << true << false << B() << B("D") << B("T") << B("1 2") << 0 << B("x");
    // The pid is cut to 8 characters before it is read, so 4294967296 becomes 42949672 and stays
    // within int.
    QTest::newRow("pid cut to 8 before it is read")
        << B("D/T(4294967296): x") << true << false << B() << B("D") << B("T") << B("42949672") << 42949672
        << B("x");
    // The time field keeps 18 bytes here: "2024-01-15 13:45:0".
    QTest::newRow("time longer than 18 is cut")
        << B("2024-01-15 13:45:07.123456 D/T(1): x") << true << false << B("2024-01-15 13:45:0") << B("D")
        << B("T") << B("1") << 1 << B("x");
    // The 18 limit counts characters: 18 Hangul syllables are 54 bytes, and no space is added when
    // the first word fills the limit.
    QTest::newRow("first word longer than 18: no space added")
        << B(Repeat("시", 20) + " 13:45 D/T(1): x") << true << false << Repeat("시", 18) << B("D") << B("T")
        << B("1") << 1 << B("x");
    QTest::newRow("slash but no parentheses")
        << B(T + "D/Tag: no parens") << true << false << B("01-15 13:45:07.123") << B("D") << B() << B() << 0
        << B("-15 13:45:07.123 D/Tag: no parens");
    QTest::newRow("parenthesis but no slash")
        << B(T + "Tag(12): msg") << true << false << B("01-15 13:45:07.123") << B()
        << B("01-15 13:45:07.123 Tag") << B("12") << 12 << B("msg");
    QTest::newRow("Korean tag and text")
        << B(T + "I/결제모듈(  77): 결제가 완료되었습니다") << true << false << B("01-15 13:45:07.123")
        << B("I") << B("결제모듈") << B("77") << 77 << B("결제가 완료되었습니다");
    QTest::newRow("Korean without delimiters: characters, not bytes")
        << B("한국 말 입니다") << true << false << B("한국 말") << B() << B() << B() << 0 << B(" 말 입니다");
    // The text starts two characters past ")", so "한글" is skipped whole and " 메시지" remains.
    QTest::newRow("multibyte character right after )")
        << B("D/T(1)한글 메시지") << true << false << B() << B("D") << B("T") << B("1") << 1 << B(" 메시지");
    // The tag is cut at 64 characters: 70 syllables become 64 (192 bytes).
    QTest::newRow("Korean tag longer than 64 characters")
        << B(T + "I/" + Repeat("가", 70) + "(1): x") << true << false << B("01-15 13:45:07.123") << B("I")
        << Repeat("가", 64) << B("1") << 1 << B("x");
    QTest::newRow("invalid UTF-8 in text kept")
        << B("D/T(1): \xff\xfe bad \xe2\x82") << true << false << B() << B("D") << B("T") << B("1") << 1
        << B("\xff\xfe bad \xe2\x82");
    // Each invalid byte counts as one character, so \xff and \xe2 are skipped and \x82 starts the
    // text.
    QTest::newRow("invalid bytes after ) count one each")
        << B("D/T(1)\xff\xe2\x82"
             "abc")
        << true << false << B() << B("D") << B("T") << B("1") << 1
        << B("\x82"
             "abc");
    QTest::newRow("invalid first byte, then /")
        << B("\xff/T(1): x") << true << false << B() << B("\xff") << B("T") << B("1") << 1 << B("x");
    QTest::newRow("embedded NUL in text")
        << B(T + Lit("D/T(1): a\0b")) << true << false << B("01-15 13:45:07.123") << B("D") << B("T")
        << B("1") << 1 << Lit("a\0b");
    // A 1 MB message comes through whole.
    const QByteArray mega(1 << 20, 'x');
    QTest::newRow("1 MB message") << B(T + "D/T(1): " + mega) << true << false << B("01-15 13:45:07.123")
                                  << B("D") << B("T") << B("1") << 1 << mega;
    QTest::newRow("1 MB word without space: time is one space")
        << mega << true << false << B(" ") << B() << B() << B() << 0 << mega.sliced(2);
}

void TstLineParser::parse()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, made);
    QFETCH(bool, separator);
    QFETCH(QByteArray, time);
    QFETCH(QByteArray, level);
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, pid);
    QFETCH(int, pidNumber);
    QFETCH(QByteArray, text);

    TParsedLine p;
    QCOMPARE(ParseLogLine(line, p), made);
    if (made) {
        QCOMPARE(p.separator, separator);
        QCOMPARE(p.time.toByteArray(), time);
        QCOMPARE(p.level.toByteArray(), level);
        QCOMPARE(p.tag.toByteArray(), tag);
        QCOMPARE(p.pid.toByteArray(), pid);
        QCOMPARE(p.pidNumber, pidNumber);
        // The parser's text still holds raw TABs; StoredText applies the store's widening before
        // the comparison.
        QCOMPARE(StoredText(p.text, p.textHasTab), text);
    }

    // Records every pid the store asks about and answers with one interned app name, so the App
    // field of the record can be checked.
    struct PidSpy : IAppNameLookup
    {
        QList<int> pids;
        quint32 LookupApp(int pid, TRecordStore& store, bool&) override
        {
            pids << pid;
            return store.InternApp("com.example.app");
        }
        void NoteActivityManager(QByteArrayView, TRecordStore&) override {}
    } spy;
    TRecordStore store;
    // The field list is created and the spy attached before the line is appended, so the append
    // can already ask the spy.
    store.CreateFieldList();
    store.SetAppLookup(&spy);
    QCOMPARE(store.AppendLogLine(line), made);
    QCOMPARE(store.RecordCount(), made ? 1 : 0);
    if (!made)
        return;
    const TRecordIndex r{0};
    // The first record sits at index 0 but carries id 1.
    QCOMPARE(store.RecId(r), 1u);
    const TRecordRef record = store.Read(r);
    QCOMPARE(record.Utf8(LogField::Time).toByteArray(), time);
    QCOMPARE(record.Utf8(LogField::Level).toByteArray(), level);
    QCOMPARE(record.Utf8(LogField::Tag).toByteArray(), tag);
    QCOMPARE(record.Utf8(LogField::Pid).toByteArray(), pid);
    QCOMPARE(record.Utf8(LogField::Text).toByteArray(), text);
    // Field gives the decoded QString of the same stored text.
    QCOMPARE(store.Field(r, LogField::Text), QString::fromUtf8(text));
    // Separators look nothing up; every other record asks once, with the pid's number.
    QCOMPARE(spy.pids, separator ? QList<int>() : QList<int>{pidNumber});
    QCOMPARE(store.Field(r, LogField::App), separator ? QString() : QStringLiteral("com.example.app"));
}

void TstLineParser::trimHelpers()
{
    // The length 10 puts the final NUL inside the view. TrimRight drops the trailing blank, CR, LF
    // and NUL but keeps the leading space and TAB.
    QCOMPARE(TrimRight(QByteArrayView(" \tab c \r\n\0", 10)).toByteArray(), QByteArray(" \tab c"));
    QCOMPARE(Trim(QByteArrayView(" \tab c \r\n")).toByteArray(), QByteArray("ab c"));
    QCOMPARE(Trim(QByteArrayView(" \t\r\n")).size(), 0);
    QCOMPARE(TrimRight(QStringLiteral(" 한 글\t\r")), QStringLiteral(" 한 글"));
    // On QStrings, control characters such as \x01 and \x1f are trimmed as well.
    QCOMPARE(Trim(QStringLiteral("\x01 한 글\x1f")), QStringLiteral("한 글"));
    // A string of blanks only trims to empty.
    QCOMPARE(Trim(QStringLiteral("  ")), QString());
}

QTEST_GUILESS_MAIN(TstLineParser)
#include "tst_lineparser.moc"
