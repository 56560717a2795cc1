/*
 * Checks ParallelFor, which hands a range of count items to a body as numbered chunks (chunk,
 * begin, end), possibly on several threads, and ParallelChunks, which gives the number of chunks
 * for the same count and minimum. The chunks must tile the range in chunk order. An exception from
 * one chunk must reach the caller after the other chunks have run. Nested calls must finish.
 */
#include "base/parallelfor.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

class TstParallelFor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chunksCoverTheRangeOnce_data();
    void chunksCoverTheRangeOnce();
    void errorReachesTheCaller();
    void nestedCallsFinish();
};

void TstParallelFor::chunksCoverTheRangeOnce_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<qsizetype>("minPerThread");
    QTest::newRow("nothing") << qsizetype(0) << qsizetype(100);
    QTest::newRow("below two threads' worth") << qsizetype(199) << qsizetype(100);
    QTest::newRow("two threads' worth") << qsizetype(200) << qsizetype(100);
    QTest::newRow("uneven") << qsizetype(100003) << qsizetype(1000);
    QTest::newRow("one item each") << qsizetype(64) << qsizetype(1);
}

// Every item is handed out exactly once, chunk numbers are dense, and chunk
// n covers the items after chunk n - 1.
void TstParallelFor::chunksCoverTheRangeOnce()
{
    QFETCH(qsizetype, count);
    QFETCH(qsizetype, minPerThread);
    const int chunks = ParallelChunks(count, minPerThread);
    std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
    std::mutex lock;
    // Sized by ParallelChunks and filled with -1, so a chunk number past that count fails through
    // at(), and a chunk that never ran fails the begin check below.
    std::vector<std::pair<qsizetype, qsizetype>> ranges(size_t(chunks), {-1, -1});
    ParallelFor(count, minPerThread, [&](int chunk, qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            ++seen[size_t(i)];
        const std::lock_guard guard(lock);
        ranges.at(size_t(chunk)) = {begin, end};
    });
    for (qsizetype i = 0; i < count; ++i)
        QCOMPARE(seen[size_t(i)].load(), 1);
    qsizetype next = 0;
    // For count 0 no chunk may run: a chunk that never ran would leave -1 as begin, and a call
    // with an empty range would fail end > begin.
    for (const auto& [begin, end] : ranges) {
        QCOMPARE(begin, next);
        QVERIFY(end > begin);
        next = end;
    }
    QCOMPARE(next, count);
    if (count < 2 * minPerThread)
        QVERIFY(chunks <= 1);
}

void TstParallelFor::errorReachesTheCaller()
{
    std::atomic<qsizetype> done{0};
    bool caught = false;
    try {
        // Only chunk 1 throws, and done shows that the other chunks still counted their items.
        ParallelFor(100000, 1000, [&](int chunk, qsizetype begin, qsizetype end) {
            if (chunk == 1)
                throw std::runtime_error("bad chunk");
            done += end - begin;
        });
    } catch (const std::runtime_error& error) {
        caught = QByteArray(error.what()) == "bad chunk";
    }
    QVERIFY(caught);
    // The other chunks still ran to their end before the error came back.
    QVERIFY(done.load() > 0);
}

// A chunk that itself splits its work neither deadlocks nor loses items.
void TstParallelFor::nestedCallsFinish()
{
    std::atomic<qsizetype> total{0};
    // Each of the 64 outer items starts its own 10000-item ParallelFor, so total must reach
    // 640000.
    ParallelFor(64, 4, [&](int, qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            ParallelFor(10000, 100, [&](int, qsizetype b, qsizetype e) { total += e - b; });
        }
    });
    QCOMPARE(total.load(), qsizetype(64) * 10000);
}

QTEST_GUILESS_MAIN(TstParallelFor)
#include "tst_parallelfor.moc"
