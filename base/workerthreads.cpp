#include "base/workerthreads.h"

#include "base/handoverthread.h"
#include "base/threadsync.h"

#include <QDeadlineTimer>

#include <utility>

TWorkerThreads::TWorkerThreads(QObject* owner) : QObject(owner) {}

TWorkerThreads::~TWorkerThreads()
{
    Shutdown();
}

void TWorkerThreads::Start(QThread* thread, std::function<void()> onEnded)
{
    if (m_shutDown) {
        delete thread;
        return;
    }
    thread->setParent(this);
    m_threads.append(TEntry{thread, std::move(onEnded), false});
    if (!qobject_cast<THandOverThread*>(thread))
        SyncOnThreadEnd(thread);
    // This object is the context: once it is gone, nothing of the owner runs.
    connect(thread, &QThread::finished, this, [this, thread] { Ended(thread); });
    thread->start();
}

void TWorkerThreads::Detach(QThread* thread)
{
    for (TEntry& entry : m_threads) {
        if (entry.thread == thread) {
            entry.detached = true;
            entry.onEnded = nullptr;
            StopThread(thread);
            return;
        }
    }
}

void TWorkerThreads::Ended(QThread* thread)
{
    std::function<void()> onEnded;
    bool ours = false;
    for (qsizetype i = 0; i < m_threads.size(); ++i) {
        if (m_threads[i].thread == thread) {
            if (!m_threads[i].detached && !m_shutDown)
                onEnded = std::move(m_threads[i].onEnded);
            m_threads.removeAt(i);
            ours = true;
            break;
        }
    }
    // Shut down meanwhile: Shutdown has taken the thread and deleted it, or
    // left it to free itself. A finished() queued before Shutdown
    // disconnected it still comes, with a pointer that may be gone.
    if (!ours)
        return;
    FreeFinished(thread);
    if (onEnded)
        onEnded();
}

void TWorkerThreads::FreeFinished(QThread* thread)
{
    // finished() comes just before run()'s thread is gone; the wait is short.
    thread->wait();
    SyncAcquire(thread);
    thread->deleteLater();
}

void TWorkerThreads::Shutdown(int waitMs)
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    const QList<TEntry> threads = std::exchange(m_threads, {});
    for (const TEntry& entry : threads)
        if (entry.thread)
            StopThread(entry.thread);
    const QDeadlineTimer deadline(waitMs);
    for (const TEntry& entry : threads) {
        QThread* thread = entry.thread;
        if (!thread)
            continue;
        thread->disconnect(this);
        if (WaitThread(thread, int(deadline.remainingTime()))) {
            delete thread;
        } else {
            // Destroying a running QThread aborts the program; it frees itself instead.
            thread->setParent(nullptr);
            connect(thread, &QThread::finished, thread, [thread] { FreeFinished(thread); });
            qWarning("Worker thread %s did not end in time; it is left to end by itself",
                     qPrintable(thread->objectName()));
        }
    }
}

void TWorkerThreads::StopThread(QThread* thread)
{
    if (auto* handOver = qobject_cast<THandOverThread*>(thread))
        handOver->Detach();
    else
        thread->requestInterruption();
}

bool TWorkerThreads::WaitThread(QThread* thread, int msecs)
{
    if (auto* handOver = qobject_cast<THandOverThread*>(thread))
        return handOver->WaitDelivering(msecs);
    if (!thread->wait(QDeadlineTimer(msecs)))
        return false;
    SyncAcquire(thread);
    return true;
}
