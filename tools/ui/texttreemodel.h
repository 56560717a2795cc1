#pragma once

#include "tools/texttree.h"

#include <QAbstractItemModel>

#include <vector>

// A name/value tree of the JSON or XML view as an item model: the row
// indicator's empty column, then two read-only text columns "이름" and "값",
// showing the nodes whose visibility flag is set.
// Holds no item per node, so trees of millions of nodes cost two indexes per
// node. Main thread only.
class TTextTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column
    {
        IndicatorColumn,
        NameColumn,
        ValueColumn,
        ColumnCount,
    };

    explicit TTextTreeModel(QObject* parent = nullptr);

    // Replaces the tree; every node is shown.
    void SetTree(TTextTree tree);
    const TTextTree& Tree() const { return m_tree; }
    // One flag per node; a hidden node hides its subtree. A list of the wrong
    // size shows every node.
    void SetVisible(std::vector<bool> visible);
    // Number of nodes shown.
    std::ptrdiff_t VisibleCount() const { return std::ptrdiff_t(m_children.size()); }
    // The node behind an index; -1 for the invisible root.
    std::ptrdiff_t NodeOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void Rebuild();

    TTextTree m_tree;
    std::vector<bool> m_visible;
    // The visible children of every node, grouped by parent: those of node p
    // are m_children[m_first[p + 1] .. m_first[p + 2]), the root's start at
    // m_first[0]. m_row[n] is node n's row under its parent.
    std::vector<std::ptrdiff_t> m_first;
    std::vector<std::ptrdiff_t> m_children;
    std::vector<int> m_row;
};
