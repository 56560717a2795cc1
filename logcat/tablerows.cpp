#include "logcat/tablerows.h"

#include "base/parallelfor.h"
#include "base/text.h"
#include "logcat/recordstore.h"
#include "logcat/valuesort.h"

#include <QHashSeed>
#include <QObject>

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <set>
#include <span>

namespace {

// Fewest values a thread of the sort reads: a few blocks' worth.
constexpr qsizetype ParallelReadMin = 32768;

// Digits only (pids are never negative); nullopt for anything else.
std::optional<quint64> PidNumber(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.size() > 18)
        return std::nullopt;
    quint64 n = 0;
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + quint64(c - '0');
    }
    return n;
}

// Ascending order of two values of a column, total over distinct byte
// strings: an empty pid, then numbers (equal numbers written differently by
// their bytes), then other text; every other column by bytes.
int CompareValues(LogField field, QByteArrayView a, QByteArrayView b)
{
    if (field == LogField::Pid) {
        const std::optional<quint64> x = PidNumber(a);
        const std::optional<quint64> y = PidNumber(b);
        const int classA = a.isEmpty() ? 0 : x ? 1 : 2;
        const int classB = b.isEmpty() ? 0 : y ? 1 : 2;
        if (classA != classB)
            return classA < classB ? -1 : 1;
        if (x && y && *x != *y)
            return *x < *y ? -1 : 1;
    }
    return CompareBytes(a, b);
}

// Ids of distinct byte strings: open addressing over views into the store,
// with a hash that takes eight bytes at a time and a seed of the process, so
// a log cannot be made to collide. Cheaper than QHash for the short values
// of a column, looked up once per row.
class TValueIds
{
public:
    TValueIds() : m_slots(256) {}

    // The id of `value`, adding it to `values` when new; with `owned`, a new
    // value is copied there first (the caller's bytes do not stay).
    quint32 Id(QByteArrayView value, std::vector<QByteArrayView>& values,
               std::vector<QByteArray>* owned = nullptr)
    {
        const quint64 hash = Hash(value);
        for (size_t i = size_t(hash) & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            TSlot& slot = m_slots[i];
            if (slot.id == Empty) {
                if (owned) {
                    owned->push_back(value.toByteArray());
                    value = owned->back();
                }
                slot = {hash, value, quint32(values.size())};
                values.push_back(value);
                if (++m_used * 2 > m_slots.size())
                    Grow();
                return quint32(values.size() - 1);
            }
            if (slot.hash == hash && SameBytes(slot.value, value))
                return slot.id;
        }
    }

private:
    static constexpr quint32 Empty = 0xFFFFFFFFu;
    struct TSlot
    {
        quint64 hash = 0;
        QByteArrayView value;
        quint32 id = Empty;
    };

    static quint64 Hash(QByteArrayView value)
    {
        static const quint64 seed = quint64(QHashSeed::globalSeed()) | 1;
        constexpr quint64 Mul = 0x9E3779B97F4A7C15ull;
        quint64 h = seed ^ (quint64(value.size()) * Mul);
        const char* p = value.data();
        qsizetype n = value.size();
        for (; n >= 8; p += 8, n -= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * Mul;
            h ^= h >> 32;
        }
        if (n > 0) {
            quint64 word = 0;
            std::memcpy(&word, p, size_t(n));
            h = (h ^ word) * Mul;
        }
        h ^= h >> 29;
        h *= Mul;
        return h ^ (h >> 32);
    }

    void Grow()
    {
        std::vector<TSlot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const TSlot& slot : old) {
            if (slot.id == Empty)
                continue;
            size_t i = size_t(slot.hash) & (m_slots.size() - 1);
            while (m_slots[i].id != Empty)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = slot;
        }
    }

    std::vector<TSlot> m_slots;
    size_t m_used = 0;
};

// The distinct values of a column over some records, and for each record the
// index of its value. The views point into the store's name tables, or for
// a time or text into `owned`.
struct TDistinct
{
    std::vector<QByteArrayView> values;
    std::vector<quint32> valueOf; // per record, in the order given
    std::vector<QByteArray> owned;
};

