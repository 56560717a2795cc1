#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// The order of byte strings, for sorting a column of mostly distinct values
// (message text, time) without a comparison per pair of rows.
struct TValueOrder
{
    // Positions into the values given, in the order asked for.
    std::vector<quint32> order;
    // Where each group of equal values ends in `order` (exclusive), ascending.
    std::vector<size_t> ends;
};

// Orders `values` by their bytes (lexicographic, a shorter value before a
// longer one that starts with it), equal values in the order given; with
// `descending` the groups of equal values come in reverse order and the values
// inside a group keep the order given. An LSD radix sort of 8-byte prefixes,
// then of the next 8 bytes inside each group of equal prefixes that still
// differs (after skipping the prefix the whole group shares).
//
// Any thread; reads only the bytes the views point at, which must stay valid
// until it returns. Returns nothing when `cancel` is set while it runs (it is
// polled between passes). O(n) per 8-byte round; about 24 bytes per value.
std::optional<TValueOrder> SortByBytes(std::span<const QByteArrayView> values, bool descending,
                                       const std::atomic<bool>* cancel = nullptr);

// Values that are read rather than held: a record store's texts, kept in
// compressed blocks. The sort copies the first 24 bytes of each value in one
// pass, and reads the rest again only for a group of values that agree on
// those, copying that group's values while it orders them.
class IValueSource
{
public:
    using TTake = std::function<void(size_t i, QByteArrayView value)>;
    virtual ~IValueSource() = default;
    virtual size_t Count() const = 0;
    // take(i, value) once for each of the values at positions[i]; the
    // positions are ascending. The bytes are valid during the call only.
    // Calls may come from several threads at once (for different i), in any
    // order; `take` is safe for that.
    virtual void Read(std::span<const quint32> positions, const TTake& take) const = 0;
    // take(p, value) once for every position p, the same way.
    virtual void ReadAll(const TTake& take) const = 0;
};

// SortByBytes over a source. Any thread the source may be read from.
std::optional<TValueOrder> SortByBytes(const IValueSource& values, bool descending,
                                       const std::atomic<bool>* cancel = nullptr);
