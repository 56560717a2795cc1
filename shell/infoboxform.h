#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class TBusyIndicator;

// The loading notice: a small frameless window that stays on top, with a
// titled group box (Caption) around a centred, wrapped message (Msg). At most
// one exists; ShowInfoBox and CloseInfoBox manage it. It frees itself when it
// is closed by any means. Main thread only.
class TInfoboxForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Msg READ Msg WRITE SetMsg)
public:
    static constexpr int ClientHeight = 68;
    static constexpr int WidthMargin = 130;

    explicit TInfoboxForm(QWidget* owner = nullptr);
    ~TInfoboxForm() override;

    QString Caption() const;
    void SetCaption(const QString& caption);
    QString Msg() const;
    // While the box is shown, a new message also resizes and re-centres it.
    void SetMsg(const QString& msg);

    // Width for the current message: characters (at least 1) times the
    // label's font size in points, plus the margin.
    int MessageWidth() const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFont();
    void FitToMessage();
    int LabelPointSize() const;

    QGroupBox* m_group = nullptr;
    QColor m_background;
    QColor m_edge;
    QLabel* m_label = nullptr;
    TBusyIndicator* m_busy = nullptr;
    QString m_msg;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

// Replaces the current info box with a new one owned by owner (may be null),
// shows it without blocking, lets pending messages run once and returns it.
TInfoboxForm* ShowInfoBox(QWidget* owner, const QString& caption, const QString& msg);

// Frees the current info box, if any.
void CloseInfoBox();

// The current info box, or null.
TInfoboxForm* CurrentInfoBox();
