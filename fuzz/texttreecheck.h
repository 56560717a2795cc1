#pragma once

// What every tree of the JSON and XML views must be: pre-order, each node's
// subtree right after it and inside its parent's, depths one more than the
// parent's.

#include "fuzzcheck.h"

#include "tools/conversion.h"
#include "tools/texttree.h"

inline void CheckTextTree(const TTextTree& tree)
{
    const std::ptrdiff_t count = tree.Count();
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const TTextTreeNode& node = tree.nodes[size_t(i)];
        FUZZ_CHECK(node.end > i && node.end <= count);
        if (node.parent < 0) {
            FUZZ_CHECK(node.parent == -1 && node.depth == 0);
        } else {
            FUZZ_CHECK(node.parent < i);
            const TTextTreeNode& parent = tree.nodes[size_t(node.parent)];
            FUZZ_CHECK(node.depth == parent.depth + 1);
            FUZZ_CHECK(node.end <= parent.end);
        }
        FUZZ_CHECK(node.depth <= MaxNestingDepth + 2);
        if (tree.HasChildren(i))
            FUZZ_CHECK(tree.nodes[size_t(i + 1)].parent == i);
        const std::ptrdiff_t next = tree.NextSibling(i);
        FUZZ_CHECK(next == -1 || tree.nodes[size_t(next)].parent == node.parent);
    }
}

// Lines of the readable text end in CR LF, and the last one in nothing.
inline void CheckCrLfLines(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            FUZZ_CHECK(i > 0 && text[i - 1] == u'\r');
    }
}

inline void CheckConversion(const TConversion& conversion)
{
    switch (conversion.status) {
    case ConversionStatus::Converted:
        FUZZ_CHECK(conversion.error.isEmpty());
        CheckTextTree(conversion.tree);
        break;
    case ConversionStatus::NothingToConvert:
        FUZZ_CHECK(conversion.text.isEmpty() && conversion.tree.nodes.empty());
        break;
    case ConversionStatus::ReaderError:
        FUZZ_CHECK(!conversion.error.isEmpty() && conversion.tree.nodes.empty());
        break;
    case ConversionStatus::TooDeep:
        FUZZ_CHECK(!conversion.error.isEmpty() && conversion.text.isEmpty() && conversion.tree.nodes.empty());
        break;
    }
}
