/*
 * Puts the log table on screen: a plain widget owned here stacks a TLogTableView over a
 * TLogTableModel of the store, with room for widgets above and below it. The commands
 * (auto-scroll, clear, delete, copy, jumps to the next or previous error or crash start) reach the
 * store through the model's row-to-record mapping, and the host answers whether a capture runs and
 * where double-clicked text goes. m_movingCurrent marks moves of the current cell made here, so
 * that only the user's clicks, wheel turns and selections switch auto-scroll off. RememberPlace
 * and RestorePlace keep the current record across model resets.
 */
#include "logcat/ui/logtable.h"

#include "shell/command.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"
#include "base/text.h"
#include "logcat/recordstore.h"
#include "logcat/ui/logtablehost.h"
#include "logcat/ui/logtablemodel.h"
#include "logcat/ui/logtableview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TLogTable::TLogTable(TRecordStore* store, ILogTableHost* host, QObject* parent)
    : QObject(parent), m_store(store), m_host(host), m_model(new TLogTableModel(store, this))
{
    Q_ASSERT(store && host);
    // No parent here: the embedding code may reparent it, and the destructor deletes it; deleting
    // a null pointer does nothing.
    m_widget = new QWidget();
    m_layout = new QVBoxLayout(m_widget);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_view = new TLogTableView(m_widget);
    m_view->setObjectName(QStringLiteral("TableView"));
    m_view->setModel(m_model);
    m_layout->addWidget(m_view);

    CreateActions();
    BuildMenu();

    connect(m_view, &QAbstractItemView::clicked, this, &TLogTable::TableViewCellClick);
    connect(m_view, &TLogTableView::WheelTurned, this, &TLogTable::TableViewMouseWheel);
    // Connected after setModel, which gives the view the selection model connected here.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TLogTable::TableViewSelectionChanged);
    connect(m_view, &TLogTableView::CellDoubleClicked, this, &TLogTable::TableViewDblClick);
    connect(m_view, &TLogTableView::HeaderClicked, this, &TLogTable::TableViewHeaderClick);
    connect(m_model, &TLogTableModel::CriteriaChanged, this, &TLogTable::CriteriaChanged);
    // A reset (a new text filter, new criteria) keeps the user's place.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &TLogTable::RememberPlace);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TLogTable::RestorePlace);
    // Deleted records move the others to other indices: no place to keep.
    connect(store, &TRecordStore::RecordsAboutToGo, this, [this] { m_recordsWent = true; });
    connect(m_model, &TLogTableModel::SortStarted, this, &TLogTable::UpdateSortIndicator);
    connect(m_model, &TLogTableModel::SortChanged, this, &TLogTable::SortApplied);
    m_sortWaitTimer = new QTimer(this);
    m_sortWaitTimer->setSingleShot(true);
    m_sortWaitTimer->setInterval(SortWaitCursorMs);
    // Shows the wait cursor only for a sort still running after SortWaitCursorMs; SortApplied
    // stops the timer and drops the cursor.
    connect(m_sortWaitTimer, &QTimer::timeout, this, [this] {
        if (m_model->IsSorting())
            m_sortWait = TWaitCursor::Show();
    });
    // Sets the header's indicator for the model's initial sort.
    UpdateSortIndicator();
    // The menu opens by hand in TableViewContextMenu, which first sets its enable states.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TLogTable::TableViewContextMenu);
}

// The model is a child of this object and is deleted only by QObject's destructor, after this
// body.
TLogTable::~TLogTable()
{
    // The view reads the model; it goes first.
    delete m_widget.data();
}

void TLogTable::InsertAboveRows(QWidget* widget)
{
    // Each widget goes directly above the view: A, then B, stack as A, B, view.
    m_layout->insertWidget(m_layout->indexOf(m_view), widget);
}

void TLogTable::AddBelowRows(QWidget* widget)
{
    // Appended after the view and after any widget added before.
    m_layout->addWidget(widget);
}

