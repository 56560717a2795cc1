#include "logcat/tablerows.h"

#include "logcat/recordstore.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace {

int CompareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    if (n > 0) {
        if (const int c = std::memcmp(a.data(), b.data(), size_t(n)))
            return c;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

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

// The distinct values of a column over some records, and for each record the
// index of its value. The views point into the store.
struct TDistinct
{
    std::vector<QByteArrayView> values;
    std::vector<quint32> valueOf; // per record, in the order given
};

TDistinct Distinct(const TRecordStore& store, const std::vector<TRecordIndex>& records, LogField field)
{
    TDistinct result;
    result.valueOf.reserve(records.size());
    QHash<QByteArrayView, quint32> ids;
    // Records of one run often share a value (a burst of one tag): skip the
    // hash for a repeat of the one before.
    QByteArrayView last;
    quint32 lastId = 0;
    bool haveLast = false;
    for (const TRecordIndex record : records) {
        const QByteArrayView value = store.FieldUtf8(record, field);
        if (!haveLast || value != last) {
            auto it = ids.constFind(value);
            if (it == ids.constEnd()) {
                it = ids.insert(value, quint32(result.values.size()));
                result.values.push_back(value);
            }
            last = value;
            lastId = it.value();
            haveLast = true;
        }
        result.valueOf.push_back(lastId);
    }
    return result;
}

// For each distinct value its rank in ascending column order.
std::vector<quint32> Ranks(LogField field, const std::vector<QByteArrayView>& values)
{
    std::vector<quint32> order(values.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    std::sort(order.begin(), order.end(),
              [&](quint32 a, quint32 b) { return CompareValues(field, values[a], values[b]) < 0; });
    std::vector<quint32> rank(values.size());
    for (size_t i = 0; i < order.size(); ++i)
        rank[order[i]] = quint32(i);
    return rank;
}

} // namespace

TTableRows::TTableRows(const TRecordStore& store) : m_store(store)
{
    Rebuild();
}

void TTableRows::SetCriteria(const TFilterCriteria& criteria)
{
    m_criteria = criteria;
    m_matcher = TFilterMatcher(criteria);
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
    m_sort = sort;
    if (!m_sort.column) {
        // Back to record order: no value needs to be looked at.
        std::sort(m_rows.begin(), m_rows.end());
        return;
    }
    SortRows();
}

void TTableRows::Rebuild()
{
    m_visibleSeen = m_store.VisibleCount();
    Evaluate();
    SortRows();
}

// The visible rows taken in that pass the criteria, in record order.
void TTableRows::Evaluate()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    if (!m_matcher.Filters()) {
        m_rows.reserve(size_t(m_visibleSeen));
        for (qsizetype v = 0; v < m_visibleSeen; ++v)
            m_rows.push_back(m_store.VisibleToRecord(v));
        return;
    }
    for (qsizetype v = 0; v < m_visibleSeen; ++v) {
        const TRecordIndex record = m_store.VisibleToRecord(v);
        if (m_matcher.Matches(m_store, record))
            m_rows.push_back(record);
    }
}

