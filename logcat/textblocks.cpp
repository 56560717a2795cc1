#include "logcat/textblocks.h"

#include "base/blockcodec.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Spare buffers of the usual size kept for the next decompression: the cache
// turns blocks over all the time, and fresh memory costs page faults.
constexpr size_t SpareBuffers = 4;

// The oldest block of a queue of idle work; the queue is emptied, and its
// memory freed, once every block in it has been taken.
quint32 TakeOldest(std::vector<quint32>& queue, size_t& head)
{
    const quint32 block = queue[head++];
    if (head == queue.size()) {
        queue.clear();
        queue.shrink_to_fit();
        head = 0;
    }
    return block;
}

const TBlockPin& EmptyPin()
{
    static const TBlockPin empty = std::make_shared<const TBlockBytes>();
    return empty;
}

} // namespace

struct TTextBlocks::TPool
{
    explicit TPool(qsizetype size) : size(size) {}
    ~TPool()
    {
        for (char* buffer : spare)
            delete[] buffer;
    }

    const qsizetype size;
    std::mutex mutex;
    std::vector<char*> spare;
};

TTextBlocks::TTextBlocks(qsizetype blockSize, int cacheBlocks)
    : m_blockSize(std::clamp<qsizetype>(blockSize, 64, MaxBlockSize)),
      m_cacheBlocks(std::max(cacheBlocks, 1)), m_pool(std::make_shared<TPool>(m_blockSize))
{
}

TTextBlocks::~TTextBlocks()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_sealer.joinable())
        m_sealer.join();
}

std::shared_ptr<TBlockBytes> TTextBlocks::NewBytes(qsizetype capacity) const
{
    char* data = nullptr;
    const std::shared_ptr<TPool> pool = m_pool;
    if (capacity == pool->size) {
        const std::lock_guard<std::mutex> lock(pool->mutex);
        if (!pool->spare.empty()) {
            data = pool->spare.back();
            pool->spare.pop_back();
        }
    }
    if (!data)
        data = new char[size_t(std::max<qsizetype>(capacity, 1))];
    try {
        return std::shared_ptr<TBlockBytes>(new TBlockBytes{data, capacity, capacity},
                                            [pool](TBlockBytes* bytes) {
                                                if (bytes->allocated == pool->size) {
                                                    const std::lock_guard<std::mutex> lock(pool->mutex);
                                                    if (pool->spare.size() < SpareBuffers) {
                                                        pool->spare.push_back(bytes->data);
                                                        bytes->data = nullptr;
                                                    }
                                                }
                                                delete[] bytes->data;
                                                delete bytes;
                                            });
    } catch (...) {
        delete[] data;
        throw;
    }
}

char* TTextBlocks::Reserve(qsizetype size, quint32& block, quint32& offset)
{
    // A capture after a file: the file block is done, blocks stay in record order.
    if (m_openFile >= 0)
        CloseFileBlock();
    if (m_open >= 0 && m_openCapacity - m_openUsed >= size) {
        block = quint32(m_open);
        offset = quint32(m_openUsed);
        return m_openData + m_openUsed;
    }
    // Allocated before anything changes: a failure leaves the blocks as they were.
    std::shared_ptr<TBlockBytes> bytes = NewBytes(std::max(m_blockSize, size));
    std::unique_lock<std::mutex> lock(m_mutex);
    // Grown by doubling: a reserve of one more each time would copy every
    // entry at every block, quadratic over a day's capture.
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(std::max<size_t>(64, m_entries.capacity() * 2));
    if (m_open >= 0)
        SealOpen(lock);
    m_openData = bytes->data;
    m_openCapacity = bytes->capacity;
    m_openUsed = 0;
    QueueSketch();
    TEntry entry;
    entry.raw = std::move(bytes);
    m_entries.push_back(std::move(entry));
    m_open = qint64(m_entries.size() - 1);
    block = quint32(m_open);
    offset = 0;
    // Text coming faster than the sealer compresses: the writer seals the
    // oldest waiting blocks itself, so that the backlog stays bounded and
    // both cores compress.
    while (!m_paused && !m_stop && m_queue.size() - m_queueHead > MaxWaiting)
        SealNext(lock);
    return m_openData;
}

