/*
 * Presents a TRecordStore through a TTableRows: store signals lead either to a full reset
 * (OnStoreReset) or to TakeInAppended, which announces new rows and, when the sort puts them
 * inside, stages them at the end and moves them with one layout change. SetSort reorders in place
 * through ChangeOrder, or hands large sorts to a worker thread that counts as an open update
 * bracket until SortFinished or CancelSort closes it. data() reads the store per cell, with times
 * and texts cached by record and filled a window of rows at a time.
 */
#include "logcat/ui/logtablemodel.h"

#include "base/threadsync.h"
#include "logcat/recordstore.h"

#include <QBrush>
#include <QColor>
#include <QThread>

#include <algorithm>
#include <array>
#include <variant>

namespace {

// Text colours by level letter, looked up for every painted cell; every
// other letter keeps the view's standard colour (an invalid QVariant).
std::array<QVariant, 128>& LevelColours()
{
    // Indexed by the level letter's code unit, so a lookup is one array access; unset entries stay
    // invalid QVariants.
    static std::array<QVariant, 128> table = [] {
        std::array<QVariant, 128> t;
        t['D'] = QBrush(QColor(0, 0, 170));
        t['E'] = QBrush(QColor(255, 0, 0));
        t['I'] = QBrush(QColor(0, 154, 0));
        t['W'] = QBrush(QColor(255, 154, 0));
        return t;
    }();
    return table;
}

// Walks the filter tree recursively: true when any condition at any depth tests the field, e.g. a
// root holding a group that holds an App condition reads App.
bool GroupReads(const TFilterGroup& group, LogField field)
{
    for (const auto& item : group.items) {
        if (const auto* condition = std::get_if<TFilterItem>(&item)) {
            if (condition->column == field)
                return true;
        } else if (GroupReads(std::get<TFilterGroup>(item), field)) {
            return true;
        }
    }
    return false;
}

// Rows whose time and text the model keeps, and how many rows about a missing
// one it reads with it.
constexpr int TextCacheRows = 4096;
// A miss at row 100 reads rows 68 through 195, clipped to the row count.
constexpr int TextCacheBehind = 32;
constexpr int TextCacheAhead = 96;

} // namespace

TLogTableModel::TLogTableModel(TRecordStore* store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store), m_rows(*store), m_texts(TextCacheRows)
{
    Q_ASSERT(store);
    m_rowCount = int(m_rows.Count());
    connect(store, &TRecordStore::RecordsAppended, this, &TLogTableModel::OnRecordsAppended);
    connect(store, &TRecordStore::StoreReset, this, &TLogTableModel::OnStoreReset);
    connect(store, &TRecordStore::AppNamesFilled, this, &TLogTableModel::OnAppNamesFilled);
    // The sort's worker reads the records' bytes: it stops before they go.
    connect(store, &TRecordStore::RecordsAboutToGo, this, [this] {
        // A sort cancelled here is remembered so the next OnStoreReset starts it again.
        m_texts.clear();
        if (CancelSort())
            m_resortAfterReset = true;
    });
}

TLogTableModel::~TLogTableModel()
{
    CancelSort();
}

void TLogTableModel::OnAppNamesFilled()
{
    const TTableRows::TSort sort = m_rows.Sort();
    const TFilterCriteria& criteria = m_rows.Criteria();
    // Filled names change what the App sort or filter sees, so the rows are rebuilt; otherwise
    // only the shown text changed and a repaint of the column is enough.
    if ((sort.column && *sort.column == LogField::App) ||
        (criteria.Filters() && GroupReads(criteria.root, LogField::App))) {
        OnStoreReset();
        return;
    }
    if (m_rowCount > 0) {
        const int column = int(LogField::App);
        Q_EMIT dataChanged(index(0, column), index(m_rowCount - 1, column), {Qt::DisplayRole});
    }
}

TRecordIndex TLogTableModel::RecordAt(int row) const
{
    // While rows are staged, m_rows already holds the final order, so a view row is mapped to its
    // final row first.
    return m_rows.RecordAt(m_stagedOld < 0 ? row : StagedToFinal(row));
}

