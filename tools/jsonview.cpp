/*
 * Turns JSON text into the readable text and the name/value tree of the JSON view. ConvertJson
 * trims the editor's text and starts it at the first bracket. It then parses the UTF-8 through
 * nlohmann's SAX interface with TBoundedDomReader, which builds an ordered_json tree but refuses
 * nesting beyond MaxNestingDepth and keeps a shortened reader message and the byte where reading
 * stopped. A failure is mapped back to a line and column of the editor's text. A success is walked
 * twice, each time with an explicit stack of TFrame instead of recursion: ReadableText writes the
 * indented text and counts the nodes, and BuildTree, sized by that count, fills the TTextTree.
 */
#include "tools/jsonview.h"

#include "base/text.h"

#include "tools/stringinterner.h"
#include "tools/textlines.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

using TJson = nlohmann::ordered_json;

// The reader's own tree builder, with a bound on nesting: the document is
// refused as soon as it goes deeper, before the reader has built (or we
// would write) anything out of bounds.
class TBoundedDomReader
{
public:
    using number_integer_t = TJson::number_integer_t;
    using number_unsigned_t = TJson::number_unsigned_t;
    using number_float_t = TJson::number_float_t;
    using string_t = TJson::string_t;
    using binary_t = TJson::binary_t;

    // The second argument turns off the DOM builder's exceptions, so a parse error comes back as a
    // false return from sax_parse instead of a throw.
    explicit TBoundedDomReader(TJson& root) : m_dom(root, false) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool value) { return m_dom.boolean(value); }
    bool number_integer(number_integer_t value) { return m_dom.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return m_dom.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) { return m_dom.number_float(value, text); }
    bool string(string_t& value) { return m_dom.string(value); }
    bool binary(binary_t& value) { return m_dom.binary(value); }
    // Enter runs first, so a container one level too deep is refused before the builder creates
    // it; the false return makes sax_parse stop without calling parse_error.
    bool start_object(std::size_t elements) { return Enter() && m_dom.start_object(elements); }
    bool key(string_t& value) { return m_dom.key(value); }
    bool end_object()
    {
        // Depth falls again as each container closes, so it counts the containers open at once,
        // not all containers seen.
        --m_depth;
        return m_dom.end_object();
    }
    bool start_array(std::size_t elements) { return Enter() && m_dom.start_array(elements); }
    bool end_array()
    {
        --m_depth;
        return m_dom.end_array();
    }
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& ex)
    {
        m_error = ex.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 6: syntax error ..."
        // without its tag and its place: the place is counted anew in the editor's text.
        const size_t tagEnd = m_error.find("] ");
        // Each prefix is removed only when present; a message of another form is kept as it is.
        if (m_error.rfind("[json.exception.", 0) == 0 && tagEnd != std::string::npos)
            m_error.erase(0, tagEnd + 2);
        if (m_error.rfind("parse error", 0) == 0) {
            const size_t colon = m_error.find(": ");
            if (colon != std::string::npos)
                m_error.erase(0, colon + 2);
        }
        // The last token read can be a whole unterminated string.
        if (m_error.size() > MaxErrorLength) {
            size_t cut = MaxErrorLength;
            // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut never splits a
            // character before the ellipsis is added.
            while (cut > 0 && (static_cast<unsigned char>(m_error[cut]) & 0xC0) == 0x80)
                --cut;
            m_error.resize(cut);
            m_error += "\u2026";
        }
        m_position = position;
        return m_dom.parse_error(position, lastToken, ex);
    }

    bool TooDeep() const { return m_tooDeep; }
    const std::string& Error() const { return m_error; }
    // How many bytes the reader had read when it stopped, the offending one included.
    std::size_t Position() const { return m_position; }

private:
    bool Enter()
    {
        // The root container is level 1, so 1000 nested containers pass and the 1001st is refused.
        if (++m_depth <= MaxNestingDepth)
            return true;
        m_tooDeep = true;
        return false;
    }

    static constexpr size_t MaxErrorLength = 300;

    nlohmann::detail::json_sax_dom_parser<TJson> m_dom;
    int m_depth = 0;
    bool m_tooDeep = false;
    std::string m_error;
    std::size_t m_position = 0;
};

