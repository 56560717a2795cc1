/*
 * Lays out the log table's columns and provides the ribbon commands and the column chooser that
 * drive them. m_widths holds one preferred width per field, and LayoutColumns turns it into the
 * drawn section sizes. With auto width on, the shown columns share the viewport in proportion to
 * those widths. With it off, each column keeps its width and the text column takes whatever is
 * left. User drags arrive through SectionResized and change m_widths. Resizes the code makes
 * itself run with m_laying set, so they are not taken as user drags. The host reads and stores the
 * chooser bits, the widths string and both switches.
 */
#include "logcat/ui/columns.h"

#include "shell/command.h"
#include "shell/glyphs.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"
#include "logcat/ui/celldelegate.h"
#include "logcat/ui/checkcombobox.h"
#include "logcat/ui/columnshost.h"
#include "logcat/ui/headerfilterbuttons.h"
#include "logcat/ui/logtableview.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStyle>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace {

const QString SelectColumnHint = QStringLiteral("표시할 컬럼을 선택합니다.");

// Width of the widest line of a text in a font.
qreal WidestLine(const QFontMetricsF& metrics, const QString& text)
{
    qreal widest = 0;
    qsizetype start = 0;
    // The loop runs one step past the end so the last line is measured too. For example,
    // "ab\ncdef" measures "ab" at the newline and "cdef" at the end.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i) == QLatin1Char('\n') || text.at(i) == QChar::LineSeparator) {
            widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, i - start)));
            start = i + 1;
        }
    }
    return widest;
}

} // namespace

TColumns::TColumns(TLogTableView* view, IColumnsHost* host, QObject* parent)
    : QObject(parent), m_view(view), m_host(host)
{
    Q_ASSERT(view && host);
    QHeaderView* header = m_view->horizontalHeader();
    // The text column's filling is done here, so that it can also be wider
    // than what is left of the view.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(MinimumWidth);
    // Starting widths are the header's current section sizes, raised to MinimumWidth.
    for (int column = 0; column < LogFieldCount; ++column)
        m_widths[size_t(column)] = std::max(header->sectionSize(column), int(MinimumWidth));

    // CreateSelector must run before InitSelectColumnDefalut and ApplySelectColumn, because both
    // read m_selectBox.
    CreateActions();
    CreateSelector();
    InitSelectColumnDefalut();
    ApplySelectColumn();

    // Connected only after the first layout, so the sizes set up to this point never go through
    // SectionResized.
    connect(header, &QHeaderView::sectionResized, this, &TColumns::SectionResized);
    // A resize of the viewport changes the room the columns share, so eventFilter lays them out
    // again.
    m_view->viewport()->installEventFilter(this);
}

TColumns::~TColumns() = default;

TCheckComboBox* TColumns::cxBarSelectColumn() const
{
    return m_selectBox;
}

void TColumns::CreateActions()
{
    actCustomApplyBestFit = CreateCommand(this, "actCustomApplyBestFit", QStringLiteral("컬럼 최적화"),
                                          QStringLiteral("그리드의 컬럼 넓이를 최적화 합니다."), "best-fit");
    connect(actCustomApplyBestFit, &QAction::triggered, this, &TColumns::actCustomApplyBestFitExecute);

    actColumnAutoWidth = CreateCommand(this, "actColumnAutoWidth", QStringLiteral("셀넓이자동"),
                                       QStringLiteral("셀넓이를 자동으로 창 크기에 맞게 조절합니다."),
                                       "column-auto-width", {}, true);
    connect(actColumnAutoWidth, &QAction::triggered, this, &TColumns::actColumnAutoWidthExecute);

    actCellAutoHeight = CreateCommand(this, "actCellAutoHeight", QStringLiteral("셀높이자동"),
                                      QStringLiteral("셀 내용에 따라 높이가 자동으로 변합니다."), "cell-auto-height",
                                      {}, true);
    connect(actCellAutoHeight, &QAction::triggered, this, &TColumns::actCellAutoHeightExecute);
}

