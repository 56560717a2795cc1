#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// A text whose over-long lines are broken into pieces for display: an editor
// lays out a line in one piece, and a line of megabytes takes it seconds.
struct TBrokenLines
{
    // The text with a LF after every piece of a long line.
    QString display;
    // The display lines (from 0) that end in an inserted LF, ascending.
    std::vector<qint64> brokenLines;
};

// An editor shows a line longer than this broken: Scintilla lays out a line
// in one piece, at about a microsecond a character, and this one takes some
// ten milliseconds.
constexpr qsizetype LongLineLimit = 10000;
// The pieces are short, so that a screenful of them lays out quickly.
constexpr qsizetype LongLinePiece = 500;

// The length of the longest line in UTF-16 units; CR LF, LF and a lone CR
// each end a line. Any thread; O(length).
qsizetype LongestLineLength(QStringView text);

// Breaks every line longer than `limit` into pieces of `piece` units, so
// that a piece never ends between the halves of a surrogate pair. Short
// lines and all line ends stay as they are. Any thread; O(length).
TBrokenLines BreakLongLines(QStringView text, qsizetype limit, qsizetype piece);

// The text before breaking, of a part of the display that starts on display
// line `firstLine` (at its start or inside it): the part without the LFs
// that ended the lines of `brokenLines`. Any thread; O(length).
QString JoinBrokenLines(QStringView display, qint64 firstLine, const std::vector<qint64>& brokenLines);
