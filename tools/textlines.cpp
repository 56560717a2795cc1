/*
 * Splits editor text into lines, turns UTF-16 offsets into editor places, and turns UTF-8 byte
 * offsets back into UTF-16 offsets. CR LF, LF and a lone CR each count as one line end.
 */
#include "tools/textlines.h"

QList<QStringView> DocumentLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    const QChar* data = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The piece after the last line end is always added, which gives the empty last line and the
    // single empty line of an empty text.
    lines.append(text.sliced(start));
    return lines;
}

TTextPlace PlaceOf(QStringView text, qsizetype offset)
{
    offset = qBound<qsizetype>(0, offset, text.size());
    TTextPlace place{1, 1};
    for (qsizetype i = 0; i < offset; ++i) {
        const QChar c = text[i];
        // A CR counts only when no LF follows it, since the LF of the pair counts instead; the low
        // half of a surrogate pair adds no column.
        if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
            ++place.line;
            place.column = 1;
        } else if (c != u'\r' && !(c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) {
            ++place.column;
        }
    }
    return place;
}

qsizetype Utf16OffsetOf(const QByteArray& bytes, qsizetype byteOffset)
{
    byteOffset = qBound<qsizetype>(0, byteOffset, bytes.size());
    // Back to the first byte of the character.
    while (byteOffset > 0 && byteOffset < bytes.size() && (uchar(bytes[byteOffset]) & 0xC0) == 0x80)
        --byteOffset;
    // The prefix up to the lead byte is decoded and its UTF-16 length is the answer. For "é!" (C3
    // A9 21), offset 1 backs to 0 and gives 0, and offset 2 gives 1.
    return QString::fromUtf8(bytes.constData(), byteOffset).size();
}