void TTextBlocks::Commit(qsizetype size)
{
    m_openUsed += size;
}

void TTextBlocks::CloseFileBlock()
{
    if (m_openFile >= 0)
        m_entries[size_t(m_openFile)].fileEnd = m_openFileEnd;
    m_openFile = -1;
    m_openFileSource = nullptr;
}

void TTextBlocks::OpenFileBlock(const std::shared_ptr<TFileSource>& file, qint64 start, qsizetype room)
{
    CloseFileBlock();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(std::max<size_t>(64, m_entries.capacity() * 2));
    if (m_open >= 0)
        SealOpen(lock);
    QueueSketch();
    TEntry entry;
    entry.file = file;
    entry.fileStart = start;
    entry.used = room; // the file bytes it may cover; the copied ones follow
    m_entries.push_back(std::move(entry));
    m_openFile = qint64(m_entries.size() - 1);
    m_openFileSource = file.get();
    m_openFileStart = start;
    m_openFileRoom = room;
    m_openFileEnd = start;
    m_openCopied = 0;
}

bool TTextBlocks::PlaceInFile(const std::shared_ptr<TFileSource>& file, qint64 begin, qint64 end,
                              quint32& block, quint32& offset)
{
    if (end < begin || end - begin >= MaxBlockSize)
        return false;
    if (m_openFile < 0 || m_openFileSource != file.get() || begin < m_openFileStart ||
        end - m_openFileStart > m_openFileRoom)
        OpenFileBlock(file, begin, std::max(FileRoom(), end - begin));
    m_openFileEnd = std::max(m_openFileEnd, end);
    m_lastFileEnd = m_openFileEnd;
    block = quint32(m_openFile);
    offset = quint32(begin - m_openFileStart);
    return true;
}

char* TTextBlocks::ReserveCopy(const std::shared_ptr<TFileSource>& file, qint64 at, qsizetype size,
                               quint32& block, quint32& offset)
{
    // Within the offsets' reach; past a block's size only for a first copy.
    const auto fits = [&] {
        const qsizetype end = m_openFileRoom + m_openCopied + size;
        return end < MaxBlockSize && (m_openCopied == 0 || end <= std::max(m_blockSize, m_openFileRoom));
    };
    // A line without a place of its own stays with the lines around it.
    if (at < 0)
        at = m_openFile >= 0 && m_openFileSource == file.get() ? m_openFileStart : m_lastFileEnd;
    if (m_openFile < 0 || m_openFileSource != file.get() || at < m_openFileStart || !fits()) {
        if (FileRoom() + size >= MaxBlockSize)
            return nullptr;
        OpenFileBlock(file, at, FileRoom());
    }
    block = quint32(m_openFile);
    offset = quint32(m_openFileRoom + m_openCopied);
    m_copyBlock = block;
    m_copy.resize(size);
    return m_copy.data();
}

void TTextBlocks::CommitCopy()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    TEntry& entry = m_entries[m_copyBlock];
    entry.copied.append(m_copy);
    m_openCopied += m_copy.size();
    // A copy taken before misses the record.
    m_cache.erase(std::remove_if(m_cache.begin(), m_cache.end(),
                                 [this](const TCached& c) { return c.block == m_copyBlock; }),
                  m_cache.end());
}

void TTextBlocks::Forget(quint32 block)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (block < m_entries.size())
        m_entries[block].sketch.reset();
    m_cache.erase(std::remove_if(m_cache.begin(), m_cache.end(),
                                 [block](const TCached& c) { return c.block == block; }),
                  m_cache.end());
}

quint32 TTextBlocks::BlockCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return quint32(m_entries.size());
}

