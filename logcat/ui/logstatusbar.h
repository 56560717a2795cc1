#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <QString>

class QItemSelectionModel;
class QLabel;
class QTimer;
class TCapture;
class TLogTableModel;
class TRecordStore;

// The bar under the log table: the rows shown and stored, the selected rows
// (when more than one), the records of level E and F and the crash starts
// (among the rows shown, beside the stored ones, while a filter hides rows),
// the level of a running capture when it is not V, and the capture's state
// (its device; capturing, stopped, or waiting to reconnect). It follows the
// store, the table's rows, the selection and the capture, and redraws at most
// every 250 ms however fast they change (at once when the last redraw is
// older). A short message (ShowMessage) stands at its right for a few
// seconds. Its tooltip gives the memory the table takes and its ratio to the
// text (MemoryText). Main thread only; the store, the model and the capture must
// outlive it.
class TLogStatusBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int MinUpdateMs = 250;

    TLogStatusBar(TRecordStore* store, TLogTableModel* model, TCapture* capture, QWidget* parent = nullptr);

    // The texts shown, joined by " | " (tests).
    QString Text() const;
    // How many times it redrew (tests).
    int UpdateCount() const { return m_updates; }

    // Redraws now.
    void UpdateNow();

    // Follows this selection of the table's rows (not owned; may go first).
    void SetSelectionModel(QItemSelectionModel* selection);
    // Shows `text` for MessageMs, over any message before it.
    static constexpr int MessageMs = 4000;
    void ShowMessage(const QString& text);
    QString Message() const;

    // The bar never makes the table pane wider. In a narrow pane it shows
    // what fits, whole, in the order of importance (rows, the capture's
    // state, a message, the level counts, the crashes, the selection, the
    // capture's level) and drops the rest; its tooltip then gives all of it.
    QSize minimumSizeHint() const override;

    // The crash count's colour on a bar of this palette: the designed red,
    // or a lighter one where that would not read.
    static QColor CrashColor(const QPalette& palette);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the sections wanted that fit the bar's width, by importance.
    void Fit();
    void Changed();
    void ColorCrashes();
    // The rows shown of level E, of level F, and crash starts among them.
    void CountShownRows();
    qsizetype SelectedRowCount() const;

    TRecordStore* m_store;
    TLogTableModel* m_model;
    TCapture* m_capture;
    QLabel* m_rows;
    QLabel* m_levels;
    QLabel* m_crashes;
    QLabel* m_state;
    QLabel* m_selected;
    QLabel* m_level;
    QLabel* m_message;
    QTimer* m_messageTimer;
    QTimer* m_timer;
    QPointer<QItemSelectionModel> m_selection;
    // Which sections are due, whether they fit or not.
    bool m_wantSelected = false;
    bool m_wantLevel = false;
    bool m_wantMessage = false;
    QString m_memoryText;
    // Counts over the shown rows, kept up to date as rows come in; a reset or
    // a removal counts them again at the next redraw.
    bool m_shownDirty = true;
    qsizetype m_shownErrors = 0;
    qsizetype m_shownFatals = 0;
    qsizetype m_shownCrashes = 0;
    QElapsedTimer m_sinceUpdate;
    int m_updates = 0;
    bool m_crashAlarm = false;
};
