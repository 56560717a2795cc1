#pragma once

#include "logcat/tablerows.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ILogTableHost;
class IWaitCursor;
class QAction;
class QMenu;
class QTimer;
class QModelIndex;
class QPoint;
class QVBoxLayout;
class QWidget;
class TLogTableModel;
class TLogTableView;
class TRecordStore;

// The log table feature: the view over the record store, its model, its
// commands (autoscroll, clear, delete, copy), the double-click into the data
// window's editor, the context menu, the filter criteria and the sort (a click
// on a column header), and the update bracket and scrolling the capture uses.
// Main thread only. The store and the host are not owned and
// must outlive this object; the widget is owned here unless something else
// deletes it first.
class TLogTable : public QObject
{
    Q_OBJECT
public:
    TLogTable(TRecordStore* store, ILogTableHost* host, QObject* parent = nullptr);
    ~TLogTable() override;

    // What the table pane shows: the rows, with room above them for widgets
    // such as the filter box (InsertAboveRows; the widget takes ownership).
    QWidget* Widget() const { return m_widget; }
    void InsertAboveRows(QWidget* widget);
    // Puts a widget under the rows (the status bar; the widget takes ownership).
    void AddBelowRows(QWidget* widget);
    TLogTableView* View() const { return m_view; }
    TLogTableModel* Model() const { return m_model; }
    QMenu* TableViewMenu() const { return m_menu; }

    QAction* actAutoScroll = nullptr;
    QAction* actClearTableView = nullptr;
    QAction* actDeleteSelectRow = nullptr;
    QAction* actTableViewCopy = nullptr;

    // Moving to the next or previous record of level E or F (F7, Shift+F7)
    // and crash start (Ctrl+F7, Ctrl+Shift+F7), in the rows as shown
    // (filters and sort apply). The row found becomes current and selected.
    QAction* NextErrorAction() const { return m_nextError; }
    QAction* PreviousErrorAction() const { return m_previousError; }
    QAction* NextCrashAction() const { return m_nextCrash; }
    QAction* PreviousCrashAction() const { return m_previousCrash; }
    enum class Target
    {
        Error,
        CrashStart,
    };
    // From the current row (before the first / after the last row when there
    // is none). The row found goes to the upper part of the view, so that
    // what follows it (a stack trace) shows. False when no further row is a
    // target: nothing moves then, and StatusMessage says so.
    bool GoToRecord(Target target, bool forward);

    // Hands in the context menu's commands owned by other features: the two
    // editor pastes, the four filter additions, load and save. Until then the
    // menu holds the table's own commands only. A list of the wrong length
    // leaves that group as it was. Actions are not owned.
    void SetMenuActions(const QList<QAction*>& paste, const QList<QAction*>& filter,
                        const QList<QAction*>& file);

    // The capture's update bracket: while it is open the view takes in no
    // appended rows; closing it shows them all at once. Both calls are
    // idempotent.
    void TableView_BeginUpdate();
    void TableView_EndUpdate();
    bool IsTableView_BeginUpdating() const { return m_beginUpdating; }
    // While capturing with autoscroll on, makes the last row current (selecting
    // nothing) and scrolls to it; then lets pending non-input events run.
    void TableView_AutoScroll();
    // Makes the last row current (selecting nothing), scrolls to it and puts
    // the keyboard in the table, capturing or not (after a log file loads).
    void FocusLastRow();

    // Runs when actAutoScroll was triggered, after the action toggled itself.
    void actAutoScrollExecute();
    void actClearTableViewExecute();
    void actDeleteSelectRowExecute();
    void actTableViewCopyExecute();
    // Sets the menu's enabled states for the current rows and selection.
    void pmTableViewPopup();

    // The table's filter criteria: what the filter widgets show and change.
    // Setting different ones rebuilds the rows (keeping the capture's bracket)
    // and emits CriteriaChanged. After this and any other reset of the rows
    // (a new text filter), the current cell stays on its record when that is
    // still shown, selected if it was, and in view.
    void SetCriteria(const TFilterCriteria& criteria);
    const TFilterCriteria& Criteria() const;
    // The sort, with its indicator on the column header. The selection and
    // the current cell stay on their records. A sort of many rows runs on a
    // worker (TLogTableModel::SetSort); SortChanged comes when it is in
    // place, and the wait cursor shows once it has run SortWaitCursorMs.
    static constexpr int SortWaitCursorMs = 200;
    void SetSort(TTableRows::TSort sort);
    bool IsSorting() const;
    TTableRows::TSort Sort() const;
    // A click on a column header: ascending, then descending, then record
    // order again. Another column starts at ascending.
    void TableViewHeaderClick(int column);
    // The distinct values of a column over the rows shown (DistinctValues).
    QStringList ColumnValues(LogField field, int cap = 1000) const;

    // The selection as the copy command puts it on the clipboard: selected rows
    // in view order, the selected columns' display texts joined by TAB, rows
    // joined by CR LF, no line break at the end.
    QString SelectionText() const;
    // View rows that hold a selected cell, ascending, each once.
    std::vector<int> SelectedRows() const;

Q_SIGNALS:
    // A short note for the status bar ("다음 오류가 없습니다").
    void StatusMessage(const QString& text);
    // The criteria changed, whoever changed them.
    void CriteriaChanged();
    void SortChanged();

private:
    void CreateActions();
    void UpdateSortIndicator();
    void SortApplied();
    void ShowInUpperPart(int row);
    void RememberPlace();
    void RestorePlace();
    void BuildMenu();
    void SwitchAutoScrollOff();
    void TableViewCellClick();
    void TableViewMouseWheel();
    void TableViewSelectionChanged();
    void TableViewDblClick(const QModelIndex& index);
    void TableViewContextMenu(const QPoint& pos);
    // Commands with shortcuts must not stay disabled after the menu closes.
    void RestoreShortcutCommands();

    TRecordStore* m_store;
    ILogTableHost* m_host;
    TLogTableModel* m_model;
    QPointer<QWidget> m_widget;
    QVBoxLayout* m_layout = nullptr;
    TLogTableView* m_view = nullptr;
    QMenu* m_menu = nullptr;
    QList<QAction*> m_pasteActions;
    QList<QAction*> m_filterActions;
    QList<QAction*> m_fileActions;
    QAction* m_nextError = nullptr;
    QAction* m_previousError = nullptr;
    QAction* m_nextCrash = nullptr;
    QAction* m_previousCrash = nullptr;
    bool m_beginUpdating = false;
    QTimer* m_sortWaitTimer = nullptr;
    // The current record across a reset of the rows.
    struct TPlace
    {
        bool valid = false;
        TRecordIndex record;
        quint32 recId = 0;
        quint64 generation = 0;
        int column = 0;
        bool selected = false;
    };
    TPlace m_place;
    bool m_recordsWent = false;
    std::shared_ptr<IWaitCursor> m_sortWait;
    // True while this class moves the current row itself, so that the moves
    // are not taken for the user's.
    bool m_movingCurrent = false;
};