void TTextBlocks::SealOpen(std::unique_lock<std::mutex>& lock)
{
    Q_UNUSED(lock);
    TEntry& entry = m_entries[size_t(m_open)];
    entry.used = m_openUsed;
    m_queue.push_back(quint32(m_open));
    m_open = -1;
    m_openData = nullptr;
    m_openCapacity = m_openUsed = 0;
    StartSealer();
    m_wake.notify_one();
}

void TTextBlocks::StartSealer()
{
    if (!m_sealer.joinable())
        m_sealer = std::thread([this] { SealerLoop(); });
}

void TTextBlocks::QueueSketch()
{
    if (m_entries.empty())
        return;
    const TEntry& last = m_entries.back();
    if (!last.file || last.sketch || last.dropped)
        return;
    m_sketchQueue.push_back(quint32(m_entries.size() - 1));
    m_lastClosed = std::chrono::steady_clock::now();
    StartSealer();
    m_wake.notify_one();
}

namespace {
// How long no file block must have closed before the sealer sketches them.
constexpr std::chrono::milliseconds SketchDelay(250);
// How long no block must have been sealed before the sealer packs them: the
// pause a burst leaves. A stream that never pauses is left compact, which is
// smaller, and packed once it slows down.
constexpr std::chrono::milliseconds PackDelay(250);
} // namespace

void TTextBlocks::SealerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stop)
            return;
        if (!m_paused && m_queueHead < m_queue.size()) {
            SealNext(lock);
            continue;
        }
        if (!m_paused && m_sketchHead < m_sketchQueue.size()) {
            const auto due = m_lastClosed + SketchDelay;
            if (std::chrono::steady_clock::now() >= due)
                SketchNext(lock);
            else
                m_wake.wait_until(lock, due);
            continue;
        }
        if (!m_paused && m_packHead < m_packQueue.size()) {
            const auto due = m_lastSealed + PackDelay;
            if (std::chrono::steady_clock::now() >= due) {
                PackNext(lock);
                if (m_packHead == 0 && m_packQueue.empty()) {
                    // The packed blocks are a little larger than the compact
                    // ones they replace, so they rarely fit the holes those
                    // leave: once a burst is packed, the holes' pages go back
                    // to the system (outside the lock: it walks the heap),
                    // before WaitPacked() returns.
                    ++m_packing;
                    lock.unlock();
#if defined(__GLIBC__)
                    malloc_trim(0);
#endif
                    lock.lock();
                    --m_packing;
                    m_sealed.notify_all();
                }
            } else {
                m_wake.wait_until(lock, due);
            }
            continue;
        }
        m_wake.wait(lock);
    }
}

void TTextBlocks::SketchNext(std::unique_lock<std::mutex>& lock)
{
    const quint32 block = TakeOldest(m_sketchQueue, m_sketchHead);
    if (block + 1 >= m_entries.size() || !m_entries[block].file || m_entries[block].sketch ||
        m_entries[block].dropped)
        return;
    const quint64 epoch = m_epoch;
    const qsizetype copied = m_entries[block].copied.size();
    lock.unlock();
    // Read as a pass does: a block not cached is read into the sealer's own
    // buffer, and sketched there (ReadFileBlock); a cached one is sketched here.
    const TBlockPin bytes = PinForPass(block, m_idleBuffer);
    std::shared_ptr<const TTrigramSketch> made;
    if (bytes->capacity > 0) {
        try {
            if (!Sketch(block))
                made = std::make_shared<const TTrigramSketch>(QByteArrayView(bytes->data, bytes->capacity));
        } catch (const std::bad_alloc&) {
            // Left unsketched: the block is only never skipped.
        }
    }
    lock.lock();
    if (made && SameFileBlock(block, epoch, copied) && !m_entries[block].sketch)
        m_entries[block].sketch = std::move(made);
}

