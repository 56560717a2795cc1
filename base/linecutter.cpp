/*
 * Cuts a finished command's output into lines: the byte overload decodes first, and the text
 * overload scans once, cutting at each CR or LF.
 */
#include "base/linecutter.h"

#include "base/text.h"

QStringList SplitOutputLines(const QByteArray& output)
{
    return SplitOutputLines(DecodeConsoleOutput(output));
}

QStringList SplitOutputLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one line end, so for "a\r\nb" the LF is skipped, giving "a" and "b".
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}
