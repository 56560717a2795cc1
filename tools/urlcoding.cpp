/*
 * Converts between percent-escaped and plain text. Decode walks the text once, copying runs of
 * plain characters as UTF-8 and turning each escape into bytes, then reads all the bytes as UTF-8
 * in one go, so a character written as several "%XX" escapes joins up again. URLEncode splits a
 * normalised copy of the text into protocol, host, port, path, document and query views, then
 * rebuilds the URL, passing each part through AppendEncoded with that part's escape predicate.
 * FormEncode uses the same encoder with a stricter predicate.
 */
#include "tools/urlcoding.h"

#include "base/text.h"

#include <QByteArray>

#include <algorithm>

namespace {

// Hex digits, then nothing but blanks.
bool ReadHex(QStringView digits, uint& value)
{
    value = 0;
    qsizetype i = 0;
    for (; i < digits.size(); ++i) {
        const int v = HexDigitValue(digits[i].unicode());
        if (v < 0)
            break;
        // Callers pass at most four characters (two for "%XX", four for "%u"), so the value stays
        // within 0xFFFF.
        value = value * 16 + uint(v);
    }
    // No digit at all, as in a "%" at the end or "%g1", fails.
    if (i == 0)
        return false;
    // Blanks after the digits are accepted: "4 " reads as 4, but "4x" fails.
    for (; i < digits.size(); ++i) {
        if (digits[i] != u' ' && digits[i] != u'\t')
            return false;
    }
    return true;
}

// `count` characters from `from`, fewer at the end; a surrogate pair is not cut.
qsizetype EscapeEnd(QStringView text, qsizetype from, qsizetype count)
{
    qsizetype end = qMin(text.size(), from + count);
    // If the cut would fall between the halves of a pair, the end moves one further, so the pair
    // is consumed together rather than leaving a low surrogate to be copied alone.
    if (end > from && end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
        ++end;
    return end;
}

void AppendUtf8(QByteArray& bytes, char32_t c)
{
    // One to four bytes by code point range: U+00E9 gives C3 A9, U+1F600 gives F0 9F 98 80.
    // Callers never pass a surrogate value; they turn it into U+FFFD first.
    if (c < 0x80) {
        bytes.append(char(c));
    } else if (c < 0x800) {
        bytes.append(char(0xC0 | (c >> 6)));
        bytes.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        bytes.append(char(0xE0 | (c >> 12)));
        bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
        bytes.append(char(0x80 | (c & 0x3F)));
    } else {
        bytes.append(char(0xF0 | (c >> 18)));
        bytes.append(char(0x80 | ((c >> 12) & 0x3F)));
        bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
        bytes.append(char(0x80 | (c & 0x3F)));
    }
}

constexpr char32_t ReplacementCharacter = 0xFFFD;

// A "%u" escape at `at` with four readable digits: its code unit.
bool ReadUnicodeEscape(QStringView text, qsizetype at, uint& unit, qsizetype& end)
{
    // The caller has already checked for "%u" or "%U"; `end` is set whenever this test passes,
    // even if the digits then fail to read.
    if (at + 1 >= text.size() || text[at] != u'%' || (text[at + 1] != u'u' && text[at + 1] != u'U'))
        return false;
    end = EscapeEnd(text, at + 2, 4);
    return ReadHex(text.sliced(at + 2, end - at - 2), unit);
}

} // namespace

namespace {

QString Decode(QStringView text, bool plusIsSpace)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype percent = text.indexOf(u'%', i);
        if (percent < 0)
            percent = text.size();
        if (percent > i) {
            // Kept whole, so Korean and other non-ASCII text survives.
            const qsizetype start = bytes.size();
            // A run of plain characters up to the next "%" is converted as a whole, so a surrogate
            // pair in it stays intact.
            bytes.append(text.sliced(i, percent - i).toUtf8());
            // Only the bytes just appended are touched, so a "+" produced by "%2B" earlier stays a
            // plus.
            if (plusIsSpace)
                std::replace(bytes.begin() + start, bytes.end(), '+', ' ');
            i = percent;
            continue;
        }
        if (i + 1 < text.size() && (text[i + 1] == u'u' || text[i + 1] == u'U')) {
            uint unit = 0;
            qsizetype end = 0;
            const bool ok = ReadUnicodeEscape(text, i, unit, end);
            // The escape's characters are consumed even when unreadable: "%uzz12" drops all six
            // characters.
            i = end;
            if (!ok)
                continue;
            if (QChar::isHighSurrogate(unit)) {
                // A pair written as two escapes is one character.
                uint low = 0;
                qsizetype lowEnd = 0;
                // "%uD83D%uDE00" is one character, U+1F600, and both escapes are consumed.
                if (ReadUnicodeEscape(text, i, low, lowEnd) && QChar::isLowSurrogate(low)) {
                    AppendUtf8(bytes, QChar::surrogateToUcs4(char16_t(unit), char16_t(low)));
                    i = lowEnd;
                } else {
                    // A high surrogate with no low one after it: `i` stays at the end of its own
                    // escape, so what follows is decoded on its own.
                    AppendUtf8(bytes, ReplacementCharacter);
                }
            } else if (QChar::isLowSurrogate(unit)) {
                AppendUtf8(bytes, ReplacementCharacter);
            } else {
                AppendUtf8(bytes, unit);
            }
            continue;
        }
        // A "%XX" escape: "%41" gives the byte 0x41; "%4" at the end of the text gives the byte
        // 0x04.
        const qsizetype end = EscapeEnd(text, i + 1, 2);
        uint value = 0;
        if (ReadHex(text.sliced(i + 1, end - i - 1), value))
            bytes.append(char(value & 0xFF));
        i = end;
    }
    // All escaped bytes are read here at once, so "%C3%A9" becomes "é"; invalid sequences become
    // U+FFFD.
    return QString::fromUtf8(bytes);
}

} // namespace

