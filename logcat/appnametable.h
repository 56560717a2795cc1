#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <array>
#include <memory>
#include <vector>

// The pid-to-application-name table (`FArrAppList`): pids 0..999,999, each
// with an Assigned flag and a name. Constant-time lookup without a million
// strings: a directory of 1000 pages of 1000 entries, a page allocated on its
// first write; an entry is 0 (not assigned), 1 (assigned, no name) or k+2
// (assigned, name k of the table's own list of UTF-8 names). A fully used
// table holds 4 MB of entries.
//
// The table may be absent (after Drop, before the first InitArrayAppList):
// lookups then give no name and mark nothing. Pids outside 0..999,999
// (negative ones too) never touch the pages: they have no name, are never
// marked and so never ask for a refresh, and a listing line for one is skipped.
// Main thread only; not thread-safe.
class TAppNameTable
{
public:
    static constexpr int PidCount = 1000000;
    static constexpr quint32 NoName = 0; // name index meaning "no name"

    // (Re)creates the table with every entry unassigned and no names. O(pages in use).
    void InitArrayAppList();
    // Makes the table absent and frees it.
    void Drop();
    bool Exists() const { return m_exists; }

    static bool InRange(int pid) { return pid >= 0 && pid < PidCount; }

    // The lookup a new record makes. Returns the pid's name index (NoName when
    // it has none). An unassigned pid of an existing table is marked assigned
    // and `marked` is set true: the caller then asks for a refresh; otherwise
    // `marked` is false. O(1).
    quint32 LookupAndMark(int pid, bool& marked);
    // Sets the pid assigned with `utf8Name` (an empty name: assigned without
    // name). False when the table is absent or the pid out of range. O(1)
    // plus one hash lookup of the name.
    bool Assign(int pid, QByteArrayView utf8Name);

    // Makes the pid unassigned again (its process died: a new process that
    // reuses the pid asks for a refresh). O(1).
    void Forget(int pid);

    bool IsAssigned(int pid) const;
    // The pid's name; empty when it has none.
    QByteArray AppName(int pid) const;
    // Name by index (1..NameCount()); index 0 is the empty name.
    const QByteArray& Name(quint32 index) const { return m_names[index]; }
    quint32 NameCount() const { return quint32(m_names.size() - 1); }
    // Bytes held by pages and names.
    qsizetype MemoryUsage() const;

private:
    static constexpr int PageSize = 1000;
    static constexpr int PageCount = PidCount / PageSize;
    static constexpr quint32 Unassigned = 0;
    static constexpr quint32 AssignedNoName = 1;
    static constexpr quint32 FirstName = 2;

    quint32 Entry(int pid) const;
    quint32& WritableEntry(int pid);
    quint32 InternName(QByteArrayView utf8Name);

    bool m_exists = false;
    std::array<std::unique_ptr<quint32[]>, PageCount> m_pages;
    std::vector<QByteArray> m_names{QByteArray()};
    QHash<QByteArray, quint32> m_nameIndex;
};
