#include "logcat/recordstore.h"

#include "logcat/logparser.h"

#include "base/largememory.h"
#include "base/parallelfor.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>

namespace {

// Fewest records a thread filters: below this, starting one costs more than it saves.
constexpr qsizetype ParallelPartMin = 2048;
// A batch smaller than this is filtered record by record as it is stored:
// waking helper threads costs more than they save on a capture's batches.
// A file load's big batches are filtered at their end, on several threads.
constexpr qsizetype ParallelBatchMin = 32768;

constexpr int SlotShift = 16;
constexpr qsizetype SlotsPerChunk = qsizetype(1) << SlotShift;
constexpr quint32 SlotMask = quint32(SlotsPerChunk - 1);

// `place`: the offset in the block (20 bits), the time's byte length (7 bits:
// 18 characters are at most 72 bytes) and whether the record begins a crash.
constexpr int OffsetBits = 20;
constexpr quint32 OffsetMask = (1u << OffsetBits) - 1;
constexpr int TimeShift = OffsetBits;
constexpr quint32 TimeMask = 0x7F;
constexpr quint32 CrashStartBit = 1u << 31;
// The record is read in place from a file, where its text does not follow
// its time: `textLength` holds the text's length (20 bits) and the bytes
// between the time and the text (12 bits).
constexpr quint32 GapBit = 1u << 30;
constexpr int GapShift = 20;
constexpr quint32 GapTextMask = (1u << GapShift) - 1;
constexpr qsizetype MaxGap = (qsizetype(1) << (32 - GapShift)) - 1;
static_assert(TTextBlocks::MaxBlockSize <= qsizetype(1) << OffsetBits);

constexpr qsizetype MaxTextBytes = qsizetype(std::numeric_limits<quint32>::max()) - 512;

// A record: the time and text are in a text block (time first), the level,
// pid, tag and app in the interned header table.
struct Slot
{
    quint32 place;
    quint32 header;
    quint32 textLength;

    quint32 Offset() const { return place & OffsetMask; }
    quint32 TimeLength() const { return (place >> TimeShift) & TimeMask; }
    bool CrashStart() const { return (place & CrashStartBit) != 0; }
    quint32 TextLength() const { return place & GapBit ? textLength & GapTextMask : textLength; }
    // Where the text starts, from the time's start.
    quint32 TextStart() const { return TimeLength() + (place & GapBit ? textLength >> GapShift : 0); }
    // The bytes from the time's start to the text's end.
    quint32 Span() const { return TextStart() + TextLength(); }
};
static_assert(sizeof(Slot) == 12);

// A record's header is one interned tuple of a source (level, pid and app,
// which a process repeats) and a tag. Their bytes are kept once each:
// a source as [level length][pid length][2 unused][app, 4 bytes][level][pid],
// a tag as [length, 2 bytes][tag].
constexpr qsizetype SourceFixed = 8;
constexpr qsizetype TagFixed = 2;

struct THeaderView
{
    const char* source;
    const char* tag;
    quint32 LevelLength() const { return uchar(source[0]); }
    quint32 PidLength() const { return uchar(source[1]); }
    quint32 TagLength() const { return quint32(uchar(tag[0])) | quint32(uchar(tag[1])) << 8; }
    quint32 App() const
    {
        quint32 app;
        std::memcpy(&app, source + 4, 4);
        return app;
    }
    const char* Level() const { return source + SourceFixed; }
    const char* Pid() const { return Level() + LevelLength(); }
    const char* Tag() const { return tag + TagFixed; }
};

// A bijective mix of 64 bits: equal outputs mean equal inputs.
constexpr quint64 Mix(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

quint64 HashBytes(QByteArrayView bytes, quint64 h)
{
    constexpr quint64 K = 0x9E3779B97F4A7C15ULL;
    const char* p = bytes.data();
    size_t n = size_t(bytes.size());
    h ^= n * K;
    while (n >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * K;
        h = h << 29 | h >> 35;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        quint64 word = 0;
        std::memcpy(&word, p, n);
        h = (h ^ word) * K;
    }
    return Mix(h);
}

// Open addressing from a well mixed 64-bit hash to an id. Equal hashes are
// told apart by the caller's comparison. Grows at three quarters full.
// A slot's header holds a source id and a tag id when both are small, as
// they are in every real log; otherwise this bit and the index of the pair in
// the store's table of pairs.
constexpr int HeaderTagBits = 14;
constexpr int HeaderSourceBits = 17;
constexpr quint32 HeaderInTable = 1u << 31;

class THashIndex
{
public:
    static constexpr quint32 None = std::numeric_limits<quint32>::max();

    template <class Same> quint32 Find(quint64 hash, Same same) const
    {
        if (m_slots.empty())
            return None;
        for (size_t i = size_t(hash) & m_mask;; i = (i + 1) & m_mask) {
            const TSlot& slot = m_slots[i];
            if (slot.idPlusOne == 0)
                return None;
            if (slot.hash == hash && same(slot.idPlusOne - 1))
                return slot.idPlusOne - 1;
        }
    }
    void Insert(quint64 hash, quint32 id)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            Grow();
        Put(hash, id + 1);
        ++m_count;
    }
    qsizetype Bytes() const { return qsizetype(m_slots.capacity() * sizeof(TSlot)); }

private:
    struct TSlot
    {
        quint64 hash = 0;
        quint32 idPlusOne = 0; // 0: free
    };
    void Put(quint64 hash, quint32 idPlusOne)
    {
        size_t i = size_t(hash) & m_mask;
        while (m_slots[i].idPlusOne != 0)
            i = (i + 1) & m_mask;
        m_slots[i] = {hash, idPlusOne};
    }
    void Grow()
    {
        std::vector<TSlot> old =
            std::exchange(m_slots, std::vector<TSlot>(std::max<size_t>(16, 2 * m_slots.size())));
        m_mask = m_slots.size() - 1;
        for (const TSlot& slot : old)
            if (slot.idPlusOne != 0)
                Put(slot.hash, slot.idPlusOne);
    }

    std::vector<TSlot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};

std::atomic<quint64> lastGeneration{0};

quint64 NextGeneration()
{
    return ++lastGeneration;
}

TBlockLayout& DefaultLayout()
{
    static TBlockLayout layout;
    return layout;
}

} // namespace