void TColumns::CreateSelector()
{
    // The row becomes the default widget of m_selectAction below, and the action owns it from then
    // on.
    auto* row = new QWidget;
    row->setToolTip(SelectColumnHint);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(3, 1, 2, 1);
    layout->setSpacing(4);
    auto* glyph = new QLabel(row);
    glyph->setPixmap(TGlyphs::Icon(QStringLiteral("columns")).pixmap(16, 16));
    layout->addWidget(glyph);
    layout->addWidget(new QLabel(QStringLiteral("컬럼"), row));
    m_selectBox = new TCheckComboBox(row);
    m_selectBox->setObjectName(QStringLiteral("cxBarSelectColumn"));
    m_selectBox->setFixedWidth(54);
    m_selectBox->setToolTip(SelectColumnHint);
    layout->addWidget(m_selectBox);
    // Ticking items only changes the box's value; columns are hidden or shown, and the choice
    // saved, once the list closes.
    connect(m_selectBox, &TCheckComboBox::CloseUp, this, &TColumns::cxBarSelectColumnPropertiesCloseUp);

    m_selectAction = new QWidgetAction(this);
    m_selectAction->setObjectName(QStringLiteral("cxBarSelectColumnItem"));
    m_selectAction->setText(QStringLiteral("컬럼"));
    m_selectAction->setToolTip(SelectColumnHint);
    m_selectAction->setDefaultWidget(row);
}

void TColumns::InitSelectColumnDefalut()
{
    if (!m_selectBox)
        return;
    m_selectBox->ClearItems();
    // Item i's bit is also view column i, because ApplySelectColumn hides column i when bit i is
    // clear. The order here must therefore match the column order.
    static const char* const Items[SelectableColumns][2] = {
        {"I", "RecId"}, {"L", "Level"}, {"D", "Time"}, {"P", "Pid"}, {"A", "App"}, {"T", "Tag"},
    };
    for (const auto& item : Items)
        m_selectBox->AddCheckItem(QString::fromLatin1(item[0]), QString::fromLatin1(item[1]));
    m_selectBox->SetEditValue(QString::number(DefaultSelectColumn));
}

void TColumns::LoadSettings()
{
    TRACE_SCOPE("TColumns::LoadSettings");
    const QString selectColumn = m_host->SelectColumn();
    // An empty stored value keeps the default ticks set by InitSelectColumnDefalut.
    if (!selectColumn.isEmpty() && m_selectBox)
        m_selectBox->SetEditValue(selectColumn);
    // The hidden state is applied before the widths, so LayoutColumns in LoadTableViewColumnWidth
    // already knows which sections are shown. A failed width load only raises an alert, and
    // loading goes on.
    ApplySelectColumn();
    const QString widths = m_host->ColumnWidth();
    if (!widths.isEmpty())
        LoadTableViewColumnWidth(widths);
    actColumnAutoWidth->setChecked(m_host->ColumnAutoWidth());
    ApplyColumnAutoWidth(actColumnAutoWidth->isChecked());
    actCellAutoHeight->setChecked(m_host->CellAutoHeight());
    // Off leaves the view's start-up row height alone.
    m_view->SetCellAutoHeight(actCellAutoHeight->isChecked());
}

void TColumns::SaveSettings()
{
    // The value is the chooser's ticked bits. For example, ticking Level and Time stores "6".
    m_host->SetSelectColumn(QString::number(SelectColumnValue()));
    m_host->SetColumnWidth(SaveTableViewColumnWidth());
    m_host->SetColumnAutoWidth(actColumnAutoWidth->isChecked());
    m_host->SetCellAutoHeight(actCellAutoHeight->isChecked());
}

int TColumns::SelectColumnValue() const
{
    int value = 0;
    if (m_selectBox)
        for (int i = 0; i < SelectableColumns; ++i)
            if (m_selectBox->IsChecked(i))
                value |= 1 << i;
    return value;
}

