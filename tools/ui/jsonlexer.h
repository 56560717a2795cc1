#pragma once

#include <Qsci/qscilexercustom.h>

#include <QtGlobal>

// Colours JSON text for an editor, one line at a time: JSON keeps every
// string on one line, so a line is styled without looking at the ones before.
//
// Two dialects:
// - Source: JSON as written, where a backslash escapes the next character.
// - Readable: the JSON view's own text, which writes strings unescaped but
//   for \b \t \n \f \r and \uXXXX. A quote inside a string is then just a
//   character: a name ends at the quote before its ":", and a value at the
//   last quote of its line, before an optional ",".
// Main thread only, like the editor it styles.
class TJsonLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    enum class Dialect
    {
        Source,
        Readable,
    };
    enum Style
    {
        Default = 0,
        Number,
        String,
        PropertyName,
        Escape,
        Keyword, // true, false, null
        Operator,
        StyleCount,
    };

    explicit TJsonLexer(Dialect dialect, QObject* parent = nullptr);

    Dialect LexerDialect() const { return m_dialect; }
    const char* language() const override;
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // The style of each of `length` bytes of one line (no line end) of UTF-8
    // text into `styles`. Any thread.
    static void StyleLine(const char* line, qsizetype length, Dialect dialect, char* styles);

private:
    Dialect m_dialect;
};
