#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The bytes of one block of text, raw: the open block, a full one not sealed
// yet, or one decompressed into the cache. Never changes below what has been
// committed to it.
struct TBlockBytes
{
    char* data = nullptr;
    qsizetype capacity = 0;  // bytes a reader may look at
    qsizetype allocated = 0; // bytes behind `data`
};

// A reader's hold on one block: the bytes stay valid, and views into them
// too, for as long as any pin of the block lives, whatever the cache evicts
// and whatever the store does meanwhile. Cheap to copy (one shared count).
using TBlockPin = std::shared_ptr<const TBlockBytes>;

// The text of a record store, cut into blocks of about a MiB. The writer
// appends into the open block; a full block is sealed (TBlockCodec, zstd
// level 1) on a worker thread of its own and the sealed copy swapped in, so
// the writer never waits for the compression. Reads pin a block: the open
// block and blocks still waiting to be sealed are read raw, sealed ones
// through a small LRU cache of decompressed blocks.
//
// Threads: Reserve, Commit, Drop, Clear and Usage are the writer's (one
// thread at a time, the store's). Pin and the counts may be called from any thread
// at any time, concurrently with the writer. Everything here is owned here;
// pins share their block's bytes with the cache.
class TTextBlocks
{
public:
    static constexpr qsizetype DefaultBlockSize = qsizetype(1) << 20;
    static constexpr int DefaultCacheBlocks = 16;
    // Full blocks left waiting for the sealer before the writer seals too.
    static constexpr size_t MaxWaiting = 1;
    // Offsets inside a block fit 20 bits: no shared block is larger.
    static constexpr qsizetype MaxBlockSize = qsizetype(1) << 20;

    // `blockSize` is clamped to [64, MaxBlockSize], `cacheBlocks` to at least 1.
    explicit TTextBlocks(qsizetype blockSize = DefaultBlockSize, int cacheBlocks = DefaultCacheBlocks);
    // Stops the sealing worker; a block it is compressing is finished first.
    ~TTextBlocks();
    TTextBlocks(const TTextBlocks&) = delete;
    TTextBlocks& operator=(const TTextBlocks&) = delete;

    qsizetype BlockSize() const { return m_blockSize; }
    int CacheBlocks() const { return m_cacheBlocks; }

    // Room for `size` bytes at the end of the open block, or in a new block
    // when they do not fit (the open one is then handed to the sealer); a
    // record larger than a block gets one of its own. Sets the block number
    // and the offset, returns where to write. Commit(size) follows once the
    // bytes are written. When more than MaxWaiting full blocks wait for the
    // sealer, seals the oldest ones itself first. Throws std::bad_alloc.
    char* Reserve(qsizetype size, quint32& block, quint32& offset);
    void Commit(qsizetype size);
    // Number of blocks ever opened since the last Clear (dropped ones too).
    quint32 BlockCount() const;

    // Frees a block no record uses any more (not the open one); pins keep
    // its bytes until they end.
    void Drop(quint32 block);
    // Frees every block; block numbers start again at 0.
    void Clear();

    // A pin on `block`'s bytes. Decompresses a sealed block missing from the
    // cache (about 1 ms a MiB) outside the lock. A dropped or damaged block
    // gives a pin on an empty block (capacity 0). Any thread.
    TBlockPin Pin(quint32 block) const;

    // Waits until every full block is sealed. Any thread but the writer's
    // while it writes.
    void WaitSealed() const;
    // Holds the sealer before it takes its next block (tests and benchmarks
    // use it to read blocks that are still waiting).
    void SetSealingPaused(bool paused);

    struct TUsage
    {
        qsizetype sealedBytes = 0;  // compressed blocks
        qsizetype rawBytes = 0;     // open block and blocks waiting to be sealed (capacity)
        qsizetype cachedBytes = 0;  // decompressed blocks in the cache not counted above
        qsizetype textBytes = 0;    // bytes written into live blocks
        qsizetype blocks = 0;       // live blocks
        qsizetype backlog = 0;      // full blocks not sealed yet
        quint64 decompressions = 0; // sealed blocks opened since the start
    };
    // The writer's thread (it reads the open block's fill).
    TUsage Usage() const;

private:
    struct TEntry
    {
        std::shared_ptr<TBlockBytes> raw; // open or waiting to be sealed
        QByteArray sealed;
        qsizetype used = 0;
        bool dropped = false;
    };
    struct TCached
    {
        quint32 block;
        TBlockPin bytes;
        quint64 tick;
    };
    struct TPool;

    std::shared_ptr<TBlockBytes> NewBytes(qsizetype capacity) const;
    void SealOpen(std::unique_lock<std::mutex>& lock);
    void SealerLoop();
    // Takes the oldest block waiting and seals it, unlocked while it compresses.
    void SealNext(std::unique_lock<std::mutex>& lock);
    void PutInCache(quint32 block, TBlockPin bytes) const; // under the lock

    const qsizetype m_blockSize;
    const int m_cacheBlocks;
    std::shared_ptr<TPool> m_pool;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;   // the sealer: work or stop
    mutable std::condition_variable m_sealed; // WaitSealed
    std::vector<TEntry> m_entries;
    mutable std::vector<TCached> m_cache;
    mutable quint64 m_tick = 0;
    mutable quint64 m_decompressions = 0;
    std::vector<quint32> m_queue; // full blocks to seal, oldest first
    size_t m_queueHead = 0;
    int m_sealing = 0;   // blocks being compressed now (the sealer's and the writer's)
    quint64 m_epoch = 0; // changes on Clear: a seal of an older epoch is thrown away
    bool m_paused = false;
    bool m_stop = false;
    std::thread m_sealer;

    // The writer's own view of the open block (no lock needed).
    qint64 m_open = -1;
    char* m_openData = nullptr;
    qsizetype m_openCapacity = 0;
    qsizetype m_openUsed = 0;
};