// Writes a double as the view shows it: NaN and the infinities as words, otherwise std::to_chars
// general form with 15 significant digits, rewritten with the given decimal point and a capital E
// without plus sign or leading exponent zeros.
void AppendGeneral(std::string& out, double value, char decimalPoint)
{
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    if (value == 0 && std::signbit(value)) {
        // "-0" would read back as the integer 0: the sign of a zero that a
        // tiny negative number became is kept as a decimal.
        out += "-0";
        out += decimalPoint;
        out += '0';
        return;
    }
    char buffer[64];
    // Precision 15 rounds, so 0.30000000000000004 shows as 0.3 and the integer 1234567890123456789
    // as 1.23456789012346E18.
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    // "1.5e+21" becomes "1.5E21", "1e-05" becomes "1E-5".
    for (const char* p = buffer; p < r.ptr; ++p) {
        const char c = *p;
        if (c == '.') {
            out += decimalPoint;
        } else if (c == 'e') {
            out += 'E';
            // After the 'e' a '-' is kept and a '+' dropped; any other character is stepped back
            // over so the loop below sees it as a digit.
            ++p;
            if (*p == '-')
                out += '-';
            else if (*p != '+')
                --p;
            // Skips leading zeros of the exponent but keeps its last digit: in "1e-05" p stops on
            // the first '0', so "5" follows "E-".
            while (p + 1 < r.ptr && p[1] == '0' && p + 2 < r.ptr)
                ++p;
        } else {
            out += c;
        }
    }
}

// Callers pass only numbers: any type other than the two integer kinds is read as a float.
double NumberOf(const TJson& value)
{
    switch (value.type()) {
    case TJson::value_t::number_integer:
        return double(value.get_ref<const TJson::number_integer_t&>());
    case TJson::value_t::number_unsigned:
        return double(value.get_ref<const TJson::number_unsigned_t&>());
    default:
        return value.get_ref<const TJson::number_float_t&>();
    }
}

void AppendQuoted(std::string& out, const std::string& text)
{
    static const char Hex[] = "0123456789ABCDEF";
    out += '"';
    size_t runStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20)
            continue;
        out.append(text, runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += Hex[u >> 4];
            out += Hex[u & 0xF];
        }
    }
    // The run after the last escaped byte, or the whole text when none was escaped.
    out.append(text, runStart, text.size() - runStart);
    out += '"';
}

// ordered_json keeps object members in a vector in document order, so begin() + index reaches the
// member directly. *name points at the key for a member and is null for an array element; index
// must be below the container's size.
const TJson& Element(const TJson& container, size_t index, const std::string** name)
{
    if (container.is_object()) {
        const auto& member = *(container.get_ref<const TJson::object_t&>().begin() + std::ptrdiff_t(index));
        *name = &member.first;
        return member.second;
    }
    *name = nullptr;
    return container.get_ref<const TJson::array_t&>()[index];
}

// One open container of a walk and the index of its next member or element to visit.
struct TFrame
{
    const TJson* container;
    size_t next;
};

// Writes a scalar, or opens a container and returns true when it has
// elements to write.
bool AppendValueOrOpen(std::string& out, const TJson& value)
{
    switch (value.type()) {
    case TJson::value_t::object:
        out += value.empty() ? "{}" : "{";
        return !value.empty();
    case TJson::value_t::array:
        out += value.empty() ? "[]" : "[";
        return !value.empty();
    case TJson::value_t::string:
        AppendQuoted(out, value.get_ref<const std::string&>());
        return false;
    case TJson::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return false;
    case TJson::value_t::number_integer:
    case TJson::value_t::number_unsigned:
    case TJson::value_t::number_float:
        AppendGeneral(out, NumberOf(value), '.');
        return false;
    default:
        out += "null";
        return false;
    }
}

// Also counts the members and elements: the tree's nodes.
std::string ReadableText(const TJson& root, size_t sizeHint, size_t& elements)
{
    std::string out;
    out.reserve(sizeHint);
    std::vector<TFrame> stack;
    if (AppendValueOrOpen(out, root))
        stack.push_back({&root, 0});
    // Each element line is indented by 2 × depth and the closing bracket by 2 × (depth − 1):
    // {"a":[1]} gives "{", "  \"a\":[", "    1", "  ]" and "}" joined by CR LF, and counts 2
    // elements.
    while (!stack.empty()) {
        // frame refers into the stack; it is not used after push_back, which may move the stack's
        // storage.
        TFrame& frame = stack.back();
        const size_t depth = stack.size();
        if (frame.next == frame.container->size()) {
            out += "\r\n";
            out.append(2 * (depth - 1), ' ');
            out += frame.container->is_object() ? '}' : ']';
            stack.pop_back();
            continue;
        }
        out += frame.next == 0 ? "\r\n" : ",\r\n";
        out.append(2 * depth, ' ');
        const std::string* name = nullptr;
        const TJson& value = Element(*frame.container, frame.next++, &name);
        ++elements;
        if (name) {
            AppendQuoted(out, *name);
            out += ':';
        }
        if (AppendValueOrOpen(out, value))
            stack.push_back({&value, 0});
    }
    return out;
}

// Short string values (states, codes, levels) repeat as names do.
constexpr size_t SharedValueLength = 16;

// A member's value as the tree shows it: strings as they are, numbers with the caller's decimal
// point, booleans as True or False, null and containers as empty text.
QString MemberValueText(const TJson& value, QChar decimalPoint, TStringInterner& shortValues)
{
    switch (value.type()) {
    case TJson::value_t::string: {
        const std::string& text = value.get_ref<const std::string&>();
        return text.size() <= SharedValueLength ? shortValues.Get(text) : QString::fromStdString(text);
    }
    case TJson::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case TJson::value_t::number_integer:
    case TJson::value_t::number_unsigned:
    case TJson::value_t::number_float:
        return GeneralNumberText(NumberOf(value), decimalPoint);
    default:
        return QString();
    }
}

