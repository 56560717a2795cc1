/*
 * Implements the log table's view and its column header. TLogTableHeader paints Qt's section first
 * and then its own triangle on the sort section, using the sort state QHeaderView keeps.
 * TLogTableView installs that header and the row indicator, turns header presses from column
 * selection into the HeaderClicked signal, and sizes columns whenever a model is set. While cell
 * auto height is on, five triggers all go through ScheduleFitVisibleRows: scrolling, column
 * resizes, row inserts, model resets and view resizes. That call folds them into one deferred
 * FitVisibleRows, which measures only the rows on screen. Keyboard handling claims Ctrl+Home/End,
 * Shift+PageUp/Down and select-all ahead of window shortcuts, and turns them into whole-row
 * selections from a remembered anchor.
 */
#include "logcat/ui/logtableview.h"

#include "shell/appfont.h"
#include "logcat/logrecord.h"
#include "logcat/ui/celldelegate.h"
#include "logcat/ui/headerfilterbuttons.h"
#include "logcat/ui/logtableindicator.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Widths in pixels by column (field order); 0 keeps the header's default.
constexpr int DefaultWidths[LogFieldCount] = {30, 0, 0, 47, 90, 99, 253};

} // namespace

// Both header classes keep the same room at a section's right end for the mark. The build fails if
// the two constants drift apart.
static_assert(TLogTableHeader::SortMarkRoom == THeaderFilterButtons::SortMarkRoom);

TLogTableHeader::TLogTableHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // The style's own indicator stays off, and paintSection draws the mark from the same sort
    // state instead.
    setSortIndicatorShown(false);
}

void TLogTableHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    // Sections narrower than the mark's room plus 4 pixels keep only the style's drawing. With no
    // sort set, the sort section is -1 and never equals a logical index.
    if (logicalIndex != sortIndicatorSection() || rect.width() < SortMarkRoom + 4)
        return;
    const bool ascending = sortIndicatorOrder() == Qt::AscendingOrder;
    // The mark is an 8x6 box, 3 pixels into the room and centred vertically. For a section
    // spanning x 0..99, right() is 99, so the box runs from x 88 to 96.
    const QRectF mark(rect.right() - SortMarkRoom + 3, rect.center().y() - 3, 8, 6);
    QPolygonF triangle;
    // Ascending puts the base at the bottom and the tip at the top; descending flips it.
    if (ascending)
        triangle << QPointF(mark.left(), mark.bottom()) << QPointF(mark.right(), mark.bottom())
                 << QPointF(mark.center().x(), mark.top());
    else
        triangle << QPointF(mark.left(), mark.top()) << QPointF(mark.right(), mark.top())
                 << QPointF(mark.center().x(), mark.bottom());
    // save/restore keep the clip, antialiasing, pen and brush from leaking into later sections'
    // painting.
    painter->save();
    // The style may leave a clip of its own (the caption's room) behind.
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    painter->drawPolygon(triangle);
    painter->restore();
}

// The indicator is built here and then set as the vertical header, so it replaces QTableView's
// default one.
TLogTableView::TLogTableView(QWidget* parent) : QTableView(parent), m_indicator(new TLogTableIndicator(this))
{
    setVerticalHeader(m_indicator);
    setHorizontalHeader(new TLogTableHeader(this));
    setFont(AppFont(12));

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setItemDelegate(new TCellDelegate(this));

    horizontalHeader()->setStretchLastSection(true);
    WireHorizontalHeader();

    // A minimum section size of 1 lets SetRowHeight go below the header's usual minimum. Fixed
    // mode keeps every row at the default size, so no row is measured.
    m_indicator->setMinimumSectionSize(1);
    m_indicator->setSectionResizeMode(QHeaderView::Fixed);
    SetRowHeight(InitialRowHeight);

    // Scrolling brings rows on screen that were never measured; the slot returns at once while
    // auto height is off.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TLogTableView::ScheduleFitVisibleRows);
    // Wrapped text needs other heights when its column gets wider or narrower.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TLogTableView::ScheduleFitVisibleRows);
}

QString TLogTableView::EmptyText()
{
    // paintEvent shows this whenever there is no model or no row and no busy text is set.
    return QStringLiteral("<표시할 데이터가 없습니다.>");
}

// Carries the sort section and order over to the new header, because WireHorizontalHeader resets
// the indicator to none.
void TLogTableView::SetHorizontalHeader(QHeaderView* header)
{
    const int section = horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder order = horizontalHeader()->sortIndicatorOrder();
    setHorizontalHeader(header);
    WireHorizontalHeader();
    // This must come after WireHorizontalHeader, which clears the indicator.
    header->setSortIndicator(section, order);
}

