#include "base/handoverthread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

THandOverThread::THandOverThread(QObject* parent) : QThread(parent) {}

THandOverThread::~THandOverThread()
{
    // Only reached running when a derived class forgot DetachAndWait(); better
    // a wait than the abort of a destroyed running QThread.
    DetachAndWait();
}

void THandOverThread::Detach()
{
    m_detached.storeRelease(1);
    requestInterruption();
}

bool THandOverThread::WaitDetached(int msecs)
{
    QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    for (;;) {
        if (wait(10))
            return true;
        // The worker may be blocked in a hand-over queued to this object;
        // deliver it (detached, it does nothing).
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (deadline.hasExpired())
            return wait(0);
    }
}

void THandOverThread::HandOver(const std::function<void()>& call)
{
    QMetaObject::invokeMethod(
        this,
        [this, &call] {
            if (!IsDetached())
                call();
        },
        Qt::BlockingQueuedConnection);
}

void THandOverThread::DetachAndWait()
{
    if (isRunning()) {
        Detach();
        WaitDetached(-1);
    }
}
