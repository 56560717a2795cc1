#pragma once

#include "themes/skin.h"

#include <QList>
#include <QString>
#include <QStringList>

// The skin file "AllSkins.skinres": a JSON document of our own,
//   {"format": "Tessaview skins", "version": 1, "skins": [ {...}, ... ]}
// where each skin has a "name" and optionally a Qt "style" ("Fusion" when
// missing, "native" for the style the program started with), "palette" and
// "disabledPalette" (colour role -> "#rrggbb"), "styleSheet", "ribbon"
// (TRibbonColors' member names -> colour) and "table" (TTableLook's members;
// "levels": letter -> colour). Its first entry, "DefaultUserSkinData", holds
// no look and is never offered. Main thread only.
namespace SkinFile {

inline constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
inline const QString DefaultEntryName = QStringLiteral("DefaultUserSkinData");

// The names of the entries, in file order. Empty when the file is missing,
// too large, not such a document, or from a newer version; `error` says why.
QStringList SkinNames(const QString& fileName, QString* error = nullptr);

// Loads the entry named `name` (ignoring case). False, with `error` set, when
// the file or the entry cannot be read, or a colour in it is not a colour.
bool LoadSkin(const QString& fileName, const QString& name, TSkin* skin, QString* error = nullptr);

// The skin file beside the program, unless SetLocation named another one
// (tests do; an empty name returns to the default).
QString Location();
void SetLocation(const QString& fileName);

// The same from text already in memory, for tests and the loader itself.
QStringList SkinNamesFromText(const QByteArray& text, QString* error = nullptr);
bool LoadSkinFromText(const QByteArray& text, const QString& name, TSkin* skin, QString* error = nullptr);

} // namespace SkinFile
