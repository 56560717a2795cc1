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

// Split and join value by value, so that a URL's query survives the round
// trip: the query of join's URL, parsed as a form, equals the one split read.
//
// Split cuts every line of `text` (see DocumentLines) into:
// - the base, everything up to and including the first "?" (the whole line
//   when there is no query), copied as it is;
// - one line per "name=value" piece of the query, cut at "&" and ending with
//   it, its name and value read as a form reads them (FormDecode); the name
//   ends at the first "=";
// - the fragment, from the first "#" on, as it is.
// A blank line gives one empty line. Line breaks decoded from a value are
// shown as U+240D and U+240A, so that a value stays on its line. A last piece
// whose line would end with "&" gets one "&" more, so that join does not take
// the value's own "&" for the delimiter. O(length of the text).
QStringList SplitTextPerValue(QStringView text);

// Joins lines in the form SplitTextPerValue writes them: blank lines are
// skipped; the first line is the base and the last one, when it starts with
// "#", the fragment, both copied as they are; every other line is a piece
// whose name and value (cut at the first "=", and before a last "&", its
// delimiter) are written with FormEncode, the "=" and the delimiters as they
// are. Lines are not trimmed. O(length of the text).
QString JoinTextPerValue(QStringView text);
