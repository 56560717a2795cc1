/*
 * Measures, breaks and rejoins long lines. Each function cuts the text into lines with LineEnd and
 * SkipLineEnd, which end a line at CR, LF or CR LF. Because of this, BreakLongLines and
 * JoinBrokenLines count display lines the same way, and brokenLines is the only link between them.
 */
#include "tools/longlines.h"

#include <algorithm>

namespace {

bool IsLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Where the line that starts at `from` ends, before its line end.
qsizetype LineEnd(QStringView text, qsizetype from)
{
    const auto it = std::find_if(text.begin() + from, text.end(), IsLineEnd);
    return it - text.begin();
}

// Past the line end at `at`: CR LF counts as one.
qsizetype SkipLineEnd(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return at;
    if (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
        return at + 2;
    return at + 1;
}

} // namespace

qsizetype LongestLineLength(QStringView text)
{
    qsizetype longest = 0;
    for (qsizetype from = 0;;) {
        const qsizetype end = LineEnd(text, from);
        longest = std::max(longest, end - from);
        // A text ending in a line end makes one more round over an empty last line; empty text
        // gives 0.
        if (end >= text.size())
            return longest;
        from = SkipLineEnd(text, end);
    }
}

TBrokenLines BreakLongLines(QStringView text, qsizetype limit, qsizetype piece)
{
    // At least 2, so moving a cut back off a high surrogate still leaves a piece of one unit or
    // more and the loop advances.
    piece = std::max<qsizetype>(piece, 2);
    TBrokenLines broken;
    broken.display.reserve(text.size() + text.size() / piece + 1);
    qint64 displayLine = 0;
    for (qsizetype from = 0;;) {
        const qsizetype end = LineEnd(text, from);
        if (end - from > limit) {
            qsizetype at = from;
            // A 1,200-unit line with piece 500 gives pieces of 500, 500 and 200 and records two
            // display lines; a line of exactly `limit` stays whole.
            while (end - at > piece) {
                qsizetype cut = at + piece;
                if (text[cut - 1].isHighSurrogate())
                    --cut;
                broken.display += text.mid(at, cut - at);
                broken.display += u'\n';
                broken.brokenLines.push_back(displayLine++);
                at = cut;
            }
            broken.display += text.mid(at, end - at);
        } else {
            broken.display += text.mid(from, end - from);
        }
        if (end >= text.size())
            return broken;
        const qsizetype next = SkipLineEnd(text, end);
        broken.display += text.mid(end, next - end);
        ++displayLine;
        from = next;
    }
}

QString JoinBrokenLines(QStringView display, qint64 firstLine, const std::vector<qint64>& brokenLines)
{
    QString text;
    text.reserve(display.size());
    qint64 line = firstLine;
    // brokenLines is ascending and lines are met in order, so one iterator, started at the first
    // entry at or after firstLine, finds each LF to drop.
    auto next = std::lower_bound(brokenLines.begin(), brokenLines.end(), firstLine);
    for (qsizetype from = 0;;) {
        const qsizetype end = LineEnd(display, from);
        text += display.mid(from, end - from);
        if (end >= display.size())
            return text;
        const qsizetype after = SkipLineEnd(display, end);
        if (next != brokenLines.end() && *next == line)
            ++next;
        else
            text += display.mid(end, after - end);
        ++line;
        from = after;
    }
}
