#include "base/threadsync.h"

#include <QThread>
#include <QThreadStorage>

#if defined(__SANITIZE_THREAD__)
namespace {

// Released when QThread's finishing code clears the thread's storage: after
// finished() has been emitted and every queued connection to it was posted
// (posting reads the thread object), just before wait() may return.
struct TEndRelease
{
    const QThread* thread;
    ~TEndRelease() { SyncRelease(thread); }
};

QThreadStorage<TEndRelease*> g_endRelease;

} // namespace
#endif

void SyncOnThreadEnd([[maybe_unused]] QThread* thread)
{
#if defined(__SANITIZE_THREAD__)
    QObject::connect(
        thread, &QThread::started, thread, [thread] { g_endRelease.setLocalData(new TEndRelease{thread}); },
        Qt::DirectConnection);
#endif
}
