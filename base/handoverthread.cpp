#include "base/handoverthread.h"

#include "base/threadsync.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

THandOverThread::THandOverThread(QObject* parent) : QThread(parent)
{
    SyncOnThreadEnd(this);
}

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
        if (wait(10)) {
            SyncAcquire(this);
            return true;
        }
        // The worker may be blocked in a hand-over queued to this object;
        // deliver it (detached, it does nothing).
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (deadline.hasExpired()) {
            if (!wait(0))
                return false;
            SyncAcquire(this);
            return true;
        }
    }
}

void THandOverThread::HandOver(const std::function<void()>& call)
{
    SyncRelease(&call);
    QMetaObject::invokeMethod(
        this,
        [this, &call] {
            SyncAcquire(&call);
            if (!IsDetached())
                call();
            SyncRelease(&call);
        },
        Qt::BlockingQueuedConnection);
    SyncAcquire(&call);
}

void THandOverThread::DetachAndWait()
{
    if (isRunning())
        Detach();
    // Also when run() has already returned: the wait is what orders its end
    // before the destruction that follows.
    WaitDetached(-1);
}
