#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>

// The worker threads of one owner (the capture, the name refresh, the device
// listing): starts each, tells the owner when the current one ends, cuts one
// loose, and at shutdown stops them all and waits for them.
//
// Threads and ownership: main thread only. Every thread handed to Start() is
// owned here and deleted after it has ended. A thread that does not end within
// Shutdown()'s wait is never destroyed while it runs: it is orphaned and
// deletes itself when it ends, and nothing of the owner is called after that.
// A THandOverThread is detached (its hand-overs become no-ops) and waited for
// with its pending hand-overs delivered, so a worker blocked in a hand-over
// cannot deadlock the wait; any other QThread gets requestInterruption().
class TWorkerThreads : public QObject
{
    Q_OBJECT
public:
    explicit TWorkerThreads(QObject* owner);
    // Shutdown() with the default wait.
    ~TWorkerThreads() override;

    static constexpr int DefaultShutdownWaitMs = 5000;

    // Takes `thread` (created, not started) and starts it. When it ends and
    // was not cut loose, `onEnded` runs on the main thread; then the thread is
    // deleted. Does nothing but delete the thread after Shutdown().
    void Start(QThread* thread, std::function<void()> onEnded = {});
    // Asks `thread` to stop without waiting; its `onEnded` will not run. It
    // stays here until it ends, so Shutdown() still waits for it.
    void Detach(QThread* thread);
    // Detaches every thread and waits up to `waitMs` for all of them together;
    // ended ones are deleted, the rest orphaned. Later Start()s start nothing.
    // Safe to call more than once.
    void Shutdown(int waitMs = DefaultShutdownWaitMs);

    bool IsShutDown() const { return m_shutDown; }
    // Threads started here that have not ended yet, detached ones included.
    int Count() const { return int(m_threads.size()); }

private:
    struct TEntry
    {
        QPointer<QThread> thread;
        std::function<void()> onEnded;
        bool detached = false;
    };

    void Ended(QThread* thread);
    static void StopThread(QThread* thread);
    static bool WaitThread(QThread* thread, int msecs);
    // A thread that has emitted finished(): waited for, what it did taken,
    // deleted later.
    static void FreeFinished(QThread* thread);

    QList<TEntry> m_threads;
    bool m_shutDown = false;
};
