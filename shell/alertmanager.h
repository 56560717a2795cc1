#pragma once

#include "shell/alertwindow.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScreen>

// Shows alert notices for results and errors that need no answer: small
// windows in the bottom-right corner of the screen's free area, stacked upwards
// from the oldest, each closing itself after the display time. The rest move
// down when one closes. Main thread only; the manager closes its open notices
// when it is destroyed.
class TAlertManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultDisplayTime = 5000;
    static constexpr int ScreenMargin = 12;
    static constexpr int Gap = 8;

    explicit TAlertManager(QObject* parent = nullptr);
    ~TAlertManager() override;

    // Shows a notice; a null image means the information glyph. Returns the
    // window, which frees itself when it closes (hold it in a QPointer).
    TAlertWindow* Show(const QString& caption, const QString& text, const QIcon& image = QIcon());
    // A notice for an error caught by a handler: caption "오류" and ErrorText(message).
    TAlertWindow* ShowError(const QString& message);
    static QString ErrorText(const QString& message);

    int DisplayTime() const { return m_displayTime; }
    // Applies to notices shown from now on.
    void SetDisplayTime(int milliseconds) { m_displayTime = milliseconds; }

    // The screen the notices appear on; null (the default) means the primary screen.
    void SetScreen(QScreen* screen) { m_screen = screen; }

    // Open notices, oldest first.
    QList<TAlertWindow*> Windows() const;

Q_SIGNALS:
    void beforeShow(TAlertWindow* window);
    void shown(TAlertWindow* window);

private:
    void WindowClosed(TAlertWindow* window);
    void Reflow();

    QList<QPointer<TAlertWindow>> m_windows;
    QPointer<QScreen> m_screen;
    int m_displayTime = DefaultDisplayTime;
};