// This can run more than once for the same view. The old sectionClicked connection is dropped
// before the new one is made, so each click emits HeaderClicked once.
void TLogTableView::WireHorizontalHeader()
{
    QHeaderView* header = horizontalHeader();
    // QTableView selects a column when its header is pressed; here a click
    // sorts instead.
    disconnect(header, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    disconnect(header, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    // sectionClicked is only emitted by clickable sections.
    header->setSectionsClickable(true);
    // The log table's own header draws its mark; any other shows the style's.
    header->setSortIndicatorShown(!qobject_cast<TLogTableHeader*>(header));
    // Every newly wired header starts with no section sorted.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    disconnect(m_headerClicked);
    m_headerClicked = connect(header, &QHeaderView::sectionClicked, this, &TLogTableView::HeaderClicked);
}

void TLogTableView::setModel(QAbstractItemModel* newModel)
{
    // Links to the old model are dropped first, so its later inserts or resets no longer schedule
    // a fit here.
    disconnect(m_rowsInserted);
    disconnect(m_modelReset);
    QTableView::setModel(newModel);
    // This runs after QTableView::setModel, so the header already has the new model's columns and
    // captions.
    ApplyDefaultColumnWidths();
    if (newModel) {
        m_rowsInserted = connect(newModel, &QAbstractItemModel::rowsInserted, this,
                                 &TLogTableView::ScheduleFitVisibleRows);
        m_modelReset =
            connect(newModel, &QAbstractItemModel::modelReset, this, &TLogTableView::ScheduleFitVisibleRows);
    }
}

// Each of the first LogFieldCount columns gets its designed width, or for a 0 entry a sample's
// width plus 12 pixels. Either way the width is at least the caption plus padding, and the sampled
// columns also add the filter button's room. Header columns beyond LogFieldCount are left alone.
void TLogTableView::ApplyDefaultColumnWidths()
{
    QHeaderView* header = horizontalHeader();
    const QFontMetrics cells(font());
    const QFontMetrics captions(header->font());
    constexpr int Padding = 12;
    for (int column = 0; column < LogFieldCount && column < header->count(); ++column) {
        // Columns without a designed width fit their usual content ("D",
        // "12-31 23:59:59.999"); none is narrower than its caption.
        int width = DefaultWidths[column];
        int buttonRoom = 0;
        // A 0 entry is sized from a sample: the time text for the Time column, one wide letter for
        // every other.
        if (width == 0) {
            const QString sample = column == int(LogField::Time) ? QStringLiteral("00-00 00:00:00.000")
                                                                   : QStringLiteral("W");
            width = cells.horizontalAdvance(sample) + Padding;
            // The caption stays readable beside the column's filter button.
            buttonRoom = THeaderFilterButtons::ButtonRoom;
        }
        // Without a model the caption is empty, so only padding and button room count toward the
        // minimum.
        const QString caption = model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
        width = qMax(width, captions.horizontalAdvance(caption) + Padding + buttonRoom);
        header->resizeSection(column, width);
    }
}

void TLogTableView::SetRowHeight(int height)
{
    // Changing the default size resizes every row and reports each one; with a
    // million rows those reports cost more than one relayout, so mute them and
    // lay out once.
    {
        // The blocker's scope ends before updateGeometries, so later section signals reach the
        // view again.
        const QSignalBlocker blocker(m_indicator);
        m_indicator->setDefaultSectionSize(height);
    }
    updateGeometries();
    viewport()->update();
}

// Turning auto height on lets rows take their own heights and measures the visible ones on the
// next event-loop turn. Turning it off returns the rows to Fixed at CellHeight.
void TLogTableView::SetCellAutoHeight(bool on)
{
    if (on == m_cellAutoHeight)
        return;
    m_cellAutoHeight = on;
    // Word wrap is what lets resizeRowToContents give long text a taller row.
    setWordWrap(on);
    if (on) {
        m_indicator->setSectionResizeMode(QHeaderView::Interactive);
        ScheduleFitVisibleRows();
    } else {
        m_indicator->setSectionResizeMode(QHeaderView::Fixed);
        SetRowHeight(CellHeight);
    }
}

// Folds any number of triggers in one event-loop turn into a single FitVisibleRows; the flag stays
// set until that call runs.
void TLogTableView::ScheduleFitVisibleRows()
{
    if (!m_cellAutoHeight || m_fitScheduled)
        return;
    m_fitScheduled = true;
    // A 0 ms timer runs once control returns to the event loop, after the signal that triggered it
    // has been handled.
    QTimer::singleShot(0, this, &TLogTableView::FitVisibleRows);
}

void TLogTableView::FitVisibleRows()
{
    // The flag is cleared first, so any trigger from here on schedules a fresh pass.
    m_fitScheduled = false;
    if (!m_cellAutoHeight || !model())
        return;
    // Only the rows on screen are measured; the others keep their height until
    // they are scrolled into view.
    const int rows = model()->rowCount(rootIndex());
    const int height = viewport()->height();
    // The loop starts at the row under the viewport's top; rowAt gives -1 on an empty view, which
    // ends the loop at once. It stops at the first row whose top is below the viewport, and each
    // resize shifts the rows after it. Example: in a 300-pixel viewport, if each row grows from 17
    // to 34 pixels, nine rows are measured (tops 0 to 272) instead of eighteen.
    for (int row = rowAt(0); row >= 0 && row < rows && rowViewportPosition(row) < height; ++row)
        resizeRowToContents(row);
}

void TLogTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The message is painted over the table only when there is no model or no row under the root.
    if (model() && model()->rowCount(rootIndex()) > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    // Busy text, when set, replaces the usual empty message.
    painter.drawText(viewport()->rect(), Qt::AlignCenter, m_busyText.isEmpty() ? EmptyText() : m_busyText);
}

void TLogTableView::SetBusyText(const QString& text)
{
    // Equal text skips the repaint. Any change repaints, but the text only shows while the table
    // has no rows.
    if (text == m_busyText)
        return;
    m_busyText = text;
    viewport()->update();
}

void TLogTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A taller view shows rows that were never measured.
    ScheduleFitVisibleRows();
}

int TLogTableView::KeyTargetRow(const QKeyEvent* event)
{
    // An empty table claims no key, so Qt handles them all.
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows == 0)
        return -1;
    // The keypad flag is masked off, so keypad Home/End/PageUp/PageDown count the same as the main
    // keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl =
        modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Home:
        // Ctrl+Home and Ctrl+End match with or without Shift; Shift then decides in keyPressEvent
        // whether to extend.
        return ctrl ? 0 : -1;
    case Qt::Key_End:
        return ctrl ? rows - 1 : -1;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        if (modifiers != Qt::ShiftModifier)
            return -1;
        const QModelIndex to =
            moveCursor(event->key() == Qt::Key_PageDown ? MovePageDown : MovePageUp, Qt::NoModifier);
        return to.isValid() ? to.row() : -1;
    }
    default:
        return -1;
    }
}

