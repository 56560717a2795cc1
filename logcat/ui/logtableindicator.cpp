/*
 * Paints the row indicator: each visible section is drawn alone by paintSection, which numbers the
 * row by its view position and shades it from the view's selection model (selected first, then
 * current, else plain button face). It then overlays a crash mark when the model's CrashStartRole
 * is true for that row; sizeHint returns the fixed width without measuring labels.
 */
#include "logcat/ui/logtableindicator.h"

#include "logcat/ui/logtablemodel.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QStyleOptionHeader>

TLogTableIndicator::TLogTableIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    // A fixed width keeps the column from resizing as the row numbers grow longer.
    setFixedWidth(Width);
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize TLogTableIndicator::sizeHint() const
{
    // The base class measures the first and last sections' labels; the width
    // is fixed, so skip that work.
    return QSize(Width, defaultSectionSize());
}

void TLogTableIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = rect;
    opt.text = QString::number(logicalIndex + 1);
    opt.textAlignment = Qt::AlignCenter;

    const QItemSelectionModel* selection = selectionModel();
    // Both tests read the view's selection model, so the look follows the view; with no selection
    // model neither applies.
    const bool current = selection && selection->currentIndex().row() == logicalIndex;
    const bool selected = selection && selection->rowIntersectsSelection(logicalIndex, rootIndex());
    // States the base option set are cleared, so only the checks below decide the look.
    opt.state &= ~(QStyle::State_On | QStyle::State_Sunken | QStyle::State_MouseOver);
    // Selection wins over current: a selected current row gets the highlight colours, not the
    // sunken look.
    if (selected) {
        opt.state |= QStyle::State_On;
        opt.palette.setBrush(QPalette::Button, opt.palette.brush(QPalette::Highlight));
        opt.palette.setBrush(QPalette::Window, opt.palette.brush(QPalette::Highlight));
        opt.palette.setBrush(QPalette::ButtonText, opt.palette.brush(QPalette::HighlightedText));
    } else if (current) {
        opt.state |= QStyle::State_On | QStyle::State_Sunken;
    } else {
        opt.palette.setBrush(QPalette::Window, opt.palette.brush(QPalette::Button));
    }

    const QPointF oldOrigin = painter->brushOrigin();
    // Brush origin at the section's corner keeps patterned brushes aligned per cell; the old
    // origin is restored.
    painter->setBrushOrigin(rect.topLeft());
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->setBrushOrigin(oldOrigin);

    if (model() && model()->headerData(logicalIndex, Qt::Vertical, TLogTableModel::CrashStartRole).toBool()) {
        // The style may leave a clip of its own behind; the mark has its own.
        painter->save();
        painter->setClipRect(rect);
        painter->fillRect(QRect(rect.left() + 1, rect.top() + 1, CrashMarkWidth, rect.height() - 2),
                          CrashMarkColour());
        painter->restore();
    }
}

QColor TLogTableIndicator::CrashMarkColour()
{
    return QColor(220, 0, 0);
}
