#include "logcat/linesplitter.h"

#include <QRandomGenerator>
#include <QTest>

using EolMode = TLineSplitter::EolMode;
Q_DECLARE_METATYPE(TLineSplitter::EolMode)

class TstLineSplitter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void finishStartsNewStream();
    void fixedLfMode();
};

namespace {

template <size_t N> QByteArray Lit(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

QList<QByteArray> ToList(const TLogLines& lines)
{
    QList<QByteArray> list;
    for (qsizetype i = 0; i < lines.Count(); ++i)
        list << lines.Line(i).toByteArray();
    return list;
}

// Feeds `input` in the given chunk sizes (cycled) and collects the lines,
// the mode and whether a fragment was left before Finish.
struct Result
{
    QList<QByteArray> lines;
    EolMode mode = EolMode::Undecided;
    bool pending = false;
    QList<QByteArray> afterFinish;
};

Result Feed(const QByteArray& input, const QList<int>& sizes)
{
    TLineSplitter splitter;
    TLogLines out;
    qsizetype pos = 0;
    int k = 0;
    while (pos < input.size()) {
        const qsizetype n = std::min<qsizetype>(sizes[k++ % sizes.size()], input.size() - pos);
        splitter.Feed(QByteArrayView(input).sliced(pos, n), out);
        pos += n;
    }
    Result r;
    r.lines = ToList(out);
    r.mode = splitter.Mode();
    r.pending = splitter.HasPending();
    out.Clear();
    const bool finished = splitter.Finish(out);
    if (finished != r.pending)
        r.afterFinish << "Finish() disagrees with HasPending()";
    r.afterFinish += ToList(out);
    return r;
}

} // namespace

void TstLineSplitter::split_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<EolMode>("mode");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QList<QByteArray>>("afterFinish");

    using L = QList<QByteArray>;
    QTest::newRow("CR LF stream") << Lit("A\r\nB\nC\r\n\r\nD\rE\r\r\nF  \t\r\n한글 로그\r\nG\0H\r\nlast  ")
                                  << EolMode::CrLf
                                  << L{"A", "B\nC", "", "D\rE", "F", "한글 로그", Lit("G\0H")} << L{"last"};
    QTest::newRow("LF stream") << QByteArray("A\nB\r\nC\rD\n\n한\xea\xb8\x80\nE") << EolMode::Lf
                               << L{"A", "B", "C\rD", "", "한글"} << L{"E"};
    QTest::newRow("bare CR before the first CR LF")
        << QByteArray("A\rB\r\nC\r\n") << EolMode::CrLf << L{"A\rB", "C"} << L{};
    QTest::newRow("LF first byte") << QByteArray("\nA\r\nB\n") << EolMode::Lf << L{"", "A", "B"} << L{};
    QTest::newRow("no line end yet") << QByteArray("A\rB") << EolMode::Undecided << L{} << L{"A\rB"};
    QTest::newRow("pending blanks become an empty line")
        << QByteArray("A\r\n \t ") << EolMode::CrLf << L{"A"} << L{""};
    QTest::newRow("nothing") << QByteArray() << EolMode::Undecided << L{} << L{};
    QTest::newRow("trailing NUL trimmed, inner kept")
        << Lit("\0X\0\r\n") << EolMode::CrLf << L{Lit("\0X")} << L{};
}

// Whatever the chunk boundaries (inside CR LF, inside a UTF-8 sequence), the
// lines are those of feeding the stream at once.
void TstLineSplitter::split()
{
    QFETCH(QByteArray, input);
    QFETCH(EolMode, mode);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QList<QByteArray>, afterFinish);

    QList<QList<int>> chunkings = {{int(std::max<qsizetype>(input.size(), 1))}, {1}, {2}, {3, 1}};
    QRandomGenerator random(20240115);
    for (int seed = 0; seed < 20; ++seed) {
        QList<int> sizes;
        for (int i = 0; i < 16; ++i)
            sizes << random.bounded(1, 9);
        chunkings << sizes;
    }
    for (const QList<int>& sizes : chunkings) {
        const Result r = Feed(input, sizes);
        QCOMPARE(r.lines, lines);
        QCOMPARE(r.mode, mode);
        QCOMPARE(r.pending, !afterFinish.isEmpty());
        QCOMPARE(r.afterFinish, afterFinish);
    }
}

void TstLineSplitter::finishStartsNewStream()
{
    TLineSplitter splitter;
    TLogLines out;
    splitter.Feed("A\r\nB", out);
    QCOMPARE(splitter.Mode(), EolMode::CrLf);
    QVERIFY(splitter.Finish(out));
    QVERIFY(!splitter.Finish(out));
    QCOMPARE(splitter.Mode(), EolMode::Undecided);
    splitter.Feed("C\nD\n", out);
    QCOMPARE(splitter.Mode(), EolMode::Lf);
    QCOMPARE(ToList(out), QList<QByteArray>({"A", "B", "C", "D"}));
}

// A file reader cuts at CR LF and at LF alike, whatever comes first.
void TstLineSplitter::fixedLfMode()
{
    TLineSplitter splitter(EolMode::Lf);
    TLogLines out;
    splitter.Feed("A\r\nB\nC\r", out);
    splitter.Feed("\n", out);
    QCOMPARE(ToList(out), QList<QByteArray>({"A", "B", "C"}));
    QCOMPARE(splitter.Mode(), EolMode::Lf);
}

QTEST_GUILESS_MAIN(TstLineSplitter)
#include "tst_linesplitter.moc"
