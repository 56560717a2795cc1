#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QString>

class QLabel;
class QTimer;
class TCapture;
class TLogTableModel;
class TRecordStore;

// The bar under the log table: the rows shown and stored, the records of
// level E and F, the crash starts, and the capture's state (its device;
// capturing, stopped, or waiting to reconnect). It follows the store, the
// table's rows and the capture, and redraws at most every 250 ms however fast
// they change (at once when the last redraw is older). Main thread only; the
// store, the model and the capture must outlive it.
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

    // The bar never makes the table pane wider: in a narrow pane its texts
    // are cut instead.
    QSize minimumSizeHint() const override;

    // The crash count's colour on a bar of this palette: the designed red,
    // or a lighter one where that would not read.
    static QColor CrashColor(const QPalette& palette);

protected:
    void changeEvent(QEvent* event) override;

private:
    void Changed();
    void ColorCrashes();

    TRecordStore* m_store;
    TLogTableModel* m_model;
    TCapture* m_capture;
    QLabel* m_rows;
    QLabel* m_levels;
    QLabel* m_crashes;
    QLabel* m_state;
    QTimer* m_timer;
    QElapsedTimer m_sinceUpdate;
    int m_updates = 0;
    bool m_crashAlarm = false;
};
