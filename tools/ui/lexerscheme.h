#pragma once

#include "tools/ui/editorcolors.h"

#include <QColor>
#include <QList>

// What an editor highlights its text as.
enum class EditLanguage
{
    Plain,
    Json,         // JSON as written, in the source editors
    ReadableJson, // the JSON view's text, with its strings unescaped
    Xml,
};

// One style of a language's lexer and the colour its text takes.
struct TStyleColor
{
    int style = 0;
    QColor color;
};

// The colours of a language's styles for an editor's colours: a light or a
// dark scheme, as the editor's background is light or dark, each colour
// brought to a readable contrast against both the background and the
// current line. Styles not listed take the editor's text colour. Empty for
// plain text. Main thread only.
QList<TStyleColor> LexerColors(EditLanguage language, const TEditorColors& colors);
