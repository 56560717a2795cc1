/*
 * Reads the FileVersion string from a file's Windows version resource, defaulting to the running
 * executable, and returns it trimmed, or empty on any failure.
 */
#include "app/version.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>

#include <vector>

QString GetFileVersionString(const QString& fileName)
{
    const QString file =
        QDir::toNativeSeparators(fileName.isEmpty() ? QCoreApplication::applicationFilePath() : fileName);
    const std::wstring path = file.toStdWString();
    DWORD handle = 0;
    // A zero size means the file has no version resource or could not be read.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return QString();
    std::vector<unsigned char> buffer(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, buffer.data()))
        return QString();
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(buffer.data(), L"\\StringFileInfo\\041203B5\\FileVersion", &value, &length) ||
        !value || length == 0)
        return QString();
    return QString::fromWCharArray(static_cast<const wchar_t*>(value)).trimmed();
}