void TTextBlocks::SealNext(std::unique_lock<std::mutex>& lock)
{
    const quint32 block = m_queue[m_queueHead++];
    if (m_queueHead == m_queue.size()) {
        m_queue.clear();
        m_queueHead = 0;
    }
    if (block >= m_entries.size() || !m_entries[block].raw)
        return;
    const std::shared_ptr<TBlockBytes> raw = m_entries[block].raw;
    const qsizetype used = m_entries[block].used;
    const quint64 epoch = m_epoch;
    ++m_sealing;
    lock.unlock();
    QByteArray sealed;
    std::shared_ptr<const TTrigramSketch> sketch;
    bool ok = true;
    try {
        sketch = std::make_shared<const TTrigramSketch>(QByteArrayView(raw->data, used));
        sealed = TBlockCodec::Seal(QByteArrayView(raw->data, used));
    } catch (...) {
        // Out of memory: the block stays raw, and readable.
        ok = false;
    }
    lock.lock();
    --m_sealing;
    if (ok && epoch == m_epoch && block < m_entries.size() && m_entries[block].raw == raw) {
        TEntry& entry = m_entries[block];
        entry.sealed = std::move(sealed);
        entry.sketch = std::move(sketch);
        entry.raw.reset();
        // The raw bytes are what a decompression would give: the block
        // starts its life in the cache, where the newest rows are read.
        PutInCache(block, raw);
        m_packQueue.push_back(block);
        m_lastSealed = std::chrono::steady_clock::now();
    }
    m_sealed.notify_all();
}

void TTextBlocks::PackNext(std::unique_lock<std::mutex>& lock)
{
    const quint32 block = TakeOldest(m_packQueue, m_packHead);
    if (block >= m_entries.size())
        return;
    const QByteArray sealed = m_entries[block].sealed; // shared, not copied
    const qsizetype size = TBlockCodec::RawSize(sealed);
    if (m_entries[block].raw || size < 0 || size > TBlockCodec::MaxQuickRawSize || TBlockCodec::IsQuick(sealed))
        return;
    // Still cached (it was sealed a moment ago, or is being read): no need
    // to open it. Looked up without counting as a use.
    TBlockPin bytes;
    for (const TCached& cached : m_cache) {
        if (cached.block == block && cached.bytes->capacity >= size)
            bytes = cached.bytes;
    }
    const quint64 epoch = m_epoch;
    ++m_packing;
    lock.unlock();
    QByteArray packed;
    try {
        if (!bytes) {
            const std::shared_ptr<TBlockBytes> buffer = BytesFor(std::max(size, m_blockSize), &m_idleBuffer);
            if (TBlockCodec::Open(sealed, buffer->data, buffer->capacity))
                bytes = buffer;
        }
        if (bytes)
            packed = TBlockCodec::SealQuick(QByteArrayView(bytes->data, size));
    } catch (...) {
        // Out of memory: the block stays compact, and readable.
    }
    bytes.reset();
    lock.lock();
    --m_packing;
    // The same sealed bytes still (not dropped, not cleared and filled again).
    if (!packed.isEmpty() && epoch == m_epoch && block < m_entries.size() &&
        m_entries[block].sealed.constData() == sealed.constData())
        m_entries[block].sealed = std::move(packed);
    m_sealed.notify_all();
}

TBlockPin TTextBlocks::FindCached(quint32 block) const
{
    for (TCached& cached : m_cache) {
        if (cached.block == block) {
            cached.tick = ++m_tick;
            return cached.bytes;
        }
    }
    return nullptr;
}

TBlockPin TTextBlocks::KeepOpened(quint32 block, TBlockPin bytes) const
{
    // Another reader opened it meanwhile: one copy is enough.
    if (TBlockPin cached = FindCached(block))
        return cached;
    PutInCache(block, bytes);
    return bytes;
}

void TTextBlocks::PutInCache(quint32 block, TBlockPin bytes) const
{
    if (qsizetype(m_cache.size()) < m_cacheBlocks) {
        m_cache.push_back({block, std::move(bytes), ++m_tick});
        return;
    }
    // Only the cache's hold goes: a pinned block lives on with its readers.
    const auto oldest = std::min_element(m_cache.begin(), m_cache.end(),
                                         [](const TCached& a, const TCached& b) { return a.tick < b.tick; });
    *oldest = {block, std::move(bytes), ++m_tick};
}

