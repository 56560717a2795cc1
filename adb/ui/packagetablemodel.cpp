/*
 * Holds every package in a TPackageList and, in m_shown, the list indexes of those passing the
 * current filter in listing order, so table row r is package m_shown[r]. SetPackages, Clear and
 * SetFilter rebuild m_shown under a model reset, while RemovePackage removes at most one row and
 * renumbers the indexes after it.
 */
#include "adb/ui/packagetablemodel.h"

TPackageTableModel::TPackageTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int TPackageTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int TPackageTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TPackageTableModel::data(const QModelIndex& index, int role) const
{
    // Guards against an index left over from before a reset.
    if (!index.isValid() || index.row() >= m_shown.size())
        return QVariant();
    if (index.column() == NameColumn) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_packages.Name(m_shown[index.row()]);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return QVariant();
}

QVariant TPackageTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // The button column and the row indicator have no caption.
    if (orientation == Qt::Horizontal && section == NameColumn)
        return QStringLiteral("패키지 리스트");
    return QString();
}

Qt::ItemFlags TPackageTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Read-only: the rows can be selected, never edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TPackageTableModel::SetPackages(const QStringList& names)
{
    beginResetModel();
    m_packages.Clear();
    m_packages.Append(names);
    // The kept filter is applied to the new names, so a fresh listing obeys the current filter.
    m_shown = m_packages.Filter(m_filter);
    endResetModel();
}

void TPackageTableModel::Clear()
{
    SetPackages({});
}

void TPackageTableModel::SetFilter(const TPackageFilter& filter)
{
    m_filter = filter;
    Refilter();
}

void TPackageTableModel::Refilter()
{
    beginResetModel();
    m_shown = m_packages.Filter(m_filter);
    endResetModel();
}

QString TPackageTableModel::Name(int row) const
{
    if (row < 0 || row >= m_shown.size())
        return QString();
    return m_packages.Name(m_shown[row]);
}

int TPackageTableModel::RowOf(const QString& name) const
{
    // A linear scan of the shown rows.
    for (int row = 0; row < m_shown.size(); ++row)
        if (m_packages.Name(m_shown[row]) == name)
            return row;
    return -1;
}

void TPackageTableModel::RemovePackage(const QString& name)
{
    // Example: packages [a, b, c] with b hidden give m_shown [0, 2]; removing a removes row 0,
    // leaving [2], and the decrement turns it into [1], which is c's new index.
    const qsizetype index = m_packages.IndexOf(name);
    if (index < 0)
        return;
    const int row = int(m_shown.indexOf(index));
    if (row >= 0)
        beginRemoveRows(QModelIndex(), row, row);
    m_packages.RemoveAt(index);
    // Later packages move up by one.
    if (row >= 0)
        m_shown.removeAt(row);
    for (qsizetype& shown : m_shown)
        if (shown > index)
            --shown;
    if (row >= 0)
        endRemoveRows();
}