void TColumns::cxBarSelectColumnPropertiesCloseUp()
{
    TRACE_SCOPE("cxBarSelectColumnPropertiesCloseUp");
    const auto wait = TWaitCursor::Show();
    ProcessPendingMessages();
    ApplySelectColumn();
    SaveSettings();
}

void TColumns::ApplySelectColumn()
{
    const int value = SelectColumnValue();
    {
        // Hiding or showing a section resizes it to or from 0. m_laying keeps SectionResized from
        // taking that as a user drag.
        const QScopedValueRollback laying(m_laying, true);
        for (int column = 0; column < SelectableColumns; ++column)
            m_view->setColumnHidden(column, (value & (1 << column)) == 0);
        // The text column has no item in the chooser and is always shown.
        m_view->setColumnHidden(int(LogField::Text), false);
    }
    // Runs after m_laying has been restored; LayoutColumns sets the flag again itself.
    LayoutColumns();
}

bool TColumns::LoadTableViewColumnWidth(const QString& text)
{
    TRACE_SCOPE("LoadTableViewColumnWidth");
    const QStringList parts = text.split(QLatin1Char(','));
    // Parsing goes into a local array, so a bad string leaves m_widths untouched.
    std::array<int, LogFieldCount> widths{};
    bool valid = parts.size() == LogFieldCount;
    // The loop stops at the first part that is not a number. A count other than LogFieldCount
    // fails before any part is read.
    for (qsizetype i = 0; valid && i < parts.size(); ++i) {
        // A part that is not a number is as wrong as a missing one; it must
        // not stop the rest of the settings from loading.
        const int width = parts[i].trimmed().toInt(&valid);
        // An out-of-range number is not an error: it is clamped, so 0 becomes MinimumWidth.
        widths[size_t(i)] = std::clamp(width, int(MinimumWidth), int(MaximumWidth));
    }
    if (!valid) {
        m_host->ShowAlert(QStringLiteral("값 오류"), QStringLiteral("컬럼 넓이 값이 틀립니다. 무시합니다."));
        return false;
    }
    m_widths = widths;
    LayoutColumns();
    return true;
}

QString TColumns::SaveTableViewColumnWidth() const
{
    QStringList parts;
    // Saves the preferred widths rather than the drawn section sizes, so reloading in auto width
    // mode gives the same proportions.
    for (int width : m_widths)
        parts << QString::number(width);
    return parts.join(QLatin1Char(','));
}

void TColumns::actCustomApplyBestFitExecute()
{
    TRACE_SCOPE("actCustomApplyBestFitExecute");
    const auto wait = TWaitCursor::Show();
    ProcessPendingMessages();
    // Without auto width, every column, text included, is refitted. With auto width, only the
    // preferred widths of the other columns change, and LayoutColumns then rescales them to fill
    // the view.
    if (!m_autoWidth) {
        CustomApplyBestFit();
    } else {
        const std::array<int, LogFieldCount> fit = ContentWidths();
        auto width = [this](LogField field) -> int& { return m_widths[size_t(field)]; };
        auto fitted = [&fit](LogField field) { return fit[size_t(field)]; };
        // RecId, Pid, App and Tag get their measured width plus 10. Level and Time get fixed
        // widths.
        width(LogField::RecId) = fitted(LogField::RecId) + 10;
        width(LogField::Level) = 10;
        width(LogField::Time) = 130;
        for (LogField field : {LogField::Pid, LogField::App, LogField::Tag})
            width(field) = fitted(field) + 10;
        // No caption is cut: the header's buttons take room beside it.
        for (int column = 0; column < LogFieldCount; ++column)
            if (column != int(LogField::Text))
                m_widths[size_t(column)] = std::max(m_widths[size_t(column)], CaptionWidth(column));
        // The text column keeps its width: it takes up what the view has left.
        LayoutColumns();
    }
    // Both branches end by storing the new widths.
    SaveSettings();
}

