#pragma once

#include "logcat/filtercriteria.h"
#include "logcat/logrecord.h"

#include <QtGlobal>

#include <optional>
#include <vector>

class TRecordStore;

// The log table's rows: the records the store shows (those that pass its text
// filter), narrowed by the table's filter criteria and put in the table's sort
// order. Maps a table row to a record and back.
//
// Without a sort the rows are in record order (recid). A sort orders by one
// column, ascending or descending; equal values keep record order. Text
// columns compare their UTF-8 bytes; recid and pid compare as numbers.
//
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

    explicit TTableRows(const TRecordStore& store);

    // Each re-evaluates every visible record once.
    void SetCriteria(const TFilterCriteria& criteria);
    void SetSort(TSort sort);
    void Rebuild(); // after the store was reset (cleared, rows deleted, new text filter)

    const TFilterCriteria& Criteria() const { return m_criteria; }
    TSort Sort() const { return m_sort; }

    // The store appended visible rows [firstVisible, firstVisible + count).
    // Returns the table rows the new records took, ascending: one block at the
    // end without a sort, anywhere with one.
    std::vector<qsizetype> Append(qsizetype firstVisible, qsizetype count);

    qsizetype Count() const { return qsizetype(m_rows.size()); }
    TRecordIndex RecordAt(qsizetype row) const { return m_rows[size_t(row)]; }
    // The table row of `record`, or -1 when it is not shown.
    qsizetype RowOf(TRecordIndex record) const;

private:
    const TRecordStore& m_store;
    TFilterCriteria m_criteria;
    TSort m_sort;
    std::vector<TRecordIndex> m_rows;
};
