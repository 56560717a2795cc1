#include "tools/xmlview.h"

#include <pugixml.hpp>

#include <string>

namespace {

class TStringWriter : public pugi::xml_writer
{
public:
    explicit TStringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

// The deepest element nesting of the document, walked without recursion.
int NestingDepth(const pugi::xml_document& document)
{
    int deepest = 0;
    int depth = 0;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_element && depth + 1 > deepest)
            deepest = depth + 1;
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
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

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// One node and, first among its children, the "속성" node with its attributes.
void OpenNode(TTextTreeBuilder& builder, const pugi::xml_node& node)
{
    const bool element = node.type() == pugi::node_element;
    builder.Open(Utf8(node.name()), Utf8(element ? node.child_value() : node.value()));
    if (!node.first_attribute())
        return;
    builder.Open(QStringLiteral("속성"), QString());
    for (const pugi::xml_attribute& attribute : node.attributes())
        builder.Leaf(Utf8(attribute.name()), Utf8(attribute.value()));
    builder.Close();
}

void BuildTree(const pugi::xml_node& root, TTextTree& tree)
{
    TTextTreeBuilder builder(tree);
    pugi::xml_node node = root;
    while (true) {
        OpenNode(builder, node);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        builder.Close();
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            builder.Close();
        }
        if (node == root)
            return;
        node = node.next_sibling();
    }
}

// CR LF, LF and a lone CR all become CR LF.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Where a byte offset into the reader's input lies in the editor's text.
QString Place(QStringView editorText, qsizetype cut, const QByteArray& utf8, ptrdiff_t offset)
{
    const qsizetype byteOffset = qBound<qsizetype>(0, qsizetype(offset), utf8.size());
    const qsizetype at = cut + QString::fromUtf8(utf8.constData(), byteOffset).size();
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < at && i < editorText.size(); ++i) {
        const QChar c = editorText[i];
        if (c == u'\n' || (c == u'\r' && (i + 1 >= editorText.size() || editorText[i + 1] != u'\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    return QStringLiteral(" at line %1, column %2").arg(line).arg(at - lineStart + 1);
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

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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
        const int digit = base == 16 ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        if (value <= 0xFFFFFF)
            value = value * quint64(base) + quint64(digit);
    }
    if (i == digitsStart || i >= text.size() || text[i] != ';' || value >= 65535)
        return false;
    code = uint(value);
    length = i + 1 - at;
    return true;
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
    const qsizetype cut = lt >= 0 ? lt : 0;
    const QByteArray utf8 = editorText.sliced(cut).toUtf8();

    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_full, pugi::encoding_utf8);
    if (NestingDepth(document) > MaxNestingDepth) {
        result.status = ConversionStatus::TooDeep;
        result.error = QStringLiteral("Nesting deeper than %1 levels").arg(MaxNestingDepth);
        return result;
    }
    if (parsed) {
        result.status = ConversionStatus::Converted;
        BuildTree(document.document_element(), result.tree);
    } else {
        result.status = ConversionStatus::ReaderError;
        result.error = parsed.status == pugi::status_no_document_element
                           ? QString::fromLatin1(NoRootElementText)
                           : QString::fromUtf8(parsed.description()) + Place(editorText, cut, utf8, parsed.offset);
    }

    // The text view shows whatever the reader holds, also after an error.
    std::string written;
    TStringWriter writer(written);
    document.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    const QByteArray resolved = ResolveXmlReferences(written);
    result.text = QString::fromStdString(WithCrLf(std::string(resolved.constData(), size_t(resolved.size()))));
    return result;
}