struct TRecordStore::Impl
{
    explicit Impl(TBlockLayout layout)
        : blocks(layout.blockSize, layout.cacheBlocks), inScratch(layout.inFile)
    {
    }
    ~Impl()
    {
        // The handlers name the store, which ends with this.
        if (file)
            file->SetStaleHandler({});
        if (scratch)
            scratch->SetStaleHandler({});
    }

    TTextBlocks blocks;
    // The opened file whose records are read in place, and the scratch file
    // that appended lines go to when the layout asks for it.
    std::shared_ptr<TFileSource> file;
    std::shared_ptr<TFileSource> scratch;
    bool inScratch = false;
    // First record of each block, ascending; a block left without records
    // (deleted) has the first record of the next one.
    std::vector<quint32> blockFirst;
    // Runs of consecutive record numbers: (first record index, its recid).
    // One run until records are deleted.
    std::vector<std::pair<quint32, quint32>> recIdRuns;
    qsizetype textBytes = 0; // fields of the live records, as UTF-8

    std::vector<std::unique_ptr<Slot[]>> slotChunks;
    qsizetype count = 0;
    quint32 nextRecId = 1;

    // Record indices that pass the row filter; grows with every record shown.
    std::vector<quint32, TLargeAllocator<quint32>> visible;

    std::vector<QByteArray> names{QByteArray()}; // id 0 = no name
    QHash<QByteArray, quint32> nameIds;
    qsizetype nameBytes = 0;

    // Interned sources and tags, their bytes in chunks that never move, and
    // the (source, tag) pairs whose ids do not fit a slot's header.
    struct THeader
    {
        quint32 source;
        quint32 tag;
    };
    std::vector<THeader> headers;
    std::vector<const char*> sources;
    std::vector<const char*> tags;
    THashIndex headerIndex;
    THashIndex sourceIndex;
    THashIndex tagIndex;
    std::vector<std::unique_ptr<char[]>> nameChunks;
    qsizetype nameChunkUsed = 0;
    qsizetype nameChunkSize = 0;
    qsizetype nameChunkBytes = 0;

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

    char* StoreName(qsizetype size)
    {
        if (nameChunkSize - nameChunkUsed < size) {
            nameChunkSize = std::max<qsizetype>(size, qsizetype(64) << 10);
            nameChunks.emplace_back(new char[size_t(nameChunkSize)]);
            nameChunkBytes += nameChunkSize;
            nameChunkUsed = 0;
        }
        char* stored = nameChunks.back().get() + nameChunkUsed;
        nameChunkUsed += size;
        return stored;
    }

