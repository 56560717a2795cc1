#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <atomic>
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
