#pragma once

#include <QByteArray>
#include <QList>
#include <QStringView>

// The lines of an editor document: CR LF, LF and a lone CR each end a line.
// A text that ends with a line end has an empty last line, as the editor
// shows it; an empty text is one empty line. The views point into `text`,
// which must outlive them. Any thread; O(length).
QList<QStringView> DocumentLines(QStringView text);

// A place in a text as an editor shows it: 1-based line (CR LF, LF and a
// lone CR each end one) and 1-based column, counted in characters (a
// surrogate pair is one).
struct TTextPlace
{
    qsizetype line = 0;
    qsizetype column = 0;
};

// The place of the character at `offset` (UTF-16 units; the text's size
// names the place after its last character). O(offset).
TTextPlace PlaceOf(QStringView text, qsizetype offset);

// The UTF-16 offset, in the text the UTF-8 `bytes` were made from, of the
// character that holds byte `byteOffset` (clamped to the bytes). O(byteOffset).
qsizetype Utf16OffsetOf(const QByteArray& bytes, qsizetype byteOffset);