// The root container gets no node of its own, so its members or elements are the top-level nodes;
// a scalar root leaves the tree empty. Each Open is paired with a Close: at once for a scalar, and
// for a container when its frame is used up.
void BuildTree(const TJson& root, QChar decimalPoint, size_t nodeCount, TTextTree& tree)
{
    if (!root.is_structured())
        return;
    tree.nodes.reserve(nodeCount);
    TTextTreeBuilder builder(tree);
    TStringInterner names(65536);
    TStringInterner shortValues(4096);
    const QString elementName = QStringLiteral("Object");
    std::vector<TFrame> stack{{&root, 0}};
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        if (frame.next == frame.container->size()) {
            stack.pop_back();
            // Every container but the root one belongs to the node opened for it.
            if (!stack.empty())
                builder.Close();
            continue;
        }
        const std::string* name = nullptr;
        const TJson& value = Element(*frame.container, frame.next++, &name);
        // Array elements are all named Object with an empty value, so [1,2] gives two Object nodes
        // that do not show their numbers.
        const std::ptrdiff_t node =
            name ? builder.Open(names.Get(*name), MemberValueText(value, decimalPoint, shortValues))
                 : builder.Open(elementName, QString());
        if (!value.is_structured()) {
            builder.Close();
            continue;
        }
        // Open returned the node's index; a non-empty array's node shows its length, such as (3)
        // for [7,8,9].
        if (value.is_array() && !value.empty())
            tree.nodes[size_t(node)].value =
                QLatin1Char('(') + QString::number(value.size()) + QLatin1Char(')');
        stack.push_back({&value, 0});
    }
}

// Where the JSON starts: the first "{" or "[", or the start.
QStringView FromFirstBracket(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'{' || text[i] == u'[')
            return text.sliced(i);
    }
    return text;
}

} // namespace

// Formats with '.' and then swaps it for decimalPoint, so the text view (which keeps '.') and the
// tree share AppendGeneral's rules; its output is ASCII, so it maps one to one onto QChars.
QString GeneralNumberText(double value, QChar decimalPoint)
{
    std::string out;
    AppendGeneral(out, value, '.');
    QString text(qsizetype(out.size()), Qt::Uninitialized);
    QChar* p = text.data();
    for (const char c : out)
        *p++ = c == '.' ? decimalPoint : QChar(QLatin1Char(c));
    return text;
}

TConversion ConvertJson(QStringView editorText, QChar decimalPoint)
{
    TConversion result;
    const QStringView trimmed = Trim(editorText);
    if (trimmed.isEmpty()) {
        result.status = ConversionStatus::NothingToConvert;
        return result;
    }
    const QStringView json = FromFirstBracket(trimmed);
    const QByteArray utf8 = json.toUtf8();
    TJson root;
    TBoundedDomReader reader(root);
    // Not strict: text after the first complete value is ignored.
    const bool parsed = TJson::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &reader,
                                         nlohmann::json::input_format_t::json, false);
    if (!parsed) {
        result.status = reader.TooDeep() ? ConversionStatus::TooDeep : ConversionStatus::ReaderError;
        result.error = reader.TooDeep() ? QStringLiteral("Nesting deeper than %1 levels").arg(MaxNestingDepth)
                                        : QString::fromStdString(reader.Error());
        // A depth refusal leaves errorLine and errorColumn at 0.
        if (!reader.TooDeep()) {
            // Position includes the offending byte, so 6 bytes read means index 5 of the UTF-8.
            // That index goes through Utf16OffsetOf and is shifted by where json starts inside
            // editorText.
            const qsizetype lastByte = reader.Position() > 0 ? qsizetype(reader.Position()) - 1 : 0;
            const qsizetype offset = (json.data() - editorText.data()) + Utf16OffsetOf(utf8, lastByte);
            const TTextPlace place = PlaceOf(editorText, offset);
            result.errorLine = place.line;
            result.errorColumn = place.column;
        }
        return result;
    }
    result.status = ConversionStatus::Converted;
    // Indentation makes the readable text about twice as long as the input.
    size_t elements = 0;
    // For 1,000 bytes of UTF-8 the hint reserves 2,064 bytes.
    result.text = QString::fromStdString(ReadableText(root, size_t(utf8.size()) * 2 + 64, elements));
    // BuildTree must run after ReadableText, whose element count sizes the tree's node vector.
    BuildTree(root, decimalPoint, elements, result.tree);
    return result;
}

QString JsonErrorNotice(const TConversion& result)
{
    return QStringLiteral("JSON 오류: %1행 %2열 %3")
        .arg(result.errorLine)
        .arg(result.errorColumn)
        .arg(result.error);
}
