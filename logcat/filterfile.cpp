/*
 * Saves and loads filter criteria as one line of Latin-1 text holding the criteria's filter
 * string. Writing goes through QSaveFile, so the target is replaced only when the commit succeeds.
 * Reading caps the size, trims the text and then decodes and loads it. Failures leave a message in
 * the optional error pointer.
 */
#include "logcat/filterfile.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Hex doubles the stream; even a criteria of several 1 MB values stays far below this.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

bool WriteFilterFile(const QString& path, const TFilterCriteria& criteria, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        SetError(error, file.errorString());
        return false;
    }
    file.write(criteria.ToFilterString().toLatin1());
    file.write("\n");
    // Until this commit succeeds, any existing file at the path stays untouched.
    if (!file.commit()) {
        SetError(error, file.errorString());
        return false;
    }
    return true;
}

std::optional<TFilterCriteria> ReadFilterFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, file.errorString());
        return std::nullopt;
    }
    if (file.size() > MaxFileSize) {
        SetError(error, QStringLiteral("파일이 너무 큽니다."));
        return std::nullopt;
    }
    // Reading one byte past the cap catches a file that grew after the size check.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize) {
        SetError(error, QStringLiteral("파일이 너무 큽니다."));
        return std::nullopt;
    }
    const QString text = QString::fromLatin1(bytes).trimmed();
    // Criteria without conditions may be saved as no text at all.
    if (text.isEmpty())
        return TFilterCriteria();
    const std::optional<QByteArray> stream = TFilterCriteria::DecodeFilterString(text);
    TFilterCriteria criteria;
    // A decoded but empty stream is rejected, unlike an empty file.
    if (!stream || stream->isEmpty() || !criteria.Load(*stream)) {
        SetError(error, QStringLiteral("필터 파일이 아니거나 손상되었습니다."));
        return std::nullopt;
    }
    return criteria;
}
