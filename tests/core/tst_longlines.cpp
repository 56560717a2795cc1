// Long lines broken into pieces for display, and joined back: which lines
// break and where, line ends that stay, surrogate pairs that stay whole, and
// parts of the display that start inside it.

#include "tools/longlines.h"

#include <QTest>

class TestLongLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void longestLine_data();
    void longestLine();
    void breaking_data();
    void breaking();
    void partsJoinBack();
};

void TestLongLines::longestLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("longest");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("one line") << "abcd" << 4;
    QTest::newRow("CR LF is no character") << "ab\r\nabc\r\n" << 3;
    QTest::newRow("lone CR ends a line") << "abc\rab" << 3;
    QTest::newRow("last line longest") << "a\nabcde" << 5;
}

void TestLongLines::longestLine()
{
    QFETCH(QString, text);
    QFETCH(int, longest);
    QCOMPARE(LongestLineLength(text), qsizetype(longest));
}

void TestLongLines::breaking_data()
{
    // Limit 6, pieces of 4.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QList<qint64>>("broken");
    const QString pair = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("at the limit stays") << "abcdef"
                                        << "abcdef" << QList<qint64>{};
    QTest::newRow("one over the limit") << "abcdefg"
                                        << "abcd\nefg" << QList<qint64>{0};
    QTest::newRow("exact pieces") << "abcdefgh"
                                  << "abcd\nefgh" << QList<qint64>{0};
    QTest::newRow("line ends stay") << "x\r\nabcdefghij\r\ny\rz\n"
                                    << "x\r\nabcd\nefgh\nij\r\ny\rz\n"
                                    << QList<qint64>{1, 2};
    QTest::newRow("two long lines") << "abcdefg\nhijklmn"
                                    << "abcd\nefg\nhijk\nlmn" << QList<qint64>{0, 2};
    QTest::newRow("pair at a cut") << "abc" + pair + "defg"
                                   << "abc\n" + pair + "de\nfg" << QList<qint64>{0, 1};
    QTest::newRow("blank long line") << "       \n"
                                     << "    \n   \n"
                                     << QList<qint64>{0};
}

void TestLongLines::breaking()
{
    QFETCH(QString, text);
    QFETCH(QString, display);
    QFETCH(QList<qint64>, broken);
    const TBrokenLines lines = BreakLongLines(text, 6, 4);
    QCOMPARE(lines.display, display);
    QCOMPARE(QList<qint64>(lines.brokenLines.begin(), lines.brokenLines.end()), broken);
    QCOMPARE(JoinBrokenLines(lines.display, 0, lines.brokenLines), text);
}

void TestLongLines::partsJoinBack()
{
    // Every part of the display, from any line and any place in it, joins
    // back to the same part of the text.
    const QString text = QStringLiteral("head\r\n0123456789abcdefghij\r\nmid\n") + QString(23, u'x') + u'\r';
    const TBrokenLines lines = BreakLongLines(text, 8, 5);
    QVERIFY(lines.brokenLines.size() > 2);
    // The display position of every text position: an inserted LF stands
    // where the text goes on with the next piece.
    QList<qsizetype> shown;
    for (qsizetype at = 0, d = 0; at <= text.size(); ++at, ++d) {
        if (at < text.size() && lines.display[d] == u'\n' && text[at] != u'\n')
            ++d;
        shown << d;
    }
    QCOMPARE(shown.last(), lines.display.size());
    for (qsizetype from = 0; from < text.size(); ++from) {
        // Scintilla puts no selection between CR and LF.
        if (from > 0 && text[from - 1] == u'\r' && text[from] == u'\n')
            continue;
        for (qsizetype to = from; to <= text.size(); ++to) {
            const QStringView part = QStringView(lines.display).mid(shown[from], shown[to] - shown[from]);
            const QString before = lines.display.left(shown[from]);
            const qint64 line =
                before.count(u'\n') + before.count(u'\r') - before.count(QStringLiteral("\r\n"));
            QCOMPARE(JoinBrokenLines(part, line, lines.brokenLines), text.mid(from, to - from));
        }
    }
}

QTEST_GUILESS_MAIN(TestLongLines)
#include "tst_longlines.moc"