// `valueAt(i)` gives the value of the i-th of `count` records, valid until
// the next call; with `copy` the distinct values are copied into `owned`.
template <typename ValueAt> TDistinct DistinctOf(size_t count, ValueAt valueAt, bool copy = false)
{
    TDistinct result;
    result.valueOf.reserve(count);
    TValueIds ids;
    // Records of one run often share a value (a burst of one tag): skip the
    // look-up for a repeat of the one before.
    QByteArrayView last;
    quint32 lastId = 0;
    bool haveLast = false;
    for (size_t i = 0; i < count; ++i) {
        const QByteArrayView value = valueAt(i);
        if (!haveLast || !SameBytes(value, last)) {
            lastId = ids.Id(value, result.values, copy ? &result.owned : nullptr);
            last = result.values[lastId];
            haveLast = true;
        }
        result.valueOf.push_back(lastId);
    }
    return result;
}

TDistinct Distinct(const TRecordStore& store, const std::vector<TRecordIndex>& records, LogField field)
{
    if (!TRecordStore::InBlocks(field))
        return DistinctOf(records.size(), [&](size_t i) { return store.NameUtf8(records[i], field); });
    TRecordCursor cursor(store);
    return DistinctOf(
        records.size(), [&](size_t i) { return cursor.At(records[i]).Utf8(field); }, true);
}

// A record's value of a column, copied.
QByteArray ValueOf(const TRecordStore& store, TRecordIndex record, LogField field)
{
    if (!TRecordStore::InBlocks(field))
        return store.NameUtf8(record, field).toByteArray();
    const TRecordRef ref = store.Read(record);
    return ref.Utf8(field).toByteArray();
}

// Reads the sort's times or texts from their blocks, one block pinned at a
// time, on both cores when they are many: each thread a contiguous range of
// them, so its own blocks, decompressed once.
class TPlaceSource : public IValueSource
{
public:
    TPlaceSource(const TRecordStore& store, std::span<const TFieldPlace> places)
        : m_store(store), m_places(places)
    {
    }
    size_t Count() const override { return m_places.size(); }
    void Read(std::span<const quint32> positions, const TTake& take) const override
    {
        ParallelFor(qsizetype(positions.size()), ParallelReadMin, [&](int, qsizetype begin, qsizetype end) {
            TBlockPin pin;
            qint64 block = -1;
            for (qsizetype i = begin; i < end; ++i)
                take(size_t(i), View(m_places[positions[size_t(i)]], pin, block));
        });
    }
    void ReadAll(const TTake& take) const override
    {
        ParallelFor(qsizetype(m_places.size()), ParallelReadMin, [&](int, qsizetype begin, qsizetype end) {
            TBlockPin pin;
            qint64 block = -1;
            for (qsizetype p = begin; p < end; ++p)
                take(size_t(p), View(m_places[size_t(p)], pin, block));
        });
    }

private:
    QByteArrayView View(const TFieldPlace& place, TBlockPin& pin, qint64& block) const
    {
        if (qint64(place.block) != block) {
            pin = m_store.PinBlock(place.block);
            block = place.block;
        }
        if (qsizetype(place.offset) + place.size > pin->capacity)
            return {};
        return QByteArrayView(pin->data + place.offset, place.size);
    }

    const TRecordStore& m_store;
    std::span<const TFieldPlace> m_places;
};

// Puts a set of distinct record indices back in record order: one pass over
// a bitmap of the store's records instead of a comparison sort. Indices the
// store does not hold are dropped.
void SortByRecord(std::vector<TRecordIndex>& records, qsizetype recordCount)
{
    std::vector<quint64> marks(size_t(recordCount + 63) / 64, 0);
    for (const TRecordIndex r : records) {
        if (qsizetype(r.value) < recordCount)
            marks[r.value / 64] |= quint64(1) << (r.value % 64);
    }
    size_t out = 0;
    for (size_t word = 0; word < marks.size(); ++word) {
        for (quint64 bits = marks[word]; bits != 0; bits &= bits - 1)
            records[out++] = TRecordIndex{quint32(word * 64 + size_t(std::countr_zero(bits)))};
    }
    records.resize(out);
}

