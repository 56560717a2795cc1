/*
 * Ties a log table's filter criteria to the controls that edit them. These are a filter control in
 * a splitter beside the table, a panel above the rows, per-column drop-down buttons in the header,
 * and commands that add a condition from the current cell. Each change copies the table's
 * criteria, edits the copy and hands it to SetCriteria, which applies it on the table. The table's
 * CriteriaChanged signal then leads to TableViewDataControllerFilterChanged, which refreshes the
 * control, the panel and the header marks. A column's own conditions are the root entries that
 * touch only that column, and the drop-down and custom form replace them as one set. The host
 * supplies dialog parents, fonts, alerts and the saved filter string, panel width and visibility.
 */
#include "logcat/ui/tablefilter.h"

#include "shell/command.h"
#include "shell/glyphs.h"
#include "shell/localizer.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"
#include "base/text.h"
#include "logcat/filterfile.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"
#include "logcat/ui/customfilterform.h"
#include "logcat/ui/filterbuilderform.h"
#include "logcat/ui/filtercontrol.h"
#include "logcat/ui/filterpanel.h"
#include "logcat/ui/headerfilterbuttons.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtablemodel.h"
#include "logcat/ui/logtableview.h"
#include "logcat/ui/tablefilterhost.h"
#include "logcat/ui/texteditform.h"

#include <QAction>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Passed to DistinctValues as the cap for a column's drop-down list.
constexpr int DistinctValueCap = 1000;

QString AlertCaption()
{
    return QStringLiteral("필터");
}

// True when the group holds conditions and every one is on `column`.
bool OnlyOnColumn(const TFilterGroup& group, LogField column)
{
    // An empty group, even a nested one, makes the answer false, so a group holding only an empty
    // group does not count as the column's.
    if (group.items.empty())
        return false;
    for (const auto& entry : group.items) {
        if (const auto* item = std::get_if<TFilterItem>(&entry)) {
            if (item->column != column)
                return false;
        } else if (!OnlyOnColumn(std::get<TFilterGroup>(entry), column)) {
            return false;
        }
    }
    return true;
}

// This searches the tree at any depth, unlike IsColumnCondition. It marks a header whenever any
// condition names the column, even one inside a mixed group.
bool MentionsColumn(const TFilterGroup& group, LogField column)
{
    for (const auto& entry : group.items) {
        if (const auto* item = std::get_if<TFilterItem>(&entry)) {
            if (item->column == column)
                return true;
        } else if (MentionsColumn(std::get<TFilterGroup>(entry), column)) {
            return true;
        }
    }
    return false;
}

// The column's conditions are the root's items on it and the root's groups
// that hold nothing else (what the drop-down and the custom filter add).
bool IsColumnCondition(const std::variant<TFilterItem, TFilterGroup>& entry, LogField column)
{
    if (const auto* item = std::get_if<TFilterItem>(&entry))
        return item->column == column;
    return OnlyOnColumn(std::get<TFilterGroup>(entry), column);
}

// Takes the criteria by value and returns the copy without the column's root-level conditions.
// Mentions inside mixed groups stay, and the rest of the criteria is kept.
TFilterCriteria WithoutColumn(TFilterCriteria criteria, LogField column)
{
    std::erase_if(criteria.root.items, [column](const auto& entry) { return IsColumnCondition(entry, column); });
    return criteria;
}

// The pointers point into criteria.root.items and stay valid only while that object is alive and
// unchanged.
std::vector<const std::variant<TFilterItem, TFilterGroup>*> ColumnConditions(const TFilterCriteria& criteria,
                                                                           LogField column)
{
    std::vector<const std::variant<TFilterItem, TFilterGroup>*> found;
    for (const auto& entry : criteria.root.items)
        if (IsColumnCondition(entry, column))
            found.push_back(&entry);
    return found;
}

} // namespace

