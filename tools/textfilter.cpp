/*
 * Implements the line filter and the tree filter over one key made by FilterKey, which lower-cases
 * only A to Z. FilterLines splits the text with DocumentLines and joins the matching lines.
 * FilterTree walks the flat pre-order node array backwards, so each node is decided from its
 * children's flags before it passes its own flag up to its parent.
 */
#include "tools/textfilter.h"

#include "tools/textlines.h"

namespace {

char16_t LowerAscii(char16_t c)
{
    // Only the 26 ASCII capitals move, by the fixed gap of 32, so any other unit passes unchanged
    // and text and key keep their lengths.
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Whether `text`, with A-Z lower-cased, contains `key` (already a FilterKey).
bool ContainsLowered(QStringView text, QStringView key)
{
    const qsizetype n = key.size();
    if (n == 0)
        return true;
    const char16_t* t = reinterpret_cast<const char16_t*>(text.data());
    const char16_t* k = reinterpret_cast<const char16_t*>(key.data());
    // The bound i + n <= size keeps t[i + j] inside the text. For example, with text "XmlName" and
    // key "name", at i = 3 'N' lowers to 'n', j runs to 4 and the call returns true.
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        if (LowerAscii(t[i]) != k[0])
            continue;
        qsizetype j = 1;
        while (j < n && LowerAscii(t[i + j]) == k[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

} // namespace

QString FilterKey(QStringView filter)
{
    QString key = filter.toString();
    for (QChar& c : key)
        c = QChar(LowerAscii(c.unicode()));
    return key;
}

QString FilterLines(QStringView text, QStringView filter, QStringView lineBreak)
{
    const QString key = FilterKey(filter);
    QString kept;
    bool first = true;
    for (const QStringView line : DocumentLines(text)) {
        // With an empty key every line is kept, empty ones included, so the result is the text
        // with each line end turned into lineBreak.
        if (!key.isEmpty() && !line.contains(key))
            continue;
        if (!first)
            kept.append(lineBreak);
        kept.append(line);
        first = false;
    }
    return kept;
}

std::vector<bool> FilterTree(const TTextTree& tree, QStringView filter)
{
    const QString key = FilterKey(filter);
    const size_t count = tree.nodes.size();
    std::vector<bool> visible(count, true);
    if (key.isEmpty())
        return visible;
    // Children follow their parent, so going backwards every node's
    // children are decided before the node itself.
    std::vector<bool> childVisible(count, false);
    // The i-- > 0 form counts an unsigned index from count - 1 down to 0 without wrapping.
    for (size_t i = count; i-- > 0;) {
        const TTextTreeNode& node = tree.nodes[i];
        // The lambda is called only where a node's own text decides, so a node in between never
        // pays for the search.
        const auto matches = [&] { return ContainsLowered(node.name, key) || ContainsLowered(node.value, key); };
        bool shown;
        if (!tree.HasChildren(std::ptrdiff_t(i)))
            shown = matches();
        else if (node.parent < 0)
            shown = childVisible[i] || matches();
        else
            shown = childVisible[i];
        visible[i] = shown;
        // Flagging the parent is what lets one deep match keep its whole chain shown: leaf 3 under
        // node 2 under node 0 marks 2, and 2, once shown, marks 0.
        if (shown && node.parent >= 0)
            childVisible[size_t(node.parent)] = true;
    }
    return visible;
}