    quint32 InternTag(QByteArrayView tag)
    {
        const quint64 hash = HashBytes(tag, 0);
        const quint32 found = tagIndex.Find(hash, [&](quint32 id) {
            const THeaderView h{nullptr, tags[id]};
            return QByteArrayView(h.Tag(), h.TagLength()) == tag;
        });
        if (found != THashIndex::None)
            return found;
        char* stored = StoreName(TagFixed + tag.size());
        stored[0] = char(tag.size() & 0xFF);
        stored[1] = char(tag.size() >> 8);
        if (!tag.isEmpty())
            std::memcpy(stored + TagFixed, tag.data(), size_t(tag.size()));
        const quint32 id = quint32(tags.size());
        tags.push_back(stored);
        tagIndex.Insert(hash, id);
        return id;
    }

    quint32 InternSource(QByteArrayView level, QByteArrayView pid, quint32 app)
    {
        const quint64 hash = HashBytes(pid, HashBytes(level, app));
        const quint32 found = sourceIndex.Find(hash, [&](quint32 id) {
            const THeaderView h{sources[id], nullptr};
            return h.App() == app && QByteArrayView(h.Level(), h.LevelLength()) == level &&
                   QByteArrayView(h.Pid(), h.PidLength()) == pid;
        });
        if (found != THashIndex::None)
            return found;
        char* stored = StoreName(SourceFixed + level.size() + pid.size());
        stored[0] = char(level.size());
        stored[1] = char(pid.size());
        stored[2] = stored[3] = 0;
        std::memcpy(stored + 4, &app, 4);
        if (!level.isEmpty())
            std::memcpy(stored + SourceFixed, level.data(), size_t(level.size()));
        if (!pid.isEmpty())
            std::memcpy(stored + SourceFixed + level.size(), pid.data(), size_t(pid.size()));
        const quint32 id = quint32(sources.size());
        sources.push_back(stored);
        sourceIndex.Insert(hash, id);
        return id;
    }

    // A slot's header: small ids packed into it as they are, larger ones
    // through the table of pairs (HeaderInTable).
    quint32 InternHeader(quint32 source, quint32 tag)
    {
        if (source < (1u << HeaderSourceBits) && tag < (1u << HeaderTagBits))
            return source << HeaderTagBits | tag;
        // The mix is bijective: the same key is the same pair.
        const quint64 key = Mix(quint64(source) << 32 | tag);
        quint32 id = headerIndex.Find(key, [](quint32) { return true; });
        if (id == THashIndex::None) {
            id = quint32(headers.size());
            headers.push_back({source, tag});
            headerIndex.Insert(key, id);
        }
        return HeaderInTable | id;
    }

    THeader HeaderOf(quint32 header) const
    {
        if (header & HeaderInTable)
            return headers[header & ~HeaderInTable];
        return {header >> HeaderTagBits, header & ((1u << HeaderTagBits) - 1)};
    }

    THeaderView Header(const Slot& s) const
    {
        const THeader h = HeaderOf(s.header);
        return THeaderView{sources[h.source], tags[h.tag]};
    }

    // Index of the record with `recid`, or -1 when it was deleted.
    qsizetype FindRecId(quint32 recid) const
    {
        auto run =
            std::upper_bound(recIdRuns.begin(), recIdRuns.end(), recid,
                             [](quint32 id, const std::pair<quint32, quint32>& x) { return id < x.second; });
        if (run == recIdRuns.begin())
            return -1;
        --run;
        const qsizetype end = std::next(run) == recIdRuns.end() ? count : qsizetype(std::next(run)->first);
        const qsizetype r = qsizetype(run->first) + qsizetype(recid - run->second);
        return r < end ? r : -1;
    }

    quint32 RecIdOf(qsizetype r) const
    {
        auto run = std::upper_bound(
            recIdRuns.begin(), recIdRuns.end(), quint32(r),
            [](quint32 index, const std::pair<quint32, quint32>& x) { return index < x.first; });
        --run;
        return run->second + (quint32(r) - run->first);
    }

    quint32 BlockOf(qsizetype r) const
    {
        const auto it = std::upper_bound(blockFirst.begin(), blockFirst.end(), quint32(r));
        return quint32(it - blockFirst.begin() - 1);
    }

    Slot& At(qsizetype r) { return slotChunks[size_t(r >> SlotShift)][size_t(r & SlotMask)]; }
    const Slot& At(qsizetype r) const { return slotChunks[size_t(r >> SlotShift)][size_t(r & SlotMask)]; }

    // Fills `ref` with record r's fields from `pin`, its block. A block that
    // lost its bytes (damaged) gives empty time and text.
    void Fill(TRecordRef& ref, qsizetype r, quint32 recid) const;

