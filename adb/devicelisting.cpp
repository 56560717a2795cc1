#include "adb/devicelisting.h"

QStringList SplitOutputLines(const QByteArray& output)
{
    const qsizetype nul = output.indexOf('\0');
    const QByteArray bytes = nul < 0 ? output : output.left(nul);
    return SplitOutputLines(QString::fromLocal8Bit(bytes));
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
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString TrimControl(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QStringList ParseDeviceListing(const QStringList& lines)
{
    static const QString Header = QStringLiteral("List of devices attached");
    QStringList serials;
    for (const QString& raw : lines) {
        const QString line = TrimControl(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('*')) || line.contains(Header))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        serials.append(tab < 0 ? QString() : TrimControl(line.left(tab)));
    }
    return serials;
}
