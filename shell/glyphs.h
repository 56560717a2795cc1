#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The command glyphs: flat SVG icons drawn on a 24 × 24 grid, rendered
// sharp at any size (16 px for small buttons and menus, 32 px for large
// ribbon buttons). Main thread only.
class TGlyphs
{
public:
    // The glyph called name (file name without ".svg", e.g. "start"), or a
    // null icon when there is no such glyph.
    static QIcon Icon(const QString& name);

    // Names of every glyph, sorted.
    static QStringList Names();

private:
    static void InitResources();
};
