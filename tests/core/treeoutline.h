#pragma once

#include "tools/texttree.h"

#include <QString>
#include <QStringList>

#include <vector>

// A tree as one line a node: two spaces a level, name, "=", value. Nodes that
// `visible` hides are left out. The links (parent, end, depth) are checked
// on the way, so a broken tree does not pass as a right outline.
inline QString Outline(const TTextTree& tree, const std::vector<bool>& visible = {})
{
    QStringList lines;
    for (std::ptrdiff_t i = 0; i < tree.Count(); ++i) {
        const TTextTreeNode& node = tree.nodes[size_t(i)];
        const int depth = node.parent < 0 ? 0 : tree.nodes[size_t(node.parent)].depth + 1;
        const bool inParent = node.parent < 0 || (node.parent < i && i < tree.nodes[size_t(node.parent)].end);
        if (node.depth != depth || !inParent || node.end <= i || node.end > tree.Count())
            return QStringLiteral("broken link at node %1").arg(i);
        if (!visible.empty() && !visible[size_t(i)])
            continue;
        lines << QString(2 * node.depth, QLatin1Char(' ')) + node.name + QLatin1Char('=') + node.value;
    }
    return lines.join(QLatin1Char('\n'));
}
