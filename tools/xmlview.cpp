/*
 * Turns editor text into indented XML text and a name/value tree by way of pugixml. ConvertXml
 * trims the text to its first "<", rejects over-deep markup twice (a text scan before parsing,
 * then a walk of the parsed tree) and parses the text. BuildTree then walks the root element
 * without recursion, feeding TTextTreeBuilder balanced Open and Close calls. For the text, the
 * parsed document is saved through TStringWriter, the references the writer produced are resolved
 * by ResolveXmlReferences and line ends become CR LF.
 */
#include "tools/xmlview.h"

#include "tools/stringinterner.h"
#include "tools/textlines.h"

#include "base/text.h"

#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <string_view>

namespace {

class TStringWriter : public pugi::xml_writer
{
public:
    explicit TStringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

// Whether the markup nests elements deeper than `limit`, from a scan of the
// text alone: tags, comments, CDATA, processing instructions and
// declarations. It can miss depth in odd markup, never add to it in
// well-formed XML, so a document it passes is still measured after reading;
// it only spares building a huge tree just to refuse it.
bool MarkupDeeperThan(QByteArrayView text, int limit)
{
    const auto skipPast = [&](qsizetype from, QByteArrayView end) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? text.size() : at + end.size();
    };
    int depth = 0;
    qsizetype i = 0;
    // A ">" that never comes ends the scan at the end of the text; an end tag lowers the depth
    // without a lower bound.
    while (true) {
        i = text.indexOf('<', i);
        if (i < 0 || i + 1 >= text.size())
            return false;
        const QByteArrayView rest = text.sliced(i);
        if (rest.startsWith("<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (rest.startsWith("<?")) {
            i = skipPast(i + 2, "?>");
        } else if (rest.startsWith("</")) {
            --depth;
            i = skipPast(i + 2, ">");
        } else {
            // A start tag or a declaration: up to its ">" outside quotes
            // (and, for a declaration, outside its internal subset).
            const bool declaration = rest.startsWith("<!");
            char quote = 0;
            int brackets = 0;
            qsizetype j = i + 1;
            for (; j < text.size(); ++j) {
                const char c = text[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (declaration && c == '[') {
                    ++brackets;
                } else if (declaration && c == ']') {
                    --brackets;
                } else if (c == '>' && brackets <= 0) {
                    break;
                }
            }
            // Self-closing tags ("/" before ">") and tags with no ">" do not count. With a limit
            // of 2, "<a><b><c/>" passes and "<a><b><c>" does not.
            if (!declaration && j < text.size() && text[j - 1] != '/' && ++depth > limit)
                return true;
            i = j + 1;
        }
    }
}

// The deepest element nesting of the document, walked without recursion.
int NestingDepth(const pugi::xml_document& document)
{
    int deepest = 0;
    int depth = 0;
    pugi::xml_node node = document.first_child();
    while (node) {
        // Only elements count: the depth of a text or comment node is not recorded.
        if (node.type() == pugi::node_element && depth + 1 > deepest)
            deepest = depth + 1;
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        // Climbs until a node has a next sibling; reaching the document itself means the walk is
        // complete.
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == document)
                return deepest;
        }
        if (node)
            node = node.next_sibling();
    }
    return deepest;
}

// Names, and short values, repeat all over a document: shared.
class TNodeTexts
{
public:
    QString Name(const char* text) { return m_names.Get(text); }
    QString Value(const char* text)
    {
        const std::string_view view(text);
        // Values of up to 16 bytes are interned; longer ones are converted fresh each time.
        return view.size() <= 16 ? m_shortValues.Get(view)
                                 : QString::fromUtf8(view.data(), qsizetype(view.size()));
    }

private:
    TStringInterner m_names{65536};
    TStringInterner m_shortValues{4096};
};

// One node and, first among its children, the "속성" node with its attributes.
void OpenNode(TTextTreeBuilder& builder, TNodeTexts& texts, const QString& attributesName,
              const pugi::xml_node& node)
{
    const bool element = node.type() == pugi::node_element;
    // For an element the value is pugixml's child_value (the first text or CDATA child); other
    // nodes give their own value.
    builder.Open(texts.Name(node.name()), texts.Value(element ? node.child_value() : node.value()));
    // The node is left open for its children; the caller must Close it.
    if (!node.first_attribute())
        return;
    builder.Open(attributesName, QString());
    for (const pugi::xml_attribute& attribute : node.attributes())
        builder.Leaf(texts.Name(attribute.name()), texts.Value(attribute.value()));
    builder.Close();
}

void BuildTree(const pugi::xml_node& root, TTextTree& tree)
{
    TTextTreeBuilder builder(tree);
    TNodeTexts texts;
    const QString attributesName = QStringLiteral("속성");
    pugi::xml_node node = root;
    while (true) {
        // Every Open here is matched by exactly one Close: a node without children is closed at
        // once, and each step up to a parent closes that parent. For "<a><b/>t</a>": open a, open
        // b, close b, open t, close t, close a.
        OpenNode(builder, texts, attributesName, node);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        builder.Close();
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            builder.Close();
        }
        // Stopping at the root keeps the walk inside the root element, so comments or instructions
        // beside it are not visited.
        if (node == root)
            return;
        node = node.next_sibling();
    }
}

