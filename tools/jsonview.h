#pragma once

#include "tools/conversion.h"

#include <QChar>
#include <QString>
#include <QStringView>

// The JSON view of the data window: readable text and name/value tree of the
// JSON held by an editor. Any thread; no shared state.

// Converts an editor's whole text:
// - trimmed of codes <= 32; nothing left gives NothingToConvert;
// - cut to start at the first "{" or "[" (text with neither is used whole);
//   what follows the first complete value is ignored;
// - a text that is not JSON gives ReaderError with the reader's message
//   (without its own place, which counts bytes from the first bracket) and
//   the place where it stopped, counted in `editorText`, and empty text and
//   tree (the window empties both views and shows JsonErrorNotice);
// - nesting deeper than MaxNestingDepth gives TooDeep, likewise empty.
// Converted: `text` is the readable form (members in document order, 2
// spaces per level, CR LF, no line end after the last line; strings written
// unescaped except \b \t \n \f \r and \uXXXX for other control characters;
// numbers with up to 15 significant digits). `tree` holds one node per
// member (name, value as text: strings as they are, numbers with
// `decimalPoint` (the window passes the system's decimal separator),
// "True"/"False", empty for null/objects/arrays) and one
// node "Object" per array element; a non-empty array's node shows "(n)".
// Costs about one parse and two walks over the value; memory about five
// times the text.
TConversion ConvertJson(QStringView editorText, QChar decimalPoint = u'.');

// A number in general decimal form with up to 15 significant digits, as the
// view writes it: 1, 1.5, 0.0001, 1E-5, 123456789012345, 1E21,
// 1.23456789012346E18.
QString GeneralNumberText(double value, QChar decimalPoint = u'.');

// The one-line notice for a ReaderError: "JSON 오류: <line>행 <column>열"
// and the reader's message.
QString JsonErrorNotice(const TConversion& result);
