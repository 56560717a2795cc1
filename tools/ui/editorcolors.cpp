/*
 * Chooses the editor colour scheme for a theme kind: exactly "Theme" takes text and base from the
 * application palette plus fixed accents, while any other kind copies the matching roles of the
 * log table's palette.
 */
#include "tools/ui/editorcolors.h"

#include "shell/contrast.h"

#include <QGuiApplication>

TEditorColors EditorColors(const QString& themeType, const QPalette& tableLook)
{
    TEditorColors colors;
    // The comparison is case-sensitive, so "theme" or an empty string falls through to the table's
    // look.
    if (themeType == QLatin1String("Theme")) {
        const QPalette system = QGuiApplication::palette();
        colors.text = system.color(QPalette::Active, QPalette::Text);
        colors.background = system.color(QPalette::Active, QPalette::Base);
        colors.currentLine = QColor(0xFA, 0xFF, 0xE6);
        colors.selection = QColor(0x53, 0x6D, 0xA5);
        colors.selectionText = Qt::white;
        colors.gutter = QColor(0xF4, 0xF4, 0xF4);
        // The designed lavender of the line numbers reads at 2.5:1 on its
        // grey: the same hue, just dark enough to read.
        colors.gutterText = Contrast::Readable(QColor(0x99, 0x99, 0xCC), colors.gutter);
        return colors;
    }
    colors.text = tableLook.color(QPalette::Active, QPalette::Text);
    colors.background = tableLook.color(QPalette::Active, QPalette::Base);
    colors.currentLine = tableLook.color(QPalette::Active, QPalette::AlternateBase);
    colors.selection = tableLook.color(QPalette::Active, QPalette::Highlight);
    colors.selectionText = tableLook.color(QPalette::Active, QPalette::HighlightedText);
    // The gutter and its numbers reuse the text area's colours, so under a table look the margin
    // shows no separate band.
    colors.gutter = colors.background;
    colors.gutterText = colors.text;
    return colors;
}
