#pragma once

#include "shell/noticecolors.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QToolButton;

// One alert notice: a frameless, always-on-top window that does not take the
// focus, with an image, a bold caption, a wrapped text, a menu and a close
// button. It closes itself after its display time, which stands still while the
// mouse is over it, and frees itself when closed. Created by TAlertManager.
class TAlertWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ImageSize = 24;
    static constexpr int MaxTextWidth = 360;
    static constexpr int MinTextWidth = 160;

    TAlertWindow(const QString& caption, const QString& text, const QPixmap& image, int displayTime);

    QString Caption() const { return m_caption; }
    QString Text() const { return m_text; }
    int DisplayTime() const { return m_displayTime; }
    bool IsTimerRunning() const { return m_timer.isActive(); }

Q_SIGNALS:
    void closed(TAlertWindow* window);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QString m_text;
    int m_displayTime;
    TNoticeColors m_colors;
    QTimer m_timer;
    QToolButton* m_menuButton = nullptr;
    QToolButton* m_closeButton = nullptr;
};
