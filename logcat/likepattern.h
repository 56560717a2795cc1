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
// A byte that begins no well-formed UTF-8 sequence is one character of its own.
//
// Shared by the record store's text filter and the table's filter criteria, so
// the two agree on what LIKE means. Immutable after construction; any thread.
class TLikePattern
{
public:
    enum class CaseMode
    {
        Sensitive,
        Insensitive,
    };

    TLikePattern() = default;
    TLikePattern(const QString& pattern, CaseMode mode);

    bool Matches(QByteArrayView utf8) const;

    QString Pattern() const { return m_pattern; }
    CaseMode Mode() const { return m_mode; }

private:
    QString m_pattern;
    CaseMode m_mode = CaseMode::Sensitive;
    // Compiled form: the literal runs between wildcards, folded when the
    // match ignores case, and how many '_' precede each run.
    struct TPiece
    {
        QByteArray literal;  // UTF-8
        int anyChars = 0;    // '_' count before the literal
        bool anyRun = false; // a '%' stood before it
    };
    std::vector<TPiece> m_pieces;
    int m_trailingAnyChars = 0;
    bool m_trailingAnyRun = false;
};