// Puts m_rows in the table's order. A comparison sort over field bytes would
// touch the arena some 20 times per row; instead each distinct value gets its
// rank once, and a counting sort over the ranks, which goes through the rows
// in record order, keeps equal values in record order.
void TTableRows::SortRows()
{
    std::sort(m_rows.begin(), m_rows.end());
    if (!m_sort.column)
        return;
    const LogField field = *m_sort.column;
    if (field == LogField::RecId) {
        // Record numbers grow with the record index.
        if (m_sort.descending)
            std::reverse(m_rows.begin(), m_rows.end());
        return;
    }
    const TDistinct distinct = Distinct(m_store, m_rows, field);
    std::vector<quint32> rank = Ranks(field, distinct.values);
    if (m_sort.descending) {
        const quint32 top = quint32(rank.size()) - 1;
        for (quint32& r : rank)
            r = top - r;
    }
    std::vector<size_t> start(rank.size() + 1, 0);
    for (const quint32 id : distinct.valueOf)
        ++start[rank[id] + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<TRecordIndex> sorted(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        sorted[start[rank[distinct.valueOf[i]]]++] = m_rows[i];
    m_rows.swap(sorted);
}

bool TTableRows::Less(TRecordIndex a, TRecordIndex b) const
{
    if (m_sort.column) {
        const LogField field = *m_sort.column;
        int c = 0;
        if (field == LogField::RecId) {
            c = a < b ? -1 : a > b ? 1 : 0;
        } else {
            c = CompareValues(field, m_store.FieldUtf8(a, field), m_store.FieldUtf8(b, field));
        }
        if (c != 0)
            return m_sort.descending ? c > 0 : c < 0;
    }
    return a < b;
}

std::vector<qsizetype> TTableRows::Append(qsizetype firstVisible, qsizetype count)
{
    const qsizetype end = std::min(firstVisible + count, m_store.VisibleCount());
    std::vector<TRecordIndex> added;
    for (qsizetype v = m_visibleSeen; v < end; ++v) {
        const TRecordIndex record = m_store.VisibleToRecord(v);
        if (m_matcher.Matches(m_store, record))
            added.push_back(record);
    }
    m_visibleSeen = std::max(m_visibleSeen, end);

    const size_t old = m_rows.size();
    std::vector<qsizetype> rows(added.size());
    if (added.empty())
        return rows;
    const auto less = [this](TRecordIndex a, TRecordIndex b) { return Less(a, b); };
    if (m_sort.column)
        std::sort(added.begin(), added.end(), less);

    // Where each new record goes among the old rows; new records come after
    // every old one of equal value, so the search never meets a tie.
    std::vector<size_t> before(added.size()); // old rows before each new one
    size_t from = 0;
    for (size_t i = 0; i < added.size(); ++i) {
        if (!m_sort.column || (old > 0 && !less(added[i], m_rows[old - 1]))) {
            from = old;
        } else {
            from = size_t(std::lower_bound(m_rows.begin() + qsizetype(from), m_rows.begin() + qsizetype(old),
                                           added[i], less) -
                          m_rows.begin());
        }
        before[i] = from;
        rows[i] = qsizetype(from + i);
    }

    // Merge from the back, so every old row moves at most once.
    m_rows.resize(old + added.size());
    size_t write = m_rows.size();
    size_t oldEnd = old;
    for (size_t i = added.size(); i-- > 0;) {
        while (oldEnd > before[i])
            m_rows[--write] = m_rows[--oldEnd];
        m_rows[--write] = added[i];
    }
    return rows;
}

qsizetype TTableRows::RowOf(TRecordIndex record) const
{
    if (qsizetype(record.value) >= m_store.RecordCount())
        return -1;
    const auto it =
        std::lower_bound(m_rows.begin(), m_rows.end(), record, [this](TRecordIndex a, TRecordIndex b) {
            return Less(a, b);
        });
    return it != m_rows.end() && *it == record ? qsizetype(it - m_rows.begin()) : -1;
}

QStringList DistinctValues(const TRecordStore& store, const TTableRows& rows, LogField field, int cap)
{
    QStringList result;
    if (cap <= 0 || int(field) < 0 || int(field) >= LogFieldCount)
        return result;
    std::vector<TRecordIndex> records;
    records.reserve(size_t(rows.Count()));
    for (qsizetype row = 0; row < rows.Count(); ++row)
        records.push_back(rows.RecordAt(row));

    if (field == LogField::RecId) {
        // Every row has its own number: the smallest ones.
        std::sort(records.begin(), records.end());
        for (size_t i = 0; i < records.size() && result.size() < cap; ++i)
            result << QString::number(store.RecId(records[i]));
        return result;
    }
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
