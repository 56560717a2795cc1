#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "base/trigramsketch.h"
#include "logcat/filesource.h"

#include <atomic>
#include <chrono>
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
// level 3) on a worker thread of its own and the sealed copy swapped in, so
// the writer never waits for the compression. Reads pin a block: the open
// block and blocks still waiting to be sealed are read raw, sealed ones
// through a small LRU cache of decompressed blocks.
//
// Sealing keeps up with any stream, but a filter opens every block, and a
// sealed block opens at a third of the speed a filter matches. So once no
// block has been sealed for a moment, the sealer packs the sealed blocks
// again, one by one, into the form that opens about three times as fast
// (TBlockCodec::SealQuick, a few hundredths of the text larger). A capture
// at the rates a device logs spends its day in that form; a burst is packed
// when it is over.
//
// A file block holds no copy of its text: it is a range of an opened file
// (TFileSource), read with pread into the same cache when it is pinned. Its
// bytes are the file's from the block's start, at most FileRoom() of them,
// and from FileRoom() on the few records that could not be read in place
// (copied, kept raw). Capture blocks and file blocks follow each other in one
// numbering: the last block is the one that grows, whichever kind it is.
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

    // The file bytes a file block covers at most, from its start: seven
    // eighths of a block (the rest takes the copied records), or a whole
    // record that is larger than that.
    qsizetype FileRoom() const { return m_blockSize - m_blockSize / 8; }
    // Places a record read in place, the bytes [begin, end) of `file`: in the
    // last block when it is a file block of `file` that reaches that far, else
    // in a new file block that starts at `begin`. Sets the block number and
    // the offset of `begin` in it. False when the range is larger than a file
    // block can hold (the record is then copied). Throws std::bad_alloc.
    bool PlaceInFile(const std::shared_ptr<TFileSource>& file, qint64 begin, qint64 end, quint32& block,
                     quint32& offset);
    // Room for `size` bytes of a record of `file` that cannot be read in
    // place (a line the reader rewrote), among the copied records of the last
    // block when it is a file block of `file` with room, else of a new file
    // block that starts at `at` (-1: where the last one ended). Sets the block and the offset, returns where
    // to write; CommitCopy() follows once they are written. Null when the
    // record is too large for a file block (it then goes to a capture block).
    char* ReserveCopy(const std::shared_ptr<TFileSource>& file, qint64 at, qsizetype size, quint32& block,
                      quint32& offset);
    void CommitCopy();
    // Forgets the cached bytes of `block`: its file grew under records
    // appended since (a scratch file).
    void Forget(quint32 block);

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
    // The same for a pass over many blocks in a row (a filter's walk): a
    // block the cache lacks is opened into `buffer`, the pass's own, and not
    // put in the cache. The pass then leaves the blocks the screen reads in
    // the cache, and the buffer it writes again and again stays in the
    // processor's cache. `buffer` is reused while the pass holds it alone
    // (the pass drops its previous pin first), else replaced by a new one.
    TBlockPin PinForPass(quint32 block, std::shared_ptr<TBlockBytes>& buffer) const;

    // The sketch of the sequences `block` holds, or null: a block gets one
    // when it is sealed (on the sealer's thread, from its raw bytes) or, read
    // from a file, once it is closed: by the sealer when no file block has
    // closed for a moment (the load is over), or by the first read before. The open
    // block, blocks waiting to be sealed and dropped ones have none. A
    // filter's pass skips the records of a block whose sketch rules its
    // literals out. Any thread.
    std::shared_ptr<const TTrigramSketch> Sketch(quint32 block) const;

    // Waits until every full block is sealed. Any thread but the writer's
    // while it writes.
    void WaitSealed() const;
    // Waits until every sealed block is packed into the quick form too (the
    // sealer's idle work, after a pause in sealing), or sealing is paused.
    void WaitPacked() const;
    // Holds the sealer before it takes its next block (tests and benchmarks
    // use it to read blocks that are still waiting).
    void SetSealingPaused(bool paused);

    struct TUsage
    {
        qsizetype sealedBytes = 0;  // compressed blocks
        qsizetype rawBytes = 0;     // open block and blocks waiting to be sealed (capacity)
        qsizetype cachedBytes = 0;  // decompressed blocks in the cache not counted above
        qsizetype sketchBytes = 0;  // the blocks' sketches
        qsizetype sketched = 0;     // live blocks with a sketch
        qsizetype textBytes = 0;    // bytes written into live blocks
        qsizetype blocks = 0;       // live blocks
        qsizetype fileBlocks = 0;   // live blocks read from a file
        qsizetype inFileBytes = 0;  // text read in place, not held here
        qsizetype backlog = 0;      // full blocks not sealed yet
        qsizetype compact = 0;      // sealed blocks not packed into the quick form yet
        quint64 decompressions = 0; // sealed blocks opened since the start
        quint64 fileReads = 0;      // file blocks read since the start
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
        // A file block: its file, where it starts, and the records copied.
        std::shared_ptr<TFileSource> file;
        qint64 fileStart = 0;
        qint64 fileEnd = 0; // of its records' file bytes, once closed
        QByteArray copied;
        // Set by a reader of a closed file block, under the lock.
        mutable std::shared_ptr<const TTrigramSketch> sketch;
    };
    struct TCached
    {
        quint32 block;
        TBlockPin bytes;
        quint64 tick;
    };
    struct TPool;

    std::shared_ptr<TBlockBytes> NewBytes(qsizetype capacity) const;
    // Bytes to open a block into: new ones, or a pass's buffer (see PinForPass).
    std::shared_ptr<TBlockBytes> BytesFor(qsizetype capacity, std::shared_ptr<TBlockBytes>* pass) const;
    TBlockPin PinBlock(quint32 block, std::shared_ptr<TBlockBytes>* pass) const;
    // Closes the last block of either kind and opens a file block at `start`.
    void CloseFileBlock();
    void OpenFileBlock(const std::shared_ptr<TFileSource>& file, qint64 start, qsizetype room);
    TBlockPin ReadFileBlock(quint32 block, std::unique_lock<std::mutex>& lock,
                            std::shared_ptr<TBlockBytes>* pass) const;
    // Under the lock, after reading a file block unlocked: whether `block` is
    // still that file block, with `copied` bytes of copied records, in the
    // store of `epoch` (not cleared, not dropped, no record copied since).
    bool SameFileBlock(quint32 block, quint64 epoch, qsizetype copied) const;
    void SealOpen(std::unique_lock<std::mutex>& lock);
    // Under the lock, before a new block is added: the last block, closed by
    // it, waits for its sketch when it is a file block (see SketchNext).
    void QueueSketch();
    void StartSealer();
    void SealerLoop();
    // Sketches the oldest closed file block waiting for one, unlocked while
    // it reads and sketches: the sealer's idle work, once no file block was
    // closed for SketchDelay (the load is over), so that it never slows a
    // load down and the first search over an opened file finds its blocks
    // sketched.
    void SketchNext(std::unique_lock<std::mutex>& lock);
    // Takes the oldest block waiting and seals it, unlocked while it compresses.
    void SealNext(std::unique_lock<std::mutex>& lock);
    // Packs the oldest sealed block into the quick form, unlocked while it
    // opens and packs it, and swaps it in unless the block changed meanwhile.
    void PackNext(std::unique_lock<std::mutex>& lock);
    void PutInCache(quint32 block, TBlockPin bytes) const; // under the lock
    // Under the lock: the cached pin of `block` (marked used), or null.
    TBlockPin FindCached(quint32 block) const;
    // Under the lock, for bytes just opened outside it: the copy already
    // cached by another reader meanwhile, else these, now cached.
    TBlockPin KeepOpened(quint32 block, TBlockPin bytes) const;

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
    mutable std::atomic<quint64> m_fileReads{0};
    std::vector<quint32> m_queue; // full blocks to seal, oldest first
    std::vector<quint32> m_sketchQueue; // closed file blocks without a sketch, oldest first
    size_t m_sketchHead = 0;
    std::chrono::steady_clock::time_point m_lastClosed;
    std::vector<quint32> m_packQueue; // sealed blocks to pack, oldest first
    size_t m_packHead = 0;
    int m_packing = 0;
    std::chrono::steady_clock::time_point m_lastSealed;
    std::shared_ptr<TBlockBytes> m_idleBuffer; // the sealer's, for sketching and packing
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
    // The writer's view of the last block when it is a file block.
    qint64 m_openFile = -1;
    TFileSource* m_openFileSource = nullptr;
    qint64 m_openFileStart = 0;
    qsizetype m_openFileRoom = 0; // file bytes it may cover
    qint64 m_openFileEnd = 0;     // end of the file bytes its records use
    qsizetype m_openCopied = 0;   // bytes of its copied records
    qint64 m_lastFileEnd = 0;     // of the last record read in place
    QByteArray m_copy;            // a copied record being written
    quint32 m_copyBlock = 0;
};