// Order matters here. The actions must exist before CreatePane wires the control to
// actApplyFilter. The final call brings the control, panel and header marks in line with criteria
// the table already holds.
TTableFilter::TTableFilter(TLogTable* table, ITableFilterHost* host, QObject* parent)
    : QObject(parent), m_table(table), m_host(host)
{
    Q_ASSERT(table && host);
    CreateActions();
    CreatePane();

    m_panel = new TFilterPanel;
    m_table->InsertAboveRows(m_panel);
    // Only the active flag changes; the conditions stay as they are.
    connect(m_panel, &TFilterPanel::ActiveToggled, this, [this](bool active) {
        TFilterCriteria criteria = m_table->Criteria();
        criteria.active = active;
        SetCriteria(criteria);
    });
    connect(m_panel, &TFilterPanel::CustomizeRequested, this, &TTableFilter::ShowFilterBuilder);

    m_headerButtons = new THeaderFilterButtons(m_table->View()->horizontalHeader());
    // The buttons report a section index, which ShowValueList checks against LogFieldCount.
    connect(m_headerButtons, &THeaderFilterButtons::DropDownRequested, this,
            [this](int section) { ShowValueList(section); });
    // The drop-down of the current cell's column, from the keyboard.
    auto* dropDown = new QAction(this);
    dropDown->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    // This context limits Alt+Down to the table view and its children.
    dropDown->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_table->View()->addAction(dropDown);
    connect(dropDown, &QAction::triggered, this, [this] {
        const int column = m_table->View()->currentIndex().column();
        // With no current cell the column is -1, and nothing opens.
        if (column >= 0)
            ShowValueList(column);
    });

    connect(m_table, &TLogTable::CriteriaChanged, this, &TTableFilter::TableViewDataControllerFilterChanged);
    TableViewDataControllerFilterChanged();
}

TTableFilter::~TTableFilter() = default;

void TTableFilter::CreateActions()
{
    actEqualsFilter = CreateCommand(this, "actEqualsFilter", QStringLiteral("필터 추가 - equal"));
    connect(actEqualsFilter, &QAction::triggered, this, &TTableFilter::actEqualsFilterExecute);
    actNotEqualFilter = CreateCommand(this, "actNotEqualFilter", QStringLiteral("필터 추가 - not equal"));
    connect(actNotEqualFilter, &QAction::triggered, this, &TTableFilter::actNotEqualFilterExecute);
    actLikeFilter = CreateCommand(this, "actLikeFilter", QStringLiteral("필터 추가 - like"));
    connect(actLikeFilter, &QAction::triggered, this, &TTableFilter::actLikeFilterExecute);
    actNotLikeFilter = CreateCommand(this, "actNotLikeFilter", QStringLiteral("필터 추가 - not like"));
    connect(actNotLikeFilter, &QAction::triggered, this, &TTableFilter::actNotLikeFilterExecute);

    actShowFilterWindow = CreateCommand(this, "actShowFilterWindow", QStringLiteral("필터"),
                                        QStringLiteral("필터 컨트롤을 보이거나 숨김니다."), "filter", {}, true);
    connect(actShowFilterWindow, &QAction::triggered, this, &TTableFilter::actShowFilterWindowExecute);

    actApplyFilter = CreateCommand(this, "actApplyFilter", QStringLiteral("적용"));
    connect(actApplyFilter, &QAction::triggered, this, &TTableFilter::actApplyFilterExecute);
}

