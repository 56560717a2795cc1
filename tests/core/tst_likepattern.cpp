#include "core/likecases.h"

#include "base/text.h"
#include "logcat/likepattern.h"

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

// Characters of a UTF-8 text as the pattern sees them: code points, folded
// when asked, a malformed byte as a value no pattern character has.
std::vector<char32_t> Characters(QByteArrayView utf8, bool fold)
{
    std::vector<char32_t> out;
    for (qsizetype i = 0; i < utf8.size();) {
        const qsizetype n = Utf8CharLength(utf8.data() + i, utf8.data() + utf8.size());
        char32_t c = 0x110000 + uchar(utf8[i]);
        if (n > 1 || uchar(utf8[i]) < 0x80) {
            const QList<uint> ucs4 = QString::fromUtf8(utf8.sliced(i, n)).toUcs4();
            c = ucs4.front();
        }
        out.push_back(fold ? QChar::toCaseFolded(c) : c);
        i += n;
    }
    return out;
}

// Plain dynamic programming over whole characters.
bool ReferenceMatch(const QString& pattern, QByteArrayView text, bool fold)
{
    const std::vector<char32_t> p = Characters(pattern.toUtf8(), fold);
    const std::vector<char32_t> t = Characters(text, fold);
    // row[j]: pattern prefix matches text prefix of length j.
    std::vector<bool> row(t.size() + 1, false);
    row[0] = true;
    for (const char32_t pc : p) {
        std::vector<bool> next(t.size() + 1, false);
        for (size_t j = 0; j <= t.size(); ++j) {
            if (pc == U'%')
                next[j] = row[j] || (j > 0 && next[j - 1]);
            else if (j > 0)
                next[j] = row[j - 1] && (pc == U'_' || pc == t[j - 1]);
        }
        row = std::move(next);
    }
    return row[t.size()];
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
    const char* const textPieces[] = {"a", "A", "b", "B", "k", "K", "\u212A", "é", "É", "가", "\xFF",
                                      "\xE4\xB8", " ", "ab", "Ab"};
    const char* const patternPieces[] = {"a", "A", "b", "k", "K", "é", "가", "%", "_", " ", "ab", "%a"};
    std::mt19937 random(20240115);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    for (int i = 0; i < 20000; ++i) {
        QString pattern;
        for (int n = pick(7); n > 0; --n)
            pattern += QString::fromUtf8(patternPieces[pick(int(std::size(patternPieces)))]);
        QByteArray text;
        for (int n = pick(12); n > 0; --n)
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
