#include "core/likecases.h"
#include "core/likereference.h"

#include "base/likepattern.h"
#include "base/text.h"
#include "base/trigramsketch.h"

#include <QTest>

#include <random>

class TstLikePattern : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cases_data();
    void cases();
    void exact();
    void agreesWithReference();
    void requiredBytes_data();
    void requiredBytes();
    void sketch();
};

namespace {

using CaseMode = TLikePattern::CaseMode;

// A block holding `text` among other text must never be ruled out for a
// pattern that matches it: the sketch admits every byte string the pattern
// requires. Empty when so, else what it ruled out.
QByteArray SketchRulesOut(const TLikePattern& pattern, const QByteArray& text)
{
    const QByteArray block = "01-15 13:45:07.123 other words before\n" + text + "\nand after";
    const TTrigramSketch alone(text);
    const TTrigramSketch among(block);
    for (const QByteArray& bytes : pattern.RequiredBytes()) {
        if (!alone.MayContain(bytes) || !among.MayContain(bytes))
            return bytes;
    }
    return {};
}

} // namespace

void TstLikePattern::cases_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("sensitive");
    QTest::addColumn<bool>("insensitive");
    for (const TLikeCase& c : LikeCases())
        QTest::newRow(c.name) << c.pattern << c.text << c.sensitive << c.insensitive;
}

void TstLikePattern::cases()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, text);
    QFETCH(bool, sensitive);
    QFETCH(bool, insensitive);
    QCOMPARE(TLikePattern(pattern, CaseMode::Sensitive).Matches(text), sensitive);
    QCOMPARE(TLikePattern(pattern, CaseMode::Insensitive).Matches(text), insensitive);
    if (sensitive)
        QCOMPARE(SketchRulesOut(TLikePattern(pattern, CaseMode::Sensitive), text), QByteArray());
    if (insensitive)
        QCOMPARE(SketchRulesOut(TLikePattern(pattern, CaseMode::Insensitive), text), QByteArray());
    // The table itself must agree with plain whole-character matching (which
    // takes pattern x text steps: the long cases are left to the table).
    if (qsizetype(pattern.size()) * text.size() < 1000000) {
        QCOMPARE(ReferenceMatch(pattern, text, false), sensitive);
        QCOMPARE(ReferenceMatch(pattern, text, true), insensitive);
    }
}

void TstLikePattern::exact()
{
    const TLikePattern percent = TLikePattern::Exact(QStringLiteral("50%_off"), CaseMode::Insensitive);
    QVERIFY(percent.Matches("50%_OFF"));
    QVERIFY(!percent.Matches("50% off"));
    QVERIFY(!percent.Matches("50%_off!"));
    QCOMPARE(percent.Pattern(), QStringLiteral("50%_off"));

    const TLikePattern empty = TLikePattern::Exact(QString(), CaseMode::Sensitive);
    QVERIFY(empty.Matches(""));
    QVERIFY(!empty.Matches(" "));
    QVERIFY(TLikePattern().Matches(""));
    QVERIFY(!TLikePattern().Matches("a"));
}

// Random short patterns and texts over characters that take every path of
// the matcher (ASCII case, folding with other byte lengths, multi-byte and
// malformed characters, both wildcards) against the plain matcher above.
void TstLikePattern::agreesWithReference()
{
    const char* const textPieces[] = {"a", "A",  "b",    "B",        "k", "K",  "\u212A", "é", "s", "\u017F",
                                      "É", "가", "\xFF", "\xE4\xB8", " ", "ab", "Ab"};
    const char* const patternPieces[] = {"a", "A", "b", "k", "K", "é", "가", "%", "_", " ", "ab", "%a", "s"};
    std::mt19937 random(20240115);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    for (int i = 0; i < 20000; ++i) {
        QString pattern;
        for (int n = pick(7); n > 0; --n)
            pattern += QString::fromUtf8(patternPieces[pick(int(std::size(patternPieces)))]);
        QByteArray text;
        // Every fourth text is long enough for the 16-byte search windows.
        for (int n = pick(i % 4 == 0 ? 48 : 12); n > 0; --n)
            text += textPieces[pick(int(std::size(textPieces)))];
        for (const CaseMode mode : {CaseMode::Sensitive, CaseMode::Insensitive}) {
            const bool expected = ReferenceMatch(pattern, text, mode == CaseMode::Insensitive);
            const TLikePattern compiled(pattern, mode);
            if (compiled.Matches(text) != expected)
                QFAIL(qPrintable(QStringLiteral("pattern '%1' on text '%2' (%3): expected %4")
                                     .arg(pattern, QString::fromUtf8(text.toPercentEncoding()),
                                          mode == CaseMode::Insensitive ? u"insensitive" : u"sensitive",
                                          expected ? u"a match" : u"no match")));
            if (expected && !SketchRulesOut(compiled, text).isEmpty())
                QFAIL(qPrintable(QStringLiteral("pattern '%1' matches '%2' (%3), but its sketch rules out '%4'")
                                     .arg(pattern, QString::fromUtf8(text.toPercentEncoding()),
                                          mode == CaseMode::Insensitive ? u"insensitive" : u"sensitive",
                                          QString::fromUtf8(SketchRulesOut(compiled, text)))));
        }
    }
}