// Builds the splitter with the panel at index 0 and the table's widget at index 1. Handle 1,
// between them, is what cxSplitterFilter returns. The panel and that handle start hidden until
// RestoreFilterControl or the show action makes them visible.
void TTableFilter::CreatePane()
{
    m_pane = new QSplitter(Qt::Horizontal);
    m_pane->setObjectName(QStringLiteral("TablePane"));
    m_pane->setChildrenCollapsible(false);
    m_pane->setHandleWidth(5);

    m_filterControlPanel = new QWidget(m_pane);
    m_filterControlPanel->setObjectName(QStringLiteral("pnlFilterControl"));
    m_filterControlPanel->setMinimumWidth(MinFilterControlWidth);
    auto* layout = new QVBoxLayout(m_filterControlPanel);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);
    auto* frame = new QFrame(m_filterControlPanel);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_filterControl = new TFilterControl(frame);
    m_filterControl->SetColumnCaptions(ColumnCaptions());
    frameLayout->addWidget(m_filterControl);
    layout->addWidget(frame, 1);
    // The control's apply request goes through the action, so it follows the same path as the
    // Apply button.
    connect(m_filterControl, &TFilterControl::ApplyRequested, actApplyFilter, &QAction::trigger);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->setSpacing(2);
    // The buttons are icon-only. '|' in the hint becomes ' - ' in the tooltip, and '&' is dropped
    // from the accessible name.
    const auto fileButton = [this](const char* glyph, const char* captionId, const char* hintId) {
        auto* button = new QToolButton(m_filterControlPanel);
        button->setIcon(TGlyphs::Icon(QString::fromLatin1(glyph)));
        QString hint = TLocalizer::Text(hintId);
        button->setToolTip(hint.replace(QLatin1Char('|'), QStringLiteral(" - ")));
        button->setAccessibleName(TLocalizer::Text(captionId).remove(QLatin1Char('&')));
        button->setAutoRaise(true);
        return button;
    };
    QToolButton* open = fileButton("load", "cxSFilterControlDialogActionOpenCaption", "cxSFilterControlDialogActionOpenHint");
    open->setObjectName(QStringLiteral("btnFilterOpen"));
    connect(open, &QToolButton::clicked, this, [this] { ChooseFileToOpen(m_filterControl, m_filterControlPanel); });
    QToolButton* save = fileButton("save", "cxSFilterControlDialogActionSaveCaption", "cxSFilterControlDialogActionSaveHint");
    save->setObjectName(QStringLiteral("btnFilterSave"));
    connect(save, &QToolButton::clicked, this, [this] { ChooseFileToSave(m_filterControl, m_filterControlPanel); });
    auto* apply = new QToolButton(m_filterControlPanel);
    apply->setObjectName(QStringLiteral("btnApplyFilter"));
    apply->setDefaultAction(actApplyFilter);
    apply->setToolButtonStyle(Qt::ToolButtonTextOnly);
    apply->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(open);
    buttons->addWidget(save);
    buttons->addWidget(apply, 1);
    layout->addLayout(buttons);

    m_pane->addWidget(m_filterControlPanel);
    m_pane->addWidget(m_table->Widget());
    // Stretch 0 keeps the panel's width when the window resizes; the table takes the difference.
    m_pane->setStretchFactor(0, 0);
    m_pane->setStretchFactor(1, 1);
    cxSplitterFilter()->setObjectName(QStringLiteral("cxSplitterFilter"));
    // The panel's width is remembered after each drag of the handle.
    connect(m_pane, &QSplitter::splitterMoved, this, &TTableFilter::FilterControlMoved);

    m_filterControlPanel->hide();
    cxSplitterFilter()->hide();
}

QWidget* TTableFilter::TablePane() const
{
    return m_pane;
}

QWidget* TTableFilter::pnlFilterControl() const
{
    return m_filterControlPanel;
}

TFilterControl* TTableFilter::cxFilterControl() const
{
    return m_filterControl;
}

TFilterPanel* TTableFilter::FilterPanel() const
{
    return m_panel;
}

THeaderFilterButtons* TTableFilter::HeaderButtons() const
{
    return m_headerButtons;
}

QSplitterHandle* TTableFilter::cxSplitterFilter() const
{
    // Handle 1 lies between the panel and the table. Without a pane the result is null.
    return m_pane ? m_pane->handle(1) : nullptr;
}

QList<QAction*> TTableFilter::MenuActions() const
{
    return {actEqualsFilter, actNotEqualFilter, actLikeFilter, actNotLikeFilter};
}

QStringList TTableFilter::ColumnCaptions() const
{
    // One caption for each column 0..LogFieldCount-1, as the model's header reports it.
    QStringList captions;
    const TLogTableModel* model = m_table->Model();
    for (int column = 0; column < LogFieldCount; ++column)
        captions << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return captions;
}