// The ids of distinct values in the order a sort shows them.
std::vector<quint32> TableOrder(LogField field, bool descending, const std::vector<QByteArrayView>& values)
{
    std::vector<quint32> order(values.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    std::sort(order.begin(), order.end(),
              [&](quint32 a, quint32 b) { return CompareValues(field, values[a], values[b]) < 0; });
    if (descending)
        std::reverse(order.begin(), order.end());
    return order;
}

// Puts `records` (in record order, the id of each one's value in `valueOf`)
// in the order of `order`, equal values in record order, by counting. Returns
// where each value's group ends, by its place in `order`.
std::vector<size_t> CountingSort(std::vector<TRecordIndex>& records, const std::vector<quint32>& valueOf,
                                 const std::vector<quint32>& order)
{
    std::vector<quint32> place(order.size());
    for (size_t p = 0; p < order.size(); ++p)
        place[order[p]] = quint32(p);
    std::vector<size_t> next(order.size() + 1, 0);
    for (const quint32 id : valueOf)
        ++next[place[id] + 1];
    for (size_t p = 1; p < next.size(); ++p)
        next[p] += next[p - 1];
    std::vector<TRecordIndex> sorted(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        sorted[next[place[valueOf[i]]]++] = records[i];
    // Copied back, not swapped: the rows keep the room reserved for appends.
    std::copy(sorted.begin(), sorted.end(), records.begin());
    next.pop_back(); // each start has moved on to its group's end
    return next;
}

// The positions 0..n-1 (records in record order, the id of each one's value
// in `valueOf`) in the order of `order`, equal values in record order, by
// counting; and where each value's group ends.
TValueOrder CountingOrder(const std::vector<quint32>& valueOf, const std::vector<quint32>& order)
{
    std::vector<quint32> place(order.size());
    for (size_t p = 0; p < order.size(); ++p)
        place[order[p]] = quint32(p);
    std::vector<size_t> next(order.size() + 1, 0);
    for (const quint32 id : valueOf)
        ++next[place[id] + 1];
    for (size_t p = 1; p < next.size(); ++p)
        next[p] += next[p - 1];
    TValueOrder result;
    result.order.resize(valueOf.size());
    for (size_t i = 0; i < valueOf.size(); ++i)
        result.order[next[place[valueOf[i]]]++] = quint32(i);
    next.pop_back();
    result.ends = std::move(next);
    return result;
}

// Columns whose values are mostly distinct: sorted by their bytes directly.
bool ManyValues(LogField field)
{
    return field == LogField::Text || field == LogField::Time;
}

// Puts `records` (in record order) in the table's order of `field`, equal
// values in record order: the distinct values in that order, and where each
// one's group of records ends.
struct TGroups
{
    std::vector<QByteArrayView> values;
    std::vector<size_t> ends;
    std::vector<QByteArray> owned; // what the views of a time or text point into
};

TGroups GroupByValue(const TRecordStore& store, std::vector<TRecordIndex>& records, LogField field,
                     bool descending)
{
    TDistinct distinct = Distinct(store, records, field);
    const std::vector<quint32> order = TableOrder(field, descending, distinct.values);
    TGroups groups;
    groups.owned = std::move(distinct.owned);
    groups.ends = CountingSort(records, distinct.valueOf, order);
    groups.values.reserve(order.size());
    for (const quint32 id : order)
        groups.values.push_back(distinct.values[id]);
    return groups;
}

// Runs of equal values are kept while there are few of them; a column of
// mostly distinct values (text, time) goes without.
bool FewRuns(size_t runs, size_t rows)
{
    return runs <= std::max<size_t>(1024, rows / 8);
}

} // namespace

TTableRows::TTableRows(const TRecordStore& store) : m_store(store), m_watch(std::make_unique<QObject>())
{
    QObject::connect(&store, &TRecordStore::StoreReset, m_watch.get(), [this] { m_storeReset = true; });
    Rebuild();
}

TTableRows::~TTableRows() = default;

void TTableRows::SetCriteria(const TFilterCriteria& criteria)
{
    m_criteria = criteria;
    m_matcher = TFilterMatcher(criteria);
    if (Stale()) {
        Rebuild();
        return;
    }
    Evaluate();
    SortRows();
}

void TTableRows::SetSort(TSort sort)
{
    const int column = sort.column ? int(*sort.column) : -1;
    if (column < 0 || column >= LogFieldCount) {
        sort.column.reset();
        sort.descending = false;
    }
    if (sort == m_sort)
        return;
    if (Stale()) {
        m_sort = sort;
        Rebuild();
        return;
    }
    const std::unique_ptr<TSortJob> job = PrepareSort(sort);
    job->Run();
    FinishSort(*job);
}

std::unique_ptr<TSortJob> TTableRows::PrepareSort(TSort sort) const
{
    const int column = sort.column ? int(*sort.column) : -1;
    if (column < 0 || column >= LogFieldCount) {
        sort.column.reset();
        sort.descending = false;
    }
    std::unique_ptr<TSortJob> job(new TSortJob);
    job->m_sort = sort;
    job->m_version = m_version;
    std::vector<TRecordIndex>& records = job->m_records;
    records.reserve(size_t(Count()));
    if (m_haveRuns) {
        for (const TRun& run : m_runs)
            records.insert(records.end(), run.records.begin(), run.records.end());
    } else {
        records = m_rows;
    }
    // Equal values keep record order: the job starts from it.
    if (m_sort.column)
        SortByRecord(records, m_store.RecordCount());
    job->m_store = &m_store;
    if (sort.column && TRecordStore::InBlocks(*sort.column)) {
        // Only where each value is: the worker reads them block by block.
        job->m_places.reserve(records.size());
        for (const TRecordIndex record : records)
            job->m_places.push_back(m_store.Place(record, *sort.column));
    } else if (sort.column && *sort.column != LogField::RecId) {
        job->m_values.reserve(records.size());
        for (const TRecordIndex record : records)
            job->m_values.push_back(m_store.NameUtf8(record, *sort.column));
    }
    return job;
}

TSortJob::~TSortJob() = default;

bool TSortJob::Run(const std::atomic<bool>* cancel)
{
    m_done = false;
    const size_t n = m_records.size();
    m_order.clear();
    m_ends.clear();
    if (!m_sort.column || *m_sort.column == LogField::RecId) {
        // Record numbers grow with the record index.
        m_order.resize(n);
        for (size_t i = 0; i < n; ++i)
            m_order[i] = quint32(m_sort.descending ? n - 1 - i : i);
        m_done = true;
        return true;
    }
    const LogField field = *m_sort.column;
    if (ManyValues(field)) {
        const TPlaceSource source(*m_store, m_places);
        std::optional<TValueOrder> order = SortByBytes(source, m_sort.descending, cancel);
        if (!order)
            return false;
        m_order = std::move(order->order);
        m_ends = std::move(order->ends);
    } else {
        const TDistinct distinct = DistinctOf(n, [this](size_t i) { return m_values[i]; });
        if (cancel && cancel->load())
            return false;
        TValueOrder order =
            CountingOrder(distinct.valueOf, TableOrder(field, m_sort.descending, distinct.values));
        m_order = std::move(order.order);
        m_ends = std::move(order.ends);
    }
    m_done = true;
    return true;
}

bool TTableRows::FinishSort(TSortJob& job)
{
    if (!job.m_done || job.m_version != m_version || Stale() || qsizetype(job.m_records.size()) != Count())
        return false;
    m_sort = job.m_sort;
    Changed();
    m_runs.clear();
    m_haveRuns = false;
    m_rows.clear();
    const size_t n = job.m_records.size();
    // Room for appends to come, as Evaluate keeps.
    m_rows.reserve(n + n / 4 + 1024);
    for (const quint32 position : job.m_order)
        m_rows.push_back(job.m_records[position]);
    const bool byValue = m_sort.column && *m_sort.column != LogField::RecId;
    if (!byValue || !FewRuns(job.m_ends.size(), n))
        return true;
    // With few distinct values the rows are kept as runs of equal values,
    // each with its own records: Append adds a new row to the end of its run,
    // and no other row moves.
    m_runs.reserve(job.m_ends.size());
    size_t begin = 0;
    for (const size_t end : job.m_ends) {
        const TRecordIndex first = job.m_records[job.m_order[begin]];
        m_runs.push_back(
            {ValueOf(m_store, first, *m_sort.column), qsizetype(end),
             std::vector<TRecordIndex>(m_rows.begin() + qsizetype(begin), m_rows.begin() + qsizetype(end))});
        begin = end;
    }
    m_haveRuns = true;
    m_rows.clear();
    m_rows.shrink_to_fit();
    return true;
}

void TTableRows::Rebuild()
{
    m_storeReset = false;
    m_visibleSeen = m_store.VisibleCount();
    Evaluate();
    SortRows();
}

// The visible rows taken in that pass the criteria, in record order.
namespace {

// The store's visible rows [from, end) that pass `matcher`, as records, in
// order. Many rows are evaluated on several threads; a capture's batch is
// too small for that to pay off: waking the helpers costs more than they save.
std::vector<TRecordIndex> MatchingRecords(const TRecordStore& store, const TFilterMatcher& matcher,
                                          qsizetype from, qsizetype end)
{
    constexpr qsizetype ParallelMin = 32768;
    const qsizetype count = end - from;
    if (count < ParallelMin) {
        std::vector<TRecordIndex> result;
        TRecordCursor cursor(store);
        TSketchSkipper<TFilterMatcher> skipper(store, matcher);
        for (qsizetype v = from; v < end; ++v) {
            const TRecordIndex record = store.VisibleToRecord(v);
            if (!skipper.Skips(record.value) && matcher.Matches(cursor.At(record)))
                result.push_back(record);
        }
        return result;
    }
    constexpr qsizetype PartMin = 2048;
    const int chunks = ParallelChunks(count, PartMin);
    std::vector<std::vector<TRecordIndex>> passing(size_t(std::max(chunks, 1)));
    ParallelFor(count, PartMin, [&](int chunk, qsizetype begin, qsizetype stop) {
        std::vector<TRecordIndex>& out = passing[size_t(chunk)];
        // One range of rows, so of blocks, per thread, one block pinned at a time.
        TRecordCursor cursor(store, TRecordCursor::Pass);
        TSketchSkipper<TFilterMatcher> skipper(store, matcher);
        for (qsizetype v = from + begin; v < from + stop; ++v) {
            const TRecordIndex record = store.VisibleToRecord(v);
            if (!skipper.Skips(record.value) && matcher.Matches(cursor.At(record)))
                out.push_back(record);
        }
    });
    if (passing.size() == 1)
        return std::move(passing.front());
    std::vector<TRecordIndex> result;
    size_t total = 0;
    for (const auto& part : passing)
        total += part.size();
    result.reserve(total);
    for (const auto& part : passing)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

} // namespace

void TTableRows::Evaluate()
{
    Changed();
    // Room for every visible row at once, and for appends to come: growing
    // by doubling would copy and fault in fresh pages several times over.
    m_runs.clear();
    m_haveRuns = false;
    m_rows.clear();
    m_rows.reserve(size_t(m_visibleSeen + m_visibleSeen / 4 + 1024));
    if (m_visibleSeen > 0)
        m_lastSeen = m_store.VisibleToRecord(m_visibleSeen - 1);
    if (!m_matcher.Filters()) {
        for (qsizetype v = 0; v < m_visibleSeen; ++v)
            m_rows.push_back(m_store.VisibleToRecord(v));
        return;
    }
    const std::vector<TRecordIndex> passing = MatchingRecords(m_store, m_matcher, 0, m_visibleSeen);
    m_rows.insert(m_rows.end(), passing.begin(), passing.end());
}

// Puts m_rows, in record order, in the table's order of m_sort.
void TTableRows::SortRows()
{
    m_runs.clear();
    m_haveRuns = false;
    Changed();
    if (!m_sort.column)
        return;
    const TSort sort = std::exchange(m_sort, TSort{});
    const std::unique_ptr<TSortJob> job = PrepareSort(sort);
    job->Run();
    FinishSort(*job);
}

void TTableRows::Flatten()
{
    if (!m_haveRuns)
        return;
    const qsizetype count = Count();
    m_rows.clear();
    m_rows.reserve(size_t(count + count / 4 + 1024));
    for (const TRun& run : m_runs)
        m_rows.insert(m_rows.end(), run.records.begin(), run.records.end());
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_haveRuns = false;
}

qsizetype TTableRows::MemoryUsage() const
{
    qsizetype bytes =
        qsizetype(m_rows.capacity() * sizeof(TRecordIndex)) + qsizetype(m_runs.capacity() * sizeof(TRun));
    for (const TRun& run : m_runs)
        bytes += run.value.capacity() + qsizetype(run.records.capacity() * sizeof(TRecordIndex));
    return bytes;
}

qsizetype TTableRows::Count() const
{
    if (m_haveRuns)
        return m_runs.empty() ? 0 : m_runs.back().end;
    return qsizetype(m_rows.size());
}

TRecordIndex TTableRows::RunRecordAt(qsizetype row) const
{
    const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), row,
                                      [](qsizetype r, const TRun& x) { return r < x.end; });
    const qsizetype start = run == m_runs.begin() ? 0 : std::prev(run)->end;
    return run->records[size_t(row - start)];
}

