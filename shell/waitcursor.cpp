#include "shell/waitcursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

std::shared_ptr<IWaitCursor> TWaitCursor::Show()
{
    return std::shared_ptr<IWaitCursor>(new TWaitCursor());
}

TWaitCursor::TWaitCursor()
{
    if (qGuiApp == nullptr)
        return;
    Q_ASSERT(QThread::currentThread() == qGuiApp->thread());
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_pushed = true;
}

TWaitCursor::~TWaitCursor()
{
    if (m_pushed && qGuiApp != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

void ProcessPendingMessages()
{
    // User input is held back on purpose: a click or key delivered here would run
    // another handler (Start twice, closing the window) in the middle of the one
    // that is waiting. The held events are delivered once the handler returns.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