void TTableFilter::SetCriteria(const TFilterCriteria& criteria)
{
    // Every criteria change made here passes through this call. The wait object is held until the
    // table's SetCriteria returns.
    const auto wait = TWaitCursor::Show();
    m_table->SetCriteria(criteria);
}

QString TTableFilter::FocusedValue(const QModelIndex& index) const
{
    const TLogTableModel* model = m_table->Model();
    // Reads the raw field from the record store for the record behind the view row, not the cell's
    // display text.
    return model->Store()->Field(model->RecordAt(index.row()), TLogTableModel::ColumnField(index.column()));
}

void TTableFilter::FocusLastRow(int column)
{
    TLogTableView* view = m_table->View();
    const int rows = m_table->Model()->rowCount();
    // Nothing happens on an empty table or with a negative column.
    if (rows == 0 || column < 0)
        return;
    const QModelIndex last = m_table->Model()->index(rows - 1, column);
    view->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(last);
}

void TTableFilter::ReloadFilterControl()
{
    m_filterControl->SetCriteria(m_table->Criteria());
}

// Adds one condition comparing the current cell's column to that cell's value; the value fills
// both value fields of the item. The control is reloaded, so the side panel shows the new item.
void TTableFilter::AddEqualFilter(FilterOperator op)
{
    const QModelIndex focused = m_table->View()->currentIndex();
    if (!focused.isValid())
        return;
    const QString value = FocusedValue(focused);
    TFilterCriteria criteria = m_table->Criteria();
    criteria.AddItem(TFilterItem{TLogTableModel::ColumnField(focused.column()), op, value, value, {}});
    SetCriteria(criteria);
    ReloadFilterControl();
    // The column was captured before the filter changed the rows.
    FocusLastRow(focused.column());
}

void TTableFilter::AddLikeFilter(FilterOperator op)
{
    const QModelIndex focused = m_table->View()->currentIndex();
    if (!focused.isValid())
        return;
    const LogField column = TLogTableModel::ColumnField(focused.column());
    // The trimmed value is wrapped in % on both sides, so 'Main' becomes '%Main%'.
    const QString value = Trim(FocusedValue(focused));
    const auto add = [this, column, op](const QString& pattern) {
        TFilterCriteria criteria = m_table->Criteria();
        criteria.AddItem(TFilterItem{column, op, pattern, pattern, {}});
        SetCriteria(criteria);
    };
    if (column == LogField::Text) {
        // A message is usually too long to filter on whole: the user cuts it to the part that matters.
        TTextEditForm form(QStringLiteral("필터 문자열"), QStringLiteral("문자열"), m_host->DialogParent());
        form.setFont(m_host->RibbonFont());
        form.SetText(value);
        // Cancelling adds nothing, but the cursor still moves to the last row and the control
        // reloads.
        if (form.exec() == QDialog::Accepted)
            add(QLatin1Char('%') + form.Text() + QLatin1Char('%'));
    } else {
        add(QLatin1Char('%') + value + QLatin1Char('%'));
    }
    FocusLastRow(focused.column());
    ReloadFilterControl();
}

void TTableFilter::actEqualsFilterExecute()
{
    TRACE_SCOPE("actEqualsFilterExecute");
    AddEqualFilter(FilterOperator::Equal);
}

void TTableFilter::actNotEqualFilterExecute()
{
    TRACE_SCOPE("actNotEqualFilterExecute");
    AddEqualFilter(FilterOperator::NotEqual);
}

void TTableFilter::actLikeFilterExecute()
{
    TRACE_SCOPE("actLikeFilterExecute");
    AddLikeFilter(FilterOperator::Like);
}

void TTableFilter::actNotLikeFilterExecute()
{
    TRACE_SCOPE("actNotLikeFilterExecute");
    AddLikeFilter(FilterOperator::NotLike);
}

void TTableFilter::actShowFilterWindowExecute()
{
    TRACE_SCOPE("actShowFilterWindowExecute");
    if (m_host->FormCreating()) {
        // Set-up restores the saved state; undo the toggle the action made.
        actShowFilterWindow->setChecked(!actShowFilterWindow->isChecked());
        return;
    }
    SetFilterControlVisible(actShowFilterWindow->isChecked());
}

