#include "base/parallelfor.h"

#include "base/threadsync.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace {

constexpr int ChunksPerThread = 4;

QThreadPool& Pool()
{
    // Its own pool: nothing else queues work here, so a helper never waits
    // behind a long job.
    static QThreadPool pool;
    return pool;
}

int Helpers()
{
    static const int helpers = [] {
        const int n = std::clamp(QThread::idealThreadCount() - 1, 0, 7);
        Pool().setMaxThreadCount(std::max(1, n));
        Pool().setExpiryTimeout(60000);
        return n;
    }();
    return helpers;
}

// Shared with the helpers, which may start after the call has returned: they
// then find no chunk left and touch nothing else.
struct TState
{
    const std::function<void(int, qsizetype, qsizetype)>* work = nullptr;
    qsizetype count = 0;
    int chunks = 0;
    std::atomic<int> next{0};
    QSemaphore helped; // one per chunk a helper finished
    std::mutex errorLock;
    std::exception_ptr error;

    qsizetype Bound(int chunk) const { return count * chunk / chunks; }

    // Works through chunks until none is left; returns how many it did.
    int Run()
    {
        int done = 0;
        for (int chunk = next.fetch_add(1); chunk < chunks; chunk = next.fetch_add(1)) {
            try {
                (*work)(chunk, Bound(chunk), Bound(chunk + 1));
            } catch (...) {
                const std::lock_guard lock(errorLock);
                if (!error)
                    error = std::current_exception();
            }
            ++done;
        }
        return done;
    }
};

} // namespace

int ParallelChunks(qsizetype count, qsizetype minPerThread)
{
    if (count <= 0)
        return 0;
    minPerThread = std::max<qsizetype>(2, minPerThread);
    const qsizetype threads = std::min<qsizetype>(count / minPerThread, Helpers() + 1);
    if (threads <= 1)
        return 1;
    return int(std::min<qsizetype>(threads * ChunksPerThread, count / (minPerThread / 2)));
}

void ParallelFor(qsizetype count, qsizetype minPerThread,
                 const std::function<void(int, qsizetype, qsizetype)>& work)
{
    const int chunks = ParallelChunks(count, minPerThread);
    if (chunks <= 1) {
        if (count > 0)
            work(0, 0, count);
        return;
    }
    auto state = std::make_shared<TState>();
    state->work = &work;
    state->count = count;
    state->chunks = chunks;
    const int helpers = std::min(Helpers(), chunks - 1);
    for (int i = 0; i < helpers; ++i) {
        std::function<void()> help = [state] {
            SyncAcquire(&Pool());
            if (const int done = state->Run()) {
                SyncRelease(state.get());
                state->helped.release(done);
            }
        };
        // The pool's queue and the semaphore order the hand-overs both ways.
        SyncRelease(&Pool());
        Pool().tryStart(std::move(help));
    }
    const int mine = state->Run();
    // Only chunks a helper has taken are left, and each is being worked on.
    state->helped.acquire(chunks - mine);
    SyncAcquire(state.get());
    // Taken out of the state: a helper may drop the state's last hold after
    // we return, and the exception must not be freed there while the caller
    // still reads it (its count lives in libstdc++, out of the sanitizer's
    // sight).
    if (std::exception_ptr error = std::exchange(state->error, nullptr))
        std::rethrow_exception(error);
}