void TColumns::CustomApplyBestFit()
{
    TRACE_SCOPE("CustomApplyBestFit");
    // Every column starts from its measured content. Level and Time are then set to fixed widths,
    // the text column keeps its measured width, and the rest get 10 more.
    m_widths = ContentWidths();
    for (int column = 0; column < LogFieldCount; ++column) {
        int& width = m_widths[size_t(column)];
        switch (LogField(column)) {
        case LogField::Text:
            break;
        case LogField::Level:
            width = 20;
            break;
        case LogField::Time:
            width = 122;
            break;
        default:
            width += 10;
            break;
        }
    }
    int& text = m_widths[size_t(LogField::Text)];
    // A text column sized to its widest sampled message is capped at BestFitTextLimit. In manual
    // mode, LayoutColumns can still draw it wider to fill the view.
    text = std::min(text, int(BestFitTextLimit));
    // No caption is cut: the header's buttons take room beside it.
    for (int column = 0; column < LogFieldCount; ++column)
        m_widths[size_t(column)] = std::max(m_widths[size_t(column)], CaptionWidth(column));
    // The caption minimum above applies to the text column too, so a short text column never cuts
    // its caption.
    LayoutColumns();
}

void TColumns::actColumnAutoWidthExecute()
{
    TRACE_SCOPE("actColumnAutoWidthExecute");
    // Reads the action's checked state, which the trigger has already switched.
    ApplyColumnAutoWidth(actColumnAutoWidth->isChecked());
    m_view->viewport()->update();
    ProcessPendingMessages();
    SaveSettings();
}

void TColumns::actCellAutoHeightExecute()
{
    TRACE_SCOPE("actCellAutoHeightExecute");
    m_view->SetCellAutoHeight(actCellAutoHeight->isChecked());
    ProcessPendingMessages();
    SaveSettings();
}

void TColumns::ApplyColumnAutoWidth(bool on)
{
    m_autoWidth = on;
    LayoutColumns();
}

int TColumns::CellMargin() const
{
    // What the item views keep free at each side of a cell's text.
    return m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
}

int TColumns::RecIdMinimumWidth() const
{
    const QFontMetricsF metrics(m_view->font());
    qreal digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    // Leaves room for seven of the widest digit plus both cell margins. For example, a 7.2 px
    // digit and a margin of 3 give ceil(50.4) + 6 + 1 = 58.
    return int(std::ceil(7 * digit)) + 2 * CellMargin() + 1;
}

int TColumns::LowestWidth(int column) const
{
    // LayoutColumns and SectionResized never make a column narrower than this. For RecId, the
    // floor is the larger of MinimumWidth and the seven-digit width.
    return column == int(LogField::RecId) ? std::max(int(MinimumWidth), RecIdMinimumWidth()) : int(MinimumWidth);
}

int TColumns::CaptionWidth(int column) const
{
    const QHeaderView* header = m_view->horizontalHeader();
    const QAbstractItemModel* model = m_view->model();
    // Without a model there is no caption to measure.
    if (!model)
        return int(MinimumWidth);
    const QString caption = model->headerData(column, Qt::Horizontal).toString();
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int text = QFontMetrics(header->font()).horizontalAdvance(caption) + margin + 4;
    // The style's own measure where it has one (a hidden section has none).
    if (!header->isSectionHidden(column))
        text = std::max(text, header->sectionSizeHint(column));
    // Adds room for the header's filter button and sort mark to the caption's own width.
    return text + THeaderFilterButtons::ButtonRoom + THeaderFilterButtons::SortMarkRoom;
}

