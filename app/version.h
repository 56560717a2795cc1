#pragma once

#include <QString>

// The "FileVersion" text of a file's version resource (block 041203B5:
// Korean, code page 949); an empty file name means the program itself. Empty
// when the file has no such resource. Platforms without version resources
// report the build's own version for the program and nothing for other files.
QString GetFileVersionString(const QString& fileName = QString());