// Accepting ShortcutOverride makes Qt deliver the key to this view as a KeyPress instead of firing
// a shortcut. The keys claimed are the same ones keyPressEvent handles itself.
bool TLogTableView::event(QEvent* event)
{
    // These keys belong to the table while it has the focus, whatever
    // window-wide shortcut may want them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::SelectAll) || KeyTargetRow(key) >= 0) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void TLogTableView::keyPressEvent(QKeyEvent* event)
{
    // Select-all becomes one whole-row range from the first row to the last. With no rows, the key
    // is still consumed.
    if (event->matches(QKeySequence::SelectAll)) {
        const int rows = model() ? model()->rowCount(rootIndex()) : 0;
        if (rows > 0)
            SelectRows(0, rows - 1);
        event->accept();
        return;
    }
    const int row = KeyTargetRow(event);
    if (row < 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Shift in the event decides between moving the cursor and extending the selection.
    MoveToRow(row, event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

// Without extend, the cursor jumps and the selection becomes that one cell. With extend, the
// selection becomes whole rows between the anchor row and the target. Example: anchor on row 10,
// then Shift+Ctrl+Home selects rows 0..10 with the cursor on row 0.
void TLogTableView::MoveToRow(int row, bool extend)
{
    const QModelIndex current = currentIndex();
    // With no current cell, the column at the header viewport's left edge is used. An empty header
    // gives -1, which is clamped to column 0.
    int column = current.isValid() ? current.column() : horizontalHeader()->logicalIndexAt(0);
    column = std::max(column, 0);
    const QModelIndex target = model()->index(row, column, rootIndex());
    if (!extend) {
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target);
        return;
    }
    // A missing anchor, or one whose row was removed (the persistent index turns invalid), is
    // taken from the current cell, or else from the target.
    if (!m_anchor.isValid())
        m_anchor = current.isValid() ? current : target;
    const int anchor = m_anchor.row();
    {
        // m_extending keeps currentChanged from moving the anchor. NoUpdate moves the cursor
        // without touching the selection, and the rollback resets the flag when the block ends.
        const QScopedValueRollback extending(m_extending, true);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    }
    SelectRows(std::min(anchor, row), std::max(anchor, row));
    scrollTo(target);
}

void TLogTableView::SelectRows(int top, int bottom)
{
    // A missing model, a negative top or a bottom above top is ignored.
    if (!model() || top < 0 || bottom < top)
        return;
    const int lastColumn = model()->columnCount(rootIndex()) - 1;
    selectionModel()->select(
        QItemSelection(model()->index(top, 0, rootIndex()), model()->index(bottom, lastColumn, rootIndex())),
        QItemSelectionModel::ClearAndSelect);
}

void TLogTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // This runs for every cursor change, including Qt's own keys and clicks. Shift is read from
    // the app-wide modifier state at that moment.
    QTableView::currentChanged(current, previous);
    // A move with Shift held extends from where the anchor is; any other
    // move sets it.
    if (!m_extending && !(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier))
        m_anchor = current;
}

void TLogTableView::wheelEvent(QWheelEvent* event)
{
    // The signal is emitted before the base class scrolls the view.
    Q_EMIT WheelTurned();
    QTableView::wheelEvent(event);
}

void TLogTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The index is read before the base handler runs and kept persistent, so it tracks row changes
    // the double-click causes. If that row is removed, the index turns invalid and no signal is
    // sent.
    const QPersistentModelIndex index = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        Q_EMIT CellDoubleClicked(index);
}
