/*
 * Reads what the bridge prints for install, reinstall, uninstall and logcat -c: it splits runner
 * lines for display, spots the success line, and picks a one-line reason for a failure.
 */
#include "adb/commandoutput.h"

#include "base/text.h"

QStringList DisplayLines(const QString& line)
{
    QStringList shown;
    // Example: 50%\r100%\r\n splits into 50%, 100% and \n; the last piece loses its LF and, being
    // empty, is dropped.
    for (const QString& piece : line.split(QLatin1Char('\r'))) {
        QString text = piece;
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        if (!text.isEmpty())
            shown.append(text);
    }
    return shown;
}

bool IsSuccessLine(const QString& line)
{
    // ASCII letters only: no other character folds to one of "success".
    static const char Success[] = "success";
    const QString text = Trim(line);
    // The length check comes first, so a longer line such as Successful fails before any letter is
    // compared.
    if (text.size() != qsizetype(sizeof Success - 1))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c + ('a' - 'A'));
        if (c != char16_t(Success[i]))
            return false;
    }
    return true;
}

QString FailureReason(const QStringList& lines)
{
    QString lastText;
    // Walks backwards, so the first Failure met is the last one printed; text before it on that
    // line is cut off.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = Trim(lines[i]);
        if (line.isEmpty())
            continue;
        const qsizetype failure = line.indexOf(QLatin1String("Failure"));
        if (failure >= 0)
            return line.mid(failure);
        if (lastText.isEmpty())
            lastText = line;
    }
    return lastText;
}

QString ClearLogFailure(const QStringList& lines, quint32 exitCode)
{
    QString failureLine;
    QString lastText;
    for (const QString& raw : lines) {
        for (const QString& piece : raw.split(QLatin1Char('\r'))) {
            const QString line = Trim(piece);
            if (line.isEmpty())
                continue;
            lastText = line;
            const QString lower = line.toLower();
            // Matching lines overwrite each other, so the last one wins; lowercasing lets Error:
            // and Failed match too.
            if (lower.startsWith(QLatin1String("error:")) || lower.contains(QLatin1String("failed")) ||
                lower.contains(QLatin1String("permission denied")) ||
                lower.contains(QLatin1String("not found")))
                failureLine = line;
        }
    }
    if (!failureLine.isEmpty())
        return failureLine;
    // With no matching line, a zero exit code means the log was cleared.
    if (exitCode == 0)
        return QString();
    return lastText.isEmpty() ? QStringLiteral("exit code %1").arg(exitCode) : lastText;
}
