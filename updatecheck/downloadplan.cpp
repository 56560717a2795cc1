#include "updatecheck/downloadplan.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

bool HasDotDotPart(const QString& path)
{
    const QStringList parts = QString(path).replace(u'\\', u'/').split(u'/');
    return parts.contains(QStringLiteral(".."));
}

bool IsAbsolute(const QString& path)
{
    return path.startsWith(u'/') || path.startsWith(u'\\') ||
           (path.size() >= 2 && path[1] == u':' && path[0].isLetter());
}

bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
           QStringView(u" \t()+,-.[]_{}").contains(c);
}

QString LastNameRun(const QString& documentPath)
{
    qsizetype end = documentPath.size();
    while (end > 0 && !IsNameChar(documentPath[end - 1]))
        --end;
    qsizetype start = end;
    while (start > 0 && IsNameChar(documentPath[start - 1]))
        --start;
    return documentPath.mid(start, end - start);
}

} // namespace

QString SafeDocumentPath(const QString& documentPath)
{
    if (documentPath.trimmed().isEmpty() || IsAbsolute(documentPath) || HasDotDotPart(documentPath))
        return {};
    for (QChar c : documentPath)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    return documentPath;
}

QString DownloadFileName(const QString& downloadPath, const QString& documentPath, const QString& baseFolder)
{
    if (HasDotDotPart(downloadPath))
        return {};
    const QString unified = QString(downloadPath).replace(u'\\', u'/');
    const qsizetype slash = unified.lastIndexOf(u'/');
    QString folder = slash >= 0 ? unified.left(slash + 1) : QString();
    QString name = unified.mid(slash + 1);
    if (name.trimmed().isEmpty())
        name = LastNameRun(documentPath);
    if (name.trimmed().isEmpty() || name == u"." || name == u"..")
        return {};
    // Joined as text: QDir::filePath takes a folder that starts with ":" for
    // one of Qt's resources and would leave the base folder out.
    if (!IsAbsolute(folder))
        folder = baseFolder + u'/' + folder;
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString file = QDir::cleanPath(cleanFolder + u'/' + name);
    // The name holds no separator, but a cleaned path proves it.
    if (QFileInfo(file).path() != cleanFolder)
        return {};
    return file;
}

bool UpdateCheckDue(double lastDays, double nowDays)
{
    const double ms = std::round((nowDays - lastDays) * 86400000.0);
    // A last check in the future (a clock set back, a damaged value) would
    // otherwise hold the check off for ever.
    if (!std::isfinite(ms) || ms < 0)
        return true;
    return std::floor(ms / 3600000.0) > 1;
}

double DateTimeToDays(const QDateTime& when)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime local = when.toLocalTime();
    const qint64 days = epoch.date().daysTo(local.date());
    return double(days) + local.time().msecsSinceStartOfDay() / 86400000.0;
}
