#include "logcat/ui/logtableview.h"

#include "shell/appfont.h"
#include "logcat/logrecord.h"
#include "logcat/ui/celldelegate.h"
#include "logcat/ui/headerfilterbuttons.h"
#include "logcat/ui/logtableindicator.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Widths in pixels by column (field order); 0 keeps the header's default.
constexpr int DefaultWidths[LogFieldCount] = {30, 0, 0, 47, 90, 99, 253};

} // namespace

TLogTableView::TLogTableView(QWidget* parent) : QTableView(parent), m_indicator(new TLogTableIndicator(this))
{
    setVerticalHeader(m_indicator);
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

    m_indicator->setMinimumSectionSize(1);
    m_indicator->setSectionResizeMode(QHeaderView::Fixed);
    SetRowHeight(InitialRowHeight);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TLogTableView::ScheduleFitVisibleRows);
    // Wrapped text needs other heights when its column gets wider or narrower.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TLogTableView::ScheduleFitVisibleRows);
}

QString TLogTableView::EmptyText()
{
    return QStringLiteral("<표시할 데이터가 없습니다.>");
}

void TLogTableView::SetHorizontalHeader(QHeaderView* header)
{
    const int section = horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder order = horizontalHeader()->sortIndicatorOrder();
    setHorizontalHeader(header);
    WireHorizontalHeader();
    header->setSortIndicator(section, order);
}

void TLogTableView::WireHorizontalHeader()
{
    QHeaderView* header = horizontalHeader();
    // QTableView selects a column when its header is pressed; here a click
    // sorts instead.
    disconnect(header, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    disconnect(header, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    disconnect(m_headerClicked);
    m_headerClicked = connect(header, &QHeaderView::sectionClicked, this, &TLogTableView::HeaderClicked);
}

void TLogTableView::setModel(QAbstractItemModel* newModel)
{
    disconnect(m_rowsInserted);
    disconnect(m_modelReset);
    QTableView::setModel(newModel);
    ApplyDefaultColumnWidths();
    if (newModel) {
        m_rowsInserted = connect(newModel, &QAbstractItemModel::rowsInserted, this,
                                 &TLogTableView::ScheduleFitVisibleRows);
        m_modelReset =
            connect(newModel, &QAbstractItemModel::modelReset, this, &TLogTableView::ScheduleFitVisibleRows);
    }
}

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
        if (width == 0) {
            const QString sample = column == int(LogField::Time) ? QStringLiteral("00-00 00:00:00.000")
                                                                   : QStringLiteral("W");
            width = cells.horizontalAdvance(sample) + Padding;
            // The caption stays readable beside the column's filter button.
            buttonRoom = THeaderFilterButtons::ButtonRoom;
        }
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
        const QSignalBlocker blocker(m_indicator);
        m_indicator->setDefaultSectionSize(height);
    }
    updateGeometries();
    viewport()->update();
}

void TLogTableView::SetCellAutoHeight(bool on)
{
    if (on == m_cellAutoHeight)
        return;
    m_cellAutoHeight = on;
    setWordWrap(on);
    if (on) {
        m_indicator->setSectionResizeMode(QHeaderView::Interactive);
        ScheduleFitVisibleRows();
    } else {
        m_indicator->setSectionResizeMode(QHeaderView::Fixed);
        SetRowHeight(CellHeight);
    }
}

void TLogTableView::ScheduleFitVisibleRows()
{
    if (!m_cellAutoHeight || m_fitScheduled)
        return;
    m_fitScheduled = true;
    QTimer::singleShot(0, this, &TLogTableView::FitVisibleRows);
}

void TLogTableView::FitVisibleRows()
{
    m_fitScheduled = false;
    if (!m_cellAutoHeight || !model())
        return;
    // Only the rows on screen are measured; the others keep their height until
    // they are scrolled into view.
    const int rows = model()->rowCount(rootIndex());
    const int height = viewport()->height();
    for (int row = rowAt(0); row >= 0 && row < rows && rowViewportPosition(row) < height; ++row)
        resizeRowToContents(row);
}

void TLogTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (model() && model()->rowCount(rootIndex()) > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, EmptyText());
}

void TLogTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A taller view shows rows that were never measured.
    ScheduleFitVisibleRows();
}

void TLogTableView::wheelEvent(QWheelEvent* event)
{
    Q_EMIT WheelTurned();
    QTableView::wheelEvent(event);
}

void TLogTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPersistentModelIndex index = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        Q_EMIT CellDoubleClicked(index);
}