std::vector<int> TColumns::MeasuredRows() const
{
    const QAbstractItemModel* model = m_view->model();
    const int rows = model ? model->rowCount(m_view->rootIndex()) : 0;
    std::vector<int> measured;
    if (rows <= 0)
        return measured;
    // The visible rows are measured first, capped at SampleRows. When the rows end above the
    // viewport's bottom, rowAt returns -1 and the last model row is used instead.
    int first = std::max(m_view->rowAt(0), 0);
    int last = m_view->rowAt(std::max(m_view->viewport()->height() - 1, 0));
    if (last < 0)
        last = rows - 1;
    // A very tall view (rows of one pixel) must not turn into a full scan either.
    last = std::min(last, first + SampleRows - 1);
    // Besides the visible rows, samples the first and last edge rows and spread evenly spaced rows
    // between them. With SampleRows 50 and 1000 rows, edge is 10, spread is 30, and the middle
    // samples are 10, 42, 75, …, 957.
    const int edge = SampleRows / 5;
    const int spread = SampleRows - 2 * edge;
    measured.reserve(size_t(last - first + 1 + SampleRows));
    for (int row = first; row <= last; ++row)
        measured.push_back(row);
    for (int row = 0; row < std::min(edge, rows); ++row)
        measured.push_back(row);
    for (int row = std::max(rows - edge, 0); row < rows; ++row)
        measured.push_back(row);
    if (rows > 2 * edge)
        for (int i = 0; i < spread; ++i)
            measured.push_back(edge + int(qint64(rows - 2 * edge) * i / spread));
    // The groups overlap (for example, when the view shows the top rows, or when rows ≤ 2·edge).
    // Sorting and removing duplicates measures each row once.
    std::sort(measured.begin(), measured.end());
    measured.erase(std::unique(measured.begin(), measured.end()), measured.end());
    return measured;
}

std::array<int, LogFieldCount> TColumns::ContentWidths() const
{
    QHeaderView* header = m_view->horizontalHeader();
    const QAbstractItemModel* model = m_view->model();
    const QFontMetricsF cells(m_view->font());
    const QFontMetrics captions(header->font());
    // The same cell margin as CellMargin on both sides, plus one pixel.
    const int margin = 2 * CellMargin() + 1;
    const int headerMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);

    std::array<qreal, LogFieldCount> widest{};
    if (model) {
        for (int row : MeasuredRows())
            for (int column = 0; column < LogFieldCount; ++column) {
                // Text is measured through ShownText, as the delegate draws it, so a message of a
                // megabyte costs no more than 4000 characters.
                const QString text = model->index(row, column, m_view->rootIndex()).data().toString();
                widest[size_t(column)] =
                    std::max(widest[size_t(column)], WidestLine(cells, TCellDelegate::ShownText(text)));
            }
    }
    std::array<int, LogFieldCount> widths{};
    for (int column = 0; column < LogFieldCount; ++column) {
        // The widest sampled line of the column, rounded up, plus the cell margins. An empty
        // column is just the margins, and the caption and MinimumWidth raise it from there.
        int width = int(std::ceil(widest[size_t(column)])) + margin;
        // A hidden section has no size hint of its own.
        int caption = header->isSectionHidden(column) ? 0 : header->sectionSizeHint(column);
        if (caption <= 0 && model)
            caption = captions.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString()) +
                      headerMargin + 2;
        // The caption stays readable beside the column's filter button and
        // its sort mark.
        width = std::max({width, caption + THeaderFilterButtons::ButtonRoom, CaptionWidth(column)});
        if (column == int(LogField::RecId))
            width = std::max(width, RecIdMinimumWidth());
        // Clamped to the same bounds that LoadTableViewColumnWidth enforces.
        widths[size_t(column)] = std::clamp(width, int(MinimumWidth), int(MaximumWidth));
    }
    return widths;
}

