#include "logcat/textblocks.h"

#include "base/blockcodec.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Spare buffers of the usual size kept for the next decompression: the cache
// turns blocks over all the time, and fresh memory costs page faults.
constexpr size_t SpareBuffers = 4;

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
    m_entries.push_back({std::move(bytes), QByteArray(), 0, false});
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
    if (!m_sealer.joinable())
        m_sealer = std::thread([this] { SealerLoop(); });
    m_wake.notify_one();
}

void TTextBlocks::SealerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || (!m_paused && m_queueHead < m_queue.size()); });
        if (m_stop)
            return;
        SealNext(lock);
    }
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
    bool ok = true;
    try {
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
        entry.raw.reset();
        // The raw bytes are what a decompression would give: the block
        // starts its life in the cache, where the newest rows are read.
        PutInCache(block, raw);
    }
    m_sealed.notify_all();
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
    if (block >= m_entries.size() || qint64(block) == m_open)
        return;
    TEntry& entry = m_entries[block];
    entry.raw.reset();
    entry.sealed = QByteArray();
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
    m_open = -1;
    m_openData = nullptr;
    m_openCapacity = m_openUsed = 0;
    m_sealed.notify_all();
}

TBlockPin TTextBlocks::Pin(quint32 block) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (block >= m_entries.size())
        return EmptyPin();
    const TEntry& entry = m_entries[block];
    if (entry.raw)
        return entry.raw;
    for (TCached& cached : m_cache) {
        if (cached.block == block) {
            cached.tick = ++m_tick;
            return cached.bytes;
        }
    }
    if (entry.sealed.isEmpty())
        return EmptyPin();
    const QByteArray sealed = entry.sealed; // shared, not copied
    const quint64 epoch = m_epoch;
    lock.unlock();

    const qsizetype size = TBlockCodec::RawSize(sealed);
    if (size < 0)
        return EmptyPin();
    std::shared_ptr<TBlockBytes> bytes = NewBytes(std::max(size, m_blockSize));
    if (!TBlockCodec::Open(sealed, bytes->data, bytes->capacity))
        return EmptyPin();
    bytes->capacity = size; // readers may look at what the block holds, no more

    lock.lock();
    ++m_decompressions;
    if (epoch != m_epoch)
        return bytes;
    for (TCached& cached : m_cache) {
        if (cached.block == block) {
            // Another reader opened it meanwhile: one copy is enough.
            cached.tick = ++m_tick;
            return cached.bytes;
        }
    }
    PutInCache(block, bytes);
    return bytes;
}

void TTextBlocks::WaitSealed() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_sealed.wait(lock, [this] { return m_paused || (m_queueHead >= m_queue.size() && m_sealing == 0); });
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
        usage.sealedBytes += entry.sealed.capacity();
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
    return usage;
}
