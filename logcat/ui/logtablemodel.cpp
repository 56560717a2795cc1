#include "logcat/ui/logtablemodel.h"

#include "logcat/recordstore.h"

#include <QBrush>
#include <QColor>

#include <array>

namespace {

// Text colours by level letter, built once; every other letter keeps the
// view's standard colour (an invalid QVariant).
const std::array<QVariant, 128>& LevelColours()
{
    static const std::array<QVariant, 128> table = [] {
        std::array<QVariant, 128> t;
        t['D'] = QBrush(QColor(0, 0, 170));
        t['E'] = QBrush(QColor(255, 0, 0));
        t['I'] = QBrush(QColor(0, 154, 0));
        t['W'] = QBrush(QColor(255, 154, 0));
        return t;
    }();
    return table;
}

} // namespace

TLogTableModel::TLogTableModel(TRecordStore* store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store)
{
    Q_ASSERT(store);
    m_rowCount = int(store->VisibleCount());
    connect(store, &TRecordStore::RecordsAppended, this, &TLogTableModel::OnRecordsAppended);
    connect(store, &TRecordStore::StoreReset, this, &TLogTableModel::OnStoreReset);
}

TRecordIndex TLogTableModel::RecordAt(int row) const
{
    return m_store->VisibleToRecord(row);
}

QVariant TLogTableModel::LevelForeground(QChar level)
{
    const char16_t c = level.unicode();
    return c < 128 ? LevelColours()[c] : QVariant();
}

void TLogTableModel::BeginUpdate()
{
    ++m_updateDepth;
}

void TLogTableModel::EndUpdate()
{
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        SyncRowCount();
}

void TLogTableModel::OnRecordsAppended(qsizetype firstRow, qsizetype count)
{
    Q_UNUSED(count);
    if (m_updateDepth > 0)
        return;
    // Rows must line up with what the view already knows; anything else means
    // a change we were not told about, which only a reset can repair.
    if (firstRow != m_rowCount) {
        OnStoreReset();
        return;
    }
    SyncRowCount();
}

void TLogTableModel::OnStoreReset()
{
    beginResetModel();
    m_rowCount = int(m_store->VisibleCount());
    endResetModel();
}

void TLogTableModel::SyncRowCount()
{
    const int storeRows = int(m_store->VisibleCount());
    if (storeRows == m_rowCount)
        return;
    if (storeRows < m_rowCount) {
        OnStoreReset();
        return;
    }
    beginInsertRows(QModelIndex(), m_rowCount, storeRows - 1);
    m_rowCount = storeRows;
    endInsertRows();
}

int TLogTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TLogTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : LogFieldCount;
}

QVariant TLogTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        const TRecordIndex record = m_store->VisibleToRecord(index.row());
        const LogField field = ColumnField(index.column());
        if (field == LogField::RecId)
            return QString::number(m_store->RecId(record));
        return m_store->Field(record, field);
    }
    case Qt::ForegroundRole:
        return LevelForeground(m_store->LevelLetter(m_store->VisibleToRecord(index.row())));
    case Qt::TextAlignmentRole:
        if (ColumnField(index.column()) == LogField::RecId)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1; // the row's position in the view, not its recid
    if (section < 0 || section >= LogFieldCount)
        return QVariant();
    if (ColumnField(section) == LogField::RecId)
        return QStringLiteral("RecId");
    return QString::fromLatin1(LogFieldName(ColumnField(section)));
}

Qt::ItemFlags TLogTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
