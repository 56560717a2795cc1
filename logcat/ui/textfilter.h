#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ITextFilterHost;
class QAction;
class QLineEdit;
class QTimer;
class QWidget;
class TRecordStore;

// The text filter: the search box above the log table (`edtFilter`, "text
// 필터"), its clear button and its timer. The store is filtered by the box's
// text 500 ms after the last change, case-insensitively, with the records'
// text containing the typed text ('%' and '_' keep their LIKE meaning). The
// text is not saved: the box is empty at every start. Ctrl+F in the window
// focuses the box; Esc in it clears it; Enter applies a pending change at once.
//
// Main thread only. The store and the host are not owned and must outlive
// this object; the widget is owned here until a parent takes it
// (TLogTable::InsertAboveRows).
class TTextFilter : public QObject
{
    Q_OBJECT
public:
    TTextFilter(TRecordStore* store, ITextFilterHost* host, QObject* parent = nullptr);
    ~TTextFilter() override;

    // The label and the box in one row.
    QWidget* Widget() const { return m_widget; }

    QLineEdit* edtFilter = nullptr;
    QTimer* tmrTextFilterEdit = nullptr;
    QAction* actClearFilterEdit = nullptr;

    // Every change of the text: the filter is applied once, when the timer
    // runs out after the last one.
    void edtFilterPropertiesChange();
    void tmrTextFilterEditTimer();
    void actClearFilterEditExecute();

private:
    // The store's filter for a search text, exactly as typed; throws what the
    // store throws, with the store's notifications resumed.
    void ApplyTextFilter(const QString& text);
    void FocusFilterEdit();
    void edtFilterReturnPressed();

    TRecordStore* m_store;
    ITextFilterHost* m_host;
    QPointer<QWidget> m_widget;
    QAction* m_focusFilterEdit = nullptr; // Ctrl+F
};