int TLogTableModel::RowOf(TRecordIndex record) const
{
    return int(m_rows.RowOf(record));
}

QVariant TLogTableModel::LevelForeground(QChar level)
{
    const char16_t c = level.unicode();
    // Letters outside ASCII have no slot and keep the standard colour.
    return c < 128 ? LevelColours()[c] : QVariant();
}

void TLogTableModel::SetLevelForegrounds(const QHash<QChar, QColor>& colors)
{
    std::array<QVariant, 128>& table = LevelColours();
    // Cleared first so letters missing from the new set fall back to the standard colour.
    table.fill(QVariant());
    for (auto it = colors.begin(); it != colors.end(); ++it)
        if (it.key().unicode() < 128 && it.value().isValid())
            table[it.key().unicode()] = QBrush(it.value());
}

void TLogTableModel::BeginUpdate()
{
    ++m_updateDepth;
}

void TLogTableModel::EndUpdate()
{
    // An unbalanced EndUpdate is ignored; only the close of the outermost bracket takes in the
    // held rows.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        TakeInAppended();
}

void TLogTableModel::SetCriteria(const TFilterCriteria& criteria)
{
    if (criteria == m_rows.Criteria())
        return;
    // A running sort is stopped before the rows change under it and started again with its target
    // once the reset is done.
    const bool resort = CancelSort();
    const TTableRows::TSort target = m_sortTarget;
    beginResetModel();
    m_rows.SetCriteria(criteria);
    m_rowCount = int(m_rows.Count());
    endResetModel();
    Q_EMIT CriteriaChanged();
    if (resort)
        SetSort(target);
}

template <typename Reorder> void TLogTableModel::ChangeOrder(Reorder reorder)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Records behind the persistent indexes are read before reorder(), after which those row
    // numbers point at other records.
    const QModelIndexList from = persistentIndexList();
    std::vector<TRecordIndex> records;
    records.reserve(size_t(from.size()));
    for (const QModelIndex& index : from)
        records.push_back(m_rows.RecordAt(index.row()));
    reorder();

    // A selection is kept as one persistent index per cell while the layout
    // changes: for many of them one table of new rows beats a search each.
    std::vector<int> newRow;
    // Above 64 indexes one pass builds a record-to-row table instead of a RowOf per index; records
    // no longer shown stay -1 and give an invalid index.
    if (from.size() > 64) {
        newRow.assign(size_t(m_store->RecordCount()), -1);
        for (qsizetype row = 0; row < m_rows.Count(); ++row)
            newRow[m_rows.RecordAt(row).value] = int(row);
    }
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int row = newRow.empty() ? RowOf(records[size_t(i)]) : newRow[records[size_t(i)].value];
        to << index(row, from[i].column());
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TLogTableModel::SetSort(TTableRows::TSort sort)
{
    // Sort() is the running sort's target, so asking again for the sort in progress does nothing.
    if (sort == Sort())
        return;
    // Rows held back for the sort that stops come in first, in the old order.
    if (CancelSort() && m_updateDepth == 0)
        TakeInAppended();
    const TTableRows::TSort before = m_rows.Sort();
    // E.g. a Tag sort runs on the worker and record order is asked again: the worker is cancelled,
    // m_rows still holds record order, and only SortChanged is emitted.
    if (sort == before) {
        // Back to the order in place: nothing moves.
        Q_EMIT SortChanged();
        return;
    }
    // Record order and RecId order always run in place; other columns go to the worker from
    // AsyncSortRows rows on, unless the rows need a rebuild first.
    const bool light = !sort.column || *sort.column == LogField::RecId;
    if (!light && m_rows.Count() >= AsyncSortRows && !m_rows.NeedsRebuild()) {
        StartSort(sort);
        return;
    }
    ChangeOrder([&] { m_rows.SetSort(sort); });
    if (!(m_rows.Sort() == before))
        Q_EMIT SortChanged();
}

