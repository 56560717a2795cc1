#pragma once

#include "logcat/logrecord.h"

#include <QAbstractTableModel>
#include <QVariant>

class TRecordStore;

// The record store as a read-only table: one row per visible record, one
// column per field in field order. data() is a lookup: field text is made on
// request and the level colours are precomputed.
//
// The model keeps its own row count. Rows the store appended are announced in
// one beginInsertRows per store batch, or, while an update bracket is open
// (BeginUpdate/EndUpdate, nestable), in one beginInsertRows when the last
// bracket closes; until then the view never sees them. A store reset (clear,
// delete, a new row filter) resets the model at once, also inside a bracket.
// Main thread only. The store is not owned and must outlive the model.
class TLogTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TLogTableModel(TRecordStore* store, QObject* parent = nullptr);

    TRecordStore* Store() const { return m_store; }
    static LogField ColumnField(int column) { return LogField(column); }
    // Record shown in a view row; the row must be below rowCount().
    TRecordIndex RecordAt(int row) const;

    // Text colour of a level letter, or an invalid QVariant for the standard colour.
    static QVariant LevelForeground(QChar level);

    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return m_updateDepth > 0; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void OnRecordsAppended(qsizetype firstRow, qsizetype count);
    void OnStoreReset();
    // Brings the row count up to the store's: an insert when the store only
    // grew, a reset when it shrank (the store changed behind our back).
    void SyncRowCount();

    TRecordStore* m_store;
    int m_rowCount = 0;
    int m_updateDepth = 0;
};
