#include "core/likecases.h"
#include "core/likereference.h"

#include "base/likepattern.h"
#include "base/text.h"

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
};

namespace {

using CaseMode = TLikePattern::CaseMode;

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
    const char* const textPieces[] = {"a", "A",  "b",    "B",        "k", "K",  "\u212A", "é",
                                      "É", "가", "\xFF", "\xE4\xB8", " ", "ab", "Ab"};
    const char* const patternPieces[] = {"a", "A", "b", "k", "K", "é", "가", "%", "_", " ", "ab", "%a"};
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
            if (TLikePattern(pattern, mode).Matches(text) != expected)
                QFAIL(qPrintable(QStringLiteral("pattern '%1' on text '%2' (%3): expected %4")
                                     .arg(pattern, QString::fromUtf8(text.toPercentEncoding()),
                                          mode == CaseMode::Insensitive ? u"insensitive" : u"sensitive",
                                          expected ? u"a match" : u"no match")));
        }
    }
}

QTEST_GUILESS_MAIN(TstLikePattern)
#include "tst_likepattern.moc"
