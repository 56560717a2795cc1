#include "base/handoverthread.h"

#include "base/threadsync.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include <condition_variable>
#include <mutex>

namespace {

// One hand-over on its way to the main thread, posted to the thread object.
// Whoever ends the event lets the worker go: the main thread once it has run
// the call, or Qt when it drops the event undelivered (the object destroyed,
// the application gone), so a worker never waits for a hand-over that cannot
// come. The waiting goes through std::mutex, which the thread sanitizer sees.
class THandOverEvent : public QEvent
{
public:
    struct TDone
    {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    };

    THandOverEvent(const std::function<void()>& call, TDone& done)
        : QEvent(Kind()), m_call(call), m_done(done)
    {
    }
    ~THandOverEvent() override
    {
        const std::lock_guard lock(m_done.lock);
        m_done.done = true;
        m_done.changed.notify_one();
    }

    static QEvent::Type Kind()
    {
        static const QEvent::Type kind = QEvent::Type(QEvent::registerEventType());
        return kind;
    }

    const std::function<void()>& Call() const { return m_call; }

private:
    const std::function<void()>& m_call;
    TDone& m_done;
};

} // namespace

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

bool THandOverThread::WaitDelivering(int msecs)
{
    QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    for (;;) {
        if (wait(10)) {
            SyncAcquire(this);
            return true;
        }
        // The worker may be blocked in a hand-over queued to this object;
        // deliver it (detached, it does nothing).
        QCoreApplication::sendPostedEvents(this, THandOverEvent::Kind());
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
    Q_ASSERT(QThread::currentThread() == this);
    THandOverEvent::TDone done;
    auto* event = new THandOverEvent(call, done);
    // Qt's event queue orders the post before the delivery out of the
    // sanitizer's sight: the event and all this thread wrote before it.
    SyncRelease(this);
    QCoreApplication::postEvent(this, event);
    std::unique_lock lock(done.lock);
    done.changed.wait(lock, [&done] { return done.done; });
}

bool THandOverThread::event(QEvent* event)
{
    // Before the event is looked at: it may be a hand-over, built by the worker.
    SyncAcquire(this);
    if (event->type() != THandOverEvent::Kind())
        return QThread::event(event);
    if (!IsDetached())
        static_cast<THandOverEvent*>(event)->Call()();
    return true;
}

void THandOverThread::DetachAndWait()
{
    if (isRunning())
        Detach();
    // Also when run() has already returned: the wait is what orders its end
    // before the destruction that follows.
    WaitDelivering(-1);
}