void TLogTableModel::StartSort(TTableRows::TSort sort)
{
    m_sortTarget = sort;
    m_sortJob = std::shared_ptr<TSortJob>(m_rows.PrepareSort(sort));
    m_sortCancel = std::make_shared<std::atomic<bool>>(false);
    // Rows the store appends meanwhile wait for the new order.
    ++m_updateDepth;
    // The serial tags this run, so a finished signal from a cancelled thread sees a newer serial
    // and does nothing.
    const quint64 serial = ++m_sortSerial;
    // The job and the cancel flag are shared with the thread's lambda, so they live until both
    // sides let go.
    m_sortThread = QThread::create([job = m_sortJob, cancel = m_sortCancel] { job->Run(cancel.get()); });
    m_sortThread->setObjectName(QStringLiteral("TableSort"));
    SyncOnThreadEnd(m_sortThread);
    connect(m_sortThread, &QThread::finished, this, [this, serial] {
        if (serial == m_sortSerial && m_sortThread)
            SortFinished();
    });
    m_sortThread->start(QThread::LowPriority);
    Q_EMIT SortStarted();
}

void TLogTableModel::SortFinished()
{
    // SyncAcquire pairs with the SyncOnThreadEnd set in StartSort before the job's results are
    // read.
    m_sortThread->wait();
    SyncAcquire(m_sortThread);
    delete std::exchange(m_sortThread, nullptr);
    const std::shared_ptr<TSortJob> job = std::exchange(m_sortJob, nullptr);
    m_sortCancel.reset();
    --m_updateDepth;
    bool placed = false;
    ChangeOrder([&] { placed = m_rows.FinishSort(*job); });
    if (!placed) {
        // The rows changed under it: once more over the rows as they are now.
        SetSort(m_sortTarget);
        // A retry that ran in place still owes the held rows; one that went to the worker takes
        // them in when it finishes.
        if (!m_sortThread && m_updateDepth == 0)
            TakeInAppended();
        return;
    }
    if (m_updateDepth == 0)
        TakeInAppended();
    Q_EMIT SortChanged();
}

bool TLogTableModel::CancelSort()
{
    if (!m_sortThread)
        return false;
    // The wait blocks the main thread until the job stops; the serial bump turns a queued finished
    // signal from this thread into a no-op.
    m_sortCancel->store(true);
    m_sortThread->wait();
    SyncAcquire(m_sortThread);
    delete std::exchange(m_sortThread, nullptr);
    ++m_sortSerial;
    m_sortJob.reset();
    m_sortCancel.reset();
    --m_updateDepth;
    return true;
}

void TLogTableModel::sort(int column, Qt::SortOrder order)
{
    TTableRows::TSort s;
    // Any other column, such as -1, leaves s at its default, record order.
    if (column >= 0 && column < LogFieldCount) {
        s.column = ColumnField(column);
        s.descending = order == Qt::DescendingOrder;
    }
    SetSort(s);
}

void TLogTableModel::OnRecordsAppended(qsizetype firstRow, qsizetype count)
{
    Q_UNUSED(count);
    // Inside a bracket nothing is announced; EndUpdate takes all held rows in at once.
    if (m_updateDepth > 0)
        return;
    // Rows must line up with what was taken in already; anything else means
    // a change we were not told about, which only a reset can repair.
    if (firstRow != m_rows.VisibleSeen()) {
        OnStoreReset();
        return;
    }
    TakeInAppended();
}

void TLogTableModel::OnStoreReset()
{
    // A sort stopped here, or earlier by RecordsAboutToGo, starts again over the rebuilt rows.
    const bool resort = CancelSort() || std::exchange(m_resortAfterReset, false);
    beginResetModel();
    m_rows.Rebuild();
    m_rowCount = int(m_rows.Count());
    endResetModel();
    if (resort)
        SetSort(m_sortTarget);
}

