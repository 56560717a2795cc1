/*
 * Presents a TTextTree as an item model without per-node objects: Rebuild groups the shown nodes
 * by parent with a counting sort into m_first and m_children, and index, parent and rowCount
 * answer by offsets into those arrays, with the node number carried as each index's internal id.
 * SetTree and SetVisible swap in new data between beginResetModel and endResetModel, so views drop
 * every index before Rebuild replaces the arrays. Node -1 stands for the invisible root, which is
 * why every lookup adds one to get a group key.
 */
#include "tools/ui/texttreemodel.h"

TTextTreeModel::TTextTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    // With an empty tree this leaves m_first as two zeros, so the root has no rows before any
    // SetTree.
    Rebuild();
}

void TTextTreeModel::SetTree(TTextTree tree)
{
    beginResetModel();
    m_tree = std::move(tree);
    // An empty flag list never matches a non-empty tree's size, so Rebuild shows every node of the
    // new tree.
    m_visible.clear();
    Rebuild();
    endResetModel();
}

void TTextTreeModel::SetVisible(std::vector<bool> visible)
{
    beginResetModel();
    m_visible = std::move(visible);
    Rebuild();
    endResetModel();
}

void TTextTreeModel::Rebuild()
{
    const std::ptrdiff_t count = m_tree.Count();
    // A flag list of any other size, including the empty one SetTree leaves, means every node
    // shows.
    const bool all = std::ptrdiff_t(m_visible.size()) != count;
    // Pre-order: a parent is decided before its children.
    std::vector<bool> shown(size_t(count), false);
    m_first.assign(size_t(count) + 2, 0);
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const std::ptrdiff_t parent = m_tree.nodes[size_t(i)].parent;
        if ((all || m_visible[size_t(i)]) && (parent < 0 || shown[size_t(parent)])) {
            shown[size_t(i)] = true;
            // Counts land one slot right of their group's key so the prefix sum below turns them
            // into start offsets; e.g. root children 0 and 3 with nodes 1 and 2 under node 0 give
            // [0,2,2,0,0,0], then [0,2,4,4,4,4]: the root's group is [0,2), node 0's is [2,4).
            ++m_first[size_t(parent + 1) + 1];
        }
    }
    for (size_t k = 1; k < m_first.size(); ++k)
        m_first[k] += m_first[k - 1];
    m_children.assign(size_t(m_first.back()), 0);
    m_row.assign(size_t(count), -1);
    // next is each group's fill position; walking nodes in index order keeps children in tree
    // order within a group, and the distance from the group's start is the node's row.
    std::vector<std::ptrdiff_t> next(m_first.begin(), m_first.end() - 1);
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (!shown[size_t(i)])
            continue;
        const size_t key = size_t(m_tree.nodes[size_t(i)].parent + 1);
        m_row[size_t(i)] = int(next[key] - m_first[key]);
        m_children[size_t(next[key]++)] = i;
    }
}

std::ptrdiff_t TTextTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? std::ptrdiff_t(index.internalId()) : -1;
}

QModelIndex TTextTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    // A hidden node's group is empty, because its children are never shown, so no index under it
    // can be made.
    const size_t key = size_t(NodeOf(parent) + 1);
    const std::ptrdiff_t first = m_first[key];
    if (row >= m_first[key + 1] - first)
        return {};
    return createIndex(row, column, quintptr(m_children[size_t(first + row)]));
}

QModelIndex TTextTreeModel::parent(const QModelIndex& child) const
{
    const std::ptrdiff_t node = NodeOf(child);
    if (node < 0)
        return {};
    const std::ptrdiff_t parent = m_tree.nodes[size_t(node)].parent;
    if (parent < 0)
        return {};
    // Rebuild sets m_row for every shown node, and a shown child always has a shown parent, so
    // this row is valid.
    return createIndex(m_row[size_t(parent)], 0, quintptr(parent));
}

int TTextTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const size_t key = size_t(NodeOf(parent) + 1);
    return int(m_first[key + 1] - m_first[key]);
}

int TTextTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool TTextTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant TTextTreeModel::data(const QModelIndex& index, int role) const
{
    const std::ptrdiff_t node = NodeOf(index);
    if (node < 0)
        return {};
    const TTextTreeNode& n = m_tree.nodes[size_t(node)];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == IndicatorColumn)
            return {};
        return index.column() == NameColumn ? n.name : n.value;
    case Qt::ToolTipRole:
        // Long values are cut at the column's edge; the tip shows them whole.
        if (index.column() == ValueColumn && n.value.size() > 40)
            return n.value.left(2000);
        return {};
    default:
        return {};
    }
}

QVariant TTextTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("이름");
    case ValueColumn:
        return QStringLiteral("값");
    default:
        return {};
    }
}

Qt::ItemFlags TTextTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
