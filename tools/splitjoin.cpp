/*
 * Splits and joins the URL tool's text in two styles. SplitLine cuts at the nearer of two
 * one-character delimiters, with TDelimiterSearch remembering each delimiter's next place so a
 * long line is scanned about once per delimiter. JoinText trims lines and rejoins them.
 * SplitLinePerValue and JoinTextPerValue form a pair: the first turns a URL into a base line, one
 * decoded name=value line per query piece and a fragment line, and the second rebuilds the URL
 * from such lines. ShownOnOneLine and FromOneLine keep decoded line breaks on one line between the
 * two.
 */
#include "tools/splitjoin.h"

#include "base/text.h"
#include "tools/textlines.h"

namespace {

// Empty text counts as blank.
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
        // m_next is -2 before the first search and -1 once the delimiter is known to be absent; -1
        // is kept, so a missing or empty delimiter is never searched again. A found place is
        // searched anew only when the cut has passed it: in "a&b&c", from 0 gives 1, and from 2
        // searches again and gives 3.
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
    // Each round takes at least one unit, since a delimiter is never empty. With the defaults,
    // "x?a=1&b=2" gives "x?", "a=1&" and "b=2".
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
            // Without keepDelimiter the delimiter is skipped, so "a&&b" gives "a", "" and "b".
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
        // With ",", lines "a" and "b," give "a,b,": a line already ending in the join character
        // gets no second one.
        if (!joinCharacter.isEmpty() && !trimmed.endsWith(joinCharacter))
            joined.append(joinCharacter);
    }
    if (options.urlEncode)
        return URLEncode(joined);
    return {joined, QString()};
}

namespace {

constexpr char16_t ShownCarriageReturn = u'\u240D';
constexpr char16_t ShownLineFeed = u'\u240A';

// Values decoded from a form can hold CR and LF. Shown as U+240D and U+240A they stay on one line,
// and FromOneLine turns them back before encoding.
QString ShownOnOneLine(QString text)
{
    text.replace(u'\r', QChar(ShownCarriageReturn));
    text.replace(u'\n', QChar(ShownLineFeed));
    return text;
}

QString FromOneLine(QStringView shown)
{
    QString text = shown.toString();
    text.replace(QChar(ShownCarriageReturn), u'\r');
    text.replace(QChar(ShownLineFeed), u'\n');
    return text;
}

// One piece of a query, without its delimiter, as a line.
QString DecodedPiece(QStringView piece)
{
    // Name and value are decoded separately, cut at the first raw '=', so an encoded '=' in the
    // value stays inside it.
    const qsizetype equals = piece.indexOf(u'=');
    if (equals < 0)
        return ShownOnOneLine(FormDecode(piece));
    return ShownOnOneLine(FormDecode(piece.first(equals))) + u'=' +
           ShownOnOneLine(FormDecode(piece.sliced(equals + 1)));
}

QString EncodedPiece(QStringView line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return FormEncode(FromOneLine(line));
    return FormEncode(FromOneLine(line.first(equals))) + u'=' +
           FormEncode(FromOneLine(line.sliced(equals + 1)));
}

void SplitLinePerValue(QStringView line, QStringList& pieces)
{
    if (IsBlank(line)) {
        pieces.append(QString());
        return;
    }
    const qsizetype hash = line.indexOf(u'#');
    const QStringView body = hash >= 0 ? line.first(hash) : line;
    const qsizetype question = body.indexOf(u'?');
    if (question < 0) {
        pieces.append(body.toString());
    } else {
        // The base keeps its "?"; "p?a=1&b=x%26#f" gives "p?", "a=1&", "b=x&&" and "#f".
        pieces.append(body.first(question + 1).toString());
        const QStringView query = body.sliced(question + 1);
        qsizetype from = 0;
        // A "&" at the end of the query adds no empty piece, and an empty query adds nothing after
        // the base.
        while (from < query.size()) {
            const qsizetype amp = query.indexOf(u'&', from);
            if (amp >= 0) {
                pieces.append(DecodedPiece(query.sliced(from, amp - from)) + u'&');
                from = amp + 1;
                continue;
            }
            QString last = DecodedPiece(query.sliced(from));
            // Its own "&" at the end would read as a delimiter.
            if (last.endsWith(u'&'))
                last.append(u'&');
            pieces.append(last);
            break;
        }
    }
    if (hash >= 0)
        pieces.append(line.sliced(hash).toString());
}

} // namespace

QStringList SplitTextPerValue(QStringView text)
{
    QStringList pieces;
    for (const QStringView line : DocumentLines(text))
        SplitLinePerValue(line, pieces);
    return pieces;
}

QString JoinTextPerValue(QStringView text)
{
    QList<QStringView> lines;
    for (const QStringView line : DocumentLines(text)) {
        if (!IsBlank(line))
            lines.append(line);
    }
    if (lines.isEmpty())
        return QString();
    QString url = lines.first().toString();
    QStringView fragment;
    // The fragment is split off only when another line is left; a lone line starting with "#" is
    // the base.
    if (lines.size() > 1 && lines.last().startsWith(u'#')) {
        fragment = lines.last();
        lines.removeLast();
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringView line = lines[i];
        // Only one trailing "&" is taken as the delimiter, so "b=x&&" encodes the value "x&" and
        // then writes the "&" back.
        const bool delimited = line.endsWith(u'&');
        if (delimited)
            line.chop(1);
        url += EncodedPiece(line);
        if (delimited)
            url += u'&';
    }
    url += fragment;
    return url;
}