QString URLDecode(QStringView text)
{
    return Decode(text, false);
}

QString FormDecode(QStringView text)
{
    return Decode(text, true);
}

namespace {

bool IsEscapedInPath(char32_t c)
{
    switch (c) {
    case u'*':
    case u'<':
    case u'>':
    case u'#':
    case u'%':
    case u'"':
    case u'{':
    case u'}':
    case u'|':
    case u'\\':
    case u'^':
    case u'[':
    case u']':
    case u'`':
    case u'+':
        return true;
    default:
        // Control codes, space, and every character above 127.
        return c < 33 || c > 127;
    }
}

bool IsEscapedInQuery(char32_t c)
{
    if (c == u'+')
        return false;
    // U+0080 is let through in the query, unescaped.
    if (c == 128)
        return false;
    return IsEscapedInPath(c);
}

void AppendEncoded(QString& out, QStringView text, bool (*escaped)(char32_t))
{
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is combined into one code point, so it is escaped as four UTF-8 bytes;
        // a lone surrogate becomes U+FFFD, which is then escaped as EF BF BD.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = ReplacementCharacter;
        }
        if (!escaped(c)) {
            // Every predicate escapes code points above 127 except the query's U+0080, so what
            // reaches here fits in one UTF-16 unit.
            out.append(QChar(char16_t(c)));
            continue;
        }
        // The buffer is reused for each escaped character.
        bytes.resize(0);
        AppendUtf8(bytes, c);
        for (const char b : bytes) {
            out.append(u'%');
            // One escape per UTF-8 byte: "é" gives "%C3%A9", a space gives "%20".
            out.append(QLatin1Char(Hex[uchar(b) >> 4]));
            out.append(QLatin1Char(Hex[uchar(b) & 0xF]));
        }
    }
}

bool IsUnreserved(char32_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.' || c == u'_' || c == u'~';
}

bool IsEscapedInForm(char32_t c)
{
    return !IsUnreserved(c);
}

bool IsSlash(QChar c)
{
    return c == u'/' || c == u'\\';
}

bool IsDefaultPort(QStringView protocol, QStringView port)
{
    const auto is = [&](const char* name, const char* number) {
        return protocol.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 &&
               port == QLatin1String(number);
    };
    return is("http", "80") || is("https", "443") || is("ftp", "21");
}

} // namespace

