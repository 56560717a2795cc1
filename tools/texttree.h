#pragma once

#include <QString>

#include <cstddef>
#include <vector>

// The name/value tree that the JSON and XML views show, as plain data. The
// nodes are stored flat in pre-order (a node's subtree follows it directly),
// so that building, filtering and dropping a tree of any depth needs no
// recursion. The tree's own root is invisible and not stored: nodes with
// parent -1 are the top-level rows.
struct TTextTreeNode
{
    QString name;
    QString value;
    std::ptrdiff_t parent = -1; // index of the parent node; -1 for a top-level node
    std::ptrdiff_t end = 0;     // one past the last node of this node's subtree
    int depth = 0;              // 0 for a top-level node
};

// Owned by value; any thread, one at a time.
struct TTextTree
{
    std::vector<TTextTreeNode> nodes;

    std::ptrdiff_t Count() const { return std::ptrdiff_t(nodes.size()); }
    bool HasChildren(std::ptrdiff_t i) const { return nodes[size_t(i)].end > i + 1; }
    // The first child of node i is i + 1 when it has children; the next
    // sibling of node i is nodes[i].end when that is below the parent's end
    // (or below Count() for a top-level node).
    std::ptrdiff_t NextSibling(std::ptrdiff_t i) const
    {
        const std::ptrdiff_t next = nodes[size_t(i)].end;
        const std::ptrdiff_t parent = nodes[size_t(i)].parent;
        const std::ptrdiff_t limit = parent < 0 ? Count() : nodes[size_t(parent)].end;
        return next < limit ? next : -1;
    }
};

// Builds a TTextTree in pre-order: Open adds a node under the node opened
// last and not yet closed; Close ends it. Not thread-safe; O(1) a call.
class TTextTreeBuilder
{
public:
    explicit TTextTreeBuilder(TTextTree& tree) : m_tree(tree) {}

    // Adds a child of the current node (or a top-level node) and makes it the
    // current node; returns its index.
    std::ptrdiff_t Open(QString name, QString value)
    {
        const std::ptrdiff_t index = m_tree.Count();
        m_tree.nodes.push_back({std::move(name), std::move(value), m_current, 0,
                                m_current < 0 ? 0 : m_tree.nodes[size_t(m_current)].depth + 1});
        m_current = index;
        return index;
    }
    // Closes the current node; its parent becomes current.
    void Close()
    {
        TTextTreeNode& node = m_tree.nodes[size_t(m_current)];
        node.end = m_tree.Count();
        m_current = node.parent;
    }
    // A node without children.
    std::ptrdiff_t Leaf(QString name, QString value)
    {
        const std::ptrdiff_t index = Open(std::move(name), std::move(value));
        Close();
        return index;
    }
    std::ptrdiff_t Current() const { return m_current; }

private:
    TTextTree& m_tree;
    std::ptrdiff_t m_current = -1;
};
