#include "tools/ui/jsonlexer.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

#include <cstring>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_';
}

bool IsHex(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The end (past the closing quote) of a source string opening at `open`:
// a backslash takes the next character with it. An unclosed string runs to
// the end of the line.
qsizetype SourceStringEnd(const char* s, qsizetype n, qsizetype open)
{
    for (qsizetype i = open + 1; i < n; ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return n;
}

// Only white space, and at most one "," before it, follow `from`.
bool OnlyCommaFollows(const char* s, qsizetype n, qsizetype from)
{
    bool comma = false;
    for (qsizetype i = from; i < n; ++i) {
        if (s[i] == ',' && !comma)
            comma = true;
        else if (!IsSpace(s[i]))
            return false;
    }
    return true;
}

// The end of a readable string opening at `open`. A string that starts the
// line is a member's name when a quote followed by ":" closes it; otherwise,
// and for values, the string ends at the last quote that only a "," and
// white space follow.
qsizetype ReadableStringEnd(const char* s, qsizetype n, qsizetype open, bool startsLine)
{
    if (startsLine) {
        for (qsizetype i = open + 1; i + 1 < n; ++i)
            if (s[i] == '"' && s[i + 1] == ':')
                return i + 1;
    }
    for (qsizetype i = n - 1; i > open; --i)
        if (s[i] == '"' && OnlyCommaFollows(s, n, i + 1))
            return i + 1;
    return n;
}

// The escapes inside a string [from, to): in source text any backslash with
// the character after it; in readable text only those the view writes.
void MarkEscapes(const char* s, qsizetype from, qsizetype to, TJsonLexer::Dialect dialect, char* styles)
{
    for (qsizetype i = from; i + 1 < to; ++i) {
        if (s[i] != '\\')
            continue;
        const char next = s[i + 1];
        qsizetype length = 0;
        if (next == 'u' && i + 5 < to && IsHex(s[i + 2]) && IsHex(s[i + 3]) && IsHex(s[i + 4]) &&
            IsHex(s[i + 5]))
            length = 6;
        else if (std::strchr("btnfr", next) != nullptr)
            length = 2;
        else if (dialect == TJsonLexer::Dialect::Source)
            length = 2;
        if (length == 0)
            continue;
        // The closing quote stays a string's, also after a lone backslash.
        length = std::min(length, to - 1 - i);
        std::memset(styles + i, TJsonLexer::Escape, size_t(length));
        i += length - 1;
    }
}

} // namespace

TJsonLexer::TJsonLexer(Dialect dialect, QObject* parent) : QsciLexerCustom(parent), m_dialect(dialect) {}

const char* TJsonLexer::language() const
{
    return "JSON";
}

QString TJsonLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case Number:
        return QStringLiteral("Number");
    case String:
        return QStringLiteral("String");
    case PropertyName:
        return QStringLiteral("Property name");
    case Escape:
        return QStringLiteral("Escape sequence");
    case Keyword:
        return QStringLiteral("Keyword");
    case Operator:
        return QStringLiteral("Operator");
    default:
        return QString();
    }
}

void TJsonLexer::StyleLine(const char* s, qsizetype n, Dialect dialect, char* styles)
{
    std::memset(styles, Default, size_t(n));
    bool startsLine = true;
    qsizetype i = 0;
    while (i < n) {
        const char c = s[i];
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        if (c == '"') {
            end = dialect == Dialect::Source ? SourceStringEnd(s, n, i)
                                             : ReadableStringEnd(s, n, i, startsLine);
            qsizetype next = end;
            while (next < n && IsSpace(s[next]))
                ++next;
            const char style = next < n && s[next] == ':' ? PropertyName : String;
            std::memset(styles + i, style, size_t(end - i));
            MarkEscapes(s, i + 1, end, dialect, styles);
        } else if (IsDigit(c) || c == '-') {
            while (end < n && (IsDigit(s[end]) || std::strchr(".eE+-", s[end]) != nullptr))
                ++end;
            std::memset(styles + i, Number, size_t(end - i));
        } else if (IsWordChar(c)) {
            while (end < n && IsWordChar(s[end]))
                ++end;
            const QByteArray word(s + i, end - i);
            if (word == "true" || word == "false" || word == "null")
                std::memset(styles + i, Keyword, size_t(end - i));
        } else if (std::strchr("{}[],:", c) != nullptr) {
            styles[i] = Operator;
        }
        startsLine = false;
        i = end;
    }
}

void TJsonLexer::styleText(int start, int end)
{
    QsciScintilla* view = editor();
    if (!view || end <= start)
        return;
    // Whole lines: the one holding `start` from its beginning, up to the end
    // of the one holding `end`, line end included.
    const long firstLine =
        view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long from =
        view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine));
    const long lastLine =
        view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    const long length = view->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    long to =
        view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine + 1));
    if (to < 0 || to > length)
        to = length;
    if (to <= from)
        return;
    QByteArray text(to - from, Qt::Uninitialized);
    view->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, from, to, text.data());
    QByteArray styles(text.size(), char(Default));
    const char* s = text.constData();
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        const char* newline =
            static_cast<const char*>(std::memchr(s + lineStart, '\n', size_t(text.size() - lineStart)));
        const qsizetype lineEnd = newline ? newline - s : text.size();
        qsizetype contentEnd = lineEnd;
        if (contentEnd > lineStart && s[contentEnd - 1] == '\r')
            --contentEnd;
        StyleLine(s + lineStart, contentEnd - lineStart, m_dialect, styles.data() + lineStart);
        lineStart = lineEnd + 1;
    }
    startStyling(from);
    view->SendScintilla(QsciScintilla::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()),
                        styles.constData());
}
