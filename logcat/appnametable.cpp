/*
 * Maps pids to interned UTF-8 names through a paged array of quint32 entries, each holding
 * Unassigned, AssignedNoName or FirstName plus an offset into m_names, which m_nameIndex keeps
 * free of duplicates. Writes go through WritableEntry, which allocates a page on its first write.
 * Reads go through Entry, which treats a missing page as all unassigned. Name index k (1-based,
 * slot 0 the empty name) is stored as entry k+1: name 3 is entry 4.
 */
#include "logcat/appnametable.h"

void TAppNameTable::InitArrayAppList()
{
    for (auto& page : m_pages)
        page.reset();
    // Slot 0 stays the empty name, so real names start at index 1 and NoName (0) never names one.
    m_names.assign(1, QByteArray());
    m_nameIndex.clear();
    m_exists = true;
}

void TAppNameTable::Drop()
{
    InitArrayAppList();
    // InitArrayAppList keeps the vector's and hash's storage; Drop frees it as well.
    m_names.shrink_to_fit();
    m_nameIndex.squeeze();
    m_exists = false;
}

quint32 TAppNameTable::Entry(int pid) const
{
    if (!m_exists || !InRange(pid))
        return Unassigned;
    // Pid 123456 reads page 123, slot 456.
    const auto& page = m_pages[size_t(pid / PageSize)];
    // A page never written reads as unassigned and is not allocated by a read.
    return page ? page[size_t(pid % PageSize)] : Unassigned;
}

quint32& TAppNameTable::WritableEntry(int pid)
{
    // No range or existence check here: every caller tests m_exists and InRange first.
    auto& page = m_pages[size_t(pid / PageSize)];
    if (!page)
        page = std::make_unique<quint32[]>(size_t(PageSize)); // zeroed: all unassigned
    return page[size_t(pid % PageSize)];
}

quint32 TAppNameTable::LookupAndMark(int pid, bool& marked)
{
    marked = false;
    if (!m_exists || !InRange(pid))
        return NoName;
    quint32& entry = WritableEntry(pid);
    // The pid counts as assigned from now on, so later lookups do not ask for a refresh again
    // until Forget.
    if (entry == Unassigned) {
        entry = AssignedNoName;
        marked = true;
        return NoName;
    }
    // AssignedNoName (1) gives NoName; entry 4 gives name index 3.
    return entry >= FirstName ? entry - FirstName + 1 : NoName;
}

bool TAppNameTable::Assign(int pid, QByteArrayView utf8Name)
{
    if (!m_exists || !InRange(pid))
        return false;
    const quint32 index = InternName(utf8Name);
    // An empty name becomes AssignedNoName: the pid is assigned but has no name.
    WritableEntry(pid) = index == NoName ? AssignedNoName : index - 1 + FirstName;
    return true;
}

void TAppNameTable::Forget(int pid)
{
    // A pid on an unallocated page is already unassigned, so no page is allocated just to write a
    // zero.
    if (m_exists && InRange(pid) && m_pages[size_t(pid / PageSize)])
        WritableEntry(pid) = Unassigned;
}

bool TAppNameTable::IsAssigned(int pid) const
{
    return Entry(pid) != Unassigned;
}

QByteArray TAppNameTable::AppName(int pid) const
{
    const quint32 entry = Entry(pid);
    return entry >= FirstName ? m_names[entry - FirstName + 1] : QByteArray();
}

quint32 TAppNameTable::InternName(QByteArrayView utf8Name)
{
    // Empty names are never interned, so slot 0 stays the only empty name.
    if (utf8Name.isEmpty())
        return NoName;
    const QByteArray key = utf8Name.toByteArray();
    const auto it = m_nameIndex.constFind(key);
    if (it != m_nameIndex.constEnd())
        return it.value();
    // The new index is the current size: with only slot 0 present, the first name gets 1. Names
    // stay until InitArrayAppList.
    const quint32 index = quint32(m_names.size());
    m_names.push_back(key);
    m_nameIndex.insert(key, index);
    return index;
}

qsizetype TAppNameTable::MemoryUsage() const
{
    // The directory of page pointers always counts; each allocated page adds 1000 entries of 4
    // bytes.
    qsizetype bytes = qsizetype(sizeof(m_pages));
    for (const auto& page : m_pages)
        if (page)
            bytes += PageSize * qsizetype(sizeof(quint32));
    for (const QByteArray& name : m_names)
        bytes += name.size();
    bytes += qsizetype(m_names.capacity() * sizeof(QByteArray)) +
             m_nameIndex.capacity() * qsizetype(sizeof(QByteArray) + sizeof(quint32));
    return bytes;
}
