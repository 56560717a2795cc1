#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "tools/urlcoding.h"

// Split (top to bottom) and join (bottom to top) of the data window's
// "URL 변환" tab. Pure functions: any thread, no shared state.

// The inputs of split, as the tool tab's controls hold them.
struct TSplitOptions
{
    // The delimiter inputs. Only the first character of each is used (a
    // surrogate pair counts as one); an input that is empty once trimmed of
    // codes <= 32 is no delimiter, so a space cannot be one.
    QString delimiter1 = QStringLiteral("?");
    QString delimiter2 = QStringLiteral("&");
    bool keepDelimiter = true; // "구분자 포함": a piece ends with its delimiter
    bool urlDecode = false;    // "URL DECODE": URLDecode each non-empty piece
};

// Cuts one line into pieces and appends them to `pieces`. The line is not
// trimmed; a blank line (only codes <= 32) gives one empty piece. The cut is
// at the nearer delimiter (delimiter2 on a tie). Two delimiters in a row give
// an empty piece between them; a delimiter at the end gives no empty piece
// after it. A decoded piece may hold line breaks. O(length of the line).
void SplitLine(QStringView line, const TSplitOptions& options, QStringList& pieces);

// Splits every line of `text` (see DocumentLines) and returns all pieces in
// order: the lines of the target document.
QStringList SplitText(QStringView text, const TSplitOptions& options);

// The inputs of join.
struct TJoinOptions
{
    // The join input: not trimmed, so a space is a join character; empty
    // means none. Only its first character (a surrogate pair counts as one)
    // is used.
    QString joinText;
    bool urlEncode = true; // "URL ENCODE": URLEncode the joined text
};

// Joins the lines of `text` (see DocumentLines): each is trimmed of codes
// <= 32, blank ones are skipped, and the join character follows every line
// that does not already end with it (the last one too). With urlEncode the
// result is URLEncode's, including its error; the caller then leaves its
// editor unchanged. O(length of the text).
TUrlEncoded JoinText(QStringView text, const TJoinOptions& options);