void TLogTableModel::TakeInAppended()
{
    const qsizetype visible = m_store->VisibleCount();
    const qsizetype seen = m_rows.VisibleSeen();
    // Fewer visible records than already seen means records went without a reset signal; only a
    // rebuild makes the rows consistent.
    if (visible < seen || m_rows.NeedsRebuild()) {
        OnStoreReset();
        return;
    }
    if (visible == seen)
        return;
    const qsizetype old = m_rows.Count();
    std::vector<qsizetype> added = m_rows.Append(seen, visible - seen);
    if (added.empty())
        return;
    const qsizetype count = qsizetype(added.size());
    // Rows at the end are one plain insert. Rows a sort put inside are first
    // shown at the end, the old rows where they were, and then moved.
    const bool atEnd = added.front() == old;
    if (!atEnd) {
        m_stagedBefore.resize(added.size());
        // E.g. old rows A B C and new rows at final rows 1 and 4 give {1, 3}: one old row precedes
        // the first new row, three precede the second.
        for (size_t i = 0; i < added.size(); ++i)
            m_stagedBefore[i] = added[i] - qsizetype(i);
        m_stagedRows = std::move(added);
        m_stagedOld = old;
    }
    // The insert is announced at the end while RecordAt maps staged view rows through
    // StagedToFinal; the layout change then moves persistent indexes to their final rows.
    beginInsertRows(QModelIndex(), int(old), int(old + count - 1));
    m_rowCount = int(old + count);
    endInsertRows();
    if (atEnd)
        return;

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to << this->index(int(StagedToFinal(index.row())), index.column());
    // Staging ends before layoutChanged, so views re-reading the model see the final order.
    m_stagedOld = -1;
    m_stagedRows.clear();
    m_stagedBefore.clear();
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

qsizetype TLogTableModel::StagedToFinal(qsizetype row) const
{
    if (row >= m_stagedOld)
        return m_stagedRows[size_t(row - m_stagedOld)];
    // Old row r follows every new row with at most r old rows before it.
    const auto newBefore = std::upper_bound(m_stagedBefore.begin(), m_stagedBefore.end(), row);
    // With staged before {1, 3} and old count 3: old row 0 stays 0, old row 1 becomes 2, old row 2
    // becomes 3, and staged rows 3 and 4 go to 1 and 4.
    return row + (newBefore - m_stagedBefore.begin());
}

int TLogTableModel::rowCount(const QModelIndex& parent) const
{
    // m_rowCount is what the view was told; rows already in m_rows but not yet announced stay out.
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
        const TRecordIndex record = RecordAt(index.row());
        const LogField field = ColumnField(index.column());
        if (field == LogField::RecId)
            return QString::number(m_store->RecId(record));
        // Time and text sit in compressed blocks, so they come from the cache; Field() runs only
        // when the cache gives nothing.
        if (TRecordStore::InBlocks(field)) {
            if (const TRowTexts* texts = Texts(index.row()))
                return field == LogField::Time ? texts->time : texts->text;
        }
        return m_store->Field(record, field);
    }
    case Qt::ForegroundRole:
        return LevelForeground(m_store->LevelLetter(RecordAt(index.row())));
    case Qt::TextAlignmentRole:
        if (ColumnField(index.column()) == LogField::RecId)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

const TRowTexts* TLogTableModel::Texts(int row) const
{
    const TRecordIndex record = RecordAt(row);
    // Keyed by record, so entries stay valid across sorts and filter changes.
    if (const TRowTexts* texts = m_texts.object(record.value))
        return texts;
    // The rows about this one, most of a screen below it and some above:
    // each block they touch is read once.
    const int first = std::max(0, row - TextCacheBehind);
    const int end = std::min(m_rowCount, row + TextCacheAhead);
    std::vector<TRecordIndex> records;
    records.reserve(size_t(end - first));
    for (int r = first; r < end; ++r) {
        const TRecordIndex other = RecordAt(r);
        // The missed record is always read; its neighbours only when not cached, so each block
        // they touch is read once.
        if (other == record || !m_texts.contains(other.value))
            records.push_back(other);
    }
    m_store->ReadInBlockOrder(records, [this, &records](size_t i, const TRecordRef& ref) {
        m_texts.insert(records[i].value, new TRowTexts{ref.Field(LogField::Time), ref.Field(LogField::Text)});
    });
    return m_texts.object(record.value);
}

QVariant TLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Range-checked, as the header may ask for sections beyond the announced rows.
    if (orientation == Qt::Vertical && role == CrashStartRole)
        return section >= 0 && section < m_rowCount && m_store->IsCrashStart(RecordAt(section));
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
