#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// A LIKE pattern compiled once and matched against UTF-8 bytes: '%' stands for
// any run of characters (also none), '_' for exactly one character, anything
// else for itself. Matching never builds a QString: case-insensitive matching
// folds ASCII letters and the Unicode letters with a simple case mapping
// (Latin, Greek, Cyrillic, ...), character by character; Hangul has no case.
// A byte that begins no well-formed UTF-8 sequence is one character of its own
// and equals no character of the pattern.
//
// Shared by the record store's text filter, the table's filter criteria and
// the package list's filter, so they all agree on what LIKE means. Immutable after construction; any thread.
//
// Cost: a pattern whose letters are ASCII or caseless (the search box's usual
// "%literal%") compares bytes and looks for a literal at 16 or 32 places at a
// time (SSE2, AVX2); other case-insensitive patterns decode and fold character
// by character, several times slower. The first case-insensitive pattern of a
// run builds a table of the case foldings once (a few milliseconds).
class TLikePattern
{
public:
    enum class CaseMode
    {
        Sensitive,
        Insensitive,
    };

    // The empty pattern: matches the empty text only.
    TLikePattern() = default;
    TLikePattern(const QString& pattern, CaseMode mode);
    // Matches `value` as a whole, every character for itself ('%' and '_'
    // included): the whole-value comparison of the filter language.
    static TLikePattern Exact(const QString& value, CaseMode mode);

    bool Matches(QByteArrayView utf8) const;

    // Byte strings every text the pattern matches holds, compared with ASCII
    // letters folded (TTrigramSketch's terms): the pattern's literal runs of
    // three bytes or more. Empty when no byte string is certain, as when
    // letters are matched by folding whole characters, or a letter may stand
    // for a non-ASCII twin (k for KELVIN SIGN): such a letter cuts its run.
    const std::vector<QByteArray>& RequiredBytes() const { return m_required; }

    QString Pattern() const { return m_pattern; }
    CaseMode Mode() const { return m_mode; }

    struct TLiteral
    {
        // UTF-8; when byte matching ignores case, ASCII letters are lower case
        // and `orMask` holds 0x20 for them (a text byte b matches when
        // (b | mask) == byte), else 0.
        QByteArray bytes;
        QByteArray orMask;
        std::vector<char32_t> folded; // the characters, case-folded (Insensitive only)
    };
    // A run of the pattern without '%': literals, each after `anyChars` '_'.
    // A run that ends in '_' has a last piece with an empty literal.
    struct TPiece
    {
        int anyChars = 0;
        TLiteral literal;
    };
    struct TSegment
    {
        std::vector<TPiece> pieces;
        int chars = 0; // characters the segment matches
    };

private:
    void Compile(const QString& pattern, bool wildcards);
    void CollectRequired(const QByteArray& twinned);
    template <class TMatcher> bool MatchesWith(QByteArrayView utf8) const;

    QString m_pattern;
    CaseMode m_mode = CaseMode::Sensitive;
    // Pattern = head [% middle % ... % tail]; without any '%' the head alone
    // must cover the whole text.
    TSegment m_head;
    std::vector<TSegment> m_middle;
    TSegment m_tail;
    bool m_anyRun = false;
    // True when comparing bytes is exact: case-sensitive, or every character
    // with a case is an ASCII letter.
    bool m_byteMatch = true;
    // The search box's shape, "%literal%" with bytes compared: one search.
    bool m_contains = false;
    // "literal%" with bytes compared: one comparison at the start.
    bool m_prefix = false;
    // Lead bytes of non-ASCII characters that fold to an ASCII character of
    // the pattern (KELVIN SIGN -> k): a text holding one is matched again by
    // folding when the byte match fails.
    QByteArray m_foldAgainBytes;
    std::vector<QByteArray> m_required;
};
