#include "logcat/recordstore.h"

#include "logcat/logparser.h"

#include "base/largememory.h"
#include "base/parallelfor.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

// Arena blocks: records are packed back to back and never straddle a block,
// so a new block never moves old bytes. A record larger than the limit gets
// a block of its own, which bounds the tail left unused in a shared block.
constexpr qsizetype BlockSize = qsizetype(2) << 20;
constexpr qsizetype OwnBlockAbove = qsizetype(64) << 10;
constexpr size_t SpareBlocks = 4; // kept by RemoveAll

// Fewest records a thread filters: below this, starting one costs more than it saves.
constexpr qsizetype ParallelPartMin = 2048;
// A batch smaller than this is filtered record by record as it is stored:
// waking helper threads costs more than they save on a capture's batches.
// A file load's big batches are filtered at their end, on several threads.
constexpr qsizetype ParallelBatchMin = 32768;

constexpr int SlotShift = 16;
constexpr qsizetype SlotsPerChunk = qsizetype(1) << SlotShift;
constexpr quint32 SlotMask = quint32(SlotsPerChunk - 1);

// Byte lengths of the short fields, packed: time <= 18 characters (72 bytes),
// level 1 (4), pid 8 (32), tag 64 (256).
constexpr int TimeBits = 7, LevelBits = 3, PidBits = 6, TagBits = 9;
constexpr int LevelShift = TimeBits, PidShift = LevelShift + LevelBits, TagShift = PidShift + PidBits;
static_assert(TagShift + TagBits <= 31);
// The record begins a crash (the top bit of `lengths`).
constexpr quint32 CrashStartBit = 1u << 31;

constexpr qsizetype MaxTextBytes = qsizetype(std::numeric_limits<quint32>::max()) - 512;

// Field order inside a record's bytes: time, level, pid, tag, text.
struct Slot
{
    quint32 block;
    quint32 offset;
    quint32 recid;
    quint32 app;
    quint32 textLength;
    quint32 lengths;

    quint32 TimeLength() const { return lengths & ((1u << TimeBits) - 1); }
    quint32 LevelLength() const { return (lengths >> LevelShift) & ((1u << LevelBits) - 1); }
    quint32 PidLength() const { return (lengths >> PidShift) & ((1u << PidBits) - 1); }
    quint32 TagLength() const { return (lengths >> TagShift) & ((1u << TagBits) - 1); }
    bool CrashStart() const { return (lengths & CrashStartBit) != 0; }
    qsizetype Size() const
    {
        return qsizetype(TimeLength()) + LevelLength() + PidLength() + TagLength() + textLength;
    }
};
static_assert(sizeof(Slot) == 24);

// Block memory: a shared block comes in huge pages (see AllocateLarge); the
// arena is written once, front to back.
char* AllocateBlock(qsizetype size)
{
    if (size == BlockSize)
        return static_cast<char*>(AllocateLarge(size_t(BlockSize)));
    return new char[size_t(std::max<qsizetype>(size, 1))];
}

void FreeBlock(char* data, qsizetype size)
{
    if (size == BlockSize) {
        FreeLarge(data, size_t(BlockSize));
        return;
    }
    delete[] data;
}

class Block
{
public:
    explicit Block(qsizetype size) : m_data(AllocateBlock(size)), m_capacity(size) {}
    Block(Block&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_capacity(other.m_capacity), used(other.used)
    {
    }
    Block& operator=(Block&& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
        std::swap(used, other.used);
        return *this;
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block()
    {
        if (m_data)
            FreeBlock(m_data, m_capacity);
    }

    char* Data() const { return m_data; }
    qsizetype Capacity() const { return m_capacity; }

private:
    char* m_data;
    qsizetype m_capacity;

public:
    qsizetype used = 0;
};

std::atomic<quint64> lastGeneration{0};

quint64 NextGeneration()
{
    return ++lastGeneration;
}

} // namespace

struct TRecordStore::Impl
{
    std::vector<Block> blocks;
    std::vector<Block> spare; // empty shared blocks kept for reuse
    qsizetype current = -1;   // block that takes small records
    qsizetype arenaUsed = 0;  // bytes of live and deleted records
    qsizetype garbage = 0;    // bytes of deleted records

