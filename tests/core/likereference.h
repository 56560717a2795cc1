#pragma once

// Plain LIKE matching over whole characters, for checking TLikePattern:
// pattern x text steps, no shortcuts.

#include "base/text.h"

#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QString>

#include <vector>

// Characters of a UTF-8 text as the pattern sees them: code points, folded
// when asked, a malformed byte as a value no pattern character has.
inline std::vector<char32_t> LikeReferenceCharacters(QByteArrayView utf8, bool fold)
{
    std::vector<char32_t> out;
    for (qsizetype i = 0; i < utf8.size();) {
        const qsizetype n = Utf8CharLength(utf8.data() + i, utf8.data() + utf8.size());
        char32_t c = 0x110000 + uchar(utf8[i]);
        if (n > 1 || uchar(utf8[i]) < 0x80) {
            const QList<uint> ucs4 = QString::fromUtf8(utf8.sliced(i, n)).toUcs4();
            if (!ucs4.isEmpty())
                c = ucs4.front();
        }
        out.push_back(fold ? QChar::toCaseFolded(c) : c);
        i += n;
    }
    return out;
}

// Plain dynamic programming over whole characters.
inline bool ReferenceMatch(const QString& pattern, QByteArrayView text, bool fold)
{
    const std::vector<char32_t> p = LikeReferenceCharacters(pattern.toUtf8(), fold);
    const std::vector<char32_t> t = LikeReferenceCharacters(text, fold);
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