void TstLikePattern::requiredBytes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("insensitive");
    QTest::addColumn<QList<QByteArray>>("required");
    using L = QList<QByteArray>;
    QTest::newRow("search box") << "%TimeOut%" << true << L{"timeout"};
    QTest::newRow("search box, case kept") << "%TimeOut%" << false << L{"TimeOut"};
    QTest::newRow("too short") << "%ab%" << false << L{};
    QTest::newRow("runs between wildcards") << "ab_cde%fgh_i" << false << L{"cde", "fgh"};
    QTest::newRow("whole value") << "binder" << false << L{"binder"};
    // KELVIN SIGN folds to k and LONG S to s: those letters cut their runs.
    QTest::newRow("k and s twinned") << "%kelvins class%" << true << L{"elvin", " cla"};
    QTest::newRow("k and s kept when case counts") << "%kelvins%" << false << L{"kelvins"};
    QTest::newRow("Hangul has no case") << "%한글%" << true << L{QByteArray("한글")};
    QTest::newRow("folded by character") << "%Éclair%" << true << L{};
}

void TstLikePattern::requiredBytes()
{
    QFETCH(QString, pattern);
    QFETCH(bool, insensitive);
    QFETCH(QList<QByteArray>, required);
    const TLikePattern compiled(pattern, insensitive ? CaseMode::Insensitive : CaseMode::Sensitive);
    QCOMPARE(QList<QByteArray>(compiled.RequiredBytes().begin(), compiled.RequiredBytes().end()), required);
}

// What a block holds the sketch admits; most of what it lacks it rules out.
void TstLikePattern::sketch()
{
    QByteArray block;
    for (int i = 0; i < 6000; ++i)
        block += "01-15 13:45:07." + QByteArray::number(100 + i % 900) + " D/Binder( 812): transaction " +
                 QByteArray::number(i) + " took " + QByteArray::number(i % 97) + " ms\n";
    block += "E/AndroidRuntime( 999): FATAL EXCEPTION: main\n";
    const TTrigramSketch sketch(block);
    QVERIFY2(block.size() > 300000 && sketch.Fill() < 0.1, qPrintable(QString::number(sketch.Fill())));
    for (const QByteArray present : {"transaction", "TRANSACTION", "fatal exception", "AndroidRuntime", "ms\nE/A"})
        QVERIFY2(sketch.MayContain(present), present.constData());
    // Short literals are never ruled out.
    QVERIFY(sketch.MayContain("zq"));
    int ruledOut = 0;
    const QByteArray absent[] = {"NullPointerException", "surfaceflinger", "wifi_scan", "ANR in", "zygote64",
                                 "ActivityManager", "dalvikvm", "OutOfMemory", "kernel panic", "BatteryStats"};
    for (const QByteArray& word : absent)
        ruledOut += sketch.MayContain(word) ? 0 : 1;
    QVERIFY2(ruledOut >= 9, qPrintable(QString::number(ruledOut)));

    // A block too short for a sequence holds none.
    const TTrigramSketch tiny("ab");
    QVERIFY(!tiny.MayContain("abc"));
    QVERIFY(tiny.MayContain("ab"));
}

QTEST_GUILESS_MAIN(TstLikePattern)
#include "tst_likepattern.moc"
