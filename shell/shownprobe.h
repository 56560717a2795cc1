#pragma once

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

// Tells a watching program when a window is on screen: with the environment
// variable TESSAVIEW_REPORT_SHOWN set, the line "shown" goes to standard output
// once the window's first expose has been painted. The start-up benchmark
// times the program by it. Header only, so that the benchmark's bare Qt
// program reports the same way. Main thread only.
class TShownProbe : public QObject
{
public:
    // Watches `window`, which has been shown; does nothing unless asked to.
    static void WatchIfAsked(QWidget* window)
    {
        if (!qEnvironmentVariableIsSet("TESSAVIEW_REPORT_SHOWN"))
            return;
        if (QWindow* handle = window->windowHandle())
            handle->installEventFilter(new TShownProbe(handle));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && !m_seen) {
            m_seen = true;
            // The expose is painted and flushed when its handling returns: the
            // line goes out on the next turn of the event loop.
            QTimer::singleShot(0, this, [this] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                deleteLater();
            });
        }
        return false;
    }

private:
    using QObject::QObject;
    bool m_seen = false;
};