// Whether value a comes before value b in the table.
bool TTableRows::ValueBefore(QByteArrayView a, QByteArrayView b) const
{
    const int c = CompareValues(*m_sort.column, a, b);
    return m_sort.descending ? c > 0 : c < 0;
}

bool TTableRows::Less(TRecordIndex a, TRecordIndex b) const
{
    if (m_sort.column) {
        const LogField field = *m_sort.column;
        int c = 0;
        if (field == LogField::RecId) {
            c = a < b ? -1 : a > b ? 1 : 0;
        } else if (!TRecordStore::InBlocks(field)) {
            c = CompareValues(field, m_store.NameUtf8(a, field), m_store.NameUtf8(b, field));
        } else {
            const TRecordRef x = m_store.Read(a);
            const TRecordRef y = m_store.Read(b);
            c = CompareValues(field, x.Utf8(field), y.Utf8(field));
        }
        if (c != 0)
            return m_sort.descending ? c > 0 : c < 0;
    }
    return a < b;
}

// The store was reset, or lost rows, and Rebuild was not called: the rows
// may name records that are gone.
bool TTableRows::Stale() const
{
    return m_storeReset || m_visibleSeen > m_store.VisibleCount() ||
           (m_visibleSeen > 0 && qsizetype(m_lastSeen.value) >= m_store.RecordCount());
}

