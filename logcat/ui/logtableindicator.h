#pragma once

#include <QColor>
#include <QHeaderView>

// The indicator column at the left of the log table: a fixed-width vertical
// header that numbers the rows by their position in the view (1 for the first
// visible row), not by recid, so the numbers follow filtering and deletion.
// Rows that are neither current nor selected are drawn as a plain header cell
// in the button-face colour with the number centred; the current row and rows
// with a selected cell are drawn highlighted. Paints only the visible
// sections and never measures rows, so its cost does not grow with the rows.
// A row whose record begins a crash (the model's CrashStartRole) carries a
// red mark at its left edge.
class TLogTableIndicator : public QHeaderView
{
    Q_OBJECT
public:
    static constexpr int Width = 50;
    static constexpr int CrashMarkWidth = 5;
    static QColor CrashMarkColour();

    explicit TLogTableIndicator(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
