#pragma once

#include "logcat/filtercriteria.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class ITableFilterHost;
class QAction;
class QModelIndex;
class QSplitter;
class QSplitterHandle;
class QWidget;
class TFilterControl;
class TFilterPanel;
class TFilterValueList;
class THeaderFilterButtons;
class TLogTable;

// The widgets of the table's filter criteria: the four filter commands of the
// table's menu, the filter panel above the rows, the filter builder docked at
// the table's left (`pnlFilterControl`, `cxFilterControl`) and as a dialog,
// the columns' drop-downs of values with the custom filter, criteria files,
// and keeping the criteria in the settings. The criteria themselves live in
// the table (TLogTable::SetCriteria); everything here edits a copy and hands
// it in. Main thread only. The table and the host are not owned and must
// outlive this object; the pane (TablePane) belongs to whoever shows it.
class TTableFilter : public QObject
{
    Q_OBJECT
public:
    static constexpr int MinFilterControlWidth = 100;

    TTableFilter(TLogTable* table, ITableFilterHost* host, QObject* parent = nullptr);
    ~TTableFilter() override;

    QAction* actEqualsFilter = nullptr;
    QAction* actNotEqualFilter = nullptr;
    QAction* actLikeFilter = nullptr;
    QAction* actNotLikeFilter = nullptr;
    QAction* actShowFilterWindow = nullptr;
    QAction* actApplyFilter = nullptr;

    // The four commands of the table's menu, in menu order.
    QList<QAction*> MenuActions() const;

    // The table pane: the builder panel, its splitter and the table's widget
    // side by side. Created here; it takes in the table's widget.
    QWidget* TablePane() const;
    QWidget* pnlFilterControl() const;
    TFilterControl* cxFilterControl() const;
    QSplitterHandle* cxSplitterFilter() const;
    TFilterPanel* FilterPanel() const;
    THeaderFilterButtons* HeaderButtons() const;

    void actEqualsFilterExecute();
    void actNotEqualFilterExecute();
    void actLikeFilterExecute();
    void actNotLikeFilterExecute();
    // Runs when actShowFilterWindow was triggered, after the action toggled itself.
    void actShowFilterWindowExecute();
    void actApplyFilterExecute();
    // Hands the builder's criteria to the table and switches them on.
    void cxFilterControlApplyFilter();
    // After every change of the table's criteria: the builder, the panel and
    // the drop-down buttons show them.
    void TableViewDataControllerFilterChanged();

    // Removes every condition; the root joins with AND.
    void InitTableViewFilter();
    // Restores the criteria from the settings' FilterString; a value that
    // cannot be restored leaves the criteria alone and says so in a notice.
    void LoadTableViewFilter();
    void SaveTableViewFilter();
    // The builder panel's width and visibility from / into the settings.
    void RestoreFilterControl();
    void SaveFilterControl();
    int FilterControlWidth() const { return m_filterControlWidth; }

    // The builder as a dialog (the panel's customise button); returns when it closes.
    void ShowFilterBuilder();
    // Opens a column's drop-down of values; returns it (it frees itself when closed).
    TFilterValueList* ShowValueList(int column);
    // The drop-down's choices: remove the column's conditions; filter on one
    // value; a custom filter of two conditions (asks in a dialog).
    void FilterColumnAll(LogField column);
    void FilterColumnValue(LogField column, const QString& value);
    void FilterColumnCustom(LogField column, const QStringList& values);

    // Criteria files into / from a builder; false (with a notice) on failure.
    bool OpenFilterFile(TFilterControl* control, const QString& path);
    bool SaveFilterFile(const TFilterControl* control, const QString& path);

private:
    void CreateActions();
    void CreatePane();
    void ApplyFrom(const TFilterControl* control);
    void SetCriteria(const TFilterCriteria& criteria);
    void AddEqualFilter(FilterOperator op);
    void AddLikeFilter(FilterOperator op);
    QString FocusedValue(const QModelIndex& index) const;
    void FocusLastRow(int column);
    void ReloadFilterControl();
    void SetFilterControlVisible(bool visible);
    void ApplyFilterControlWidth();
    void FilterControlMoved();
    void ChooseFileToOpen(TFilterControl* control, QWidget* parent);
    void ChooseFileToSave(const TFilterControl* control, QWidget* parent);
    QStringList ColumnCaptions() const;
    QStringList ColumnValues(LogField column) const;

    TLogTable* m_table;
    ITableFilterHost* m_host;
    QPointer<QSplitter> m_pane;
    QPointer<QWidget> m_filterControlPanel;
    QPointer<TFilterControl> m_filterControl;
    QPointer<TFilterPanel> m_panel;
    QPointer<THeaderFilterButtons> m_headerButtons;
    int m_filterControlWidth = 280;
};