std::vector<qsizetype> TTableRows::Append(qsizetype firstVisible, qsizetype count)
{
    if (Stale()) {
        Rebuild();
        return {};
    }
    const qsizetype end = std::min(firstVisible + count, m_store.VisibleCount());
    std::vector<TRecordIndex> added;
    if (m_matcher.Filters()) {
        added = MatchingRecords(m_store, m_matcher, m_visibleSeen, end);
    } else {
        added.reserve(size_t(std::max<qsizetype>(0, end - m_visibleSeen)));
        for (qsizetype v = m_visibleSeen; v < end; ++v)
            added.push_back(m_store.VisibleToRecord(v));
    }
    if (end > m_visibleSeen) {
        m_visibleSeen = end;
        m_lastSeen = m_store.VisibleToRecord(end - 1);
    }
    if (added.empty())
        return {};
    Changed();

    if (m_haveRuns)
        return AppendToRuns(added);

    // New records are the last of the store: without a sort, or by recid
    // ascending, they go to the end in one block.
    const size_t old = m_rows.size();
    if (!m_sort.column || (m_sort.column == LogField::RecId && !m_sort.descending)) {
        m_rows.insert(m_rows.end(), added.begin(), added.end());
        std::vector<qsizetype> rows(added.size());
        std::iota(rows.begin(), rows.end(), qsizetype(old));
        return rows;
    }

    // Old rows before each new one.
    std::vector<size_t> before(added.size(), old);
    if (m_sort.column == LogField::RecId) {
        std::reverse(added.begin(), added.end());
        std::fill(before.begin(), before.end(), 0);
    } else {
        Place(added, before);
    }

    // Merge from the back, so every old row moves at most once.
    m_rows.resize(old + added.size());
    auto write = m_rows.begin() + qsizetype(m_rows.size());
    auto oldEnd = m_rows.begin() + qsizetype(old);
    for (size_t i = added.size(); i-- > 0;) {
        const auto from = m_rows.begin() + qsizetype(before[i]);
        write = std::move_backward(from, oldEnd, write);
        oldEnd = from;
        *--write = added[i];
    }
    std::vector<qsizetype> rows(added.size());
    for (size_t i = 0; i < added.size(); ++i)
        rows[i] = qsizetype(before[i] + i);
    return rows;
}

