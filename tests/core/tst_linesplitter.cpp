#include "base/linecutter.h"
#include "logcat/linesplitter.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

class TstLineSplitter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void cutter_data();
    void cutter();
    void finishEmptiesTheSplitter();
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

// Whole stream at once, every byte on its own, a few fixed patterns and
// random chunk sizes: every boundary falls between a CR and its LF and
// inside a UTF-8 character somewhere.
QList<QList<int>> Chunkings(const QByteArray& input)
{
    QList<QList<int>> chunkings = {{int(std::max<qsizetype>(input.size(), 1))}, {1}, {2}, {3, 1}};
    QRandomGenerator random(20240115);
    for (int seed = 0; seed < 20; ++seed) {
        QList<int> sizes;
        for (int i = 0; i < 16; ++i)
            sizes << random.bounded(1, 9);
        chunkings << sizes;
    }
    return chunkings;
}

// Calls feed(chunk) for `input` cut in the given chunk sizes (cycled).
template <typename Feed> void FeedInChunks(const QByteArray& input, const QList<int>& sizes, Feed&& feed)
{
    qsizetype pos = 0;
    int k = 0;
    while (pos < input.size()) {
        const qsizetype n = std::min<qsizetype>(sizes[k++ % sizes.size()], input.size() - pos);
        feed(QByteArrayView(input).sliced(pos, n));
        pos += n;
    }
}

// Names the chunk sizes when a check inside the current scope failed.
auto ReportChunkingOnFailure(const QList<int>& sizes)
{
    return qScopeGuard([sizes] {
        if (QTest::currentTestFailed())
            qWarning() << "chunk sizes" << sizes;
    });
}

} // namespace

// `lines` come out of Feed; `rest` is what Finish hands over (empty list: nothing
// was pending).
void TstLineSplitter::split_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QList<QByteArray>>("rest");

    using L = QList<QByteArray>;
    QTest::newRow("CR LF stream, trailing blanks trimmed")
        << QByteArray("A\r\nB \t\r\n\r\nC\r\n") << L{"A", "B", "", "C"} << L{};
    QTest::newRow("LF stream, empty lines kept")
        << QByteArray("A\nB\n\n\nC\n") << L{"A", "B", "", "", "C"} << L{};
    QTest::newRow("CR inside a line stays") << QByteArray("A\rB\r\nC\rD\n") << L{"A\rB", "C\rD"} << L{};
    QTest::newRow("CR CR LF ends one line") << QByteArray("p\r\r\nq\r\n") << L{"p", "q"} << L{};
    // A first line ending CR CR LF once kept every later LF inside one line.
    QTest::newRow("mixed line ends") << QByteArray("12-13 10:00:00.123 I/Tag( 123): first\r\r\n"
                                                   "12-13 10:00:00.124 I/Tag( 123): lf one\n"
                                                   "12-13 10:00:00.125 I/Tag( 123): lf two\n"
                                                   "12-13 10:00:00.126 W/Tag( 123): crlf\r\n"
                                                   "12-13 10:00:00.127 E/Tag( 123): lf three\n"
                                                   "12-13 10:00:00.128 E/Tag( 123): lf four\n")
                                     << L{"12-13 10:00:00.123 I/Tag( 123): first",
                                          "12-13 10:00:00.124 I/Tag( 123): lf one",
                                          "12-13 10:00:00.125 I/Tag( 123): lf two",
                                          "12-13 10:00:00.126 W/Tag( 123): crlf",
                                          "12-13 10:00:00.127 E/Tag( 123): lf three",
                                          "12-13 10:00:00.128 E/Tag( 123): lf four"}
                                     << L{};
    QTest::newRow("UTF-8 kept whole")
        << QByteArray("한글 로그\r\n\xea\xb8\x80\n") << L{"한글 로그", "글"} << L{};
    QTest::newRow("NUL inside kept, at the end trimmed")
        << Lit("\0X\0Y\0\r\nZ\n") << L{Lit("\0X\0Y"), "Z"} << L{};
    QTest::newRow("LF first byte") << QByteArray("\nA\r\n") << L{"", "A"} << L{};
    QTest::newRow("last line without line end") << QByteArray("A\nlast  ") << L{"A"} << L{"last"};
    QTest::newRow("pending CR") << QByteArray("A\nB\r") << L{"A"} << L{"B"};
    QTest::newRow("pending blanks become an empty line") << QByteArray("A\r\n \t ") << L{"A"} << L{""};
    QTest::newRow("no line end yet") << QByteArray("A\rB") << L{} << L{"A\rB"};
    QTest::newRow("nothing") << QByteArray() << L{} << L{};
}

// Whatever the chunk boundaries, the lines are those of feeding the stream at once.
void TstLineSplitter::split()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QList<QByteArray>, rest);

    for (const QList<int>& sizes : Chunkings(input)) {
        const auto report = ReportChunkingOnFailure(sizes);
        TLineSplitter splitter;
        TLogLines out;
        FeedInChunks(input, sizes, [&](QByteArrayView chunk) { splitter.Feed(chunk, out); });
        QCOMPARE(ToList(out), lines);
        QCOMPARE(splitter.HasPending(), !rest.isEmpty());
        out.Clear();
        QCOMPARE(splitter.Finish(out), !rest.isEmpty());
        QCOMPARE(ToList(out), rest);
    }
}

// The cutter alone hands lines over untrimmed: only the CR right before the
// LF goes, and a pending fragment comes out of Finish as it is.
void TstLineSplitter::cutter_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QList<QByteArray>>("rest");

    using L = QList<QByteArray>;
    QTest::newRow("CR CR LF keeps one CR") << QByteArray("p\r\r\nq\r\n") << L{"p\r", "q"} << L{};
    QTest::newRow("blanks and NUL untouched") << Lit("a \t\r\n\0b\0\n") << L{"a \t", Lit("\0b\0")} << L{};
    QTest::newRow("lone CR line end is no line end") << QByteArray("a\rb\n") << L{"a\rb"} << L{};
    QTest::newRow("empty lines") << QByteArray("\r\n\n\r\r\n") << L{"", "", "\r"} << L{};
    QTest::newRow("fragment as it is") << QByteArray("a\nb \r") << L{"a"} << L{"b \r"};
}

void TstLineSplitter::cutter()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QList<QByteArray>, rest);

    for (const QList<int>& sizes : Chunkings(input)) {
        const auto report = ReportChunkingOnFailure(sizes);
        TLineCutter cutter;
        QList<QByteArray> got;
        const auto collect = [&got](QByteArrayView line) { got << line.toByteArray(); };
        FeedInChunks(input, sizes, [&](QByteArrayView chunk) { cutter.Feed(chunk, collect); });
        QCOMPARE(got, lines);
        got.clear();
        QCOMPARE(cutter.Finish(collect), !rest.isEmpty());
        QCOMPARE(got, rest);
        QVERIFY(!cutter.HasPending());
    }
}

// After Finish the splitter starts from nothing: the old fragment is not
// handed over twice nor glued to the next stream's first line.
void TstLineSplitter::finishEmptiesTheSplitter()
{
    TLineSplitter splitter;
    TLogLines out;
    splitter.Feed("A\r\nB", out);
    QVERIFY(splitter.Finish(out));
    QVERIFY(!splitter.HasPending());
    QVERIFY(!splitter.Finish(out));
    splitter.Feed("C\nD\r\n", out);
    QCOMPARE(ToList(out), QList<QByteArray>({"A", "B", "C", "D"}));
}

QTEST_GUILESS_MAIN(TstLineSplitter)
#include "tst_linesplitter.moc"
