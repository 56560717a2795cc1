#pragma once

#include "logcat/logrecord.h"
#include "logcat/tablerows.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QColor>
#include <QHash>
#include <QVariant>

#include <atomic>
#include <memory>
#include <vector>

class QThread;
class TRecordStore;

// The log table as a read-only model: one row per record of the table's rows
// (TTableRows: the store's visible records that pass the filter criteria, in
// the sort order), one column per field in field order. data() is a lookup:
// field text is made on request and the level colours are precomputed.
//
// The model hands the store's appended rows to its TTableRows when it
// announces them: in one beginInsertRows per store batch, or, while an update
// bracket is open (BeginUpdate/EndUpdate, nestable), when the last bracket
// closes; until then the view never sees them. New rows that land before the
// end (a sort puts them there) are announced as inserted at the end and then
// moved into place with one layout change, which carries persistent indexes
// (selection, current cell) along with their records. A store reset (clear,
// delete, a new row filter) resets the model at once, also inside a bracket;
// so does a change of the criteria. A change of the sort is a layout change.
// Main thread only. The store is not owned and must outlive the model.
//
// Names filled in later (the store's AppNamesFilled) repaint the app column;
// when the sort or the criteria read that column the rows are built again
// (a reset).
struct TRowTexts
{
    QString time;
    QString text;
};

class TLogTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Vertical header data: true for a row whose record begins a crash.
    static constexpr int CrashStartRole = Qt::UserRole + 1;

    explicit TLogTableModel(TRecordStore* store, QObject* parent = nullptr);
    ~TLogTableModel() override;

    TRecordStore* Store() const { return m_store; }
    static LogField ColumnField(int column) { return LogField(column); }
    // Record shown in a view row; the row must be below rowCount().
    TRecordIndex RecordAt(int row) const;
    // The view row of a record, or -1 when it is not shown (yet).
    int RowOf(TRecordIndex record) const;

    // Text colour of a level letter, or an invalid QVariant for the standard colour.
    static QVariant LevelForeground(QChar level);
    // Sets the text colours by level letter (the look's choice); letters left
    // out, and invalid colours, keep the view's standard colour. Main thread.
    static void SetLevelForegrounds(const QHash<QChar, QColor>& colors);

    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return m_updateDepth > 0; }

    // The table's filter criteria. Setting different ones re-evaluates the
    // rows shown so far, resets the model and emits CriteriaChanged; rows held
    // back by an open bracket stay held back.
    void SetCriteria(const TFilterCriteria& criteria);
    const TFilterCriteria& Criteria() const { return m_rows.Criteria(); }
    // The sort. Setting a different one reorders the rows (a layout change)
    // and emits SortChanged. With AsyncSortRows rows or more the ordering
    // runs on a worker thread: SortStarted is emitted, the rows stay as they
    // were meanwhile (rows appended to the store are held back, as in an
    // update bracket), and the new order comes in from the event loop, with
    // the held rows put where the sort wants them. A store reset or new
    // criteria while it runs start it again over the new rows.
    static constexpr qsizetype AsyncSortRows = 50000;
    void SetSort(TTableRows::TSort sort);
    // The sort asked for last (the one running, while IsSorting).
    TTableRows::TSort Sort() const { return m_sortThread ? m_sortTarget : m_rows.Sort(); }
    bool IsSorting() const { return m_sortThread != nullptr; }
    // The rows as shown (outside the announcing of new rows), e.g. for
    // DistinctValues.
    const TTableRows& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A column outside the fields (-1) means record order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    void CriteriaChanged();
    void SortStarted();
    void SortChanged();

private:
    void OnRecordsAppended(qsizetype firstRow, qsizetype count);
    void OnStoreReset();
    void OnAppNamesFilled();
    // Hands the store's rows not yet taken in to the table rows and announces
    // them; a store that shrank behind our back gets a reset.
    void TakeInAppended();
    // While new rows are shown at the end before they move into place: the
    // final row of a view row.
    qsizetype StagedToFinal(qsizetype row) const;
    // Reorders the rows by `reorder` in one layout change; persistent indexes
    // (selection, current cell) stay on their records.
    template <typename Reorder> void ChangeOrder(Reorder reorder);
    void StartSort(TTableRows::TSort sort);
    void SortFinished();
    // Stops a running sort and waits for its thread; returns whether one ran.
    bool CancelSort();
    // The time and text of the record of `row`, from the cache of painted
    // rows; a miss reads the rows around it, a block at a time.
    const TRowTexts* Texts(int row) const;

    TRecordStore* m_store;
    TTableRows m_rows;
    // Times and texts of rows painted lately, by record: a row's text is in
    // a compressed block, and a sorted table's screen takes rows of many.
    mutable QCache<quint32, TRowTexts> m_texts;
    int m_rowCount = 0;
    int m_updateDepth = 0;
    // Set only inside TakeInAppended: the row count before the new rows, the
    // final rows of the new ones, and for each how many old rows precede it.
    qsizetype m_stagedOld = -1;
    std::vector<qsizetype> m_stagedRows;
    std::vector<qsizetype> m_stagedBefore;
    // The sort on its worker thread.
    QThread* m_sortThread = nullptr;
    std::shared_ptr<TSortJob> m_sortJob;
    std::shared_ptr<std::atomic<bool>> m_sortCancel;
    TTableRows::TSort m_sortTarget;
    quint64 m_sortSerial = 0;
    bool m_resortAfterReset = false;
};