void TColumns::LayoutColumns()
{
    QHeaderView* header = m_view->horizontalHeader();
    // Only as many columns as both the header and LogFieldCount have are laid out.
    const int count = std::min(header->count(), LogFieldCount);
    const int text = int(LogField::Text);
    const int available = m_view->viewport()->width();
    std::array<int, LogFieldCount> drawn = m_widths;

    // Each shown column gets its share of the viewport, floored. For example, with available 999
    // and widths 100, 200 and 700 (text), the shares are 99, 199 and 699. That uses 997, so the
    // text column gets 701.
    if (m_autoWidth) {
        qint64 total = 0;
        for (int column = 0; column < count; ++column)
            if (!header->isSectionHidden(column))
                total += m_widths[size_t(column)];
        // With nothing shown or a viewport of no width, the sections keep their current sizes.
        if (total <= 0 || available <= 0)
            return;
        int used = 0;
        int lastShown = -1;
        for (int column = 0; column < count; ++column) {
            if (header->isSectionHidden(column))
                continue;
            drawn[size_t(column)] = std::max({LowestWidth(column), column == text ? 0 : CaptionWidth(column),
                                              int(qint64(m_widths[size_t(column)]) * available / total)});
            used += drawn[size_t(column)];
            lastShown = column;
        }
        // Rounding leftovers go to the text column (or whichever shows last).
        const int taker = header->isSectionHidden(text) ? lastShown : text;
        drawn[size_t(taker)] = std::max(LowestWidth(taker), drawn[size_t(taker)] + available - used);
    } else if (count > text && !header->isSectionHidden(text)) {
        int others = 0;
        for (int column = 0; column < count; ++column)
            if (column != text && !header->isSectionHidden(column))
                others += m_widths[size_t(column)];
        // The text column fills what the others leave, but is never narrower than its own width.
        // With a viewport of 1000 and others totalling 400, a stored 300 draws as 600, and a
        // stored 800 stays 800.
        drawn[size_t(text)] = std::max(m_widths[size_t(text)], available - others);
    }

    // The sizes set below must not reach SectionResized. Sections that already have the right size
    // are skipped.
    const QScopedValueRollback laying(m_laying, true);
    for (int column = 0; column < count; ++column)
        if (!header->isSectionHidden(column) && header->sectionSize(column) != drawn[size_t(column)])
            header->resizeSection(column, drawn[size_t(column)]);
}

void TColumns::SectionResized(int column, int oldSize, int newSize)
{
    // Skips resizes made by the code itself, columns outside the fields, and any hidden section.
    QHeaderView* header = m_view->horizontalHeader();
    // Sections hidden or shown by someone else report a size of 0.
    if (m_laying || column < 0 || column >= LogFieldCount || oldSize == 0 || newSize == 0 ||
        header->isSectionHidden(column))
        return;
    if (!m_autoWidth) {
        // In manual mode, the dragged width becomes the stored one. The relayout then re-fills the
        // text column.
        m_widths[size_t(column)] = newSize;
        LayoutColumns();
        return;
    }
    // Auto width: the border moves between this column and the next one
    // shown, so the row still fills the view.
    int next = -1;
    // The neighbour is found in visual order, because the header's sections may have been moved.
    for (int visual = header->visualIndex(column) + 1; visual < header->count(); ++visual) {
        const int candidate = header->logicalIndex(visual);
        if (!header->isSectionHidden(candidate)) {
            next = candidate;
            break;
        }
    }
    // Dragging the last shown column changes no stored width, so the relayout puts it back to its
    // share.
    if (next < 0 || next >= LogFieldCount) {
        LayoutColumns();
        return;
    }
    const int nextSize = header->sectionSize(next);
    // The drag goes only as far as the neighbour can shrink. For example, 100 → 160 with a
    // neighbour of 80 whose lowest width is 30 gives a delta of 50: the sizes become 150 and 30. A
    // narrowing drag gives a negative delta and widens the neighbour.
    const int delta = std::min(newSize - oldSize, nextSize - LowestWidth(next));
    {
        const QScopedValueRollback laying(m_laying, true);
        header->resizeSection(column, oldSize + delta);
        header->resizeSection(next, nextSize - delta);
    }
    // All shown sizes become the new preferred widths, so the next proportional layout keeps the
    // user's split.
    for (int shown = 0; shown < LogFieldCount; ++shown)
        if (!header->isSectionHidden(shown))
            m_widths[size_t(shown)] = std::max(int(MinimumWidth), header->sectionSize(shown));
    LayoutColumns();
}

bool TColumns::eventFilter(QObject* watched, QEvent* event)
{
    // Skipped while the code is laying out, so a resize it causes itself does not start a second
    // layout. The event is still passed on.
    if (event->type() == QEvent::Resize && watched == m_view->viewport() && !m_laying)
        LayoutColumns();
    return QObject::eventFilter(watched, event);
}
