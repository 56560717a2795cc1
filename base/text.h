#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <cstring>

// Text and byte helpers shared by every layer. Pure functions, any thread.

// Trimming as the program does it: every character with a code of 32 or below.
QByteArrayView TrimRight(QByteArrayView text);
QByteArrayView Trim(QByteArrayView text);
QString TrimRight(const QString& text);
QString Trim(const QString& text);
QStringView Trim(QStringView text);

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

// Byte comparisons for code that compares field values per record: inline,
// eight bytes at a time, and short values (levels, tags, pids) never reach a
// library call.
inline quint64 LoadBigEndian64(const char* p)
{
    quint64 word;
    std::memcpy(&word, p, 8);
    return qFromBigEndian(word);
}

inline bool SameBytes(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    qsizetype n = a.size();
    for (; n >= 8; p += 8, q += 8, n -= 8) {
        if (std::memcmp(p, q, 8) != 0) // one 8-byte load each
            return false;
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != q[i])
            return false;
    }
    return true;
}

// The value of one hexadecimal digit, either case, or -1 for any other character.
inline int HexDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    return -1;
}

// <0, 0, >0 as the bytes order (unsigned), which for UTF-8 is code point order.
inline int CompareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = a.size() < b.size() ? a.size() : b.size();
    const char* p = a.data();
    const char* q = b.data();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        const quint64 x = LoadBigEndian64(p + i);
        const quint64 y = LoadBigEndian64(q + i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    for (; i < n; ++i) {
        if (p[i] != q[i])
            return uchar(p[i]) < uchar(q[i]) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Decodes a child's console output up to its first NUL byte: UTF-8, or the
// OEM code page on Windows.
QString DecodeConsoleOutput(QByteArrayView bytes);
