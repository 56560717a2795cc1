#pragma once

#include "logcat/filtercriteria.h"
#include "logcat/logrecord.h"

#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

class TRecordStore;

// The log table's rows: the records the store shows (those that pass its text
// filter), narrowed by the table's filter criteria and put in the table's sort
// order. Maps a table row to a record and back.
//
// Without a sort the rows are in record order (recid). A sort orders by one
// column, ascending or descending; equal values keep record order in both
// directions. Text columns compare their UTF-8 bytes (code point order, case
// first: 'B' before 'a'); recid and pid compare as numbers (a pid that is no
// number sorts after the numbers, by its bytes; an empty one first).
//
// The rows take in the store's visible rows up to VisibleSeen(); the owner
// hands in the ones appended later with Append, when it is ready to show them.
// Appending evaluates only the new records and inserts them where the sort
// puts them; nothing else is looked at again. Main thread, like the store,
// which must outlive this object.
class TTableRows
{
public:
    struct TSort
    {
        std::optional<LogField> column; // none: record order
        bool descending = false;
        friend bool operator==(const TSort&, const TSort&) = default;
    };

    // Takes in every visible row of the store.
    explicit TTableRows(const TRecordStore& store);

    // Re-evaluates the visible rows taken in so far, once each.
    void SetCriteria(const TFilterCriteria& criteria);
    // Puts the same rows in the new order; evaluates nothing. A column
    // outside the record's fields means no sort.
    void SetSort(TSort sort);
    // After the store was reset (cleared, rows deleted, new text filter):
    // takes in every visible row again.
    void Rebuild();

    const TFilterCriteria& Criteria() const { return m_criteria; }
    TSort Sort() const { return m_sort; }

    // Takes in the store's visible rows up to firstVisible + count (the store
    // appended [firstVisible, firstVisible + count); rows taken in already are
    // not looked at again). Returns the table rows the new records took,
    // ascending, in the final order: one block at the end without a sort,
    // anywhere with one. O(new records x criteria + log(rows) per new row
    // shown), plus one pass over the rows when a sort puts a new one inside.
    std::vector<qsizetype> Append(qsizetype firstVisible, qsizetype count);
    // How many of the store's visible rows have been taken in.
    qsizetype VisibleSeen() const { return m_visibleSeen; }

    qsizetype Count() const { return qsizetype(m_rows.size()); }
    TRecordIndex RecordAt(qsizetype row) const { return m_rows[size_t(row)]; }
    // The table row of `record`, or -1 when it is not shown. O(log rows).
    qsizetype RowOf(TRecordIndex record) const;

private:
    // The table's order: the sort, then record order.
    bool Less(TRecordIndex a, TRecordIndex b) const;
    void Evaluate();
    void SortRows();

    const TRecordStore& m_store;
    TFilterCriteria m_criteria;
    TFilterMatcher m_matcher;
    TSort m_sort;
    std::vector<TRecordIndex> m_rows;
    qsizetype m_visibleSeen = 0;
};

// The distinct values of `field` over the table's rows, in the table's
// ascending order for that column (see TTableRows), the first `cap` of them;
// empty values are left out (the Blank operator covers them). For a column's
// drop-down of values. O(rows) hash look-ups plus sorting the distinct values.
QStringList DistinctValues(const TRecordStore& store, const TTableRows& rows, LogField field, int cap = 1000);
