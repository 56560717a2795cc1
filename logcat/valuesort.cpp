#include "logcat/valuesort.h"

#include "base/largememory.h"
#include "base/text.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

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
    if (depth > 0 && qsizetype(std::min(a.size, b.size)) > depth)
        return CompareBytes(QByteArrayView(a.data + depth, a.size - depth),
                            QByteArrayView(b.data + depth, b.size - depth));
    return CompareBytes(QByteArrayView(a.data, a.size), QByteArrayView(b.data, b.size));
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

std::optional<TValueOrder> SortByBytes(std::span<const QByteArrayView> values, bool descending,
                                       const std::atomic<bool>* cancel)
{
    const size_t n = values.size();
    std::vector<TItem, TLargeAllocator<TItem>> items(n);
    for (size_t i = 0; i < n; ++i) {
        // The values come in memory order: reading 16 bytes of each now
        // saves going back to most of them in random order later.
        items[i] = {0, {0, 0}, values[i].data(), quint32(values[i].size()), quint32(i)};
        items[i].key = KeyAt(items[i], 0);
        items[i].next[0] = KeyAt(items[i], 8);
        items[i].next[1] = KeyAt(items[i], 16);
    }
    std::vector<TItem, TLargeAllocator<TItem>> spare(n);
    if (!SortByKey(items.data(), spare.data(), n, cancel))
        return std::nullopt;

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
    while (!work.empty()) {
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
        // Lines of a log often share long beginnings: go straight to the
        // first byte where some value of the group differs from the first.
        qsizetype longest = first->size;
        qsizetype common = first->size;
        for (const TItem* k = first + 1; k < last; ++k) {
            longest = std::max(longest, qsizetype(k->size));
            if (common > range.depth)
                common = std::min(common, CommonFrom(*first, *k, range.depth));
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
    spare = {};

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