void TTableFilter::SetFilterControlVisible(bool visible)
{
    // Hiding records the width while the panel still has one, and showing reapplies it. If
    // visibility does not change, neither step runs.
    const bool wasVisible = m_filterControlPanel->isVisibleTo(m_pane);
    if (wasVisible && !visible)
        FilterControlMoved();
    m_filterControlPanel->setVisible(visible);
    cxSplitterFilter()->setVisible(visible);
    if (visible && !wasVisible)
        ApplyFilterControlWidth();
}

void TTableFilter::ApplyFilterControlWidth()
{
    // The table takes the rest; without a width yet (never shown) the
    // splitter keeps the panel's share when it is first laid out.
    const int total = std::max(m_pane->width(), m_filterControlWidth + 200);
    m_pane->setSizes({m_filterControlWidth, total - m_filterControlWidth - m_pane->handleWidth()});
}

void TTableFilter::FilterControlMoved()
{
    // An unshown panel has no width of its own yet.
    if (m_filterControlPanel->isVisible())
        m_filterControlWidth = std::max(m_filterControlPanel->width(), int(MinFilterControlWidth));
}

void TTableFilter::actApplyFilterExecute()
{
    TRACE_SCOPE("actApplyFilterExecute");
    cxFilterControlApplyFilter();
}

void TTableFilter::cxFilterControlApplyFilter()
{
    TRACE_SCOPE("cxFilterControlApplyFilter");
    ApplyFrom(m_filterControl);
}

void TTableFilter::ApplyFrom(const TFilterControl* control)
{
    // Only the root conditions come from the control, and the rest of the table's criteria is
    // kept. An empty root leaves the active flag as it was.
    TFilterCriteria criteria = m_table->Criteria();
    criteria.root = control->Criteria().root;
    // Applying a filter the user built means to see it work.
    if (!criteria.IsEmpty())
        criteria.active = true;
    SetCriteria(criteria);
    ReloadFilterControl();
}

// Slot for CriteriaChanged. It mirrors the criteria into the control and the panel, then marks
// each header whose column appears anywhere in the tree. Marks are set only while Filters() holds;
// otherwise all of them are cleared.
void TTableFilter::TableViewDataControllerFilterChanged()
{
    TRACE_SCOPE("TableViewDataControllerFilterChanged");
    const TFilterCriteria& criteria = m_table->Criteria();
    ReloadFilterControl();
    m_panel->SetCriteria(criteria);
    std::vector<bool> filtered(LogFieldCount, false);
    if (criteria.Filters())
        for (int column = 0; column < LogFieldCount; ++column)
            filtered[size_t(column)] = MentionsColumn(criteria.root, LogField(column));
    m_headerButtons->SetFiltered(filtered);
}

void TTableFilter::InitTableViewFilter()
{
    TRACE_SCOPE("InitTableViewFilter");
    TFilterCriteria criteria = m_table->Criteria();
    // The table's criteria go through Reset() and are then applied like any other change.
    criteria.Reset();
    SetCriteria(criteria);
}

void TTableFilter::LoadTableViewFilter()
{
    TRACE_SCOPE("LoadTableViewFilter");
    const std::optional<QByteArray> stream =
        TFilterCriteria::DecodeFilterString(QString::fromLatin1(m_host->FilterString()));
    // An empty stored stream leaves the criteria as they are. A string that fails to decode, or a
    // stream Load rejects, shows an alert and also changes nothing.
    if (stream && stream->isEmpty())
        return;
    TFilterCriteria criteria;
    if (!stream || !criteria.Load(*stream)) {
        m_host->ShowAlert(AlertCaption(), QStringLiteral("저장된 필터를 복원하지 못했습니다. 필터 없이 시작합니다."));
        return;
    }
    SetCriteria(criteria);
}

void TTableFilter::SaveTableViewFilter()
{
    TRACE_SCOPE("SaveTableViewFilter");
    // The string passes to the host as Latin-1, the same encoding LoadTableViewFilter reads it
    // back with.
    m_host->SetFilterString(m_table->Criteria().ToFilterString().toLatin1());
}