TUrlEncoded URLEncode(QStringView input)
{
    QString text = input.toString();

    // Backslashes before the query or fragment are path separators.
    qsizetype start = 0;
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0) {
        start = colon + 1;
        if (start + 1 < text.size() && IsSlash(text[start]) && IsSlash(text[start + 1]))
            start += 2;
    }
    for (qsizetype i = start; i < text.size() && text[i] != u'?' && text[i] != u'#'; ++i) {
        if (text[i] == u'\\')
            text[i] = u'/';
    }

    const QStringView all(text);
    QStringView protocol, host, port, path, document, query;
    QString rootedPath; // "/" in front of the path of a URL with a host
    // Without "://" the text has no protocol, and encoding ends with "Protocol field is empty".
    const qsizetype scheme = all.indexOf(u"://");
    if (scheme >= 0) {
        protocol = all.first(scheme);
        QStringView rest = all.sliced(scheme + 3);
        const qsizetype question = rest.indexOf(u'?');
        if (question >= 0) {
            query = rest.sliced(question + 1);
            rest = rest.first(question);
        }
        const qsizetype slash = rest.indexOf(u'/');
        QStringView authority = slash >= 0 ? rest.first(slash) : rest;
        const QStringView after = slash >= 0 ? rest.sliced(slash + 1) : QStringView();
        // User information before "@" is dropped.
        const qsizetype at = authority.indexOf(u'@');
        if (at >= 0)
            authority = authority.sliced(at + 1);
        // A host in brackets is the text between them; a port is looked for only after the "]".
        const qsizetype open = authority.indexOf(u'[');
        const qsizetype close = open >= 0 ? authority.indexOf(u']', open + 1) : -1;
        if (close >= 0) {
            host = authority.sliced(open + 1, close - open - 1);
            const qsizetype portColon = authority.indexOf(u':', close + 1);
            if (portColon >= 0)
                port = authority.sliced(portColon + 1);
        } else {
            const qsizetype portColon = authority.indexOf(u':');
            host = portColon >= 0 ? authority.first(portColon) : authority;
            if (portColon >= 0)
                port = authority.sliced(portColon + 1);
        }
        const qsizetype lastSlash = after.lastIndexOf(u'/');
        rootedPath = QLatin1Char('/') + after.first(lastSlash + 1).toString();
        path = rootedPath;
        document = after.sliced(lastSlash + 1);
    } else {
        QStringView rest = all;
        const qsizetype question = rest.indexOf(u'?');
        if (question >= 0) {
            query = rest.sliced(question + 1);
            rest = rest.first(question);
        }
        const qsizetype lastSlash = rest.lastIndexOf(u'/');
        path = rest.first(lastSlash + 1);
        document = rest.sliced(lastSlash + 1);
    }
    // Only the document is cut at "#"; a "#" in the query stays and is escaped as "%23".
    const qsizetype hash = document.indexOf(u'#');
    if (hash >= 0)
        document = document.first(hash);

    if (protocol.isEmpty())
        return {QString(), QStringLiteral("Protocol field is empty")};
    if (host.isEmpty())
        return {QString(), QStringLiteral("Host field is empty")};

    QString url;
    url.reserve(text.size() * 3 / 2 + 8);
    url.append(protocol);
    url.append(u"://");
    url.append(host);
    // The port is compared as text, protocol case ignored: "HTTP" with "80" drops the port, but
    // "080" keeps it.
    if (!port.isEmpty() && !IsDefaultPort(protocol, port)) {
        url.append(u':');
        url.append(port);
    }
    AppendEncoded(url, path, IsEscapedInPath);
    AppendEncoded(url, document, IsEscapedInPath);
    if (!query.isEmpty()) {
        url.append(u'?');
        AppendEncoded(url, query, IsEscapedInQuery);
    }
    return {url, QString()};
}

QString FormEncode(QStringView text)
{
    QString out;
    out.reserve(text.size() * 3 / 2);
    AppendEncoded(out, text, IsEscapedInForm);
    return out;
}