// Puts `added` (new records, in record order) in the sort's order and says
// how many old rows come before each. New records of one value go after the
// old ones of that value, all to one place: one binary search over the rows
// per value.
void TTableRows::Place(std::vector<TRecordIndex>& added, std::vector<size_t>& before)
{
    const size_t old = m_rows.size();
    const std::vector<size_t> ends = GroupByValue(m_store, added, *m_sort.column, m_sort.descending).ends;
    const auto less = [this](TRecordIndex a, TRecordIndex b) { return Less(a, b); };
    size_t from = 0; // the first old row the next value may go before
    size_t groupBegin = 0;
    for (size_t p = 0; p < ends.size(); ++p) {
        size_t place = old;
        if (old > 0 && Less(added[groupBegin], m_rows[old - 1])) {
            from = size_t(std::lower_bound(m_rows.begin() + qsizetype(from), m_rows.begin() + qsizetype(old),
                                           added[groupBegin], less) -
                          m_rows.begin());
            place = from;
        }
        std::fill(before.begin() + qsizetype(groupBegin), before.begin() + qsizetype(ends[p]), place);
        groupBegin = ends[p];
    }
}

// Append with runs: each value's new records go to the end of its run, or
// into a new run where the value belongs. O(new records + runs).
std::vector<qsizetype> TTableRows::AppendToRuns(std::vector<TRecordIndex>& added)
{
    const TGroups groups = GroupByValue(m_store, added, *m_sort.column, m_sort.descending);
    const std::vector<size_t>& ends = groups.ends;
    std::vector<qsizetype> rows(added.size());
    // Until the ends are counted again below, a run's `end` is the number of
    // old rows up to its end; a new run takes that of the run before it.
    size_t from = 0;     // the first run the next value may go after
    qsizetype shift = 0; // new rows placed so far
    size_t groupBegin = 0;
    for (size_t p = 0; p < ends.size(); ++p) {
        const QByteArrayView value = groups.values[p];
        from = size_t(std::upper_bound(
                          m_runs.begin() + qsizetype(from), m_runs.end(), value,
                          [this](QByteArrayView v, const TRun& run) { return ValueBefore(v, run.value); }) -
                      m_runs.begin());
        if (from == 0 || !SameBytes(m_runs[from - 1].value, value)) {
            const qsizetype oldBefore = from == 0 ? 0 : m_runs[from - 1].end;
            m_runs.insert(m_runs.begin() + qsizetype(from), TRun{value.toByteArray(), oldBefore, {}});
            ++from;
        }
        TRun& run = m_runs[from - 1];
        const auto first = added.begin() + qsizetype(groupBegin);
        const auto last = added.begin() + qsizetype(ends[p]);
        for (size_t i = groupBegin; i < ends[p]; ++i)
            rows[i] = run.end + shift + qsizetype(i - groupBegin);
        run.records.insert(run.records.end(), first, last);
        shift += qsizetype(ends[p] - groupBegin);
        groupBegin = ends[p];
    }
    qsizetype end = 0;
    for (TRun& run : m_runs) {
        end += qsizetype(run.records.size());
        run.end = end;
    }
    if (!FewRuns(m_runs.size(), size_t(end)))
        Flatten();
    return rows;
}

