#pragma once

#include <QByteArrayView>
#include <QString>

// Text and byte helpers shared by every layer. Pure functions, any thread.

// Trimming as the program does it: every character with a code of 32 or below.
QByteArrayView TrimRight(QByteArrayView text);
QByteArrayView Trim(QByteArrayView text);
QString TrimRight(const QString& text);
QString Trim(const QString& text);

// Byte length of the UTF-8 character that starts at p (p < end); a byte that
// begins no well-formed sequence counts as a character of one byte. Inline:
// the line parser calls it for every character it counts.
inline qsizetype Utf8CharLength(const char* text, const char* textEnd)
{
    const auto* p = reinterpret_cast<const uchar*>(text);
    const auto* end = reinterpret_cast<const uchar*>(textEnd);
    const auto inRange = [](uchar c, uchar lo, uchar hi) { return c >= lo && c <= hi; };
    const uchar b = p[0];
    if (b < 0x80)
        return 1;
    const qsizetype avail = end - p;
    if (b >= 0xC2 && b <= 0xDF)
        return avail >= 2 && inRange(p[1], 0x80, 0xBF) ? 2 : 1;
    if (b >= 0xE0 && b <= 0xEF) {
        if (avail < 3)
            return 1;
        const uchar lo = b == 0xE0 ? 0xA0 : 0x80;
        const uchar hi = b == 0xED ? 0x9F : 0xBF;
        return inRange(p[1], lo, hi) && inRange(p[2], 0x80, 0xBF) ? 3 : 1;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (avail < 4)
            return 1;
        const uchar lo = b == 0xF0 ? 0x90 : 0x80;
        const uchar hi = b == 0xF4 ? 0x8F : 0xBF;
        return inRange(p[1], lo, hi) && inRange(p[2], 0x80, 0xBF) && inRange(p[3], 0x80, 0xBF) ? 4 : 1;
    }
    return 1;
}

// Decodes a child's console output up to its first NUL byte: UTF-8, or the
// OEM code page on Windows.
QString DecodeConsoleOutput(QByteArrayView bytes);
