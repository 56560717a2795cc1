/*
 * Stacks alert windows in columns at the bottom right of a screen, keeping them as guarded
 * pointers so one destroyed elsewhere turns null instead of dangling. Show creates and places a
 * window, lets beforeShow receivers see it, then shows it; its closed signal takes it out of the
 * list and the rest are placed again.
 */
#include "shell/alertmanager.h"

#include "shell/alertwindow.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

TAlertManager::TAlertManager(QObject* parent) : QObject(parent) {}

TAlertManager::~TAlertManager()
{
    // The list is emptied before deleting, so any call back into the manager during a deletion
    // finds nothing to iterate.
    const QList<QPointer<TAlertWindow>> windows = m_windows;
    m_windows.clear();
    for (const QPointer<TAlertWindow>& window : windows)
        delete window.data();
}

QString TAlertManager::ErrorText(const QString& message)
{
    return QStringLiteral("다음과 같은 오류가 발생하였습니다.") + QStringLiteral("\n\r") + message;
}

TAlertWindow* TAlertManager::ShowError(const QString& message)
{
    return Show(QStringLiteral("오류"), ErrorText(message));
}

TAlertWindow* TAlertManager::Show(const QString& caption, const QString& text, const QIcon& image)
{
    const QIcon icon =
        image.isNull() ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation) : image;
    auto* window = new TAlertWindow(
        caption, text, icon.pixmap(TAlertWindow::ImageSize, TAlertWindow::ImageSize), m_displayTime);
    connect(window, &TAlertWindow::closed, this, &TAlertManager::WindowClosed);
    m_windows.append(window);
    Reflow();

    QPointer<TAlertWindow> guard(window);
    Q_EMIT beforeShow(window);
    // A beforeShow receiver may have deleted the window; then it is not shown, shown is not
    // emitted and null is returned.
    if (guard.isNull())
        return nullptr;
    window->show();
    Q_EMIT shown(window);
    return guard.data();
}

QList<TAlertWindow*> TAlertManager::Windows() const
{
    QList<TAlertWindow*> open;
    for (const QPointer<TAlertWindow>& window : m_windows) {
        if (!window.isNull())
            open.append(window.data());
    }
    return open;
}

void TAlertManager::WindowClosed(TAlertWindow* window)
{
    m_windows.removeAll(window);
    Reflow();
}

void TAlertManager::Reflow()
{
    // Drops windows destroyed elsewhere, so the loop below can dereference every entry.
    m_windows.removeAll(nullptr);
    QScreen* screen = m_screen != nullptr ? m_screen.data() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const int top = area.y() + ScreenMargin;
    const int bottom = area.y() + area.height() - ScreenMargin;
    int right = area.x() + area.width() - ScreenMargin;
    int y = bottom;
    int columnWidth = 0;
    // Oldest at the bottom, newer ones above; when a column is full the next
    // one starts to its left.
    for (const QPointer<TAlertWindow>& window : m_windows) {
        const QSize size = window->size();
        // A new column starts only once the current one holds a window, so a window taller than
        // the area sits alone at the bottom of its column.
        if (y - size.height() < top && columnWidth > 0) {
            right -= columnWidth + Gap;
            y = bottom;
            columnWidth = 0;
        }
        window->move(right - size.width(), y - size.height());
        y -= size.height() + Gap;
        columnWidth = qMax(columnWidth, size.width());
    }
}
