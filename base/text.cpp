/*
 * Trims characters with a code of 32 or below from byte views, text views and strings, and decodes
 * console bytes. The QString forms return the input itself when nothing is cut.
 * DecodeConsoleOutput stops at the first NUL, then decodes through the OEM code page on Windows,
 * or as UTF-8 elsewhere.
 */
#include "base/text.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

bool IsTrimmed(uchar c)
{
    return c <= 32;
}

} // namespace

QByteArrayView TrimRight(QByteArrayView text)
{
    qsizetype n = text.size();
    while (n > 0 && IsTrimmed(uchar(text[n - 1])))
        --n;
    return text.first(n);
}

QByteArrayView Trim(QByteArrayView text)
{
    // Trimming the right end first bounds the left scan; a text of only spaces is already empty
    // here, so i stays 0.
    text = TrimRight(text);
    qsizetype i = 0;
    while (i < text.size() && IsTrimmed(uchar(text[i])))
        ++i;
    return text.sliced(i);
}

QString TrimRight(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].unicode() <= 32)
        --n;
    return n == text.size() ? text : text.first(n);
}

QString Trim(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].unicode() <= 32)
        --n;
    qsizetype i = 0;
    while (i < n && text[i].unicode() <= 32)
        ++i;
    return i == 0 && n == text.size() ? text : text.sliced(i, n - i);
}

QStringView Trim(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

QString DecodeConsoleOutput(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);
#ifdef Q_OS_WIN
    if (bytes.isEmpty())
        return QString();
    const int size = int(bytes.size());
    // The first call, with a null buffer, only measures the UTF-16 length; the second fills a
    // string of exactly that size.
    const int length = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
    QString text(length, Qt::Uninitialized);
    MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()), length);
    return text;
#else
    return QString::fromUtf8(bytes);
#endif
}
