#include "logcat/valuesort.h"

#include "base/largememory.h"
#include "base/text.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

// A value and where it sorts: the 8 bytes looked at now as a number, and the
// value's bytes themselves, so that going deeper reads them without a detour.
struct TItem
{
    quint64 key;
    quint64 next[2]; // the 16 bytes after the first 8, read with them
    const char* data;
    quint32 size;
    quint32 index;
};

// The 8 bytes of a value from `depth` on as a big-endian number, zeros past
// its end: numbers compare as the bytes do.
quint64 KeyAt(const TItem& item, qsizetype depth)
{
    const qsizetype left = qsizetype(item.size) - depth;
    if (left <= 0)
        return 0;
    if (left >= 8) {
        quint64 word;
        std::memcpy(&word, item.data + depth, 8);
        return qFromBigEndian(word);
    }
    unsigned char bytes[8] = {};
    std::memcpy(bytes, item.data + depth, size_t(left));
    return qFromBigEndian<quint64>(bytes);
}

bool Cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Stable sort of items by key: LSD radix by bytes, skipping the bytes all
// keys share; a few items go by comparison.
bool SortByKey(TItem* items, TItem* spare, size_t n, const std::atomic<bool>* cancel)
{
    if (n < 2)
        return true;
    if (n <= 64) {
        std::stable_sort(items, items + n, [](const TItem& a, const TItem& b) { return a.key < b.key; });
        return true;
    }
    std::array<std::array<size_t, 256>, 8> counts{};
    for (size_t i = 0; i < n; ++i) {
        const quint64 key = items[i].key;
        for (int b = 0; b < 8; ++b)
            ++counts[size_t(b)][(key >> (8 * b)) & 0xFF];
    }
    TItem* from = items;
    TItem* to = spare;
    for (int b = 0; b < 8; ++b) {
        std::array<size_t, 256>& count = counts[size_t(b)];
        const int shift = 8 * b;
        if (count[(from[0].key >> shift) & 0xFF] == n)
            continue;
        if (Cancelled(cancel))
            return false;
        size_t next = 0;
        for (size_t& c : count)
            next += std::exchange(c, next);
        for (size_t i = 0; i < n; ++i)
            to[count[(from[i].key >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::memcpy(static_cast<void*>(items), from, n * sizeof(TItem));
    return true;
}

// Byte order of two values that have the same bytes (zero-padded) before
// `depth`: both longer than that, the bytes from there decide; otherwise the
// whole values are compared.
int CompareFrom(const TItem& a, const TItem& b, qsizetype depth)
{
    if (qsizetype(std::min(a.size, b.size)) > depth)
        return CompareBytes(QByteArrayView(a.data + depth, a.size - depth),
                            QByteArrayView(b.data + depth, b.size - depth));
    // The shorter one ends before `depth`: it is the other's beginning, the
    // bytes after it being the zeros of the padding, so the shorter comes first.
    return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
}

// Where two values that agree before `depth` first differ, counted from the
// start: at `depth` or later, or the shorter one's end.
qsizetype CommonFrom(const TItem& a, const TItem& b, qsizetype depth)
{
    const qsizetype n = std::min(a.size, b.size);
    if (n <= depth)
        return n;
    const auto mismatch = std::mismatch(a.data + depth, a.data + n, b.data + depth);
    return qsizetype(mismatch.first - a.data);
}

struct TRange
{
    size_t begin;
    size_t end;
    qsizetype depth; // every value of the range has the same bytes (zero-padded) before this
};

// Groups this small go by comparing the rest of their bytes.
constexpr size_t SmallGroup = 16;

} // namespace

namespace {

class TViewSource : public IValueSource
{
public:
    explicit TViewSource(std::span<const QByteArrayView> values) : m_values(values) {}
    size_t Count() const override { return m_values.size(); }
    void Read(std::span<const quint32> positions, const TTake& take) const override
    {
        for (size_t i = 0; i < positions.size(); ++i)
            take(i, m_values[positions[i]]);
    }
    void ReadAll(const TTake& take) const override
    {
        for (size_t i = 0; i < m_values.size(); ++i)
            take(i, m_values[i]);
    }
    const QByteArrayView* Views() const { return m_values.data(); }

private:
    std::span<const QByteArrayView> m_values;
};

std::optional<TValueOrder> Sort(const IValueSource& source, const QByteArrayView* views, bool descending,
                                const std::atomic<bool>* cancel)
{
    const size_t n = source.Count();
    std::vector<TItem, TLargeAllocator<TItem>> items(n);
    // The values come in memory order: reading 24 bytes of each now saves
    // going back to most of them in random order later.
    source.ReadAll([&](size_t i, QByteArrayView value) {
        TItem& item = items[i];
        item = {0, {0, 0}, value.data(), quint32(value.size()), quint32(i)};
        item.key = KeyAt(item, 0);
        item.next[0] = KeyAt(item, 8);
        item.next[1] = KeyAt(item, 16);
        // Read values are gone after the call; their bytes come back when a group needs them.
        if (!views)
            item.data = nullptr;
    });
    std::vector<TItem, TLargeAllocator<TItem>> spare(n);
    if (!SortByKey(items.data(), spare.data(), n, cancel))
        return std::nullopt;

    // Groups whose order needs more than the 24 bytes at hand wait until the
    // rest is done; then their values are read in one pass over the source
    // (a block at a time, for a store) and copied, and the groups go on.
    std::vector<TRange> deferred;
    // The deferred values' bytes: not zeroed (every byte is written before
    // it is read), in huge pages when large.
    struct TCopy
    {
        char* data = nullptr;
        size_t size = 0;
        ~TCopy() { Free(); }
        void Free()
        {
            if (data)
                FreeLarge(data, size);
            data = nullptr;
            size = 0;
        }
        void Allocate(size_t bytes)
        {
            Free();
            data = static_cast<char*>(AllocateLarge(bytes));
            size = bytes;
        }
    } copy;
    const auto haveBytes = [&](size_t begin) { return views || items[begin].data; };
    const auto readDeferred = [&] {
        // The deferred items by position, ascending: through a table of
        // every position when they are many, sorted when they are few.
        // Large and written once: in huge pages (see AllocateLarge).
        std::vector<std::pair<quint32, size_t>, TLargeAllocator<std::pair<quint32, size_t>>>
            wanted; // position, item
        size_t count = 0;
        size_t total = 0;
        for (const TRange& range : deferred) {
            count += range.end - range.begin;
            for (size_t k = range.begin; k < range.end; ++k)
                total += items[k].size;
        }
        wanted.reserve(count);
        if (count > n / 16) {
            constexpr quint32 None = std::numeric_limits<quint32>::max();
            std::vector<quint32, TLargeAllocator<quint32>> itemAt(n, None);
            for (const TRange& range : deferred)
                for (size_t k = range.begin; k < range.end; ++k)
                    itemAt[items[k].index] = quint32(k);
            for (size_t p = 0; p < n; ++p)
                if (itemAt[p] != None)
                    wanted.emplace_back(quint32(p), itemAt[p]);
        } else {
            for (const TRange& range : deferred)
                for (size_t k = range.begin; k < range.end; ++k)
                    wanted.emplace_back(items[k].index, k);
            std::sort(wanted.begin(), wanted.end());
        }
        std::vector<quint32, TLargeAllocator<quint32>> positions(wanted.size());
        // Each value's place in the copy, so that the source may give them
        // in any order, from several threads.
        std::vector<size_t, TLargeAllocator<size_t>> offsets(wanted.size());
        size_t used = 0;
        for (size_t i = 0; i < wanted.size(); ++i) {
            positions[i] = wanted[i].first;
            offsets[i] = used;
            used += items[wanted[i].second].size;
        }
        copy.Allocate(std::max<size_t>(total, 1));
        source.Read(positions, [&](size_t i, QByteArrayView value) {
            TItem& item = items[wanted[i].second];
            // A source that changed under the sort gives what it has now.
            const size_t size = std::min<size_t>(size_t(value.size()), item.size);
            if (size > 0)
                std::memcpy(copy.data + offsets[i], value.data(), size);
            item.size = quint32(size);
            item.data = copy.data + offsets[i];
        });
    };

    // differs[i]: item i holds another value than item i - 1.
    std::vector<char, TLargeAllocator<char>> differs(n + 1, 1);
    std::vector<TRange> work;
    const auto markTies = [&](size_t begin, size_t end, qsizetype depth) {
        for (size_t i = begin; i < end;) {
            if (i > begin)
                differs[i] = 1;
            size_t j = i + 1;
            while (j < end && items[j].key == items[i].key) {
                differs[j] = 0;
                ++j;
            }
            if (j - i > 1)
                work.push_back({i, j, depth});
            i = j;
        }
    };
    markTies(0, n, 8);
    size_t rounds = 0;
    for (;;) {
        if (work.empty()) {
            if (deferred.empty())
                break;
            readDeferred();
            work.swap(deferred);
            deferred.clear();
        }
        {
            const TRange range = work.back();
            work.pop_back();
            if ((++rounds & 0xFF) == 0 && Cancelled(cancel))
                return std::nullopt;
            TItem* const first = items.data() + range.begin;
            TItem* const last = items.data() + range.end;
            const size_t count = range.end - range.begin;
            // At the first levels the next bytes are at hand.
            const int known = range.depth == 8 ? 0 : range.depth == 16 ? 1 : 2;
            const auto compare = [&](const TItem& a, const TItem& b) {
                for (int k = known; k < 2; ++k)
                    if (a.next[k] != b.next[k])
                        return a.next[k] < b.next[k] ? -1 : 1;
                return CompareFrom(a, b, known < 2 ? 24 : range.depth);
            };
            if (count <= SmallGroup) {
                // Bytes past the first 24 are needed when two values agree on those.
                bool deep = known == 2;
                for (const TItem* a = first; !deep && a < last; ++a)
                    for (const TItem* b = a + 1; !deep && b < last; ++b)
                        deep = a->next[0] == b->next[0] && a->next[1] == b->next[1] &&
                               std::min(a->size, b->size) > 24;
                if (deep && !haveBytes(range.begin)) {
                    deferred.push_back(range);
                    continue;
                }
                // Insertion sort, which keeps equal values in the order given.
                for (TItem* i = first + 1; i < last; ++i) {
                    const TItem item = *i;
                    TItem* j = i;
                    for (; j > first && compare(item, *(j - 1)) < 0; --j)
                        *j = *(j - 1);
                    *j = item;
                }
                for (size_t k = range.begin + 1; k < range.end; ++k)
                    differs[k] = compare(items[k - 1], items[k]) != 0;
                continue;
            }
            if (known < 2 && std::any_of(first + 1, last, [first, known](const TItem& k) {
                    return k.next[known] != first->next[known];
                })) {
                for (TItem* k = first; k < last; ++k)
                    k->key = k->next[known];
                if (!SortByKey(first, spare.data(), count, cancel))
                    return std::nullopt;
                markTies(range.begin, range.end, range.depth + 8);
                continue;
            }
            qsizetype longest = first->size;
            for (const TItem* k = first + 1; k < last; ++k)
                longest = std::max(longest, qsizetype(k->size));
            if (longest > 24 && !haveBytes(range.begin)) {
                deferred.push_back(range);
                continue;
            }
            // Lines of a log often share long beginnings: go straight to the
            // first byte where some value of the group differs from the first.
            qsizetype common = first->size;
            if (!views && !first->data) {
                // Every value fits the 24 bytes at hand, and they agree on those.
                common = longest;
            } else {
                for (const TItem* k = first + 1; k < last; ++k) {
                    if (common > range.depth)
                        common = std::min(common, CommonFrom(*first, *k, range.depth));
                }
            }
            const qsizetype depth = std::max(range.depth, common);
            if (depth >= longest) {
                // The same bytes, zero-padded: the shorter value comes first.
                std::stable_sort(first, last, [](const TItem& a, const TItem& b) { return a.size < b.size; });
                for (size_t k = range.begin + 1; k < range.end; ++k)
                    differs[k] = items[k - 1].size != items[k].size;
                continue;
            }
            for (TItem* k = first; k < last; ++k)
                k->key = KeyAt(*k, depth);
            if (!SortByKey(first, spare.data(), count, cancel))
                return std::nullopt;
            markTies(range.begin, range.end, depth + 8);
        }
    }
    spare = {};
    copy.Free();
    TValueOrder result;
    result.order.resize(n);
    for (size_t i = 0; i < n; ++i)
        result.order[i] = items[i].index;
    for (size_t i = 1; i <= n; ++i)
        if (differs[i])
            result.ends.push_back(i);
    if (descending && result.ends.size() > 1) {
        // The groups in reverse, each keeping the order given: the whole
        // order reversed, then each group turned back, in place.
        std::reverse(result.order.begin(), result.order.end());
        std::vector<size_t>& ends = result.ends;
        std::reverse(ends.begin(), ends.end());
        size_t begin = 0;
        for (size_t g = 0; g < ends.size(); ++g) {
            const size_t size = ends[g] - (g + 1 < ends.size() ? ends[g + 1] : 0);
            std::reverse(result.order.begin() + qsizetype(begin),
                         result.order.begin() + qsizetype(begin + size));
            begin += size;
            ends[g] = begin;
        }
    }
    return result;
}

} // namespace

std::optional<TValueOrder> SortByBytes(std::span<const QByteArrayView> values, bool descending,
                                       const std::atomic<bool>* cancel)
{
    const TViewSource source(values);
    return Sort(source, source.Views(), descending, cancel);
}

std::optional<TValueOrder> SortByBytes(const IValueSource& values, bool descending,
                                       const std::atomic<bool>* cancel)
{
    return Sort(values, nullptr, descending, cancel);
}