    std::vector<std::unique_ptr<Slot[]>> slotChunks;
    qsizetype count = 0;
    quint32 nextRecId = 1;

    // Record indices that pass the row filter; grows with every record shown.
    std::vector<quint32, TLargeAllocator<quint32>> visible;

    std::vector<QByteArray> names{QByteArray()}; // id 0 = no name
    QHash<QByteArray, quint32> nameIds;
    qsizetype nameBytes = 0;

    // Recids of records stored without a name that may still get one, per
    // pid, ascending. Recids grow with the record index, so a recid finds its
    // record by binary search even after deletions.
    std::unordered_map<int, std::vector<quint32>> unnamed;
    int lastUnnamedPid = -1;
    std::vector<quint32>* lastUnnamed = nullptr;

    void ForgetUnnamed()
    {
        unnamed.clear();
        lastUnnamedPid = -1;
        lastUnnamed = nullptr;
    }

    void AddUnnamed(int pid, quint32 recid)
    {
        if (pid != lastUnnamedPid) {
            lastUnnamed = &unnamed[pid];
            lastUnnamedPid = pid;
        }
        lastUnnamed->push_back(recid);
    }

    // Index of the record with `recid`, or -1 when it was deleted.
    qsizetype FindRecId(quint32 recid) const
    {
        qsizetype lo = 0, hi = count;
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (At(mid).recid < recid)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < count && At(lo).recid == recid ? lo : -1;
    }

    Slot& At(qsizetype r) { return slotChunks[size_t(r >> SlotShift)][size_t(r & SlotMask)]; }
    const Slot& At(qsizetype r) const { return slotChunks[size_t(r >> SlotShift)][size_t(r & SlotMask)]; }
    const char* Bytes(const Slot& s) const { return blocks[s.block].Data() + s.offset; }

    // Room for `size` bytes; returns the block index and sets `offset`. May throw bad_alloc.
    quint32 Reserve(qsizetype size, quint32& offset)
    {
        if (size > OwnBlockAbove) {
            blocks.emplace_back(size);
            offset = 0;
            return quint32(blocks.size() - 1);
        }
        if (current < 0 || blocks[size_t(current)].Capacity() - blocks[size_t(current)].used < size) {
            if (spare.empty()) {
                blocks.emplace_back(BlockSize);
            } else {
                blocks.push_back(std::move(spare.back()));
                spare.pop_back();
            }
            current = qsizetype(blocks.size() - 1);
        }
        offset = quint32(blocks[size_t(current)].used);
        return quint32(current);
    }

    void EnsureSlot()
    {
        if (count == qsizetype(slotChunks.size()) * SlotsPerChunk)
            slotChunks.emplace_back(new Slot[size_t(SlotsPerChunk)]);
    }

    void ClearRecords(bool keepSpare)
    {
        count = 0;
        arenaUsed = 0;
        garbage = 0;
        visible.clear();
        visible.shrink_to_fit();
        // A few blocks and one slot chunk stay for the next records, so a store
        // emptied and filled again does not go back to the allocator each time.
        for (Block& b : blocks) {
            if (keepSpare && b.Capacity() == BlockSize && spare.size() < SpareBlocks) {
                b.used = 0;
                spare.push_back(std::move(b));
            }
        }
        if (!keepSpare)
            spare.clear();
        blocks.clear();
        current = -1;
        slotChunks.resize(keepSpare ? std::min<size_t>(slotChunks.size(), 1) : 0);
        slotChunks.shrink_to_fit();
        blocks.shrink_to_fit();
    }

