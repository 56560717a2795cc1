#include "logcat/valuesort.h"

#include "base/text.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct TItem
{
    quint64 key;
    quint32 index;
};

// The 8 bytes of `value` from `depth` on as a big-endian number, zeros past
// its end: numbers compare as the bytes do.
quint64 KeyAt(QByteArrayView value, qsizetype depth)
{
    const qsizetype left = value.size() - depth;
    if (left <= 0)
        return 0;
    unsigned char bytes[8] = {};
    std::memcpy(bytes, value.data() + depth, size_t(std::min<qsizetype>(left, 8)));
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

// Length of the common prefix of two byte strings.
qsizetype CommonPrefix(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const auto mismatch = std::mismatch(a.data(), a.data() + n, b.data());
    return qsizetype(mismatch.first - a.data());
}

struct TRange
{
    size_t begin;
    size_t end;
    qsizetype depth; // every value of the range has the same bytes (zero-padded) before this
};

} // namespace

std::optional<TValueOrder> SortByBytes(const std::vector<QByteArrayView>& values, bool descending,
                                       const std::atomic<bool>* cancel)
{
    const size_t n = values.size();
    std::vector<TItem> items(n);
    std::vector<TItem> spare(n);
    for (size_t i = 0; i < n; ++i)
        items[i] = {KeyAt(values[i], 0), quint32(i)};
    if (!SortByKey(items.data(), spare.data(), n, cancel))
        return std::nullopt;

    std::vector<TRange> work;
    const auto pushTies = [&](size_t begin, size_t end, qsizetype depth) {
        for (size_t i = begin; i < end;) {
            size_t j = i + 1;
            while (j < end && items[j].key == items[i].key)
                ++j;
            if (j - i > 1)
                work.push_back({i, j, depth});
            i = j;
        }
    };
    pushTies(0, n, 8);
    size_t rounds = 0;
    while (!work.empty()) {
        const TRange range = work.back();
        work.pop_back();
        if ((++rounds & 0xFF) == 0 && Cancelled(cancel))
            return std::nullopt;
        // Lines of a log often share long beginnings: go straight to the
        // first byte where some value of the group differs from the first.
        const QByteArrayView first = values[items[range.begin].index];
        qsizetype longest = first.size();
        qsizetype common = first.size();
        for (size_t k = range.begin + 1; k < range.end; ++k) {
            const QByteArrayView value = values[items[k].index];
            longest = std::max(longest, value.size());
            if (common > range.depth)
                common = std::min(common, CommonPrefix(first, value));
        }
        const qsizetype depth = std::max(range.depth, common);
        if (depth >= longest) {
            // The same bytes, zero-padded: the shorter value comes first.
            std::stable_sort(items.begin() + qsizetype(range.begin), items.begin() + qsizetype(range.end),
                             [&values](const TItem& a, const TItem& b) {
                                 return values[a.index].size() < values[b.index].size();
                             });
            continue;
        }
        for (size_t k = range.begin; k < range.end; ++k)
            items[k].key = KeyAt(values[items[k].index], depth);
        if (!SortByKey(items.data() + range.begin, spare.data(), range.end - range.begin, cancel))
            return std::nullopt;
        pushTies(range.begin, range.end, depth + 8);
    }
    spare = {};

    TValueOrder result;
    result.order.resize(n);
    for (size_t i = 0; i < n; ++i)
        result.order[i] = items[i].index;
    items = {};
    for (size_t i = 1; i <= n; ++i) {
        if (i == n || !SameBytes(values[result.order[i]], values[result.order[i - 1]]))
            result.ends.push_back(i);
    }
    if (descending && result.ends.size() > 1) {
        // The groups in reverse, each keeping the order given.
        std::vector<quint32> reversed;
        reversed.reserve(n);
        std::vector<size_t> ends;
        ends.reserve(result.ends.size());
        for (size_t g = result.ends.size(); g-- > 0;) {
            const size_t begin = g == 0 ? 0 : result.ends[g - 1];
            reversed.insert(reversed.end(), result.order.begin() + qsizetype(begin),
                            result.order.begin() + qsizetype(result.ends[g]));
            ends.push_back(reversed.size());
        }
        result.order = std::move(reversed);
        result.ends = std::move(ends);
    }
    return result;
}