void TTableFilter::RestoreFilterControl()
{
    // The saved width is clamped to the minimum, and the action's check state is set to match the
    // panel.
    m_filterControlWidth = std::max(m_host->FilterControlWidth(), int(MinFilterControlWidth));
    const bool shown = m_host->ShowFilterControl();
    actShowFilterWindow->setChecked(shown);
    SetFilterControlVisible(shown);
    if (shown)
        ApplyFilterControlWidth();
}

void TTableFilter::SaveFilterControl()
{
    // The width is refreshed from the panel, when visible, before it is handed to the host.
    FilterControlMoved();
    m_host->SetFilterControlWidth(m_filterControlWidth);
    m_host->SetShowFilterControl(actShowFilterWindow->isChecked());
}

void TTableFilter::ShowFilterBuilder()
{
    TRACE_SCOPE("ShowFilterBuilder");
    // The modal form edits its own control, seeded with the table's criteria. The lambdas capture
    // the local form and control, which live until exec returns.
    TFilterBuilderForm form(m_host->DialogParent());
    TFilterControl* control = form.FilterControl();
    control->SetColumnCaptions(ColumnCaptions());
    control->SetCriteria(m_table->Criteria());
    connect(&form, &TFilterBuilderForm::ApplyRequested, this, [this, control] { ApplyFrom(control); });
    connect(&form, &TFilterBuilderForm::OpenRequested, this, [this, control, &form] { ChooseFileToOpen(control, &form); });
    connect(&form, &TFilterBuilderForm::SaveRequested, this, [this, control, &form] { ChooseFileToSave(control, &form); });
    form.exec();
}

QStringList TTableFilter::ColumnValues(LogField column) const
{
    const auto wait = TWaitCursor::Show();
    // The values the other columns' conditions leave, so that a column
    // filtered on one value still offers the others.
    const TRecordStore& store = *m_table->Model()->Store();
    // A separate row set over the same store is filtered here, so the view's own rows are
    // untouched.
    TTableRows rows(store);
    rows.SetCriteria(WithoutColumn(m_table->Criteria(), column));
    return DistinctValues(store, rows, column, DistinctValueCap);
}

TFilterValueList* TTableFilter::ShowValueList(int column)
{
    TRACE_SCOPE("ShowValueList");
    // A section outside the log fields returns null. Otherwise the list is parented to the view
    // and returned.
    if (column < 0 || column >= LogFieldCount)
        return nullptr;
    const LogField field = LogField(column);
    const QStringList values = ColumnValues(field);
    auto* list = new TFilterValueList(values, m_table->View());
    const auto conditions = ColumnConditions(m_table->Criteria(), field);
    // When the column has exactly one condition and it is a plain Equal item, that item's value is
    // preselected.
    if (conditions.size() == 1)
        if (const auto* item = std::get_if<TFilterItem>(conditions.front()); item && item->op == FilterOperator::Equal)
            list->SetCurrentValue(item->value);
    connect(list, &TFilterValueList::Chosen, this,
            [this, field, values](TFilterValueList::Choice choice, const QString& value) {
                switch (choice) {
                case TFilterValueList::Choice::All:
                    FilterColumnAll(field);
                    break;
                case TFilterValueList::Choice::Custom:
                    FilterColumnCustom(field, values);
                    break;
                case TFilterValueList::Choice::Value:
                    FilterColumnValue(field, value);
                    break;
                }
            });
    const QHeaderView* header = m_table->View()->horizontalHeader();
    // The list is anchored at the section's bottom-left corner in global coordinates and made as
    // wide as the section.
    const QPoint anchor =
        header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(column), header->height()));
    list->Popup(anchor, header->sectionSize(column));
    return list;
}

void TTableFilter::FilterColumnAll(LogField column)
{
    TRACE_SCOPE("FilterColumnAll");
    // Removes the column's conditions and leaves the active flag as it was.
    SetCriteria(WithoutColumn(m_table->Criteria(), column));
}

