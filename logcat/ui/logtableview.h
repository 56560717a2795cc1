#pragma once

#include <QHeaderView>
#include <QTableView>

class TLogTableIndicator;

// The log table's column header. It draws the sort mark itself, the same in
// every look: ▲ for ascending, ▼ for descending, at the right end of the
// section (Qt's styles disagree, and some show ▼ for ascending). The sort
// state is QHeaderView's own (setSortIndicator); isSortIndicatorShown() stays
// false so that the style draws none.
class TLogTableHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TLogTableHeader(QWidget* parent = nullptr);
    // The width the mark takes at a section's right end, margins included.
    static constexpr int SortMarkRoom = 14;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// The log table's view: read-only, several rows or a block of cells may be
// selected, no grid lines, cut-off text ends with an ellipsis, 50-pixel
// indicator column with the row numbers, fixed row height. Built to stay fast
// with millions of rows: rows all share one height (the vertical header is
// Fixed), nothing is ever sized to its contents across all rows.
//
// A click on a column header selects nothing: it is reported (HeaderClicked)
// for sorting, and the header shows the sort indicator that is set on it.
//
// Keys that select whole rows, as in any table: Shift+Ctrl+End / Home from
// the selection's anchor (the row the cursor was on before Shift) to the last
// / first row, Shift+PageDown / PageUp a page further, Ctrl+A every row.
// Ctrl+Home / End keep the current column.
//
// Row height: 17 pixels from the start. Switching cell auto height off sets
// the cells' own 15 pixels; switching it on wraps text and sizes the rows in
// view to their content as they come into view.
class TLogTableView : public QTableView
{
    Q_OBJECT
public:
    static constexpr int InitialRowHeight = 17;
    static constexpr int CellHeight = 15;

    explicit TLogTableView(QWidget* parent = nullptr);

    // Also applies the default column widths.
    void setModel(QAbstractItemModel* model) override;
    void ApplyDefaultColumnWidths();

    void SetCellAutoHeight(bool on);
    bool CellAutoHeight() const { return m_cellAutoHeight; }

    TLogTableIndicator* Indicator() const { return m_indicator; }
    // Sets a column header of another kind, wired as the first one.
    void SetHorizontalHeader(QHeaderView* header);
    static QString EmptyText();
    // Selects rows top..bottom whole, in place of any selection (one range).
    void SelectRows(int top, int bottom);
    // What an empty view says in place of EmptyText() while work that will
    // fill it runs ("불러오는 중…" while a file loads); empty for the usual.
    void SetBusyText(const QString& text);
    QString BusyText() const { return m_busyText; }

Q_SIGNALS:
    void WheelTurned();
    // Left button only, on a data cell.
    void CellDoubleClicked(const QModelIndex& index);
    // A click on a column header (the logical column).
    void HeaderClicked(int column);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void WireHorizontalHeader();
    void SetRowHeight(int height);
    void ScheduleFitVisibleRows();
    void FitVisibleRows();
    // The row a key of ours moves to, or -1 for a key Qt handles.
    int KeyTargetRow(const QKeyEvent* event);
    void MoveToRow(int row, bool extend);

    TLogTableIndicator* m_indicator;
    bool m_cellAutoHeight = false;
    bool m_fitScheduled = false;
    QString m_busyText;
    QPersistentModelIndex m_anchor; // where a Shift selection starts
    bool m_extending = false;
    QMetaObject::Connection m_rowsInserted;
    QMetaObject::Connection m_modelReset;
    QMetaObject::Connection m_headerClicked;
};
