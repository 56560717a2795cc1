#pragma once

#include <QTableView>

class QHeaderView;
class TLogTableIndicator;

// The log table's view: read-only, several rows or a block of cells may be
// selected, no grid lines, cut-off text ends with an ellipsis, 50-pixel
// indicator column with the row numbers, fixed row height. Built to stay fast
// with millions of rows: rows all share one height (the vertical header is
// Fixed), nothing is ever sized to its contents across all rows.
//
// A click on a column header selects nothing: it is reported (HeaderClicked)
// for sorting, and the header shows the sort indicator that is set on it.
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

Q_SIGNALS:
    void WheelTurned();
    // Left button only, on a data cell.
    void CellDoubleClicked(const QModelIndex& index);
    // A click on a column header (the logical column).
    void HeaderClicked(int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void WireHorizontalHeader();
    void SetRowHeight(int height);
    void ScheduleFitVisibleRows();
    void FitVisibleRows();

    TLogTableIndicator* m_indicator;
    bool m_cellAutoHeight = false;
    bool m_fitScheduled = false;
    QMetaObject::Connection m_rowsInserted;
    QMetaObject::Connection m_modelReset;
    QMetaObject::Connection m_headerClicked;
};