void TTextBlocks::Drop(quint32 block)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (block >= m_entries.size() || qint64(block) == m_open || qint64(block) == m_openFile)
        return;
    TEntry& entry = m_entries[block];
    entry.raw.reset();
    entry.sealed = QByteArray();
    entry.file.reset();
    entry.copied = QByteArray();
    entry.sketch.reset();
    entry.used = 0;
    entry.dropped = true;
    m_cache.erase(std::remove_if(m_cache.begin(), m_cache.end(),
                                 [block](const TCached& c) { return c.block == block; }),
                  m_cache.end());
}

void TTextBlocks::Clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_epoch;
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_cache.clear();
    m_queue.clear();
    m_queueHead = 0;
    m_sketchQueue.clear();
    m_sketchHead = 0;
    m_packQueue.clear();
    m_packHead = 0;
    m_open = -1;
    m_openData = nullptr;
    m_openCapacity = m_openUsed = 0;
    m_openFile = -1;
    m_openFileSource = nullptr;
    m_lastFileEnd = 0;
    m_sealed.notify_all();
}

std::shared_ptr<TBlockBytes> TTextBlocks::BytesFor(qsizetype capacity, std::shared_ptr<TBlockBytes>* pass) const
{
    if (!pass)
        return NewBytes(capacity);
    // Held by the pass alone: no reader looks at its bytes any more.
    if (!*pass || pass->use_count() != 1 || (*pass)->allocated < capacity)
        *pass = NewBytes(capacity);
    (*pass)->capacity = (*pass)->allocated;
    return *pass;
}

TBlockPin TTextBlocks::Pin(quint32 block) const
{
    return PinBlock(block, nullptr);
}

TBlockPin TTextBlocks::PinForPass(quint32 block, std::shared_ptr<TBlockBytes>& buffer) const
{
    return PinBlock(block, &buffer);
}

TBlockPin TTextBlocks::PinBlock(quint32 block, std::shared_ptr<TBlockBytes>* pass) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (block >= m_entries.size())
        return EmptyPin();
    const TEntry& entry = m_entries[block];
    if (entry.raw)
        return entry.raw;
    if (TBlockPin cached = FindCached(block))
        return cached;
    if (entry.file)
        return ReadFileBlock(block, lock, pass);
    if (entry.sealed.isEmpty())
        return EmptyPin();
    const QByteArray sealed = entry.sealed; // shared, not copied
    const quint64 epoch = m_epoch;
    lock.unlock();

    const qsizetype size = TBlockCodec::RawSize(sealed);
    if (size < 0)
        return EmptyPin();
    std::shared_ptr<TBlockBytes> bytes = BytesFor(std::max(size, m_blockSize), pass);
    if (!TBlockCodec::Open(sealed, bytes->data, bytes->capacity))
        return EmptyPin();
    bytes->capacity = size; // readers may look at what the block holds, no more

    lock.lock();
    ++m_decompressions;
    if (pass || epoch != m_epoch)
        return bytes;
    return KeepOpened(block, std::move(bytes));
}

