#pragma once

#include "base/largememory.h"
#include "logcat/filtercriteria.h"
#include "logcat/logrecord.h"
#include "logcat/recordstore.h"

#include <QByteArrayView>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class TRecordStore;
class TSortJob;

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
    ~TTableRows();
    TTableRows(const TTableRows&) = delete;
    TTableRows& operator=(const TTableRows&) = delete;

    // Re-evaluates the visible rows taken in so far, once each.
    void SetCriteria(const TFilterCriteria& criteria);
    // Puts the same rows in the new order; evaluates nothing. A column
    // outside the record's fields means no sort. Text and time go by a radix
    // sort of their bytes; columns of few values by counting.
    void SetSort(TSort sort);
    // SetSort in three steps, so that the ordering can run on another thread:
    // PrepareSort takes the rows and their values (main thread, O(rows)), the
    // job's Run orders them (any thread; it reads the store's bytes but calls
    // nothing of the store, so the store may take appends meanwhile, but must
    // not delete or recreate records until Run returned), and FinishSort puts
    // the order in place (main thread). FinishSort refuses, and returns false,
    // a job that was not run to its end or whose rows changed since it was
    // prepared (criteria, a rebuild, appends taken in, another sort).
    std::unique_ptr<TSortJob> PrepareSort(TSort sort) const;
    bool FinishSort(TSortJob& job);
    // After the store was reset (cleared, rows deleted, new text filter):
    // takes in every visible row again. Until then the rows may name records
    // that are gone; SetCriteria, SetSort and Append notice a reset (the
    // store's StoreReset) and rebuild first (Append then returns nothing).
    void Rebuild();
    // True after a store reset until Rebuild.
    bool NeedsRebuild() const { return Stale(); }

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

    qsizetype Count() const;
    // Bytes the rows hold (their order and runs, capacity). O(runs).
    qsizetype MemoryUsage() const;
    // O(1) in record order; O(log distinct values) when sorted by a column of
    // few of them.
    TRecordIndex RecordAt(qsizetype row) const { return m_haveRuns ? RunRecordAt(row) : m_rows[size_t(row)]; }
    // The table row of `record`, or -1 when it is not shown. O(log rows).
    qsizetype RowOf(TRecordIndex record) const;

private:
    // The table's order: the sort, then record order.
    bool Less(TRecordIndex a, TRecordIndex b) const;
    bool Stale() const;
    void Evaluate();
    void SortRows();
    void Changed() { ++m_version; }
    void Place(std::vector<TRecordIndex>& added, std::vector<size_t>& before);
    std::vector<qsizetype> AppendToRuns(std::vector<TRecordIndex>& added);
    void Flatten();
    TRecordIndex RunRecordAt(qsizetype row) const;
    bool ValueBefore(QByteArrayView a, QByteArrayView b) const;

    const TRecordStore& m_store;
    std::unique_ptr<QObject> m_watch; // context of the connection to StoreReset
    bool m_storeReset = false;
    TFilterCriteria m_criteria;
    TFilterMatcher m_matcher;
    TSort m_sort;
    std::vector<TRecordIndex> m_rows; // without runs
    qsizetype m_visibleSeen = 0;
    TRecordIndex m_lastSeen; // the record of visible row m_visibleSeen - 1
    // Sorted by a column of few distinct values: its runs of equal values in
    // row order, each with the row after its last and its records in record
    // order; m_rows is then empty. The values point into the store, valid
    // until its next reset.
    struct TRun
    {
        QByteArray value; // a copy: a text or time is read from a block that may go
        qsizetype end;
        std::vector<TRecordIndex> records;
    };
    std::vector<TRun> m_runs;
    bool m_haveRuns = false;
    quint64 m_version = 0; // counts every change of the rows
};

// A sort of the table's rows taken out of TTableRows (see PrepareSort).
class TSortJob
{
public:
    ~TSortJob();
    // Any thread, once. False when `cancel` was set while it ran.
    bool Run(const std::atomic<bool>* cancel = nullptr);
    TTableRows::TSort Sort() const { return m_sort; }
    qsizetype Rows() const { return qsizetype(m_records.size()); }

private:
    friend class TTableRows;
    TSortJob() = default;

    TTableRows::TSort m_sort;
    quint64 m_version = 0;
    // The rows in record order and, for a column, each one's value.
    std::vector<TRecordIndex> m_records;
    // Level, pid, tag and app: views into the store's name tables. Time and
    // text: where each is, read on the worker a block at a time.
    std::vector<QByteArrayView, TLargeAllocator<QByteArrayView>> m_values;
    std::vector<TFieldPlace, TLargeAllocator<TFieldPlace>> m_places;
    const TRecordStore* m_store = nullptr;
    // After Run: positions into m_records in the table's order, and where
    // each group of equal values ends.
    std::vector<quint32> m_order;
    std::vector<size_t> m_ends;
    bool m_done = false;
};

// The distinct values of `field` over the table's rows, in the table's
// ascending order for that column (see TTableRows), the first `cap` of them;
// empty values are left out (the Blank operator covers them). For a column's
// drop-down of values. O(rows) hash look-ups plus sorting the distinct values.
QStringList DistinctValues(const TRecordStore& store, const TTableRows& rows, LogField field, int cap = 1000);
