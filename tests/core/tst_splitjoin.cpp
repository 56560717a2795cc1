/*
 * Checks the splitting and joining helpers from tools/splitjoin.h with Qt Test. splitLine and join
 * are data-driven: each *_data method declares named columns and rows, and QTest runs the matching
 * test method once per row, fetching the columns by name. splitText and splitLongQuery call
 * SplitText directly, the latter on a long generated query. Every expectation compares a whole
 * list or string, so a change in order, count or empty pieces fails the row.
 */
#include "tools/splitjoin.h"

#include <QTest>

class TstSplitJoin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitLine_data();
    void splitLine();
    void splitText();
    void splitLongQuery();
    void join_data();
    void join();
};

void TstSplitJoin::splitLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("d1");
    QTest::addColumn<QString>("d2");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("decode");
    // Each row gives a line, two delimiter strings, whether delimiters stay on their piece,
    // whether pieces are percent-decoded, and the expected pieces in order.
    QTest::addColumn<QStringList>("pieces");

    const QString url = QStringLiteral("http://host/app?a=1&b=x%20y");
    QTest::newRow("kept") << url << "?" << "&" << true << false
                          << QStringList{"http://host/app?", "a=1&", "b=x%20y"};
    QTest::newRow("dropped") << url << "?" << "&" << false << false
                             << QStringList{"http://host/app", "a=1", "b=x%20y"};
    QTest::newRow("dropped, decoded") << url << "?" << "&" << false << true
                                      << QStringList{"http://host/app", "a=1", "b=x y"};
    // Empty or whitespace delimiters disable splitting, so the line comes back whole as one piece.
    QTest::newRow("no delimiters") << "a?b&c" << "" << "" << true << false << QStringList{"a?b&c"};
    QTest::newRow("blank delimiters") << "a b&c" << " " << "\t" << false << false << QStringList{"a b&c"};
    QTest::newRow("same delimiter twice") << "a&b&c" << "&" << "&" << true << false
                                          << QStringList{"a&", "b&", "c"};
    // Whichever delimiter occurs earlier splits first, whether it is d1 or d2: here & at index 1
    // comes before ? at index 3, giving "a&" then "b?".
    QTest::newRow("nearer one first") << "a&b?c" << "?" << "&" << true << false
                                      << QStringList{"a&", "b?", "c"};
    QTest::newRow("only the second") << "a?b&c" << "" << "&" << false << false << QStringList{"a?b", "c"};
    // Rows below fix edge cases: a line of only spaces yields one empty piece, a trailing
    // delimiter adds no empty piece while a leading one does, and spaces around a delimiter stay
    // on the pieces.
    QTest::newRow("empty line") << "" << "?" << "&" << true << false << QStringList{""};
    QTest::newRow("line of spaces") << "   " << "?" << "&" << true << false << QStringList{""};
    QTest::newRow("two in a row, dropped") << "a&&b" << "?" << "&" << false << false
                                           << QStringList{"a", "", "b"};
    QTest::newRow("two in a row, kept") << "a&&b" << "?" << "&" << true << false
                                        << QStringList{"a&", "&", "b"};
    QTest::newRow("ends with its delimiter") << "a=1&" << "?" << "&" << false << false << QStringList{"a=1"};
    QTest::newRow("ends with it, kept") << "a=1&" << "?" << "&" << true << false << QStringList{"a=1&"};
    QTest::newRow("starts with it, dropped") << "&a" << "?" << "&" << false << false << QStringList{"", "a"};
    QTest::newRow("starts with it, kept") << "&a" << "?" << "&" << true << false << QStringList{"&", "a"};
    QTest::newRow("only delimiters") << "&&" << "?" << "&" << false << false << QStringList{"", ""};
    QTest::newRow("spaces belong to the pieces") << "  a?b  " << "?" << "&" << true << false
                                                 << QStringList{"  a?", "b  "};
    // Only the first character of a delimiter string is used, so "&;" splits on & alone and ";"
    // stays inside "b;c".
    QTest::newRow("only the first character counts") << "a&b;c" << "&;" << "" << false << false
                                                     << QStringList{"a", "b;c"};
    // The emoji is a surrogate pair in QString, yet the expected pieces keep no leftover half of
    // it.
    QTest::newRow("emoji delimiter") << "a😀b" << "😀" << "" << false << false << QStringList{"a", "b"};
    QTest::newRow("%u escape decoded") << "x=%u0041" << "?" << "&" << true << true << QStringList{"x=A"};
    QTest::newRow("Korean survives decoding") << "q=홍%20길동&r=가" << "?" << "&" << false << true
                                              << QStringList{"q=홍 길동", "r=가"};
    QTest::newRow("decoded line break") << "t=a%0Ab" << "?" << "&" << true << true << QStringList{"t=a\nb"};
    // Splitting runs on the raw text before decoding, so %26 becomes & inside the first piece
    // instead of splitting it.
    QTest::newRow("decoding counts the raw piece") << "a=%26&b" << "?" << "&" << false << true
                                                   << QStringList{"a=&", "b"};
}