void TLogTable::CreateActions()
{
    actAutoScroll = CreateCommand(this, "actAutoScroll", QStringLiteral("자동스크롤"),
                                  QStringLiteral("그리드를 자동스크롤 합니다."), "autoscroll",
                                  QKeySequence(Qt::Key_F4), true);
    connect(actAutoScroll, &QAction::triggered, this, &TLogTable::actAutoScrollExecute);

    actClearTableView = CreateCommand(this, "actClearTableView", QStringLiteral("데이터 제거"),
                                      QStringLiteral("그리드의 모든 데이터를 제거합니다."), "clear-table",
                                      QKeySequence(Qt::Key_F2));
    connect(actClearTableView, &QAction::triggered, this, &TLogTable::actClearTableViewExecute);

    // Del and Ctrl+C act only while the focus is in the table, so that the
    // editors of the data window keep these keys for themselves.
    actDeleteSelectRow = CreateCommand(this, "actDeleteSelectRow", QStringLiteral("레코드 삭제 (Del)"), {},
                                       "delete-row", QKeySequence(Qt::Key_Delete));
    actDeleteSelectRow->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actDeleteSelectRow->setShortcutVisibleInContextMenu(false); // the caption names the key already
    connect(actDeleteSelectRow, &QAction::triggered, this, &TLogTable::actDeleteSelectRowExecute);

    actTableViewCopy =
        CreateCommand(this, "actTableViewCopy", QStringLiteral("복사"), {}, "copy", QKeySequence::Copy);
    actTableViewCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(actTableViewCopy, &QAction::triggered, this, &TLogTable::actTableViewCopyExecute);

    m_nextError = CreateCommand(this, "NextError", QStringLiteral("다음 오류"),
                                QStringLiteral("다음 E 또는 F 레코드로 이동합니다."), nullptr, QKeySequence(Qt::Key_F7));
    m_previousError = CreateCommand(this, "PreviousError", QStringLiteral("이전 오류"),
                                    QStringLiteral("이전 E 또는 F 레코드로 이동합니다."), nullptr,
                                    QKeySequence(Qt::SHIFT | Qt::Key_F7));
    m_nextCrash = CreateCommand(this, "NextCrash", QStringLiteral("다음 크래시"),
                                QStringLiteral("다음 크래시 시작 레코드로 이동합니다."), nullptr,
                                QKeySequence(Qt::CTRL | Qt::Key_F7));
    m_previousCrash = CreateCommand(this, "PreviousCrash", QStringLiteral("이전 크래시"),
                                    QStringLiteral("이전 크래시 시작 레코드로 이동합니다."), nullptr,
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F7));
    connect(m_nextError, &QAction::triggered, this, [this] { GoToRecord(Target::Error, true); });
    connect(m_previousError, &QAction::triggered, this, [this] { GoToRecord(Target::Error, false); });
    connect(m_nextCrash, &QAction::triggered, this, [this] { GoToRecord(Target::CrashStart, true); });
    connect(m_previousCrash, &QAction::triggered, this, [this] { GoToRecord(Target::CrashStart, false); });

    // F2, F4 and F7 work anywhere in the window that shows the table.
    m_view->addActions({actAutoScroll, actClearTableView, actDeleteSelectRow, actTableViewCopy, m_nextError,
                        m_previousError, m_nextCrash, m_previousCrash});
}

