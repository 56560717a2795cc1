/*
 * Gives the build's version for the program, nothing for other files.
 */
#include "app/version.h"

QString GetFileVersionString(const QString& fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral(TESSAVIEW_VERSION);
    return QString();
}
