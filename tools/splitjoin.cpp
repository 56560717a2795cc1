#include "tools/splitjoin.h"

#include "base/text.h"
#include "tools/textlines.h"

namespace {

bool IsBlank(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

// The first character of an input; a surrogate pair is one character.
QStringView FirstCharacter(QStringView input)
{
    if (input.isEmpty())
        return {};
    if (input.size() >= 2 && input[0].isHighSurrogate() && input[1].isLowSurrogate())
        return input.first(2);
    return input.first(1);
}

QStringView Delimiter(const QString& input)
{
    return IsBlank(input) ? QStringView() : FirstCharacter(input);
}

// The next place of one delimiter at or after a position, found once and
// remembered until the cut passes it: a delimiter that is rare in a long
// line is not searched for again at every piece.
class TDelimiterSearch
{
public:
    TDelimiterSearch(QStringView line, QStringView delimiter) : m_line(line), m_delimiter(delimiter)
    {
        if (delimiter.isEmpty())
            m_next = -1;
    }

    qsizetype NextFrom(qsizetype from)
    {
        if (m_next == Unknown || (m_next >= 0 && m_next < from))
            m_next = m_line.indexOf(m_delimiter, from);
        return m_next;
    }
    qsizetype Length() const { return m_delimiter.size(); }

private:
    static constexpr qsizetype Unknown = -2;
    QStringView m_line;
    QStringView m_delimiter;
    qsizetype m_next = Unknown;
};

} // namespace

void SplitLine(QStringView line, const TSplitOptions& options, QStringList& pieces)
{
    if (IsBlank(line)) {
        pieces.append(QString());
        return;
    }
    TDelimiterSearch first(line, Delimiter(options.delimiter1));
    TDelimiterSearch second(line, Delimiter(options.delimiter2));
    qsizetype consumed = 0;
    while (true) {
        const qsizetype p = consumed;
        const qsizetype d1 = first.NextFrom(p);
        const qsizetype d2 = second.NextFrom(p);
        qsizetype cut = -1;
        qsizetype cutLength = 0;
        // On a tie the second delimiter's place counts.
        if (d2 >= 0 && (d1 < 0 || d2 <= d1)) {
            cut = d2;
            cutLength = second.Length();
        } else if (d1 >= 0) {
            cut = d1;
            cutLength = first.Length();
        }
        QStringView piece;
        if (cut < 0) {
            piece = line.sliced(p);
        } else if (options.keepDelimiter) {
            piece = line.sliced(p, cut + cutLength - p);
        } else {
            piece = line.sliced(p, cut - p);
            consumed += cutLength;
        }
        consumed += piece.size();
        if (!piece.isEmpty() && options.urlDecode)
            pieces.append(URLDecode(piece));
        else
            pieces.append(piece.toString());
        if (consumed >= line.size())
            break;
    }
}

QStringList SplitText(QStringView text, const TSplitOptions& options)
{
    QStringList pieces;
    for (const QStringView line : DocumentLines(text))
        SplitLine(line, options, pieces);
    return pieces;
}

TUrlEncoded JoinText(QStringView text, const TJoinOptions& options)
{
    const QStringView joinCharacter = FirstCharacter(options.joinText);
    QString joined;
    joined.reserve(text.size());
    for (const QStringView line : DocumentLines(text)) {
        const QStringView trimmed = Trim(line);
        if (trimmed.isEmpty())
            continue;
        joined.append(trimmed);
        if (!joinCharacter.isEmpty() && !trimmed.endsWith(joinCharacter))
            joined.append(joinCharacter);
    }
    if (options.urlEncode)
        return URLEncode(joined);
    return {joined, QString()};
}