bool TLogTable::GoToRecord(Target target, bool forward)
{
    TRACE_SCOPE("GoToRecord");
    const int rows = m_model->rowCount();
    const QModelIndex current = m_view->currentIndex();
    // With no current cell the search starts just outside the table, row -1 forward or row `rows`
    // backward, so the first or last row is tested first; with 10 rows going backward, row 9.
    int row = current.isValid() ? current.row() : (forward ? -1 : rows);
    const int step = forward ? 1 : -1;
    // The current row itself is skipped, so repeated presses walk on from each hit.
    for (row += step; row >= 0 && row < rows; row += step) {
        const TRecordIndex record = m_model->RecordAt(row);
        const bool hit = target == Target::CrashStart
                             ? m_store->IsCrashStart(record)
                             : (m_store->LevelLetter(record) == QLatin1Char('E') ||
                                m_store->LevelLetter(record) == QLatin1Char('F'));
        if (!hit)
            continue;
        // With no current cell, the column at the header's left edge; logicalIndexAt gives -1 when
        // none is there, hence the clamp to 0.
        int column = current.isValid() ? current.column() : m_view->horizontalHeader()->logicalIndexAt(0);
        column = std::max(column, 0);
        // The user went somewhere: following the newest record stops, as a click stops it.
        SwitchAutoScrollOff();
        // Selecting the whole row also makes it current, so the next search starts from it.
        m_view->selectionModel()->setCurrentIndex(m_model->index(row, column),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ShowInUpperPart(row);
        // The keys that follow (arrows, copy) belong to the row found.
        m_view->setFocus();
        return true;
    }
    // No hit in that direction: a beep, a status message, and false.
    QApplication::beep();
    const bool crash = target == Target::CrashStart;
    Q_EMIT StatusMessage(
        forward
            ? (crash ? QStringLiteral("다음 크래시가 없습니다") : QStringLiteral("다음 오류가 없습니다"))
            : (crash ? QStringLiteral("이전 크래시가 없습니다") : QStringLiteral("이전 오류가 없습니다")));
    return false;
}

void TLogTable::ShowInUpperPart(int row)
{
    // What follows an error (a stack trace) matters more than what came
    // before it: the row goes near the top, a few rows of context above it.
    const int rowHeight = std::max(1, m_view->rowHeight(row));
    const int inView = std::max(1, m_view->viewport()->height() / rowHeight);
    const int above = inView / 6;
    m_view->scrollTo(m_model->index(std::max(0, row - above), 0), QAbstractItemView::PositionAtTop);
    // The second scroll brings the row back into sight when the rows above it are taller than the
    // one measured.
    m_view->scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
}

void TLogTable::BuildMenu()
{
    // Made once, owned by the view, and refilled on each call so SetMenuActions can change what it
    // holds.
    if (!m_menu) {
        m_menu = new QMenu(m_view);
        m_menu->setObjectName(QStringLiteral("pmTableView"));
        connect(m_menu, &QMenu::aboutToHide, this, &TLogTable::RestoreShortcutCommands);
    }
    m_menu->clear();
    m_menu->addAction(actTableViewCopy);
    m_menu->addActions(m_pasteActions);
    m_menu->addSeparator();
    m_menu->addActions(m_filterActions);
    m_menu->addSeparator();
    m_menu->addAction(actDeleteSelectRow);
    m_menu->addSeparator();
    m_menu->addActions(m_fileActions);
}

void TLogTable::SetMenuActions(const QList<QAction*>& paste, const QList<QAction*>& filter,
                               const QList<QAction*>& file)
{
    // A list of any other length is ignored and the previous one kept; the menu is rebuilt either
    // way.
    if (paste.size() == 2)
        m_pasteActions = paste;
    if (filter.size() == 4)
        m_filterActions = filter;
    if (file.size() == 2)
        m_fileActions = file;
    BuildMenu();
}

void TLogTable::TableView_BeginUpdate()
{
    TRACE_SCOPE("TableView_BeginUpdate");
    // Nested begins collapse into one: the model gets a single BeginUpdate, and the first
    // EndUpdate ends it.
    if (m_beginUpdating)
        return;
    m_beginUpdating = true;
    m_model->BeginUpdate();
}

void TLogTable::TableView_EndUpdate()
{
    TRACE_SCOPE("TableView_EndUpdate");
    if (!m_beginUpdating)
        return;
    m_beginUpdating = false;
    m_model->EndUpdate();
    m_view->viewport()->update();
}

void TLogTable::TableView_AutoScroll()
{
    TRACE_SCOPE("TableView_AutoScroll");
    const int rows = m_model->rowCount();
    // Follows the newest row only while a capture runs, auto-scroll is checked and there are rows.
    if (m_host->IsCapturing() && actAutoScroll->isChecked() && rows > 0) {
        QItemSelectionModel* selection = m_view->selectionModel();
        // Keeps the current column; with none, the one at the header's left edge, clamped to 0
        // below.
        int column = selection->currentIndex().column();
        if (column < 0)
            column = m_view->horizontalHeader()->logicalIndexAt(0);
        // True until the block ends, so the selection signal this move may raise leaves
        // auto-scroll on; NoUpdate moves the current cell without selecting anything.
        const QScopedValueRollback moving(m_movingCurrent, true);
        selection->setCurrentIndex(m_model->index(rows - 1, std::max(column, 0)),
                                   QItemSelectionModel::NoUpdate);
        m_view->scrollToBottom();
    }
    // Called inside the capture's blocking hand-over: let the repaint and
    // queued work run now, but keep the user's clicks and keys for later, or a
    // Stop or Clear could run in the middle of the capture's batch.
    ProcessPendingMessages();
}

void TLogTable::FocusLastRow()
{
    TRACE_SCOPE("FocusLastRow");
    const int rows = m_model->rowCount();
    // Unlike TableView_AutoScroll it needs no capture or check, and it also gives the view the
    // focus.
    if (rows == 0)
        return;
    QItemSelectionModel* selection = m_view->selectionModel();
    int column = selection->currentIndex().column();
    if (column < 0)
        column = m_view->horizontalHeader()->logicalIndexAt(0);
    const QScopedValueRollback moving(m_movingCurrent, true);
    selection->setCurrentIndex(m_model->index(rows - 1, std::max(column, 0)), QItemSelectionModel::NoUpdate);
    m_view->scrollToBottom();
    m_view->setFocus();
}

void TLogTable::actAutoScrollExecute()
{
    TRACE_SCOPE("actAutoScrollExecute");
    if (m_host->FormCreating()) {
        // Set-up restores the saved state; undo the toggle the action made.
        actAutoScroll->setChecked(!actAutoScroll->isChecked());
        return;
    }
    // Checking jumps to the last row at once; unchecking only lets pending events run.
    if (actAutoScroll->isChecked())
        TableView_AutoScroll();
    else
        ProcessPendingMessages();
}

void TLogTable::actClearTableViewExecute()
{
    TRACE_SCOPE("actClearTableViewExecute");
    const auto wait = TWaitCursor::Show();
    // A store that is not open has nothing to clear; the wait cursor is shown either way.
    if (m_store->IsOpen())
        m_store->RemoveAll();
}

void TLogTable::actDeleteSelectRowExecute()
{
    TRACE_SCOPE("actDeleteSelectRowExecute");
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    const auto wait = TWaitCursor::Show();
    std::vector<TRecordIndex> records;
    records.reserve(rows.size());
    // Records are collected before the deletion, which changes what each row maps to.
    for (int row : rows)
        records.push_back(m_model->RecordAt(row));
    const int column = std::max(m_view->currentIndex().column(), 0);

    // The store change runs inside the model's update bracket.
    m_model->BeginUpdate();
    m_store->DeleteRecords(std::move(records));
    m_model->EndUpdate();

    // Keep the keyboard where the deleted rows were, without selecting
    // anything: a second Del must not delete rows the user never chose.
    const int remaining = m_model->rowCount();
    // rows.front() is the smallest deleted row. Example: deleting rows 5–7 of 27 leaves 24, and
    // row 5 now holds the record after the old row 7; deleting rows 18–19 of 20 leaves 18, and min
    // gives row 17, the new last row.
    if (remaining > 0) {
        const QScopedValueRollback moving(m_movingCurrent, true);
        m_view->selectionModel()->setCurrentIndex(
            m_model->index(std::min(rows.front(), remaining - 1), column), QItemSelectionModel::NoUpdate);
    }
}

void TLogTable::actTableViewCopyExecute()
{
    TRACE_SCOPE("actTableViewCopyExecute");
    const auto wait = TWaitCursor::Show();
    const QString text = SelectionText();
    // An empty selection copies nothing and leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TLogTable::pmTableViewPopup()
{
    TRACE_SCOPE("pmTableViewPopup");
    // Copy, paste and delete need some row; the filter commands need exactly one selected row.
    const bool hasRows = m_model->rowCount() > 0;
    SetCommandEnabled(actTableViewCopy, hasRows);
    for (QAction* action : std::as_const(m_pasteActions))
        SetCommandEnabled(action, hasRows);
    SetCommandEnabled(actDeleteSelectRow, hasRows);
    const bool oneRow = hasRows && SelectedRows().size() == 1;
    for (QAction* action : std::as_const(m_filterActions))
        SetCommandEnabled(action, oneRow);
}

void TLogTable::RestoreShortcutCommands()
{
    // The popup may have disabled these two, and they carry the Ctrl+C and Del shortcuts, which a
    // disabled action would not fire; paste and filter actions stay as the popup left them.
    SetCommandEnabled(actTableViewCopy, true);
    SetCommandEnabled(actDeleteSelectRow, true);
}

void TLogTable::SetCriteria(const TFilterCriteria& criteria)
{
    TRACE_SCOPE("SetCriteria");
    // Equal criteria change nothing: no reset and no wait cursor.
    if (criteria == m_model->Criteria())
        return;
    const auto wait = TWaitCursor::Show();
    m_model->SetCriteria(criteria);
}

void TLogTable::RememberPlace()
{
    // Cleared first, so an early return leaves no place behind.
    m_place = {};
    const QModelIndex current = m_view->currentIndex();
    // m_recordsWent is consumed here, so a deletion suppresses only the reset that follows it.
    if (std::exchange(m_recordsWent, false) || !current.isValid() || current.row() >= m_model->rowCount())
        return;
    const TRecordIndex record = m_model->RecordAt(current.row());
    if (qsizetype(record.value) >= m_store->RecordCount())
        return;
    m_place.record = record;
    // The RecId and the store's generation let RestorePlace check that the same record still sits
    // at this index.
    m_place.recId = m_store->RecId(record);
    m_place.generation = m_store->Generation();
    m_place.column = current.column();
    m_place.selected = m_view->selectionModel()->isSelected(current);
    m_place.valid = true;
}

void TLogTable::RestorePlace()
{
    // Taking the place clears it, so one place serves one reset at most.
    const TPlace place = std::exchange(m_place, TPlace{});
    // The record must still be the same one: a deletion moves records to
    // other indices, a new store starts them again.
    if (!place.valid || place.generation != m_store->Generation() ||
        qsizetype(place.record.value) >= m_store->RecordCount() ||
        m_store->RecId(place.record) != place.recId)
        return;
    const int row = m_model->RowOf(place.record);
    // Negative when the record is not among the rows shown, for example hidden by the new filter.
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, place.column);
    const QScopedValueRollback moving(m_movingCurrent, true);
    // A selected current row is selected again as a whole row; otherwise only the current cell
    // moves, selecting nothing.
    m_view->selectionModel()->setCurrentIndex(index, place.selected ? QItemSelectionModel::ClearAndSelect |
                                                                          QItemSelectionModel::Rows
                                                                    : QItemSelectionModel::NoUpdate);
    m_view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

const TFilterCriteria& TLogTable::Criteria() const
{
    return m_model->Criteria();
}

void TLogTable::SetSort(TTableRows::TSort sort)
{
    TRACE_SCOPE("SetSort");
    if (sort == m_model->Sort())
        return;
    // A long sort runs on a worker: the window goes on, and only one that
    // takes a while shows the wait cursor.
    m_model->SetSort(sort);
    // The timer is armed only when the model reports a sort still in progress after SetSort.
    if (m_model->IsSorting())
        m_sortWaitTimer->start();
}

void TLogTable::SortApplied()
{
    // Ends the wait SetSort began: the timer cannot fire late, and any cursor shown is dropped.
    m_sortWaitTimer->stop();
    m_sortWait.reset();
    UpdateSortIndicator();
    // Following the newest record goes on at the new last row; otherwise the
    // current record stays in sight where the sort put it.
    if (m_host->IsCapturing() && actAutoScroll->isChecked())
        TableView_AutoScroll();
    else if (m_view->currentIndex().isValid())
        m_view->scrollTo(m_view->currentIndex());
    // Emitted once the indicator and the scroll position are settled.
    Q_EMIT SortChanged();
}

TTableRows::TSort TLogTable::Sort() const
{
    return m_model->Sort();
}

void TLogTable::TableViewHeaderClick(int column)
{
    // A column index outside the log fields is ignored.
    if (column < 0 || column >= LogFieldCount)
        return;
    const TTableRows::TSort current = Sort();
    TTableRows::TSort next;
    // Clicks on one column cycle: a new column sorts ascending, the second click descending, and
    // the third leaves `next` with no column, which is record order. Example: three clicks on
    // column 2 give ascending, descending, then record order.
    if (!current.column || int(*current.column) != column)
        next.column = TLogTableModel::ColumnField(column);
    else if (!current.descending)
        next = {current.column, true};
    SetSort(next);
}

void TLogTable::UpdateSortIndicator()
{
    const TTableRows::TSort sort = Sort();
    QHeaderView* header = m_view->horizontalHeader();
    // Record order is the table's own: no column shows an indicator then.
    header->setSortIndicator(sort.column ? int(*sort.column) : -1,
                             sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

QStringList TLogTable::ColumnValues(LogField field, int cap) const
{
    return DistinctValues(*m_store, m_model->Rows(), field, cap);
}

std::vector<int> TLogTable::SelectedRows() const
{
    const QItemSelection selection = m_view->selectionModel()->selection();
    std::vector<std::pair<int, int>> spans;
    spans.reserve(size_t(selection.size()));
    for (const QItemSelectionRange& range : selection)
        spans.emplace_back(range.top(), range.bottom());
    // Ranges merge by their rows: 4–8 and 2–5 sort to 2–5, 4–8 and give rows 2 to 8, each once,
    // ascending.
    std::sort(spans.begin(), spans.end());
    std::vector<int> rows;
    int next = 0; // first row not yet taken
    for (const auto& [top, bottom] : spans) {
        for (int row = std::max(top, next); row <= bottom; ++row)
            rows.push_back(row);
        next = std::max(next, bottom + 1);
    }
    return rows;
}

QString TLogTable::SelectionText() const
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return QString();
    // The columns of the selection, as shown: a block gives its own columns,
    // whole rows every visible column.
    const QHeaderView* header = m_view->horizontalHeader();
    std::vector<bool> chosen(size_t(m_model->columnCount()), false);
    // Columns are marked from every range, so each copied row gets their union: columns 0–1 on
    // rows 1–2 plus column 3 on row 5 copy columns 0, 1 and 3 of rows 1, 2 and 5.
    for (const QItemSelectionRange& range : m_view->selectionModel()->selection())
        for (int column = range.left(); column <= range.right(); ++column)
            chosen[size_t(column)] = true;
    std::vector<int> columns;
    // Walks visual positions so moved columns copy in the order shown; hidden columns stay out
    // even when selected.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (chosen[size_t(column)] && !header->isSectionHidden(column))
            columns.push_back(column);
    }

    QString text;
    // Rows are separated by CR LF and cells by tabs, with no trailing separator; each cell is the
    // model's display data.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += QLatin1String("\r\n");
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            text += m_model->data(m_model->index(rows[i], columns[c])).toString();
        }
    }
    return text;
}

