/*
 * Tests URLDecode and URLEncode through data-driven Qt Test slots. Decoding rows pin how %XX and
 * %uXXXX escapes, malformed escapes, UTF-8 byte runs and surrogates become text. Encoding rows pin
 * what URLEncode keeps, drops or escapes in each part of a URL, and the error text TUrlEncoded
 * carries when it refuses. A last slot runs both over inputs of 100000 characters and checks that
 * decoding undoes encoding.
 */
#include "tools/urlcoding.h"

#include <QTest>

class TstUrlCoding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void encodeFails_data();
    void encodeFails();
    void longUrls();
};

void TstUrlCoding::decode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");

    // U+FFFD marks bytes or surrogates that do not form a character.
    const QString replacement(QChar(0xFFFD));
    QTest::newRow("space") << "a%20b" << "a b";
    QTest::newRow("UTF-8 bytes") << "%EA%B0%80" << "가";
    QTest::newRow("lower-case hex") << "%ea%b0%80" << "가";
    QTest::newRow("%u escape") << "%u00e9" << "é";
    QTest::newRow("%U escape") << "%U0041" << "A";
    QTest::newRow("% at the end") << "100%" << "100";
    // %zz is no hex escape, so the % and both following characters are dropped and only 1 remains.
    QTest::newRow("bad escape is dropped whole") << "%zz1" << "1";
    QTest::newRow("plus stays") << "a+b" << "a+b";
    QTest::newRow("one digit at the end") << "a%4" << QStringLiteral("a\x04");
    // The blank ends the digits after one, giving 0x04, and the blank itself is consumed with the
    // escape.
    QTest::newRow("blank after the digits") << "%4 x" << QStringLiteral("\x04x");
    // The blank is a bad digit, so "% 4" goes as a whole and "1" remains.
    QTest::newRow("blank before the digits") << "% 41" << "1";
    QTest::newRow("%u at the end") << "x%u" << "x";
    // A short %u escape at the end decodes whatever digits it has.
    QTest::newRow("%u short at the end") << "%u41" << "A";
    // The four characters after %u, "12g3", contain g, so the whole six-character escape is
    // dropped and z remains.
    QTest::newRow("%u with a bad digit") << "%u12g3z" << "z";
    QTest::newRow("NUL") << "a%00b" << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("CR LF") << "a%0D%0Ab" << "a\r\nb";
    // Text that is not escaped is kept whole, not cut to its low byte.
    QTest::newRow("Korean kept whole") << "q=홍%20길동" << "q=홍 길동";
    QTest::newRow("Latin-1 kept whole") << "é%21" << "é!";
    QTest::newRow("emoji kept whole") << "😀%20" << "😀 ";
    // %FF alone is no valid UTF-8, so it becomes one replacement character.
    QTest::newRow("stray byte") << "a%FFb" << "a" + replacement + "b";
    // A high and a low surrogate from two separate %u escapes join into one character.
    QTest::newRow("surrogate pair in two escapes") << "%uD83D%uDE00" << "😀";
    QTest::newRow("lone high surrogate") << "%uD83Dx" << replacement + "x";
    QTest::newRow("lone low surrogate") << "%uDE00" << replacement;
    QTest::newRow("high then not low") << "%uD83D%u0041" << replacement + "A";
    // The % takes two UTF-16 units, both halves of the pair, so only x remains.
    QTest::newRow("% before a surrogate pair") << "%😀x" << "x";
    QTest::newRow("% and a digit before a pair") << "%4😀x" << "x";
}

void TstUrlCoding::decode()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(URLDecode(text), decoded);
}