qsizetype TTableRows::RowOf(TRecordIndex record) const
{
    if (qsizetype(record.value) >= m_store.RecordCount() || Stale())
        return -1;
    if (m_haveRuns) {
        // The run of the record's value, then the record in it (record order).
        const QByteArray value = ValueOf(m_store, record, *m_sort.column);
        const auto run =
            std::lower_bound(m_runs.begin(), m_runs.end(), value,
                             [this](const TRun& x, QByteArrayView v) { return ValueBefore(x.value, v); });
        if (run == m_runs.end() || !SameBytes(run->value, value))
            return -1;
        const auto it = std::lower_bound(run->records.begin(), run->records.end(), record);
        if (it == run->records.end() || *it != record)
            return -1;
        const qsizetype start = run == m_runs.begin() ? 0 : std::prev(run)->end;
        return start + qsizetype(it - run->records.begin());
    }
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), record,
                                     [this](TRecordIndex a, TRecordIndex b) { return Less(a, b); });
    return it != m_rows.end() && *it == record ? qsizetype(it - m_rows.begin()) : -1;
}

namespace {

// The `cap` smallest distinct non-empty times or texts of `records` (in
// record order), ascending: one pass over their blocks that copies only the
// values that make it into the set so far.
QStringList SmallestValues(const TRecordStore& store, const std::vector<TRecordIndex>& records,
                           LogField field, int cap)
{
    const auto less = [field](const QByteArray& a, const QByteArray& b) {
        return CompareValues(field, a, b) < 0;
    };
    std::set<QByteArray, decltype(less)> smallest(less);
    TRecordCursor cursor(store);
    for (const TRecordIndex record : records) {
        const QByteArrayView value = cursor.At(record).Utf8(field);
        if (value.isEmpty())
            continue;
        if (qsizetype(smallest.size()) >= cap && CompareValues(field, value, *std::prev(smallest.end())) >= 0)
            continue;
        smallest.insert(value.toByteArray());
        if (qsizetype(smallest.size()) > cap)
            smallest.erase(std::prev(smallest.end()));
    }
    QStringList result;
    result.reserve(qsizetype(smallest.size()));
    for (const QByteArray& value : smallest)
        result << QString::fromUtf8(value);
    return result;
}

} // namespace