void TTableFilter::FilterColumnValue(LogField column, const QString& value)
{
    TRACE_SCOPE("FilterColumnValue");
    // The one value replaces every condition the column had and turns filtering on.
    TFilterCriteria criteria = WithoutColumn(m_table->Criteria(), column);
    criteria.AddItem(TFilterItem{column, FilterOperator::Equal, value, value, {}});
    criteria.active = true;
    SetCriteria(criteria);
}

void TTableFilter::FilterColumnCustom(LogField column, const QStringList& values)
{
    TRACE_SCOPE("FilterColumnCustom");
    TCustomFilterForm form(column, ColumnCaptions().value(int(column)), values, m_host->DialogParent());
    // The column's present conditions, when the form can show them.
    const auto conditions = ColumnConditions(m_table->Criteria(), column);
    const auto condition = [](const TFilterItem& item) {
        return std::optional(TCustomFilterForm::TCondition{item.op, item.value});
    };
    // The form is seeded only when the column has exactly one condition. That can be a single
    // item, or a group of two plain items with the group's join. Any InList item or other shape
    // leaves the form blank.
    if (conditions.size() == 1) {
        if (const auto* item = std::get_if<TFilterItem>(conditions.front())) {
            form.SetConditions(condition(*item), std::nullopt, FilterJoin::And);
        } else {
            const auto& group = std::get<TFilterGroup>(*conditions.front());
            const auto* first = group.items.empty() ? nullptr : std::get_if<TFilterItem>(&group.items[0]);
            const auto* second = group.items.size() == 2 ? std::get_if<TFilterItem>(&group.items[1]) : nullptr;
            if (first && second && first->op != FilterOperator::InList && second->op != FilterOperator::InList)
                form.SetConditions(condition(*first), condition(*second), group.join);
        }
    }
    if (form.exec() != QDialog::Accepted)
        return;
    const auto result = form.Result();
    // An accepted form with no result changes nothing. Otherwise the result replaces all of the
    // column's conditions.
    if (!result)
        return;
    TFilterCriteria criteria = WithoutColumn(m_table->Criteria(), column);
    criteria.root.items.push_back(*result);
    criteria.active = true;
    SetCriteria(criteria);
}

bool TTableFilter::OpenFilterFile(TFilterControl* control, const QString& path)
{
    // The file loads into the control only, not the table. On failure an alert shows the path and
    // error, and the control stays as it was.
    QString error;
    const std::optional<TFilterCriteria> criteria = ReadFilterFile(path, &error);
    if (!criteria) {
        m_host->ShowAlert(AlertCaption(), QStringLiteral("필터 파일을 열 수 없습니다.\n%1\n%2").arg(path, error));
        return false;
    }
    control->SetCriteria(*criteria);
    return true;
}

bool TTableFilter::SaveFilterFile(const TFilterControl* control, const QString& path)
{
    QString error;
    if (!WriteFilterFile(path, control->Criteria(), &error)) {
        m_host->ShowAlert(AlertCaption(), QStringLiteral("필터 파일을 저장할 수 없습니다.\n%1\n%2").arg(path, error));
        return false;
    }
    return true;
}

void TTableFilter::ChooseFileToOpen(TFilterControl* control, QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(
        parent, TLocalizer::Text("cxSFilterControlDialogOpenDialogCaption"), QString(),
        QStringLiteral("필터 파일 (*.%1);;모든 파일 (*)").arg(QLatin1String(FilterFileExtension)));
    // A cancelled dialog returns an empty path, and nothing happens.
    if (!path.isEmpty())
        OpenFilterFile(control, path);
}

void TTableFilter::ChooseFileToSave(const TFilterControl* control, QWidget* parent)
{
    QFileDialog dialog(parent, TLocalizer::Text("cxSFilterControlDialogSaveDialogCaption"), QString(),
                       QStringLiteral("필터 파일 (*.%1)").arg(QLatin1String(FilterFileExtension)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QLatin1String(FilterFileExtension));
    // The first chosen file gets the filter extension when it has no suffix of its own.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveFilterFile(control, dialog.selectedFiles().constFirst());
}
