#pragma once

#include <QString>
#include <QStringView>

// URL decoding for split and URL encoding for join. Pure functions: any
// thread, no shared state, O(length of the text).

// Decodes "%XX" escapes (one byte each) and "%uXXXX" escapes (one UTF-16 code
// unit, written as UTF-8), then reads the collected bytes as UTF-8. Never
// fails:
// - an escape whose hex digits do not read (blanks after the digits are
//   allowed) contributes nothing, but its characters are consumed: "%zz1"
//   gives "1", "100%" gives "100";
// - "+" stays "+";
// - characters that are not escaped are kept whole (as their UTF-8 bytes),
//   so Korean text around escapes survives;
// - a "%u" escape of a high surrogate directly followed by one of a low
//   surrogate gives that one character; any other surrogate escape gives
//   U+FFFD, as do malformed UTF-8 sequences.
QString URLDecode(QStringView text);

// URLDecode as an HTML form reads a name or a value
// (application/x-www-form-urlencoded): the same, except that a "+" outside
// an escape is a space ("%2B" is still a plus).
QString FormDecode(QStringView text);

// Encodes a form name or value: every character but the unreserved ones
// (A-Z a-z 0-9 - . _ ~) as its UTF-8 bytes, "%" and two upper-case hex
// digits each, so a space is "%20", "+" is "%2B" and "%" is "%25". A lone
// surrogate is written as U+FFFD.
QString FormEncode(QStringView text);

// The outcome of URLEncode: the encoded URL, or the reason it could not be
// encoded ("Protocol field is empty", "Host field is empty").
struct [[nodiscard]] TUrlEncoded
{
    QString url;
    QString error; // empty on success

    bool Ok() const { return error.isEmpty(); }
};

// Encodes `text` as an absolute URL: "\" before the query becomes "/", the
// text is cut into protocol, user information, host, port, path, document,
// query and fragment, and put together again from protocol, host, port (left
// out when it is the protocol's default: http 80, https 443, ftp 21), the
// encoded path and document and the encoded query. User information and the
// fragment after the document are dropped. Path and document escape
// * < > # % " { } | \ ^ [ ] ` + and every character below 33 or above 127;
// the query the same without "+" and with U+0080 let through. Escapes are
// "%" and two upper-case hex digits per UTF-8 byte. Text that is already
// encoded is encoded again ("%20" becomes "%2520").
TUrlEncoded URLEncode(QStringView text);