TBlockPin TTextBlocks::ReadFileBlock(quint32 block, std::unique_lock<std::mutex>& lock,
                                     std::shared_ptr<TBlockBytes>* pass) const
{
    const TEntry& entry = m_entries[block];
    const std::shared_ptr<TFileSource> file = entry.file;
    const qint64 start = entry.fileStart;
    const qsizetype room = entry.used;
    const QByteArray copied = entry.copied; // shared, not copied
    const quint64 epoch = m_epoch;
    // A block followed by another takes no more records: its bytes are final.
    const bool sketch = !entry.sketch && block + 1 < m_entries.size();
    lock.unlock();

    const qsizetype capacity = room + copied.size();
    std::shared_ptr<TBlockBytes> bytes = BytesFor(std::max(capacity, m_blockSize), pass);
    // The records of the block lie within the file's size when they were
    // placed: whatever the file holds beyond them is never looked at.
    const qsizetype inFile = qsizetype(std::clamp<qint64>(file->Size() - start, 0, room));
    if (!file->Read(start, bytes->data, inFile))
        return EmptyPin(); // the file changed: its text is gone, not someone else's shown
    ++m_fileReads;
    // Past the file's end (its last block) no record lies; nothing unread is left there either.
    if (inFile < room)
        std::memset(bytes->data + inFile, 0, size_t(room - inFile));
    if (!copied.isEmpty())
        std::memcpy(bytes->data + room, copied.constData(), size_t(copied.size()));
    bytes->capacity = capacity;

    std::shared_ptr<const TTrigramSketch> made;
    if (sketch) {
        try {
            made = std::make_shared<const TTrigramSketch>(QByteArrayView(bytes->data, capacity));
        } catch (const std::bad_alloc&) {
            // Without a sketch the block is only never skipped.
        }
    }
    if (pass && !made)
        return bytes;
    lock.lock();
    const bool same = SameFileBlock(block, epoch, copied.size());
    if (made && same && !m_entries[block].sketch)
        m_entries[block].sketch = std::move(made);
    if (pass || !same)
        return bytes;
    return KeepOpened(block, std::move(bytes));
}

bool TTextBlocks::SameFileBlock(quint32 block, quint64 epoch, qsizetype copied) const
{
    return epoch == m_epoch && block < m_entries.size() && m_entries[block].file &&
           m_entries[block].copied.size() == copied;
}

std::shared_ptr<const TTrigramSketch> TTextBlocks::Sketch(quint32 block) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return block < m_entries.size() ? m_entries[block].sketch : nullptr;
}

void TTextBlocks::WaitSealed() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_sealed.wait(lock, [this] { return m_paused || (m_queueHead >= m_queue.size() && m_sealing == 0); });
}

void TTextBlocks::WaitPacked() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_sealed.wait(lock, [this] {
        return m_paused || (m_queueHead >= m_queue.size() && m_sealing == 0 && m_packHead >= m_packQueue.size() &&
                            m_packing == 0);
    });
}

void TTextBlocks::SetSealingPaused(bool paused)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_paused = paused;
    }
    m_wake.notify_all();
    m_sealed.notify_all();
}

TTextBlocks::TUsage TTextBlocks::Usage() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    TUsage usage;
    for (size_t b = 0; b < m_entries.size(); ++b) {
        const TEntry& entry = m_entries[b];
        if (entry.dropped)
            continue;
        ++usage.blocks;
        if (entry.file) {
            ++usage.fileBlocks;
            if (entry.sketch) {
                usage.sketchBytes += entry.sketch->Bytes();
                ++usage.sketched;
            }
            usage.rawBytes += entry.copied.capacity();
            usage.textBytes += entry.copied.size();
            usage.inFileBytes += (qint64(b) == m_openFile ? m_openFileEnd : entry.fileEnd) - entry.fileStart;
            continue;
        }
        usage.sealedBytes += entry.sealed.capacity();
        if (!entry.sealed.isEmpty() && !TBlockCodec::IsQuick(entry.sealed))
            ++usage.compact;
        if (entry.sketch) {
            usage.sketchBytes += entry.sketch->Bytes();
            ++usage.sketched;
        }
        if (entry.raw)
            usage.rawBytes += entry.raw->allocated;
        usage.textBytes += entry.used;
    }
    for (const TCached& cached : m_cache) {
        if (cached.block >= m_entries.size() || !m_entries[cached.block].raw)
            usage.cachedBytes += cached.bytes->allocated;
    }
    usage.textBytes += m_openUsed;
    usage.backlog = qsizetype(m_queue.size() - m_queueHead) + m_sealing;
    usage.decompressions = m_decompressions;
    usage.fileReads = m_fileReads;
    return usage;
}
