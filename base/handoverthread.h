#pragma once

#include <QAtomicInt>
#include <QThread>

#include <functional>

// A worker thread that calls into the main thread through blocking
// hand-overs and can be cut loose from its host for an orderly shutdown.
//
// Threads and ownership: the QThread object is created, owned and destroyed
// by the main thread and lives there (it is the receiver of the hand-overs).
// A hand-over runs on the main thread while the worker waits; after Detach()
// every hand-over, including one already queued, returns without running.
//
// A derived class must call DetachAndWait() in its own destructor: the base
// destructor runs too late, after the derived members that run() uses are gone.
class THandOverThread : public QThread
{
    Q_OBJECT
public:
    explicit THandOverThread(QObject* parent = nullptr);
    ~THandOverThread() override;

    // Main thread. Requests interruption; no later hand-over reaches the host.
    void Detach();
    // Main thread. True once Detach() was called.
    bool IsDetached() const { return m_detached.loadAcquire() != 0; }
    // Main thread: waits up to `msecs` for run() to return, delivering this
    // thread's pending hand-overs meanwhile (after Detach() they do nothing),
    // so a main thread kept away from its event loop cannot deadlock against a
    // worker blocked in a hand-over. A negative `msecs` waits without limit.
    // True when run() has returned (or never started); all that run() did is
    // then visible to the caller.
    bool WaitDelivering(int msecs);

protected:
    // Worker thread. Runs `call` on the main thread and waits for it; does
    // nothing once detached.
    void HandOver(const std::function<void()>& call);
    bool event(QEvent* event) override;
    // For the derived destructor: a running thread is detached and waited for.
    void DetachAndWait();

private:
    QAtomicInt m_detached;
};