    // Moves the bytes of the remaining records into fresh blocks, dropping
    // those of deleted records.
    void CompactArena()
    {
        std::vector<Block> old;
        old.swap(blocks);
        current = -1;
        arenaUsed = 0;
        garbage = 0;
        for (qsizetype r = 0; r < count; ++r) {
            Slot& s = At(r);
            const qsizetype size = s.Size();
            quint32 offset = 0;
            const quint32 block = Reserve(size, offset);
            std::memcpy(blocks[block].Data() + offset, old[s.block].Data() + s.offset, size_t(size));
            blocks[block].used += size;
            arenaUsed += size;
            s.block = block;
            s.offset = offset;
        }
    }
};

TRecordStore::TRecordStore(QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()), m_generation(NextGeneration())
{
}

TRecordStore::~TRecordStore() = default;

void TRecordStore::CreateFieldList()
{
    Q_EMIT RecordsAboutToGo();
    d = std::make_unique<Impl>();
    m_generation = NextGeneration();
    m_open = true;
    m_pendingFirstRow = -1;
    m_crashes.Reset();
    m_errorCount = m_fatalCount = m_crashCount = 0;
    m_namesFilledPending = false;
    // The filter settings stay and apply to the records to come.
    m_appliedText = WantedTextFilter();
    m_refilterPending = false;
    if (Filtering())
        d->visible.reserve(1024);
    Q_EMIT StoreReset();
}

bool TRecordStore::AppendLogLine(const QString& line)
{
    return AppendLogLine(QByteArrayView(line.toUtf8()));
}

bool TRecordStore::AppendLogLine(QByteArrayView utf8Line)
{
    // A closed store takes no record (the line is dropped like any failed line).
    if (!m_open)
        return false;
    TParsedLine parsed;
    if (!ParseLogLine(utf8Line, parsed))
        return false;
    return AppendParsed(parsed);
}

bool TRecordStore::AppendParsed(const TParsedLine& parsed)
{
    if (!m_open)
        return false;
    quint32 app = 0;
    bool later = false;
    if (!parsed.separator && parsed.hasPid && m_appLookup) {
        app = m_appLookup->LookupApp(parsed.pidNumber, *this, later);
        if (app >= d->names.size())
            app = 0;
    }
    const bool crashStart =
        !parsed.separator && m_crashes.Next(parsed.pidNumber, parsed.level, parsed.tag, parsed.text);

    QByteArrayView text = parsed.text;
    // Keeps the length within the slot's range even when every byte is a TAB;
    // no real log line comes near.
    if (text.size() > MaxTextBytes / 2)
        text = text.first(MaxTextBytes / 2);
    const qsizetype tabs = parsed.textHasTab ? std::count(text.begin(), text.end(), '\t') : 0;
    const qsizetype textLength = text.size() + tabs;
    const qsizetype size =
        parsed.time.size() + parsed.level.size() + parsed.pid.size() + parsed.tag.size() + textLength;

    Impl& m = *d;
    m.EnsureSlot();
    quint32 offset = 0;
    const quint32 block = m.Reserve(size, offset);

    // Nothing below can fail: the record is committed.
    char* p = m.blocks[block].Data() + offset;
    // An empty field may have no data pointer at all, and memcpy's pointers
    // must never be null, whatever the length.
    const auto put = [&p](QByteArrayView v) {
        if (v.isEmpty())
            return;
        std::memcpy(p, v.data(), size_t(v.size()));
        p += v.size();
    };
    put(parsed.time);
    put(parsed.level);
    put(parsed.pid);
    put(parsed.tag);
    if (tabs == 0) {
        put(text);
    } else {
        const char* src = text.data();
        const char* end = src + text.size();
        while (src < end) {
            const char* tab = static_cast<const char*>(std::memchr(src, '\t', size_t(end - src)));
            const char* stop = tab ? tab : end;
            std::memcpy(p, src, size_t(stop - src));
            p += stop - src;
            if (!tab)
                break;
            *p++ = ' ';
            *p++ = ' ';
            src = tab + 1;
        }
    }
    m.blocks[block].used += size;
    m.arenaUsed += size;

    Slot& s = m.At(m.count);
    s.block = block;
    s.offset = offset;
    s.recid = m.nextRecId++;
    s.app = app;
    s.textLength = quint32(textLength);
    s.lengths = quint32(parsed.time.size()) | quint32(parsed.level.size()) << LevelShift |
                quint32(parsed.pid.size()) << PidShift | quint32(parsed.tag.size()) << TagShift |
                (crashStart ? CrashStartBit : 0u);
    const qsizetype record = m.count++;

    if (parsed.level.size() == 1) {
        if (parsed.level[0] == 'E')
            ++m_errorCount;
        else if (parsed.level[0] == 'F')
            ++m_fatalCount;
    }
    if (crashStart)
        ++m_crashCount;
    if (app == 0 && later)
        m.AddUnnamed(parsed.pidNumber, s.recid);

    // In a batch with a filter on, AppendLines decides what shows at its end.
    if (!m_batchFiltering && (!Filtering() || Passes(TRecordIndex{quint32(record)}))) {
        if (Filtering())
            m.visible.push_back(quint32(record));
        const qsizetype row = VisibleCount() - 1;
        if (m_disableCount > 0) {
            if (m_pendingFirstRow < 0)
                m_pendingFirstRow = row;
        } else {
            Q_EMIT RecordsAppended(row, 1);
        }
    }
    // Only now is the record fully in: what the lookup learns from it may
    // touch the store like any later change.
    if (m_appLookup && parsed.tag == QByteArrayView("ActivityManager"))
        m_appLookup->NoteActivityManager(text, *this);
    return true;
}

void TRecordStore::AppendLines(const TLogLines& lines)
{
    const qsizetype firstRecord = BeginBatch(lines.Count());
    for (qsizetype i = 0; i < lines.Count(); ++i) {
        try {
            AppendLogLine(lines.Line(i));
        } catch (...) {
            // One bad line must not stop the batch.
        }
    }
    EndBatch(firstRecord);
}

void TRecordStore::AppendRecords(const TRecordBatch& batch)
{
    AppendRecords(batch, 0, batch.Count());
}

void TRecordStore::AppendRecords(const TRecordBatch& batch, qsizetype first, qsizetype count)
{
    first = qBound<qsizetype>(0, first, batch.Count());
    const qsizetype end = first + qBound<qsizetype>(0, count, batch.Count() - first);
    const qsizetype firstRecord = BeginBatch(end - first);
    TParsedLine parsed;
    for (qsizetype i = first; i < end; ++i) {
        try {
            if (ParseLogRecord(batch.Format(i), batch.Record(i), parsed))
                AppendParsed(parsed);
        } catch (...) {
            // One bad record must not stop the batch.
        }
    }
    EndBatch(firstRecord);
}

qsizetype TRecordStore::BeginBatch(qsizetype size)
{
    DisableControls();
    // With the text filter on, a big batch is stored first and then filtered
    // in one go, on several threads.
    m_batchFiltering = Filtering() && !m_filter && size >= ParallelBatchMin;
    return d->count;
}

void TRecordStore::EndBatch(qsizetype firstRecord)
{
    if (m_batchFiltering) {
        m_batchFiltering = false;
        const qsizetype firstRow = VisibleCount();
        try {
            ShowPassing(firstRecord, d->count);
        } catch (...) {
            // Only memory can run out here; the rows already shown stay.
        }
        if (VisibleCount() > firstRow && m_pendingFirstRow < 0)
            m_pendingFirstRow = firstRow;
    }
    // Not from a destructor: a receiver of the notification may throw, and
    // that error belongs to the caller, not to std::terminate.
    EnableControls();
}

quint32 TRecordStore::InternApp(QByteArrayView utf8Name)
{
    // Cut to 128 characters without splitting a UTF-8 sequence.
    if (utf8Name.size() > LogFieldCut::App) {
        qsizetype chars = 0, i = 0;
        while (i < utf8Name.size() && chars < LogFieldCut::App) {
            ++i;
            while (i < utf8Name.size() && (uchar(utf8Name[i]) & 0xC0) == 0x80)
                ++i;
            ++chars;
        }
        utf8Name = utf8Name.first(i);
    }
    if (utf8Name.isEmpty())
        return 0;
    const QByteArray key = utf8Name.toByteArray();
    const auto it = d->nameIds.constFind(key);
    if (it != d->nameIds.constEnd())
        return it.value();
    const quint32 id = quint32(d->names.size());
    d->names.push_back(key);
    d->nameIds.insert(key, id);
    d->nameBytes += key.size();
    return id;
}

void TRecordStore::RemoveAll()
{
    if (!m_open)
        return;
    Q_EMIT RecordsAboutToGo();
    d->ClearRecords(true);
    d->ForgetUnnamed();
    m_errorCount = m_fatalCount = m_crashCount = 0;
    m_pendingFirstRow = -1;
    Q_EMIT StoreReset();
}

void TRecordStore::DeleteRecords(std::vector<TRecordIndex> records)
{
    Impl& m = *d;
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    while (!records.empty() && qsizetype(records.back().value) >= m.count)
        records.pop_back();
    if (records.empty())
        return;
    Q_EMIT RecordsAboutToGo();

    // Slide the surviving slots down over the deleted ones.
    qsizetype write = records.front().value;
    size_t next = 0;
    for (qsizetype r = write; r < m.count; ++r) {
        if (next < records.size() && records[next].value == quint32(r)) {
            m.garbage += m.At(r).Size();
            ++next;
            continue;
        }
        m.At(write++) = m.At(r);
    }
    m.count = write;
    const size_t chunksNeeded = size_t((m.count + SlotsPerChunk - 1) / SlotsPerChunk);
    if (m.slotChunks.size() > chunksNeeded + 1)
        m.slotChunks.resize(chunksNeeded + 1);

    if (Filtering()) {
        // Visible rows keep their order; indices shift by the deleted ones below them.
        size_t w = 0, below = 0;
        for (const quint32 v : m.visible) {
            while (below < records.size() && records[below].value < v)
                ++below;
            if (below < records.size() && records[below].value == v)
                continue;
            m.visible[w++] = quint32(v - below);
        }
        m.visible.resize(w);
    }

    if (m.count == 0) {
        m.ClearRecords(true);
        m.ForgetUnnamed();
    } else if (m.garbage * 2 > m.arenaUsed) {
        m.CompactArena();
    }
    CountAgain();
    m_pendingFirstRow = -1;
    Q_EMIT StoreReset();
}

void TRecordStore::DisableControls()
{
    ++m_disableCount;
}

void TRecordStore::EnableControls()
{
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (m_refilterPending) {
        // The reset covers the rows appended meanwhile.
        m_namesFilledPending = false;
        ApplyFilters();
        Q_EMIT AppNamesFilled();
        return;
    }
    if (m_pendingFirstRow >= 0) {
        const qsizetype first = m_pendingFirstRow;
        m_pendingFirstRow = -1;
        if (VisibleCount() > first)
            Q_EMIT RecordsAppended(first, VisibleCount() - first);
    }
    if (std::exchange(m_namesFilledPending, false))
        Q_EMIT AppNamesFilled();
}

qsizetype TRecordStore::FillAppNames(int pid, QByteArrayView utf8Name)
{
    Impl& m = *d;
    const auto it = m.unnamed.find(pid);
    if (it == m.unnamed.end())
        return 0;
    const std::vector<quint32> recids = std::move(it->second);
    m.unnamed.erase(it);
    if (m.lastUnnamedPid == pid) {
        m.lastUnnamedPid = -1;
        m.lastUnnamed = nullptr;
    }
    const quint32 app = InternApp(utf8Name);
    if (app == 0)
        return 0;
    qsizetype filled = 0;
    for (const quint32 recid : recids) {
        const qsizetype r = m.FindRecId(recid);
        if (r >= 0 && m.At(r).app == 0) {
            m.At(r).app = app;
            ++filled;
        }
    }
    if (filled == 0)
        return 0;
    if (FilterReadsApp()) {
        m_refilterPending = true;
        if (m_disableCount == 0) {
            ApplyFilters();
            Q_EMIT AppNamesFilled();
            return filled;
        }
    }
    if (m_disableCount > 0)
        m_namesFilledPending = true;
    else
        Q_EMIT AppNamesFilled();
    return filled;
}

std::vector<int> TRecordStore::UnnamedPids() const
{
    std::vector<int> pids;
    pids.reserve(d->unnamed.size());
    for (const auto& [pid, recids] : d->unnamed)
        pids.push_back(pid);
    return pids;
}

qsizetype TRecordStore::UnnamedCount() const
{
    qsizetype n = 0;
    for (const auto& [pid, recids] : d->unnamed)
        n += qsizetype(recids.size());
    return n;
}

bool TRecordStore::FilterReadsApp() const
{
    // A row filter is opaque; a text filter that never names the column
    // cannot change its verdict.
    return m_filter ||
           (m_appliedText && m_appliedText->Text().contains(QLatin1String("app"), Qt::CaseInsensitive));
}

bool TRecordStore::IsCrashStart(TRecordIndex r) const
{
    return d->At(r.value).CrashStart();
}

void TRecordStore::CountAgain()
{
    m_errorCount = m_fatalCount = m_crashCount = 0;
    for (qsizetype r = 0; r < d->count; ++r) {
        const Slot& s = d->At(r);
        if (s.CrashStart())
            ++m_crashCount;
        if (s.LevelLength() == 1) {
            const char level = d->Bytes(s)[s.TimeLength()];
            if (level == 'E')
                ++m_errorCount;
            else if (level == 'F')
                ++m_fatalCount;
        }
    }
}

qsizetype TRecordStore::RecordCount() const
{
    return d->count;
}

quint32 TRecordStore::RecId(TRecordIndex r) const
{
    return d->At(r.value).recid;
}

QByteArrayView TRecordStore::FieldUtf8(TRecordIndex r, LogField field) const
{
    const Slot& s = d->At(r.value);
    const char* p = d->Bytes(s);
    switch (field) {
    case LogField::RecId:
        return {};
    case LogField::Time:
        return QByteArrayView(p, s.TimeLength());
    case LogField::Level:
        return QByteArrayView(p + s.TimeLength(), s.LevelLength());
    case LogField::Pid:
        return QByteArrayView(p + s.TimeLength() + s.LevelLength(), s.PidLength());
    case LogField::Tag:
        return QByteArrayView(p + s.TimeLength() + s.LevelLength() + s.PidLength(), s.TagLength());
    case LogField::Text:
        return QByteArrayView(p + s.TimeLength() + s.LevelLength() + s.PidLength() + s.TagLength(),
                              s.textLength);
    case LogField::App:
        return QByteArrayView(d->names[s.app]);
    }
    return {};
}

QString TRecordStore::Field(TRecordIndex r, LogField field) const
{
    if (field == LogField::RecId)
        return QString::number(RecId(r));
    return QString::fromUtf8(FieldUtf8(r, field));
}

QChar TRecordStore::LevelLetter(TRecordIndex r) const
{
    const QByteArrayView level = FieldUtf8(r, LogField::Level);
    if (level.isEmpty())
        return QChar();
    if (uchar(level[0]) < 0x80)
        return QChar(QLatin1Char(level[0]));
    return QString::fromUtf8(level).at(0);
}

TLogRecord TRecordStore::Record(TRecordIndex r) const
{
    TLogRecord rec;
    rec.recid = RecId(r);
    rec.level = Field(r, LogField::Level);
    rec.time = Field(r, LogField::Time);
    rec.pid = Field(r, LogField::Pid);
    rec.app = Field(r, LogField::App);
    rec.tag = Field(r, LogField::Tag);
    rec.text = Field(r, LogField::Text);
    return rec;
}

bool TRecordStore::Passes(TRecordIndex record) const
{
    if (m_filter) {
        try {
            if (!m_filter(*this, record))
                return false;
        } catch (...) {
            // A failing predicate must not lose the record: it stays visible.
        }
    }
    return !m_appliedText || m_appliedText->Matches(*this, record);
}

void TRecordStore::SetRowFilter(TRowFilter filter)
{
    m_filter = std::move(filter);
    ApplyFilters();
}

TLikePattern::CaseMode TRecordStore::FilterCaseMode() const
{
    return m_filterCaseInsensitive ? TLikePattern::CaseMode::Insensitive : TLikePattern::CaseMode::Sensitive;
}

std::optional<TFilterExpression> TRecordStore::WantedTextFilter() const
{
    if (m_filtered && m_filterExpression)
        return m_filterExpression;
    return std::nullopt;
}

void TRecordStore::SetFilterExpression(const QString& expression)
{
    if (expression.trimmed().isEmpty()) {
        m_filterText.clear();
        m_filterExpression.reset();
    } else {
        TFilterExpression parsed = TFilterExpression::Parse(expression, FilterCaseMode());
        m_filterText = expression;
        m_filterExpression = std::move(parsed);
    }
    TextFilterChanged();
}

void TRecordStore::SetFilterCaseInsensitive(bool on)
{
    if (on == m_filterCaseInsensitive)
        return;
    m_filterCaseInsensitive = on;
    if (m_filterExpression)
        m_filterExpression = TFilterExpression::Parse(m_filterText, FilterCaseMode());
    TextFilterChanged();
}

void TRecordStore::SetFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    TextFilterChanged();
}

