#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

// The seven colours an editor takes when it becomes active.
struct TEditorColors
{
    QColor text;
    QColor background;
    QColor currentLine;
    QColor selection;
    QColor selectionText;
    QColor gutter;
    QColor gutterText;
};

// The scheme for a theme kind: fixed colours for the built-in looks
// (themeType exactly "Theme"), otherwise the log table's look. Main thread only.
TEditorColors EditorColors(const QString& themeType, const QPalette& tableLook);
