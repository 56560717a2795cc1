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
        p += *p < 0x80 ? 1
                       : Utf8CharLength(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end));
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
        p += *p < 0x80 ? 1
                       : Utf8CharLength(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end));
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

void ClearParsed(TParsedLine& out)
{
    out.separator = false;
    out.level = {};
    out.time = {};
    out.pid = {};
    out.tag = {};
    out.text = {};
    out.textHasTab = false;
    out.pidNumber = 0;
    out.hasPid = true;
}

} // namespace

// Positions below are 1-based as in the description of the line format:
// Find gives 0 when the character is missing, and Copy takes (position, count).
bool ParseLogLine(QByteArrayView line, TParsedLine& out)
{
    ClearParsed(out);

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
        // An empty word (a line that starts with a blank) has no data pointer,
        // and memcpy must never get a null one.
        const auto put = [&t](QByteArrayView word) {
            if (word.isEmpty())
                return;
            std::memcpy(t, word.data(), size_t(word.size()));
            t += word.size();
        };
        put(first);
        if (taken < LogFieldCut::Time) {
            *t++ = ' ';
            put(CutChars(copy(a + 1, b - a - 1), LogFieldCut::Time - taken - 1));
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

namespace {

constexpr QByteArrayView SeparatorStart = "--------- ";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool AllDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

bool HasTab(QByteArrayView text)
{
    return !text.isEmpty() && std::memchr(text.data(), '\t', size_t(text.size()));
}

qsizetype Find(QByteArrayView text, char c, qsizetype from)
{
    if (from >= text.size())
        return -1;
    const void* hit = std::memchr(text.data() + from, c, size_t(text.size() - from));
    return hit ? static_cast<const char*>(hit) - text.data() : -1;
}

// The end of a tag printed as "%-8s: ": the first ':' followed by a space or
// ending the line (an empty message, trimmed away). -1 when there is none.
qsizetype TagEnd(QByteArrayView line, qsizetype from)
{
    for (qsizetype colon = Find(line, ':', from); colon >= 0; colon = Find(line, ':', colon + 1)) {
        if (colon + 1 == line.size() || line[colon + 1] == ' ')
            return colon;
    }
    return -1;
}

// The printed time at `from` (after the padding of an epoch or monotonic
// time): "MM-DD hh:mm:ss.fff" or "YYYY-MM-DD hh:mm:ss.fff" (any fraction),
// optionally with a zone " +hhmm", or seconds "ssssss.fff". `plain` says it is
// a date and time at `from` without a zone, the form ParseLogLine cuts itself.
struct TTimeSpan
{
    qsizetype begin = 0;
    qsizetype end = 0;
    bool plain = false;
};

bool FindTime(QByteArrayView line, qsizetype from, TTimeSpan& span)
{
    const char* s = line.data();
    const qsizetype n = line.size();
    qsizetype p = from;
    while (p < n && s[p] == ' ')
        ++p;
    if (p >= n || !IsDigit(s[p]))
        return false;
    const qsizetype begin = p;
    bool dash = false, dot = false;
    while (p < n && (IsDigit(s[p]) || s[p] == '-' || s[p] == '.')) {
        dash |= s[p] == '-';
        dot |= s[p] == '.';
        ++p;
    }
    bool plain = false;
    if (dash && !dot) {
        if (p + 1 >= n || s[p] != ' ' || !IsDigit(s[p + 1]))
            return false;
        ++p;
        bool colon = false;
        while (p < n && (IsDigit(s[p]) || s[p] == ':' || s[p] == '.')) {
            colon |= s[p] == ':';
            ++p;
        }
        if (!colon)
            return false;
        plain = begin == from;
        if (p + 5 < n && s[p] == ' ' && (s[p + 1] == '+' || s[p + 1] == '-') && IsDigit(s[p + 2]) &&
            IsDigit(s[p + 3]) && IsDigit(s[p + 4]) && IsDigit(s[p + 5]) && (p + 6 == n || s[p + 6] == ' ')) {
            p += 6;
            plain = false;
        }
    } else if (!dot || dash) {
        return false;
    }
    if (p < n && s[p] != ' ')
        return false;
    span = {begin, p, plain};
    return true;
}

qsizetype SkipSpaces(QByteArrayView line, qsizetype p)
{
    while (p < line.size() && line[p] == ' ')
        ++p;
    return p;
}

// "L/" and a '(' later with "):" after it: the rest of a time line.
bool BriefShape(QByteArrayView line)
{
    if (line.size() < 6 || line[0] == ' ' || line[1] != '/')
        return false;
    const qsizetype open = Find(line, '(', 2);
    if (open < 0)
        return false;
    const qsizetype close = Find(line, ')', open + 1);
    return close >= 0 && close + 1 < line.size() && line[close + 1] == ':';
}

void SetTime(QByteArrayView line, const TTimeSpan& span, TParsedLine& out)
{
    out.time = line.sliced(span.begin, std::min<qsizetype>(span.end - span.begin, LogFieldCut::Time));
}

void SetPid(QByteArrayView pid, TParsedLine& out)
{
    out.pid = CutChars(Trim(pid), LogFieldCut::Pid);
    out.pidNumber = ToIntDef(out.pid);
}

void SetText(QByteArrayView line, qsizetype from, TParsedLine& out)
{
    out.text = from < line.size() ? line.sliced(from) : QByteArrayView();
    out.textHasTab = HasTab(out.text);
}

// Where the text starts after a ")": past the one space logcat prints there,
// and nothing else, so a character that follows at once is not cut.
qsizetype AfterOneSpace(QByteArrayView line, qsizetype at)
{
    return at < line.size() && line[at] == ' ' ? at + 1 : at;
}

// The pid of "(uid: pid)": the uid modifier puts the uid before the pid.
QByteArrayView PidAfterUid(QByteArrayView inside)
{
    qsizetype colon = inside.size();
    while (colon > 0 && inside[colon - 1] != ':')
        --colon;
    return colon > 0 ? inside.sliced(colon) : inside;
}

// The line as one text, for a line that does not fit its format.
bool TextOnly(QByteArrayView line, TParsedLine& out)
{
    if (line.startsWith(SeparatorStart)) {
        out.separator = true;
        out.text = line;
        return true;
    }
    out.hasPid = false;
    SetText(line, 0, out);
    return true;
}

// "MM-DD hh:mm:ss.mmm " with no zone after it: the plain `-v time` start,
// which FindTime would call plain. Checked at fixed places, as nearly every
// line of a `-v time` file has it.
bool PlainTimeStart(QByteArrayView line)
{
    constexpr char Shape[] = "dd-dd dd:dd:dd.ddd ";
    constexpr qsizetype Length = sizeof Shape - 1;
    if (line.size() <= Length || line[Length] == '+' || line[Length] == '-')
        return false;
    for (qsizetype i = 0; i < Length; ++i) {
        if (Shape[i] == 'd' ? !IsDigit(line[i]) : line[i] != Shape[i])
            return false;
    }
    return true;
}

bool ParseTimeLine(QByteArrayView line, TParsedLine& out)
{
    TTimeSpan span;
    if (line[0] != '-' && !PlainTimeStart(line) && FindTime(line, 0, span) && !span.plain) {
        // A time that is not two words at the start (zone, epoch, monotonic):
        // the rest is a brief line, read by the usual rules.
        const QByteArrayView rest = line.sliced(SkipSpaces(line, span.end));
        if (rest.size() >= 2 && rest[1] == '/' && rest[0] != '-') {
            ParseLogLine(rest, out);
            SetTime(line, span, out);
        } else {
            ParseLogLine(line, out);
        }
    } else {
        ParseLogLine(line, out);
    }
    // "( 1000: 1702)" with the uid modifier; a `-v time` pid never holds ':'.
    if (!out.separator && !out.pid.isEmpty() && std::memchr(out.pid.data(), ':', size_t(out.pid.size()))) {
        const char* end = line.data() + line.size();
        const auto* close =
            static_cast<const char*>(std::memchr(out.pid.data(), ')', size_t(end - out.pid.data())));
        const QByteArrayView inside(out.pid.data(), (close ? close : end) - out.pid.data());
        const QByteArrayView pid = Trim(PidAfterUid(inside));
        const QByteArrayView uid = Trim(inside.first(inside.size() - PidAfterUid(inside).size() - 1));
        if (AllDigits(pid) && !uid.isEmpty() && !std::memchr(uid.data(), ' ', size_t(uid.size())) &&
            !std::memchr(uid.data(), ':', size_t(uid.size())))
            SetPid(pid, out);
    }
    return true;
}

// "time [uid] pid tid L tag: text"
bool ParseThreadTimeLine(QByteArrayView line, TParsedLine& out)
{
    TTimeSpan span;
    if (!FindTime(line, 0, span))
        return false;
    QByteArrayView ids[3];
    int count = 0;
    qsizetype p = span.end;
    qsizetype level = -1;
    while (level < 0) {
        p = SkipSpaces(line, p);
        if (p >= line.size())
            return false;
        const qsizetype start = p;
        while (p < line.size() && line[p] != ' ')
            ++p;
        if (p - start == 1 && !IsDigit(line[start]) && count >= 2)
            level = start;
        else if (count == 3)
            return false;
        else
            ids[count++] = line.sliced(start, p - start);
    }
    if (!AllDigits(ids[count - 2]) || !AllDigits(ids[count - 1]) || p >= line.size())
        return false;
    const qsizetype colon = TagEnd(line, p + 1);
    if (colon < 0)
        return false;
    SetTime(line, span, out);
    out.level = line.sliced(level, 1);
    SetPid(ids[count - 2], out);
    out.tag = CutChars(Trim(line.sliced(p + 1, colon - p - 1)), LogFieldCut::Tag);
    SetText(line, colon + 2, out);
    return true;
}

// "L(pid) text  (tag)", "L(uid: pid) text  (tag)"
bool ParseProcessLine(QByteArrayView line, TParsedLine& out)
{
    const qsizetype n = line.size();
    if (n < 7 || line[0] == ' ' || line[1] != '(' || line[n - 1] != ')')
        return false;
    const qsizetype close = Find(line, ')', 2);
    if (close < 0 || close + 4 > n - 1)
        return false;
    const QByteArrayView pid = Trim(PidAfterUid(line.sliced(2, close - 2)));
    if (!AllDigits(pid))
        return false;
    qsizetype suffix = n - 3;
    while (suffix > close && !(line[suffix] == ' ' && line[suffix + 1] == ' ' && line[suffix + 2] == '('))
        --suffix;
    if (suffix <= close)
        return false;
    out.level = line.first(1);
    SetPid(pid, out);
    out.tag = CutChars(Trim(line.sliced(suffix + 3, n - 1 - suffix - 3)), LogFieldCut::Tag);
    const qsizetype from = AfterOneSpace(line, close + 1);
    out.text = suffix > from ? line.sliced(from, suffix - from) : QByteArrayView();
    out.textHasTab = HasTab(out.text);
    return true;
}

// "L(pid: tid) text", "L(uid: pid: tid) text"
bool ParseThreadLine(QByteArrayView line, TParsedLine& out)
{
    if (line.size() < 6 || line[0] == ' ' || line[1] != '(')
        return false;
    const qsizetype close = Find(line, ')', 2);
    if (close < 0)
        return false;
    const QByteArrayView inside = line.sliced(2, close - 2);
    const QByteArrayView tid = PidAfterUid(inside);
    if (tid.size() == inside.size())
        return false;
    const QByteArrayView pid = Trim(PidAfterUid(inside.first(inside.size() - tid.size() - 1)));
    if (!AllDigits(Trim(tid)) || !AllDigits(pid))
        return false;
    out.level = line.first(1);
    SetPid(pid, out);
    SetText(line, AfterOneSpace(line, close + 1), out);
    return true;
}

// "L/tag: text"
bool ParseTagLine(QByteArrayView line, TParsedLine& out)
{
    if (line.size() < 3 || line[0] == ' ' || line[1] != '/')
        return false;
    const qsizetype colon = TagEnd(line, 2);
    if (colon < 0)
        return false;
    out.level = CutChars(line.first(1), LogFieldCut::Level);
    out.hasPid = false;
    out.tag = CutChars(Trim(line.sliced(2, colon - 2)), LogFieldCut::Tag);
    SetText(line, colon + 2, out);
    return true;
}

// "[ time [uid:] pid: tid L/tag ]"
bool ParseLongHeader(QByteArrayView line, TParsedLine& out)
{
    const qsizetype n = line.size();
    if (n < 8 || line[0] != '[' || line[1] != ' ' || line[n - 1] != ']')
        return false;
    TTimeSpan span;
    if (!FindTime(line, 2, span))
        return false;
    qsizetype p = span.end;
    qsizetype level = -1;
    while (level < 0) {
        p = SkipSpaces(line, p);
        if (p >= n - 1)
            return false;
        const qsizetype start = p;
        while (p < n - 1 && line[p] != ' ')
            ++p;
        if (p - start >= 2 && line[start + 1] == '/')
            level = start;
    }
    const QByteArrayView ids = line.sliced(span.end, level - span.end);
    const QByteArrayView tid = PidAfterUid(ids);
    if (tid.size() == ids.size())
        return false;
    const QByteArrayView pid = Trim(PidAfterUid(ids.first(ids.size() - tid.size() - 1)));
    if (!AllDigits(Trim(tid)) || !AllDigits(pid))
        return false;
    SetTime(line, span, out);
    out.level = CutChars(line.sliced(level, 1), LogFieldCut::Level);
    SetPid(pid, out);
    out.tag = CutChars(Trim(line.sliced(level + 2, n - 1 - level - 2)), LogFieldCut::Tag);
    return true;
}

} // namespace

bool ParseLogRecord(LogFormat format, QByteArrayView record, TParsedLine& out)
{
    ClearParsed(out);
    if (record.isEmpty())
        return false;
    bool fits = false;
    switch (format) {
    case LogFormat::Auto:
    case LogFormat::Time:
    case LogFormat::Brief:
    case LogFormat::Bugreport:
        return ParseTimeLine(record, out);
    case LogFormat::ThreadTime:
        fits = ParseThreadTimeLine(record, out);
        break;
    case LogFormat::Process:
        fits = ParseProcessLine(record, out);
        break;
    case LogFormat::Thread:
        fits = ParseThreadLine(record, out);
        break;
    case LogFormat::Tag:
        fits = ParseTagLine(record, out);
        break;
    case LogFormat::Raw:
        break;
    case LogFormat::Long: {
        const qsizetype lf = Find(record, '\n', 0);
        fits = ParseLongHeader(lf < 0 ? record : record.first(lf), out);
        if (fits)
            SetText(record, lf < 0 ? record.size() : lf + 1, out);
        break;
    }
    }
    if (fits)
        return true;
    ClearParsed(out);
    return TextOnly(record, out);
}

bool LineFitsFormat(LogFormat format, QByteArrayView line)
{
    TParsedLine scratch;
    if (line.isEmpty())
        return false;
    switch (format) {
    case LogFormat::Auto:
    case LogFormat::Bugreport:
        return false;
    case LogFormat::Time: {
        TTimeSpan span;
        return FindTime(line, 0, span) && BriefShape(line.sliced(SkipSpaces(line, span.end)));
    }
    case LogFormat::Brief:
        return BriefShape(line);
    case LogFormat::ThreadTime:
        return ParseThreadTimeLine(line, scratch);
    case LogFormat::Process:
        return ParseProcessLine(line, scratch);
    case LogFormat::Thread:
        return ParseThreadLine(line, scratch);
    case LogFormat::Tag:
        return ParseTagLine(line, scratch);
    case LogFormat::Raw:
        return true;
    case LogFormat::Long:
        return ParseLongHeader(line, scratch);
    }
    return false;
}