void TstUrlCoding::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");

    // http's port 80 is removed, blanks become %20, Korean becomes UTF-8 escapes, and + stays in
    // the query.
    QTest::newRow("worked example") << "http://Host:80/a b/c.html?q=가 나&x=1+2"
                                    << "http://Host/a%20b/c.html?q=%EA%B0%80%20%EB%82%98&x=1+2";
    // A fragment after the document name is dropped, but after a ? or before a / the # is escaped
    // as %23 instead.
    QTest::newRow("fragment after the document") << "http://h/p#f" << "http://h/p";
    QTest::newRow("# in the query stays in it") << "http://h/p?x=1#f" << "http://h/p?x=1%23f";
    QTest::newRow("# in the path") << "http://h/a#b/c" << "http://h/a%23b/c";
    // An existing escape is encoded again as %25, so encoding twice is not the same as encoding
    // once.
    QTest::newRow("encoded again") << "http://h/a%20b" << "http://h/a%2520b";
    QTest::newRow("joined example") << "http://host/app?a=1&b=x y" << "http://host/app?a=1&b=x%20y";
    QTest::newRow("host alone") << "http://h" << "http://h/";
    QTest::newRow("user information dropped") << "http://user:pw@host:8080/p" << "http://host:8080/p";
    QTest::newRow("https default port") << "HTTPS://h:443/x" << "HTTPS://h/x";
    QTest::newRow("ftp default port") << "ftp://h:21/f" << "ftp://h/f";
    QTest::newRow("other port kept") << "https://h:80/" << "https://h:80/";
    QTest::newRow("bracketed host") << "http://[::1]:8080/p" << "http://::1:8080/p";
    // Backslashes before the query become slashes; inside the query they are escaped as %5C.
    QTest::newRow("backslashes before the query") << "http://h\\a\\b.txt?x=\\y" << "http://h/a/b.txt?x=%5Cy";
    QTest::newRow("path set") << "http://h/*<>\"{}|^[]`+%.txt"
                              << "http://h/%2A%3C%3E%22%7B%7D%7C%5E%5B%5D%60%2B%25.txt";
    // Unlike the path, the query keeps +, =, &, /, ? and : as they are.
    QTest::newRow("query set") << "http://h/?*<>\"{}|^[]`+%#=&/?:"
                               << "http://h/?%2A%3C%3E%22%7B%7D%7C%5E%5B%5D%60+%25%23=&/?:";
    // DEL (0x7F) passes through unescaped in both path and query, while tab and 0x01 are escaped.
    QTest::newRow("controls and DEL") << QStringLiteral("http://h/a\tb\x7f?c\x01\x7f")
                                      << QStringLiteral("http://h/a%09b\x7f?c%01\x7f");
    // U+0080 is escaped in the path but kept raw in the query, where U+0081 is still escaped.
    QTest::newRow("U+0080 only in the query")
        << QStringLiteral("http://h/\u0080?\u0080\u0081") << QStringLiteral("http://h/%C2%80?\u0080%C2%81");
    QTest::newRow("surrogate pair is one character") << "http://h/😀" << "http://h/%F0%9F%98%80";
    // A lone surrogate is encoded as the UTF-8 of U+FFFD.
    QTest::newRow("lone surrogate") << QStringLiteral("http://h/") + QChar(0xD800) << "http://h/%EF%BF%BD";
}

void TstUrlCoding::encode()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    const TUrlEncoded result = URLEncode(text);
    QVERIFY2(result.Ok(), qPrintable(result.error));
    QCOMPARE(result.url, encoded);
}

void TstUrlCoding::encodeFails_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("no protocol") << "a=1&b=2" << "Protocol field is empty";
    QTest::newRow("starts with ://") << "://host/x" << "Protocol field is empty";
    QTest::newRow("empty") << "" << "Protocol field is empty";
    QTest::newRow("no host") << "http:///x" << "Host field is empty";
    QTest::newRow("only user information") << "http://user@/x" << "Host field is empty";
    QTest::newRow("empty brackets") << "http://[]:80/" << "Host field is empty";
}

void TstUrlCoding::encodeFails()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    const TUrlEncoded result = URLEncode(text);
    QVERIFY(!result.Ok());
    QCOMPARE(result.error, error);
    // A refused URL leaves url empty, so callers cannot use a partial result.
    QVERIFY(result.url.isEmpty());
}

void TstUrlCoding::longUrls()
{
    const QString korean = QString(100000, QChar(0xAC00));
    const TUrlEncoded encoded = URLEncode(QStringLiteral("http://h/") + korean);
    QVERIFY(encoded.Ok());
    QCOMPARE(encoded.url.size(), 9 + 100000 * 9);
    QVERIFY(encoded.url.endsWith(QStringLiteral("%EA%B0%80%EA%B0%80")));
    QCOMPARE(URLDecode(encoded.url.sliced(9)), korean);

    QString escapes;
    for (int i = 0; i < 100000; ++i)
        escapes += i % 2 ? QStringLiteral("%uD83D") : QStringLiteral("%zz");
    // Each %zz is dropped, and each %uD83D is followed by %zz instead of a low surrogate, so the
    // 50000 high surrogates each give one replacement.
    QCOMPARE(URLDecode(escapes), QString(50000, QChar(0xFFFD)));
}

QTEST_GUILESS_MAIN(TstUrlCoding)
#include "tst_urlcoding.moc"
