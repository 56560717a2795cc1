#include "logcat/logparser.h"

#include "base/text.h"
#include "logcat/logrecord.h"

#include <cstring>
#include <limits>

namespace {

// The first `maxChars` characters of `text`; `chars` receives how many were taken.
QByteArrayView CutChars(QByteArrayView text, qsizetype maxChars, qsizetype* chars = nullptr)
{
    // Fewer bytes than the limit means fewer characters too; only count when needed.
    if (text.size() <= maxChars && !chars)
        return text;
    const auto* begin = reinterpret_cast<const uchar*>(text.data());
    const auto* end = begin + text.size();
    const uchar* p = begin;
    qsizetype n = 0;
    while (p < end && n < maxChars) {
        p += *p < 0x80 ? 1 : Utf8CharLength(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end));
        ++n;
    }
    if (chars)
        *chars = n;
    return text.first(p - begin);
}

// Byte offset reached after skipping `count` characters from byte offset `from`.
qsizetype SkipChars(QByteArrayView text, qsizetype from, qsizetype count)
{
    const auto* begin = reinterpret_cast<const uchar*>(text.data());
    const auto* end = begin + text.size();
    const uchar* p = begin + from;
    while (p < end && count-- > 0)
        p += *p < 0x80 ? 1 : Utf8CharLength(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end));
    return p - begin;
}

// Decimal integer with an optional sign that fits into 32 bits, else 0.
int ToIntDef(QByteArrayView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return 0;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return 0;
    return int(value);
}

} // namespace

// Positions below are 1-based as in the description of the line format:
// Find gives 0 when the character is missing, and Copy takes (position, count).
bool ParseLogLine(QByteArrayView line, TParsedLine& out)
{
    out.separator = false;
    out.level = {};
    out.time = {};
    out.pid = {};
    out.tag = {};
    out.text = {};
    out.textHasTab = false;
    out.pidNumber = 0;

    const qsizetype len = line.size();
    if (len == 0)
        return false;
    const char* s = line.data();

    // Every delimiter is ASCII and never part of a multi-byte sequence, so
    // byte positions of delimiters are exact and a copy between two of them
    // never splits a character.
    const auto find = [s, len](char c, qsizetype from) -> qsizetype {
        if (from < 1)
            from = 1;
        // Delimiters are mostly a few bytes apart: a plain loop beats the call
        // to memchr there, which takes over for long stretches.
        qsizetype i = from - 1;
        for (const qsizetype near = std::min(len, i + 32); i < near; ++i) {
            if (s[i] == c)
                return i + 1;
        }
        if (i >= len)
            return 0;
        const void* hit = std::memchr(s + i, c, size_t(len - i));
        return hit ? static_cast<const char*>(hit) - s + 1 : 0;
    };
    const auto copy = [s, len](qsizetype p, qsizetype n) -> QByteArrayView {
        if (p < 1)
            p = 1;
        if (n <= 0 || p > len)
            return {};
        return QByteArrayView(s + p - 1, std::min(n, len - p + 1));
    };

    if (s[0] == '-') {
        // Separator between logcat's buffers: kept as printed, TABs included.
        out.separator = true;
        out.text = TrimRight(line);
        return true;
    }

    const qsizetype second = Utf8CharLength(s, s + len); // byte offset of the 2nd character
    qsizetype b = 0;
    if (second >= len || s[second] != '/') {
        const qsizetype a = find(' ', 1);
        b = find(' ', a + 1);
        qsizetype taken = 0;
        const QByteArrayView first = CutChars(copy(1, a - 1), LogFieldCut::Time, &taken);
        char* t = out.timeBuffer;
        std::memcpy(t, first.data(), size_t(first.size()));
        t += first.size();
        if (taken < LogFieldCut::Time) {
            *t++ = ' ';
            const QByteArrayView rest = CutChars(copy(a + 1, b - a - 1), LogFieldCut::Time - taken - 1);
            std::memcpy(t, rest.data(), size_t(rest.size()));
            t += rest.size();
        }
        out.time = QByteArrayView(out.timeBuffer, t - out.timeBuffer);
    }

    const qsizetype start = b + 1;
    const qsizetype c = find('/', start);
    out.level = CutChars(copy(start, c - start), LogFieldCut::Level);

    const qsizetype d = find('(', c + 1);
    out.tag = CutChars(Trim(copy(c + 1, d - c - 1)), LogFieldCut::Tag);

    const qsizetype e = find(')', d + 1);
    out.pid = CutChars(Trim(copy(d + 1, e - d - 1)), LogFieldCut::Pid);
    out.pidNumber = ToIntDef(out.pid);

    // Copy(e+3, …): past the ')' (or from the start when there is none) and
    // the two characters after it, normally ": ".
    const qsizetype textStart = SkipChars(line, e, 2);
    out.text = line.sliced(textStart);
    out.textHasTab = !out.text.isEmpty() && std::memchr(out.text.data(), '\t', size_t(out.text.size()));
    return true;
}