QStringList DistinctValues(const TRecordStore& store, const TTableRows& rows, LogField field, int cap)
{
    QStringList result;
    if (cap <= 0 || int(field) < 0 || int(field) >= LogFieldCount)
        return result;
    std::vector<TRecordIndex> records;
    records.reserve(size_t(rows.Count()));
    for (qsizetype row = 0; row < rows.Count(); ++row)
        records.push_back(rows.RecordAt(row));
    // In a sorted table the rows jump about the store; read them in record
    // order, which walks its memory front to back.
    SortByRecord(records, store.RecordCount());

    if (field == LogField::RecId) {
        // Every row has its own number: the smallest ones.
        for (size_t i = 0; i < records.size() && result.size() < cap; ++i)
            result << QString::number(store.RecId(records[i]));
        return result;
    }
    if (TRecordStore::InBlocks(field))
        return SmallestValues(store, records, field, cap);
    const TDistinct distinct = Distinct(store, records, field);
    std::vector<QByteArrayView> values;
    values.reserve(distinct.values.size());
    for (const QByteArrayView v : distinct.values) {
        if (!v.isEmpty())
            values.push_back(v);
    }
    const auto less = [field](QByteArrayView a, QByteArrayView b) { return CompareValues(field, a, b) < 0; };
    const size_t keep = std::min(values.size(), size_t(cap));
    std::partial_sort(values.begin(), values.begin() + qsizetype(keep), values.end(), less);
    result.reserve(qsizetype(keep));
    for (size_t i = 0; i < keep; ++i)
        result << QString::fromUtf8(values[i]);
    return result;
}
