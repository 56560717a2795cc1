#include "base/handoverthread.h"
#include "base/workerthreads.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// Blocks until released, whatever it is asked; stands for a worker stuck in a
// call that does not look at the stop request.
class TStubbornThread : public QThread
{
public:
    explicit TStubbornThread(QSemaphore& release) : m_release(release) {}

protected:
    void run() override { m_release.acquire(); }

private:
    QSemaphore& m_release;
};

// Runs until asked to stop, handing over to the main thread all the while.
class TChattyHandOverThread : public THandOverThread
{
public:
    std::atomic<int> handOvers{0};
    ~TChattyHandOverThread() override { DetachAndWait(); }

protected:
    void run() override
    {
        while (!isInterruptionRequested())
            HandOver([this] { ++handOvers; });
    }
};

QThread* Quick()
{
    return QThread::create([] {});
}

} // namespace

class TestWorkerThreads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endedThreadReportsOnceAndIsDeleted();
    void detachedThreadEndsWithoutReport();
    void startAfterShutdownStartsNothing();
    void shutdownBreaksABlockingHandOver();
    void orphanOutlivesItsOwnerSafely();
    void endQueuedBeforeShutdownIsDropped();
};

void TestWorkerThreads::endedThreadReportsOnceAndIsDeleted()
{
    QObject owner;
    auto* threads = new TWorkerThreads(&owner);
    int ended = 0;
    QPointer<QThread> thread = Quick();
    threads->Start(thread, [&ended] { ++ended; });
    QCOMPARE(thread->parent(), threads);
    QTRY_COMPARE(ended, 1);
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(threads->Count(), 0);
    QTest::qWait(50);
    QCOMPARE(ended, 1);
}

void TestWorkerThreads::detachedThreadEndsWithoutReport()
{
    TWorkerThreads threads(nullptr);
    QSemaphore release;
    int ended = 0;
    QPointer<QThread> thread = new TStubbornThread(release);
    threads.Start(thread, [&ended] { ++ended; });
    threads.Detach(thread);
    QVERIFY(thread->isInterruptionRequested());
    QCOMPARE(threads.Count(), 1); // still waited for at shutdown
    release.release();
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(threads.Count(), 0);
    QCOMPARE(ended, 0);
}

void TestWorkerThreads::startAfterShutdownStartsNothing()
{
    TWorkerThreads threads(nullptr);
    threads.Shutdown();
    std::atomic<bool> ran{false};
    QPointer<QThread> thread = QThread::create([&ran] { ran = true; });
    int ended = 0;
    threads.Start(thread, [&ended] { ++ended; });
    QVERIFY(thread.isNull());
    QTest::qWait(20);
    QVERIFY(!ran);
    QCOMPARE(ended, 0);
}

void TestWorkerThreads::shutdownBreaksABlockingHandOver()
{
    // The main thread never returns to its event loop here: a worker blocked
    // in a hand-over would wait for it forever without the delivery in the wait.
    TWorkerThreads threads(nullptr);
    auto* thread = new TChattyHandOverThread;
    QPointer<QThread> guard = thread;
    int ended = 0;
    threads.Start(thread, [&ended] { ++ended; });
    QTRY_VERIFY(thread->handOvers > 0);
    threads.Shutdown(10000);
    QVERIFY(guard.isNull()); // ended in time, so deleted by the shutdown itself
    QCOMPARE(ended, 0);
}

// A thread that ended while the main thread was busy has its end queued; a
// shutdown then deletes the thread. The end delivered afterwards must not
// touch it (the window's close shuts its workers down and runs on).
void TestWorkerThreads::endQueuedBeforeShutdownIsDropped()
{
    TWorkerThreads threads(nullptr);
    int ended = 0;
    QPointer<QThread> thread = Quick();
    threads.Start(thread, [&ended] { ++ended; });
    QDeadlineTimer deadline(10000);
    while (!thread->isFinished() && !deadline.hasExpired())
        QThread::msleep(1);
    QVERIFY(thread->isFinished()); // finished() is queued to this thread by now
    threads.Shutdown();
    QVERIFY(thread.isNull());
    QTest::qWait(50);
    QCOMPARE(ended, 0);
    QCOMPARE(threads.Count(), 0);
}

void TestWorkerThreads::orphanOutlivesItsOwnerSafely()
{
    QSemaphore release;
    QPointer<QThread> thread;
    int ended = 0;
    {
        auto owner = std::make_unique<QObject>();
        auto* threads = new TWorkerThreads(owner.get());
        thread = new TStubbornThread(release);
        threads->Start(thread, [&ended] { ++ended; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("did not end in time"));
        threads->Shutdown(50);
        QVERIFY(!thread.isNull());
        QVERIFY(thread->parent() == nullptr); // orphaned, not destroyed while running
    } // the owner and its keeper go; the thread still runs
    QVERIFY(thread->isRunning());
    release.release();
    QTRY_VERIFY(thread.isNull()); // it freed itself once it ended
    QCOMPARE(ended, 0);
}

QTEST_GUILESS_MAIN(TestWorkerThreads)
#include "tst_workerthreads.moc"