// CR LF, LF and a lone CR all become CR LF.
QByteArray WithCrLf(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        out.append(text.sliced(i, end - i));
        if (end == text.size())
            break;
        out.append("\r\n", 2);
        // "a\rb\r\nc\n" becomes "a\r\nb\r\nc\r\n": a CR directly followed by LF is consumed as one
        // line end.
        i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return out;
}

bool IsBlank(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

void AppendUtf8(QByteArray& out, uint c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// A numeric reference "&#...;" at `at`: its code (below 65535) and length.
bool ReadCharacterReference(QByteArrayView text, qsizetype at, uint& code, qsizetype& length)
{
    qsizetype i = at + 2;
    int base = 10;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    const qsizetype digitsStart = i;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? HexDigitValue(uchar(text[i]))
                                     : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        // Accumulation stops once the value passes 0xFFFFFF, so a long run of digits cannot
        // overflow and is still refused by the test below.
        if (value <= 0xFFFFFF)
            value = value * quint64(base) + quint64(digit);
    }
    // Digits must be present and followed directly by ";": "&#x41;" gives 0x41 with a length of 6,
    // while "&#;" and "&#65" are refused.
    if (i == digitsStart || i >= text.size() || text[i] != ';' || value >= 65535)
        return false;
    code = uint(value);
    length = i + 1 - at;
    return true;
}

TConversion TooDeepResult()
{
    TConversion result;
    result.status = ConversionStatus::TooDeep;
    result.error = QStringLiteral("Nesting deeper than %1 levels").arg(MaxNestingDepth);
    return result;
}

} // namespace

QByteArray ResolveXmlReferences(QByteArrayView text)
{
    static const struct
    {
        QByteArrayView name;
        char character;
    } Entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};

    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf('&', i);
        if (amp < 0) {
            out.append(text.sliced(i));
            break;
        }
        out.append(text.sliced(i, amp - i));
        const QByteArrayView rest = text.sliced(amp);
        bool resolved = false;
        for (const auto& entity : Entities) {
            if (rest.startsWith(entity.name)) {
                out.append(entity.character);
                // Scanning resumes after the reference, so "&amp;lt;" gives "&lt;" and not "<".
                i = amp + entity.name.size();
                resolved = true;
                break;
            }
        }
        uint code = 0;
        qsizetype length = 0;
        if (!resolved && rest.startsWith("&#") && ReadCharacterReference(text, amp, code, length)) {
            AppendUtf8(out, code);
            i = amp + length;
            resolved = true;
        }
        if (!resolved) {
            // Not a reference: the "&" stays, and what follows is looked at on its own.
            out.append('&');
            i = amp + 1;
        }
    }
    return out;
}

TConversion ConvertXml(QStringView editorText)
{
    TConversion result;
    if (IsBlank(editorText)) {
        result.status = ConversionStatus::NothingToConvert;
        return result;
    }
    const qsizetype lt = editorText.indexOf(u'<');
    // Without any "<" the whole text is read, and the reader reports no root element.
    const qsizetype cut = lt >= 0 ? lt : 0;
    const QByteArray utf8 = editorText.sliced(cut).toUtf8();

    // The scan runs first so that deeply nested input does not build a huge tree just to be
    // refused.
    if (MarkupDeeperThan(utf8, MaxNestingDepth))
        return TooDeepResult();

    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_full, pugi::encoding_utf8);
    // The depth is measured before the parse result is checked, so a rejected document that is
    // also too deep reports TooDeep.
    if (NestingDepth(document) > MaxNestingDepth)
        return TooDeepResult();
    if (!parsed) {
        // Nothing of a rejected document is shown: what the reader kept of
        // it would be a silently repaired copy.
        result.status = ConversionStatus::ReaderError;
        if (parsed.status == pugi::status_no_document_element) {
            result.error = QString::fromLatin1(NoRootElementText);
        } else {
            result.error = QString::fromUtf8(parsed.description());
            // The reader's offset counts UTF-8 bytes of the trimmed text; it is converted to
            // UTF-16 units and shifted by `cut` to give a place in the editor's text.
            const TTextPlace place = PlaceOf(editorText, cut + Utf16OffsetOf(utf8, qsizetype(parsed.offset)));
            result.errorLine = place.line;
            result.errorColumn = place.column;
        }
        return result;
    }
    result.status = ConversionStatus::Converted;
    BuildTree(document.document_element(), result.tree);

    std::string written;
    written.reserve(size_t(utf8.size()) * 2);
    TStringWriter writer(written);
    // The writer escapes "&", "<" and similar characters again; ResolveXmlReferences then turns
    // them back into characters for display.
    document.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    result.text = QString::fromUtf8(WithCrLf(ResolveXmlReferences(written)));
    return result;
}

QString XmlErrorNotice(const TConversion& result)
{
    // No line (0 or less) means the message names no place, as for NoRootElementText.
    if (result.errorLine <= 0)
        return result.error;
    return QStringLiteral("XML 오류: %1행 %2").arg(result.errorLine).arg(result.error);
}
