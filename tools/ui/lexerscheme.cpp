/*
 * Maps a language to the colour of each of its lexer styles for an editor. A fixed table per
 * language pairs each style with one colour for light backgrounds and one for dark. Build picks
 * the column by the editor's background, then brings each colour to a readable contrast against
 * the background and, when it is set, the current line. JSON and readable JSON share one table,
 * and plain text gets no colours.
 */
#include "tools/ui/lexerscheme.h"

#include "shell/contrast.h"
#include "tools/ui/jsonlexer.h"

#include <Qsci/qscilexerhtml.h>

namespace {

struct TSchemeEntry
{
    int style;
    QRgb light;
    QRgb dark;
};

// Designed on white and on the dark skins' near-black: every colour stands
// at least 4.5:1 from its background there, and hues keep the same meaning
// in both (names blue, strings red or orange, numbers green).
const TSchemeEntry JsonScheme[] = {
    {TJsonLexer::Number, 0x07704A, 0xB5CEA8},       {TJsonLexer::String, 0xA31515, 0xF0A070},
    {TJsonLexer::PropertyName, 0x0B4F9E, 0x7FC1FF}, {TJsonLexer::Escape, 0x8A4B00, 0xE5C07B},
    {TJsonLexer::Keyword, 0x7A1FA2, 0xD7A2F0},      {TJsonLexer::Operator, 0x444444, 0xC8CCD4},
};

// XML is styled through QScintilla's HTML lexer, so the entries name that lexer's styles. Known
// and unknown tags share one colour, and double-quoted, single-quoted and bare attribute values
// share another.
const TSchemeEntry XmlScheme[] = {
    {QsciLexerHTML::Tag, 0x0B3E91, 0x7FC1FF},
    {QsciLexerHTML::UnknownTag, 0x0B3E91, 0x7FC1FF},
    {QsciLexerHTML::XMLTagEnd, 0x0B3E91, 0x7FC1FF},
    {QsciLexerHTML::XMLStart, 0x7A1FA2, 0xD7A2F0},
    {QsciLexerHTML::XMLEnd, 0x7A1FA2, 0xD7A2F0},
    {QsciLexerHTML::Attribute, 0x8B2252, 0xF2A6C8},
    {QsciLexerHTML::UnknownAttribute, 0x8B2252, 0xF2A6C8},
    {QsciLexerHTML::HTMLNumber, 0x07704A, 0xB5CEA8},
    {QsciLexerHTML::HTMLDoubleQuotedString, 0xA31515, 0xF0A070},
    {QsciLexerHTML::HTMLSingleQuotedString, 0xA31515, 0xF0A070},
    {QsciLexerHTML::HTMLValue, 0xA31515, 0xF0A070},
    {QsciLexerHTML::OtherInTag, 0x444444, 0xC8CCD4},
    {QsciLexerHTML::HTMLComment, 0x3A6E2E, 0x98C379},
    {QsciLexerHTML::Entity, 0x8A4B00, 0xE5C07B},
    {QsciLexerHTML::CDATA, 0x5A4A00, 0xD8D0A0},
    {QsciLexerHTML::PHPStart, 0x7A1FA2, 0xD7A2F0},
};

template <size_t N> QList<TStyleColor> Build(const TSchemeEntry (&scheme)[N], const TEditorColors& colors)
{
    // The column is chosen once for the whole table, by the background alone; the current-line
    // colour never switches between light and dark.
    const bool dark = Contrast::IsDark(colors.background);
    QList<TStyleColor> result;
    result.reserve(qsizetype(N));
    for (const TSchemeEntry& entry : scheme) {
        QColor color = QColor::fromRgb(dark ? entry.dark : entry.light);
        // A skin's own background may sit between the designed ones.
        color = Contrast::Readable(color, colors.background);
        // Without a valid current-line colour, the background is the only contrast check.
        if (colors.currentLine.isValid())
            color = Contrast::Readable(color, colors.currentLine);
        result.append({entry.style, color});
    }
    return result;
}

} // namespace

QList<TStyleColor> LexerColors(EditLanguage language, const TEditorColors& colors)
{
    switch (language) {
    case EditLanguage::Plain:
        return {};
    case EditLanguage::Json:
    case EditLanguage::ReadableJson:
        return Build(JsonScheme, colors);
    case EditLanguage::Xml:
        return Build(XmlScheme, colors);
    }
    // Each enumerator returns inside the switch, so this is reached only by a value outside the
    // enum.
    return {};
}