void TLogTable::SwitchAutoScrollOff()
{
    // Only while capturing; outside a capture the check stays, and auto-scroll follows again once
    // a capture runs.
    if (m_host->IsCapturing() && actAutoScroll->isChecked())
        actAutoScroll->setChecked(false);
}

void TLogTable::TableViewCellClick()
{
    SwitchAutoScrollOff();
}

void TLogTable::TableViewMouseWheel()
{
    SwitchAutoScrollOff();
}

void TLogTable::TableViewSelectionChanged()
{
    // Moves made here under m_movingCurrent, and changes that leave nothing selected, keep
    // auto-scroll on.
    if (m_movingCurrent || !m_view->selectionModel()->hasSelection())
        return;
    SwitchAutoScrollOff();
}

void TLogTable::TableViewDblClick(const QModelIndex& index)
{
    TRACE_SCOPE("TableViewDblClick");
    if (!index.isValid())
        return;
    // The record's Text field, trimmed, goes to the active editor when the host has one; the data
    // window shows either way.
    if (ITextTarget* editor = m_host->ActiveEditView())
        editor->SetTextAndHome(Trim(m_store->Field(m_model->RecordAt(index.row()), LogField::Text)));
    m_host->ShowDataWindow();
    ProcessPendingMessages();
}

void TLogTable::TableViewContextMenu(const QPoint& pos)
{
    // Enable states are set before the menu opens; the position arrives in viewport coordinates,
    // hence the viewport's mapToGlobal.
    pmTableViewPopup();
    m_menu->popup(m_view->viewport()->mapToGlobal(pos));
}

bool TLogTable::IsSorting() const
{
    return m_model->IsSorting();
}