void TRecordStore::TextFilterChanged()
{
    const std::optional<TFilterExpression> wanted = WantedTextFilter();
    const bool same =
        wanted.has_value() == m_appliedText.has_value() &&
        (!wanted || (wanted->Text() == m_appliedText->Text() && wanted->Mode() == m_appliedText->Mode()));
    m_refilterPending = !same;
    if (m_refilterPending && m_disableCount == 0)
        ApplyFilters();
}

void TRecordStore::ApplyFilters()
{
    Impl& m = *d;
    m_appliedText = WantedTextFilter();
    m_refilterPending = false;
    m.visible.clear();
    if (Filtering()) {
        ShowPassing(0, m.count);
    } else {
        m.visible.shrink_to_fit();
    }
    m_pendingFirstRow = -1;
    Q_EMIT StoreReset();
}

void TRecordStore::ShowPassing(qsizetype first, qsizetype end)
{
    auto& visible = d->visible;
    // A row filter is the caller's code, which need not be safe on other threads.
    if (m_filter || end - first < 2 * ParallelPartMin) {
        for (qsizetype r = first; r < end; ++r) {
            if (Passes(TRecordIndex{quint32(r)}))
                visible.push_back(quint32(r));
        }
        return;
    }
    const int chunks = ParallelChunks(end - first, ParallelPartMin);
    std::vector<std::vector<quint32>> passing(static_cast<size_t>(chunks));
    ParallelFor(end - first, ParallelPartMin, [&](int chunk, qsizetype begin, qsizetype stop) {
        std::vector<quint32>& out = passing[size_t(chunk)];
        for (qsizetype r = first + begin; r < first + stop; ++r) {
            if (m_appliedText->Matches(*this, TRecordIndex{quint32(r)}))
                out.push_back(quint32(r));
        }
    });
    for (const std::vector<quint32>& part : passing)
        visible.insert(visible.end(), part.begin(), part.end());
}

qsizetype TRecordStore::VisibleCount() const
{
    return Filtering() ? qsizetype(d->visible.size()) : d->count;
}

TRecordIndex TRecordStore::VisibleToRecord(qsizetype row) const
{
    return TRecordIndex{Filtering() ? d->visible[size_t(row)] : quint32(row)};
}

qsizetype TRecordStore::MemoryUsage() const
{
    const Impl& m = *d;
    qsizetype bytes = 0;
    for (const Block& b : m.blocks)
        bytes += b.Capacity();
    bytes += qsizetype(m.spare.size()) * BlockSize;
    bytes += qsizetype(m.blocks.capacity() * sizeof(Block));
    bytes += qsizetype(m.slotChunks.size()) * SlotsPerChunk * qsizetype(sizeof(Slot));
    bytes += qsizetype(m.slotChunks.capacity() * sizeof(void*));
    bytes += qsizetype(m.visible.capacity() * sizeof(quint32));
    bytes += m.nameBytes + qsizetype(m.names.capacity() * sizeof(QByteArray)) +
             m.nameIds.capacity() * qsizetype(sizeof(QByteArray) + sizeof(quint32));
    return bytes;
}