    void EnsureSlot()
    {
        if (count == qsizetype(slotChunks.size()) * SlotsPerChunk)
            slotChunks.emplace_back(new Slot[size_t(SlotsPerChunk)]);
    }

    void ClearRecords()
    {
        // No record reads the opened file any more: its descriptor goes with them.
        if (file) {
            file->SetStaleHandler({});
            file.reset();
        }
        count = 0;
        textBytes = 0;
        visible.clear();
        visible.shrink_to_fit();
        blocks.Clear();
        blockFirst.clear();
        blockFirst.shrink_to_fit();
        recIdRuns.clear();
        // One slot chunk stays for the next records, so a store emptied and
        // filled again does not go back to the allocator each time.
        slotChunks.resize(std::min<size_t>(slotChunks.size(), 1));
        slotChunks.shrink_to_fit();
    }
};

void TRecordStore::Impl::Fill(TRecordRef& ref, qsizetype r, quint32 recid) const
{
    const Slot& s = At(r);
    const THeaderView h = Header(s);
    ref.m_header = h.Level();
    ref.m_tag = h.Tag();
    ref.m_levelLength = quint8(h.LevelLength());
    ref.m_pidLength = quint8(h.PidLength());
    ref.m_tagLength = quint16(h.TagLength());
    const quint32 app = h.App();
    ref.m_app = app < names.size() ? QByteArrayView(names[app]) : QByteArrayView();
    ref.m_recid = recid;
    if (ref.m_pin && qsizetype(s.Offset()) + qsizetype(s.Span()) <= ref.m_pin->capacity) {
        ref.m_bytes = ref.m_pin->data + s.Offset();
        ref.m_text = ref.m_bytes + s.TextStart();
        ref.m_timeLength = s.TimeLength();
        ref.m_textLength = s.TextLength();
    } else {
        ref.m_bytes = ref.m_text = nullptr;
        ref.m_timeLength = ref.m_textLength = 0;
    }
}

QByteArrayView TRecordRef::Utf8(LogField field) const&
{
    switch (field) {
    case LogField::RecId:
        return {};
    case LogField::Time:
        return QByteArrayView(m_bytes, m_timeLength);
    case LogField::Level:
        return QByteArrayView(m_header, m_levelLength);
    case LogField::Pid:
        return QByteArrayView(m_header + m_levelLength, m_pidLength);
    case LogField::Tag:
        return QByteArrayView(m_tag, m_tagLength);
    case LogField::Text:
        return QByteArrayView(m_text, m_textLength);
    case LogField::App:
        return m_app;
    }
    return {};
}

QString TRecordRef::Field(LogField field) const
{
    if (field == LogField::RecId)
        return QString::number(m_recid);
    return QString::fromUtf8(Utf8(field));
}

QChar TRecordRef::LevelLetter() const
{
    const QByteArrayView level = Utf8(LogField::Level);
    if (level.isEmpty())
        return QChar();
    if (uchar(level[0]) < 0x80)
        return QChar(QLatin1Char(level[0]));
    return QString::fromUtf8(level).at(0);
}

TLogRecord TRecordRef::Record() const
{
    TLogRecord rec;
    rec.recid = m_recid;
    rec.level = Field(LogField::Level);
    rec.time = Field(LogField::Time);
    rec.pid = Field(LogField::Pid);
    rec.app = Field(LogField::App);
    rec.tag = Field(LogField::Tag);
    rec.text = Field(LogField::Text);
    return rec;
}

const TRecordRef& TRecordCursor::At(TRecordIndex r)
{
    const TRecordStore::Impl& m = *m_store.d;
    if (m_epoch != m_store.m_readEpoch) {
        m_epoch = m_store.m_readEpoch;
        m_block = -1;
        m_runBegin = 1;
        m_runEnd = 0;
        m_ref = TRecordRef();
    }
    if (m_block < 0 || r.value < m_blockBegin || r.value >= m_blockEnd) {
        const quint32 block = m.BlockOf(r.value);
        qsizetype first = 0, end = 0;
        m_store.BlockRecords(block, first, end);
        m_block = block;
        m_blockBegin = quint32(first);
        m_blockEnd = quint32(end);
        if (m_pass) {
            m_ref.m_pin.reset(); // the buffer is free again unless a reader kept a copy
            m_ref.m_pin = m.blocks.PinForPass(block, m_buffer);
        } else {
            m_ref.m_pin = m.blocks.Pin(block);
        }
    }
    if (r.value < m_runBegin || r.value >= m_runEnd) {
        auto run = std::upper_bound(
            m.recIdRuns.begin(), m.recIdRuns.end(), r.value,
            [](quint32 index, const std::pair<quint32, quint32>& x) { return index < x.first; });
        const quint32 end = run == m.recIdRuns.end() ? quint32(m.count) : run->first;
        --run;
        m_runBegin = run->first;
        m_runEnd = end;
        m_runRecId = run->second;
    }
    m.Fill(m_ref, r.value, m_runRecId + (r.value - m_runBegin));
    return m_ref;
}

