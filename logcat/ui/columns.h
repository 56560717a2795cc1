#pragma once

#include "logcat/logrecord.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <vector>

class IColumnsHost;
class QAction;
class QWidgetAction;
class TCheckComboBox;
class TLogTableView;

// Column management of the log table: which columns show (the column
// selector), their widths (best fit, the stored widths), columns that share
// out the view's width (column auto width) and rows as tall as their text
// (cell auto height).
//
// Every column has a width of its own, which best fit and the stored widths
// set and which is what gets saved; hidden columns keep theirs. With column
// auto width on, the shown columns are drawn at those widths scaled so that
// together they fill the view, following its resizes; with it off they are
// drawn at their widths and the text column fills what is left, never
// narrower than its own width (wider content scrolls).
//
// Main thread only. The view and the host are not owned and must outlive this
// object; the selector's row is owned by SelectColumnAction() and lives where
// the ribbon puts it.
class TColumns : public QObject
{
    Q_OBJECT
public:
    // Selector items are the columns RecId .. Tag, item i = bit i of the value;
    // the text column is not in the list and always shows.
    static constexpr int SelectableColumns = 6;
    // Everything but RecId and Time.
    static constexpr int DefaultSelectColumn = 58;
    static constexpr int MinimumWidth = 10;
    static constexpr int MaximumWidth = 32767;
    static constexpr int BestFitTextLimit = 800;
    // Rows measured by best fit besides those in view: the first, the last and
    // some spread over the rest, so that a million rows cost no more than a few.
    static constexpr int SampleRows = 500;

    TColumns(TLogTableView* view, IColumnsHost* host, QObject* parent = nullptr);
    ~TColumns() override;

    QAction* actCustomApplyBestFit = nullptr;
    QAction* actColumnAutoWidth = nullptr;
    QAction* actCellAutoHeight = nullptr;

    // The selector's ribbon row: glyph, caption and the box.
    QWidgetAction* SelectColumnAction() const { return m_selectAction; }
    // The box; null once whoever holds the row deleted it.
    TCheckComboBox* cxBarSelectColumn() const;

    // Fills the selector (short name, description) and ticks the default columns.
    void InitSelectColumnDefalut();

    // Applies the host's SelectColumn (when set), ColumnWidth (when set),
    // ColumnAutoWidth and CellAutoHeight.
    void LoadSettings();
    // Writes the four values back to the host.
    void SaveSettings();

    // The selector's list closed: its value becomes the shown columns.
    void cxBarSelectColumnPropertiesCloseUp();
    // The shown columns as the selector's value (bit i = item i ticked).
    int SelectColumnValue() const;

    // Seven decimal widths joined by ',' in field order. Anything else (another
    // count, a part that is not an integer) changes nothing and raises the
    // alert "값 오류"; returns whether the widths were taken.
    bool LoadTableViewColumnWidth(const QString& text);
    QString SaveTableViewColumnWidth() const;

    void actCustomApplyBestFitExecute();
    // Best fit with column auto width off.
    void CustomApplyBestFit();
    void actColumnAutoWidthExecute();
    void actCellAutoHeightExecute();

    // A column's own width (see above), not the drawn one.
    int ColumnWidth(LogField field) const { return m_widths[size_t(field)]; }
    bool IsColumnAutoWidth() const { return m_autoWidth; }

    // Widths that show the header and the measured cells of each column
    // uncut; RecId has room for seven digits at least.
    std::array<int, LogFieldCount> ContentWidths() const;
    // The rows best fit measures: those in view and a bounded sample, ascending.
    std::vector<int> MeasuredRows() const;
    // RecId narrower than this cuts a seven-digit id.
    int RecIdMinimumWidth() const;
    // The width that shows a column's caption in full beside the header's
    // filter button and sort mark; no rule of best fit goes below it.
    int CaptionWidth(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateSelector();
    void ApplySelectColumn();
    void ApplyColumnAutoWidth(bool on);
    // Draws the columns at their widths as the mode wants.
    void LayoutColumns();
    void SectionResized(int column, int oldSize, int newSize);
    int LowestWidth(int column) const;
    int CellMargin() const;

    TLogTableView* m_view;
    IColumnsHost* m_host;
    std::array<int, LogFieldCount> m_widths{};
    QWidgetAction* m_selectAction = nullptr;
    QPointer<TCheckComboBox> m_selectBox;
    bool m_autoWidth = false;
    // True while this class sizes or hides sections itself.
    bool m_laying = false;
};
