#pragma once

#include "logcat/filtercriteria.h"

#include <QString>

#include <optional>

// Criteria files (*.flt): one line of text, the criteria's FilterString
// ("Hex:..."), as the settings hold it. Main thread (the criteria are plain
// data, but the callers are the filter dialogs); each call reads or writes
// the whole file.

// Extension of criteria files, without the dot.
inline constexpr char FilterFileExtension[] = "flt";

// Writes the criteria; false with a message in *error when the file cannot be written.
bool WriteFilterFile(const QString& path, const TFilterCriteria& criteria, QString* error);

// Reads criteria; nullopt with a message in *error when the file cannot be
// read, is too large, or holds no criteria that TFilterCriteria can load.
// An empty file holds empty criteria.
std::optional<TFilterCriteria> ReadFilterFile(const QString& path, QString* error);