TRecordStore::TRecordStore(QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(DefaultLayout())), m_layout(DefaultLayout()),
      m_generation(NextGeneration())
{
}

TRecordStore::~TRecordStore() = default;

void TRecordStore::SetDefaultBlockLayout(TBlockLayout layout)
{
    DefaultLayout() = layout;
}

TBlockLayout TRecordStore::DefaultBlockLayout()
{
    return DefaultLayout();
}

void TRecordStore::CreateFieldList()
{
    Q_EMIT RecordsAboutToGo();
    ++m_readEpoch;
    d = std::make_unique<Impl>(m_layout);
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
    if (d->inScratch)
        return AppendInScratch(parsed, utf8Line);
    return AppendParsed(parsed);
}

bool TRecordStore::AppendInScratch(const TParsedLine& parsed, QByteArrayView bytes)
{
    Impl& m = *d;
    if (!m.scratch) {
        m.scratch = TFileSource::CreateScratch();
        if (!m.scratch)
            return AppendParsed(parsed);
        WatchFile(*m.scratch);
    }
    QByteArray withEnd;
    withEnd.reserve(bytes.size() + 1);
    withEnd.append(bytes.data(), bytes.size());
    withEnd.append('\n');
    const qint64 at = m.scratch->Append(withEnd.constData(), withEnd.size());
    if (at < 0)
        return AppendParsed(parsed);
    const TFileLine line{bytes, at, m.scratch};
    // A copy of the last block read before these bytes were written misses
    // them, and the record may go there.
    if (!m.blockFirst.empty())
        m.blocks.Forget(quint32(m.blockFirst.size() - 1));
    return AppendParsedAt(parsed, &line);
}

void TRecordStore::SetFileSource(std::shared_ptr<TFileSource> source)
{
    if (d->file)
        d->file->SetStaleHandler({});
    d->file = std::move(source);
    if (d->file)
        WatchFile(*d->file);
}

const std::shared_ptr<TFileSource>& TRecordStore::FileSource() const
{
    return d->file;
}

void TRecordStore::WatchFile(TFileSource& source)
{
    // Any thread may find the change; the signal is the store's thread's.
    // The store clears the handler before it ends, and a call queued to it
    // meanwhile is dropped with it.
    const QString path = source.Path();
    source.SetStaleHandler([this, path] {
        QMetaObject::invokeMethod(
            this, [this, path] { Q_EMIT FileChanged(path); }, Qt::QueuedConnection);
    });
}

bool TRecordStore::AppendParsed(const TParsedLine& parsed)
{
    return AppendParsedAt(parsed, nullptr);
}