void TstSplitJoin::splitLine()
{
    QFETCH(QString, line);
    QFETCH(QString, d1);
    QFETCH(QString, d2);
    QFETCH(bool, keep);
    QFETCH(bool, decode);
    QFETCH(QStringList, pieces);
    // Seeding the list with a marker checks that SplitLine appends its pieces after existing
    // entries rather than replacing them.
    QStringList out{QStringLiteral("before")};
    SplitLine(line, {d1, d2, keep, decode}, out);
    QCOMPARE(out, QStringList{QStringLiteral("before")} + pieces);
}

void TstSplitJoin::splitText()
{
    // Every kind of line end, a blank line, and the empty line after a last line end.
    const TSplitOptions options;
    // CRLF, CR and LF each end a line, "\r\n\r\n" gives an empty line between, and the final "\n"
    // gives a trailing empty entry; default options split on ? and & and keep them.
    QCOMPARE(SplitText(u"x?y\r\n\r\nz&w\rv\n", options), (QStringList{"x?", "y", "", "z&", "w", "v", ""}));
    // Empty text still yields one entry, a null QString.
    QCOMPARE(SplitText(u"", options), QStringList{QString()});
}

void TstSplitJoin::splitLongQuery()
{
    // One delimiter near the start only, the other everywhere: the place
    // remembered for each stays right over a long line.
    QString query = QStringLiteral("http://h/p?");
    for (int i = 0; i < 20000; ++i)
        query += QStringLiteral("k%1=v%20%1&").arg(i);
    // Each of the 20000 pairs ends with &, which adds no trailing piece, so the count is 1 + 20000
    // = 20001; decode turns %20 into a space in the last piece.
    const QStringList pieces = SplitText(query, {QStringLiteral("?"), QStringLiteral("&"), false, true});
    QCOMPARE(pieces.size(), 20001);
    QCOMPARE(pieces.first(), QStringLiteral("http://h/p"));
    QCOMPARE(pieces.last(), QStringLiteral("k19999=v 19999"));
}

void TstSplitJoin::join_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("joinText");
    QTest::addColumn<bool>("encode");
    QTest::addColumn<QString>("joined");
    QTest::addColumn<QString>("error");

    // Lines are joined in order, here CRLF-separated.
    const QString parts = QStringLiteral("http://host/app?\r\na=1&\r\nb=x y");
    QTest::newRow("plain") << parts << "" << false << "http://host/app?a=1&b=x y" << "";
    QTest::newRow("encoded") << parts << "" << true << "http://host/app?a=1&b=x%20y" << "";
    QTest::newRow("with &") << parts << "&" << false << "http://host/app?&a=1&b=x y&" << "";
    QTest::newRow("no & after one that has it") << "a=1\nb=2&" << "&" << false << "a=1&b=2&" << "";
    QTest::newRow("space joins") << "a\nb" << " " << false << "a b " << "";
    // Lines are trimmed and blank lines dropped before joining.
    QTest::newRow("blank lines skipped, lines trimmed") << "  a \n\n \t\r\n b\t" << "" << false << "ab" << "";
    QTest::newRow("only the first character") << "a\nb" << "&;" << false << "a&b&" << "";
    QTest::newRow("nothing to join") << " \n\t" << "&" << false << "" << "";
    // With encoding on, text lacking a protocol before "://" yields an empty url and this error
    // string.
    QTest::newRow("encoding needs a protocol") << "a=1\nb=2" << "&" << true << "" << "Protocol field is empty";
    QTest::newRow("starting with ://") << "://h/x" << "" << true << "" << "Protocol field is empty";
    // Encoding also drops the user info, the fragment and the explicit port 80.
    QTest::newRow("user info, fragment, port 80")
        << "http://me@h:80/\ndoc.html#top" << "" << true << "http://h/doc.html" << "";
}

void TstSplitJoin::join()
{
    QFETCH(QString, text);
    QFETCH(QString, joinText);
    QFETCH(bool, encode);
    QFETCH(QString, joined);
    QFETCH(QString, error);
    const TUrlEncoded result = JoinText(text, {joinText, encode});
    // Both fields are compared, so an error row must also leave url empty.
    QCOMPARE(result.error, error);
    QCOMPARE(result.url, joined);
}

QTEST_GUILESS_MAIN(TstSplitJoin)
#include "tst_splitjoin.moc"