bool TRecordStore::AppendParsedAt(const TParsedLine& parsed, const TFileLine* line)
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
    const qsizetype size = parsed.time.size() + textLength;

    Impl& m = *d;
    const quint32 header =
        m.InternHeader(m.InternSource(parsed.level, parsed.pid, app), m.InternTag(parsed.tag));
    m.EnsureSlot();
    if (m.recIdRuns.empty() ||
        m.recIdRuns.back().second + (quint32(m.count) - m.recIdRuns.back().first) != m.nextRecId)
        m.recIdRuns.emplace_back(quint32(m.count), m.nextRecId);
    quint32 block = 0, offset = 0;
    quint32 textField = quint32(textLength);
    quint32 gapBit = 0;
    char* p = nullptr;
    bool inPlace = false;
    bool copied = false;
    if (line && line->source && line->offset >= 0) {
        // Read in place when the time and the text are the line's own bytes
        // in the file, the text after the time and near it.
        const QByteArrayView bytes = line->bytes;
        const char* lineStart = bytes.data();
        const char* lineEnd = lineStart + bytes.size();
        qsizetype textAt = -1;
        if (!parsed.textHasTab && text.size() == parsed.text.size()) {
            if (text.isEmpty())
                textAt = bytes.size();
            else if (text.data() >= lineStart && text.data() + text.size() <= lineEnd)
                textAt = text.data() - lineStart;
        }
        qsizetype timeAt = textAt;
        if (textAt >= 0 && !parsed.time.isEmpty())
            timeAt = bytes.first(std::min(textAt, parsed.time.size() + 64)).indexOf(parsed.time);
        if (text.isEmpty() && timeAt >= 0)
            textAt = timeAt + parsed.time.size();
        const qsizetype gap = textAt - timeAt - parsed.time.size();
        if (timeAt >= 0 && gap >= 0 && gap <= MaxGap) {
            inPlace = m.blocks.PlaceInFile(line->source, line->offset + timeAt,
                                           line->offset + textAt + text.size(), block, offset);
            if (inPlace && gap > 0) {
                gapBit = GapBit;
                textField = quint32(textLength) | quint32(gap) << GapShift;
            }
        }
    }
    if (line && line->source && !inPlace) {
        p = m.blocks.ReserveCopy(line->source, line->offset, size, block, offset);
        copied = p != nullptr;
    }
    if (!inPlace && !copied)
        p = m.blocks.Reserve(size, block, offset);
    if (block >= m.blockFirst.size())
        m.blockFirst.push_back(quint32(m.count));

    // Nothing below can fail: the record is committed.
    // An empty field may have no data pointer at all, and memcpy's pointers
    // must never be null, whatever the length.
    const auto put = [&p](QByteArrayView v) {
        if (v.isEmpty())
            return;
        std::memcpy(p, v.data(), size_t(v.size()));
        p += v.size();
    };
    if (inPlace) {
        // The file holds the bytes.
    } else if (tabs == 0) {
        put(parsed.time);
        put(text);
    } else {
        put(parsed.time);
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
    if (copied)
        m.blocks.CommitCopy();
    else if (!inPlace)
        m.blocks.Commit(size);
    m.textBytes += size + parsed.level.size() + parsed.pid.size() + parsed.tag.size();

    Slot& s = m.At(m.count);
    const quint32 recid = m.nextRecId++;
    s.place = offset | quint32(parsed.time.size()) << TimeShift | gapBit | (crashStart ? CrashStartBit : 0u);
    s.header = header;
    s.textLength = textField;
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
        m.AddUnnamed(parsed.pidNumber, recid);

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
            const QByteArrayView record = batch.Record(i);
            if (!ParseLogRecord(batch.Format(i), record, parsed))
                continue;
            const qint64 at = batch.Offset(i);
            // A line of a file that the reader rewrote is copied among the
            // file's records; a file none of whose lines are its own bytes
            // (coloured, long) goes to capture blocks, which are compressed.
            if (d->file && batch.InFile()) {
                const TFileLine line{record, at, d->file};
                AppendParsedAt(parsed, &line);
            } else if (d->inScratch) {
                AppendInScratch(parsed, record);
            } else {
                AppendParsed(parsed);
            }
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
    ++m_readEpoch;
    d->ClearRecords();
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
    ++m_readEpoch;

    // Slide the surviving slots down over the deleted ones, and make the run
    // tables of the survivors: record numbers and blocks.
    const size_t blockCount = m.blockFirst.size();
    std::vector<quint32> blockFirst(blockCount, std::numeric_limits<quint32>::max());
    std::vector<std::pair<quint32, quint32>> runs;
    qsizetype write = 0;
    size_t next = 0;
    size_t run = 0;
    size_t block = 0;
    for (qsizetype r = 0; r < m.count; ++r) {
        while (run + 1 < m.recIdRuns.size() && m.recIdRuns[run + 1].first <= quint32(r))
            ++run;
        while (block + 1 < blockCount && m.blockFirst[block + 1] <= quint32(r))
            ++block;
        if (next < records.size() && records[next].value == quint32(r)) {
            const Slot& s = m.At(r);
            const THeaderView h = m.Header(s);
            m.textBytes -=
                qsizetype(s.TimeLength()) + s.TextLength() + h.LevelLength() + h.PidLength() + h.TagLength();
            ++next;
            continue;
        }
        const quint32 recid = m.recIdRuns[run].second + (quint32(r) - m.recIdRuns[run].first);
        if (runs.empty() || runs.back().second + (quint32(write) - runs.back().first) != recid)
            runs.emplace_back(quint32(write), recid);
        if (blockFirst[block] == std::numeric_limits<quint32>::max())
            blockFirst[block] = quint32(write);
        if (write != r)
            m.At(write) = m.At(r);
        ++write;
    }
    m.count = write;
    // A block left without records takes the next one's first record, and
    // its bytes go (unless it is the open block, which takes the next records).
    for (size_t b = blockCount; b-- > 0;) {
        if (blockFirst[b] == std::numeric_limits<quint32>::max()) {
            blockFirst[b] = b + 1 < blockCount ? blockFirst[b + 1] : quint32(write);
            m.blocks.Drop(quint32(b));
        }
    }
    m.blockFirst = std::move(blockFirst);
    m.recIdRuns = std::move(runs);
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
        m.ClearRecords();
        m.ForgetUnnamed();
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
        if (r < 0)
            continue;
        Slot& s = m.At(r);
        const THeaderView h = m.Header(s);
        if (h.App() != 0)
            continue;
        const quint32 source = m.InternSource(QByteArrayView(h.Level(), h.LevelLength()),
                                              QByteArrayView(h.Pid(), h.PidLength()), app);
        s.header = m.InternHeader(source, m.HeaderOf(s.header).tag);
        ++filled;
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
        const THeaderView h = d->Header(s);
        if (h.LevelLength() == 1) {
            const char level = h.Level()[0];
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
    return d->RecIdOf(r.value);
}

TRecordRef TRecordStore::Read(TRecordIndex r) const
{
    TRecordRef ref;
    ref.m_pin = d->blocks.Pin(d->BlockOf(r.value));
    d->Fill(ref, r.value, d->RecIdOf(r.value));
    return ref;
}

QByteArrayView TRecordStore::NameUtf8(TRecordIndex r, LogField field) const
{
    const THeaderView h = d->Header(d->At(r.value));
    switch (field) {
    case LogField::Level:
        return QByteArrayView(h.Level(), h.LevelLength());
    case LogField::Pid:
        return QByteArrayView(h.Pid(), h.PidLength());
    case LogField::Tag:
        return QByteArrayView(h.Tag(), h.TagLength());
    case LogField::App: {
        const quint32 app = h.App();
        return app < d->names.size() ? QByteArrayView(d->names[app]) : QByteArrayView();
    }
    default:
        return {};
    }
}

TFieldPlace TRecordStore::Place(TRecordIndex r, LogField field) const
{
    const Slot& s = d->At(r.value);
    TFieldPlace place;
    place.block = d->BlockOf(r.value);
    place.offset = s.Offset();
    if (field == LogField::Time) {
        place.size = s.TimeLength();
    } else if (field == LogField::Text) {
        place.offset += s.TextStart();
        place.size = s.TextLength();
    }
    return place;
}

TBlockPin TRecordStore::PinBlock(quint32 block) const
{
    return d->blocks.Pin(block);
}

quint32 TRecordStore::BlockOf(TRecordIndex r) const
{
    return d->BlockOf(r.value);
}

void TRecordStore::BlockRecords(quint32 block, qsizetype& first, qsizetype& end) const
{
    const std::vector<quint32>& firsts = d->blockFirst;
    if (block >= firsts.size()) {
        first = end = d->count;
        return;
    }
    first = firsts[block];
    end = block + 1 < firsts.size() ? qsizetype(firsts[block + 1]) : d->count;
}

void TRecordStore::ReadInBlockOrder(std::span<const TRecordIndex> records,
                                    const std::function<void(size_t, const TRecordRef&)>& take) const
{
    // Records in record order are in block order already: most tables.
    bool ordered = true;
    for (size_t i = 1; i < records.size() && ordered; ++i)
        ordered = records[i - 1] < records[i];
    TRecordCursor cursor(*this);
    if (ordered) {
        for (size_t i = 0; i < records.size(); ++i)
            take(i, cursor.At(records[i]));
        return;
    }
    std::vector<std::pair<quint32, quint32>> order(records.size()); // record, position
    for (size_t i = 0; i < records.size(); ++i)
        order[i] = {records[i].value, quint32(i)};
    std::sort(order.begin(), order.end());
    for (const auto& [record, position] : order)
        take(position, cursor.At(TRecordIndex{record}));
}

std::shared_ptr<const TTrigramSketch> TRecordStore::BlockSketch(quint32 block) const
{
    return d->blocks.Sketch(block);
}

quint32 TRecordStore::BlockCount() const
{
    return quint32(d->blockFirst.size());
}

QString TRecordStore::Field(TRecordIndex r, LogField field) const
{
    if (field == LogField::RecId)
        return QString::number(RecId(r));
    if (!InBlocks(field))
        return QString::fromUtf8(NameUtf8(r, field));
    const TRecordRef ref = Read(r);
    return ref.Field(field);
}

QChar TRecordStore::LevelLetter(TRecordIndex r) const
{
    const QByteArrayView level = NameUtf8(r, LogField::Level);
    if (level.isEmpty())
        return QChar();
    if (uchar(level[0]) < 0x80)
        return QChar(QLatin1Char(level[0]));
    return QString::fromUtf8(level).at(0);
}

TLogRecord TRecordStore::Record(TRecordIndex r) const
{
    return Read(r).Record();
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
    return !m_appliedText || m_appliedText->Matches(Read(record));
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

void TRecordStore::SetSearchText(const QString& text, bool caseInsensitive)
{
    SetFiltered(false);
    if (text.isEmpty()) {
        SetFilterExpression(QString());
        return;
    }
    SetFilterCaseInsensitive(caseInsensitive);
    SetFilterExpression(TextFilterExpression(text));
    SetFiltered(true);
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
    if (m_filter) {
        for (qsizetype r = first; r < end; ++r) {
            if (Passes(TRecordIndex{quint32(r)}))
                visible.push_back(quint32(r));
        }
        return;
    }
    const TFilterExpression& text = *m_appliedText;
    // The records [begin, stop) that pass, read with one cursor, one block pinned at a time.
    const auto pass = [&](qsizetype begin, qsizetype stop, auto& out) {
        TRecordCursor cursor(*this, TRecordCursor::Pass);
        TSketchSkipper<TFilterExpression> skipper(*this, text);
        for (qsizetype r = begin; r < stop; ++r) {
            if (skipper.Skips(r)) {
                r = skipper.BlockEnd() - 1;
                continue;
            }
            if (text.Matches(cursor.At(TRecordIndex{quint32(r)})))
                out.push_back(quint32(r));
        }
    };
    if (end - first < 2 * ParallelPartMin) {
        pass(first, end, visible);
        return;
    }
    const int chunks = ParallelChunks(end - first, ParallelPartMin);
    std::vector<std::vector<quint32>> passing(static_cast<size_t>(chunks));
    // Each thread walks its own range of records, so its own blocks.
    ParallelFor(end - first, ParallelPartMin, [&](int chunk, qsizetype begin, qsizetype stop) {
        pass(first + begin, first + stop, passing[size_t(chunk)]);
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
    const TTextBlocks::TUsage blocks = m.blocks.Usage();
    qsizetype bytes = blocks.sealedBytes + blocks.rawBytes + blocks.cachedBytes + blocks.sketchBytes;
    bytes += qsizetype(m.blockFirst.capacity() * sizeof(quint32));
    bytes += qsizetype(m.recIdRuns.capacity() * sizeof(m.recIdRuns[0]));
    bytes += qsizetype(m.slotChunks.size()) * SlotsPerChunk * qsizetype(sizeof(Slot));
    bytes += qsizetype(m.slotChunks.capacity() * sizeof(void*));
    bytes += qsizetype(m.visible.capacity() * sizeof(quint32));
    bytes += m.nameBytes + qsizetype(m.names.capacity() * sizeof(QByteArray)) +
             m.nameIds.capacity() * qsizetype(sizeof(QByteArray) + sizeof(quint32));
    bytes += m.nameChunkBytes + qsizetype(m.headers.capacity() * sizeof(Impl::THeader)) +
             qsizetype((m.sources.capacity() + m.tags.capacity()) * sizeof(const char*)) +
             m.headerIndex.Bytes() + m.sourceIndex.Bytes() + m.tagIndex.Bytes();
    return bytes;
}

qsizetype TRecordStore::TextBytes() const
{
    // The fields and what a log line puts between them: " ", "/", "(", "): "
    // and the line end.
    return d->textBytes + 8 * d->count;
}

QString MemoryText(qsizetype memoryBytes, qsizetype textBytes)
{
    const double megabytes = double(memoryBytes) / 1e6;
    QString text =
        QStringLiteral("메모리 %1 MB")
            .arg(megabytes < 10 ? QString::number(megabytes, 'f', 1) : QString::number(qRound64(megabytes)));
    if (textBytes > 0)
        text += QStringLiteral(" (텍스트의 %1배)")
                    .arg(QString::number(double(memoryBytes) / double(textBytes), 'f', 2));
    return text;
}

TTextBlocks::TUsage TRecordStore::BlockUsage() const
{
    return d->blocks.Usage();
}

void TRecordStore::WaitSealed() const
{
    d->blocks.WaitSealed();
}

void TRecordStore::WaitPacked() const
{
    d->blocks.WaitPacked();
}

void TRecordStore::SetSealingPaused(bool paused)
{
    d->blocks.SetSealingPaused(paused);
}
