#pragma once

#include "logcat/crashstart.h"
#include "logcat/filterexpression.h"
#include "logcat/loglines.h"
#include "logcat/logrecord.h"
#include "logcat/textblocks.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class TRecordStore;
struct TParsedLine;

// One record's fields as stored. The time and the text are read from the
// record's text block, which this object pins: the views Utf8() gives stay
// valid for as long as this object lives, and no longer, whatever the block
// cache evicts meanwhile. Utf8() cannot be called on a temporary, so a view
// cannot outlive its pin by accident. Views of level, pid, tag and app point
// into the store's name tables and end when the records go
// (TRecordStore::RecordsAboutToGo). Cheap to copy (one shared count).
class TRecordRef
{
public:
    TRecordRef() = default;

    quint32 RecId() const { return m_recid; }
    QByteArrayView Utf8(LogField field) const&; // empty for RecId
    QByteArrayView Utf8(LogField field) const&& = delete;
    QString Field(LogField field) const; // RecId as its number
    // First character of `level`, or QChar() when empty.
    QChar LevelLetter() const;
    TLogRecord Record() const;

private:
    friend class TRecordStore;
    friend class TRecordCursor;
    TBlockPin m_pin;
    const char* m_bytes = nullptr; // time
    const char* m_text = nullptr;
    const char* m_header = nullptr; // level, then pid
    const char* m_tag = nullptr;
    quint32 m_timeLength = 0;
    quint32 m_textLength = 0;
    quint8 m_levelLength = 0;
    quint8 m_pidLength = 0;
    quint16 m_tagLength = 0;
    QByteArrayView m_app;
    quint32 m_recid = 0;
};

// Reads records one after another, in any order but best in record order:
// it keeps the block of the record it read last pinned and reads the next
// record of the same block without going to the block cache. The record At()
// gives, and the views into it, stay valid until the next At() or the
// cursor's end. Each thread its own cursor; the store must not change while
// a cursor is used (as for every read of the store).
//
// A cursor made for a Pass (a filter's walk over many records in record
// order) opens blocks the cache lacks into a buffer of its own instead of the
// cache (TTextBlocks::PinForPass): it reads each block once anyway, and the
// blocks on screen stay cached.
class TRecordCursor
{
public:
    enum TUse { Reads, Pass };
    explicit TRecordCursor(const TRecordStore& store, TUse use = Reads) : m_store(store), m_pass(use == Pass) {}
    const TRecordRef& At(TRecordIndex r);

private:
    const TRecordStore& m_store;
    const bool m_pass;
    std::shared_ptr<TBlockBytes> m_buffer; // a pass's own
    TRecordRef m_ref;
    quint64 m_epoch = 0; // the store's records as the cached ranges knew them
    qint64 m_block = -1;
    quint32 m_blockBegin = 0; // the pinned block's records
    quint32 m_blockEnd = 0;
    quint32 m_runBegin = 1; // a run of consecutive record numbers: none yet
    quint32 m_runEnd = 0;
    quint32 m_runRecId = 0;
};

// For a filter's pass over records in record order: whether a record lies in
// a block whose sketch rules the filter out, so that no record of the block
// can pass and the pass need not read it. Looks each block up once. `TFilter`
// is a TFilterExpression or a TFilterMatcher. Each thread its own.
template <class TFilter> class TSketchSkipper
{
public:
    TSketchSkipper(const TRecordStore& store, const TFilter& filter)
        : m_store(store), m_filter(filter), m_on(filter.UsesSketches())
    {
    }
    // True when `r`'s block rules the filter out; BlockEnd() then follows
    // the block's last record.
    bool Skips(qsizetype r);
    qsizetype BlockEnd() const { return m_end; }

private:
    const TRecordStore& m_store;
    const TFilter& m_filter;
    const bool m_on;
    qsizetype m_first = 0;
    qsizetype m_end = 0;
    bool m_skips = false;
};

// Where a time or a text is stored: its block and its bytes' place in it.
struct TFieldPlace
{
    quint32 block = 0;
    quint32 offset = 0;
    quint32 size = 0;
};

// "메모리 212 MB (텍스트의 0.31배)": memory and its ratio to the text it
// holds; without text the memory alone.
QString MemoryText(qsizetype memoryBytes, qsizetype textBytes);

// How a store cuts its text: the raw size of a block and how many
// decompressed blocks its cache keeps.
struct TBlockLayout
{
    qsizetype blockSize = TTextBlocks::DefaultBlockSize;
    int cacheBlocks = TTextBlocks::DefaultCacheBlocks;
    // Lines appended one by one (AppendLogLine, AppendLines, a batch without
    // file offsets) are written to a scratch file and read back in place, as
    // an opened file's records are: tests run every case over that path.
    bool inFile = false;
};

// Gives the application name of a pid when a record is appended. The store
// asks it once per appended record; it returns an id from the store's name
// table (TRecordStore::InternApp), 0 meaning "no name", and sets `later` when
// a name may still come for that pid (the store then keeps the record in its
// index of unnamed records, see FillAppNames). Records of the tag
// ActivityManager are shown to NoteActivityManager after they are stored, so
// names the log itself announces apply at once. Main thread only.
class IAppNameLookup
{
public:
    virtual ~IAppNameLookup() = default;
    virtual quint32 LookupApp(int pid, TRecordStore& store, bool& later) = 0;
    virtual void NoteActivityManager(QByteArrayView text, TRecordStore& store) = 0;
};

// The in-memory table of log records (`cdsSource`), built for millions of
// records in a fraction of their text's size. Each record is a 12-byte slot:
// its place in a text block, the length of its time and text, and the ids of
// its interned source (level, pid and app) and tag. The time and text go to
// TTextBlocks: about a MiB each, a full block sealed (zstd) on a worker, read
// back through a small cache of decompressed blocks. The block of a record
// and its record number come from run tables, not from the slot. Strings are
// made only when a view asks for a field. Records are appended at the end only.
//
// Reading: Read() or a TRecordCursor give a TRecordRef, which pins the
// record's block for as long as the caller keeps it (see TRecordRef).
//
// Rows: the store keeps the records in append order (TRecordIndex). The text
// filter (a filter expression, see SetFilterExpression) and an optional row
// filter hide records without deleting them; "visible rows" are the records
// that pass both, in order. Without a filter every record is visible and
// VisibleToRecord is the identity.
//
// Notifications: after records are appended, RecordsAppended(firstRow, count)
// is emitted in visible-row space; while notifications are suspended
// (DisableControls/EnableControls, nestable) appends accumulate and one
// RecordsAppended follows the last EnableControls. Removal and recreation
// emit StoreReset. Main thread only; not thread-safe.
class TRecordStore : public QObject
{
    Q_OBJECT
public:
    explicit TRecordStore(QObject* parent = nullptr);
    ~TRecordStore() override;

    // The layout stores made from now on start with (tests cut blocks small
    // to cross many of them). Main thread.
    static void SetDefaultBlockLayout(TBlockLayout layout);
    static TBlockLayout DefaultBlockLayout();
    // This store's layout; a change applies from the next CreateFieldList.
    void SetBlockLayout(TBlockLayout layout) { m_layout = layout; }
    TBlockLayout BlockLayout() const { return m_layout; }

    // Discards every record and the name table, restarts numbering at 1 and
    // opens the store (`CreateFieldList`). Emits StoreReset.
    void CreateFieldList();
    bool IsOpen() const { return m_open; }

    // Parses one line and appends one record (`AppendLogLine`); an empty line
    // makes none, and neither does a store not yet opened by CreateFieldList. Never throws: a line that fits
    // no pattern still makes a record. Returns true when a record was appended. O(line length), no allocation
    // beyond arena growth.
    bool AppendLogLine(QByteArrayView utf8Line);
    bool AppendLogLine(const QString& line);
    // Byte strings are UTF-8 (these two only settle the overload).
    bool AppendLogLine(const QByteArray& utf8Line) { return AppendLogLine(QByteArrayView(utf8Line)); }
    bool AppendLogLine(const char* utf8Line) { return AppendLogLine(QByteArrayView(utf8Line)); }
    // Appends every line of a batch with notifications suspended once (`UpdateLogList`).
    void AppendLines(const TLogLines& lines);
    // Appends every record of a batch read from a log file, each parsed by its
    // format (ParseLogRecord), with notifications suspended once. A record that
    // fails is skipped like a failed line.
    void AppendRecords(const TRecordBatch& batch);
    // The same for the `count` records of `batch` from `first` on (clamped to
    // the batch), so that a large batch can go in over several slices.
    void AppendRecords(const TRecordBatch& batch, qsizetype first, qsizetype count);
    // Appends one record from fields already parsed (the `AppendLogLine` path
    // after the parser); the fields must be cut to their widths, as
    // ParseLogLine and ParseLogRecord cut them. Appends on an open store only.
    bool AppendParsed(const TParsedLine& parsed);

    // The file that batches with file offsets were read from
    // (TRecordBatch::Offset): their records are read in place, the store keeps
    // where each record's time and text are in it, never a copy. Records the
    // reader rewrote (a TAB the store widens) are copied beside them. Set after
    // CreateFieldList, which forgets it, as RemoveAll does (and the file is
    // closed once no block reads it). FileChanged tells when the file
    // changes under the store. Main thread.
    void SetFileSource(std::shared_ptr<TFileSource> source);
    const std::shared_ptr<TFileSource>& FileSource() const;

    // The pid-to-name lookup used while appending; nullptr = no name table.
    // Not owned.
    void SetAppLookup(IAppNameLookup* lookup) { m_appLookup = lookup; }
    // Interns an application name (cut to 128 characters); returns its id (>0),
    // or 0 for an empty name. Ids stay valid until CreateFieldList.
    quint32 InternApp(QByteArrayView utf8Name);
    // Changes whenever the store's names are discarded (construction and each
    // CreateFieldList), and is never the same for two stores: a cache of
    // InternApp ids is valid while this stays the same.
    quint64 Generation() const { return m_generation; }

    // Names filled in later. The store keeps, per pid, the records appended
    // without a name for which the lookup said one may come. FillAppNames
    // gives those records of `pid` that still exist the name (cut as
    // InternApp cuts) and forgets them; an empty name only forgets them.
    // Returns how many records got the name. Emits AppNamesFilled once (after
    // the last EnableControls while suspended) when any did; a text filter or
    // row filter is applied again then, as it may read `app`.
    // O(records of the pid x log(records)).
    qsizetype FillAppNames(int pid, QByteArrayView utf8Name);
    // Pids that have records waiting for a name, in no particular order.
    std::vector<int> UnnamedPids() const;
    // Records waiting for a name (all pids). O(pids).
    qsizetype UnnamedCount() const;

    // Crash starts (TCrashStartDetector, in append order) and the counts of
    // records of level E and F and of crash starts among the stored records.
    // O(1); deleting records counts again once.
    bool IsCrashStart(TRecordIndex r) const;
    qsizetype ErrorCount() const { return m_errorCount; }
    qsizetype FatalCount() const { return m_fatalCount; }
    qsizetype CrashStartCount() const { return m_crashCount; }

    // Removes every record; numbering goes on (the store is not recreated).
    void RemoveAll();
    // Deletes the given records (any order, duplicates allowed). One StoreReset.
    void DeleteRecords(std::vector<TRecordIndex> records);

    // Suspends / resumes change notifications (nestable).
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Record access, by record index. Read pins the record's block (through
    // the block cache: a decompression of about a MiB on a miss); the others
    // make their copy and let it go. For many records use a TRecordCursor.
    // The store's thread, or a thread it waits for.
    qsizetype RecordCount() const;
    quint32 RecId(TRecordIndex r) const; // O(log deletions)
    TRecordRef Read(TRecordIndex r) const;
    QString Field(TRecordIndex r, LogField field) const;
    QChar
    LevelLetter(TRecordIndex r) const; // first character of `level`, or QChar() when empty; reads no block
    TLogRecord Record(TRecordIndex r) const;
    // The fields kept outside the text blocks (level, pid, tag, app): views
    // valid until the records go, no pin needed. Empty for the others. O(1).
    QByteArrayView NameUtf8(TRecordIndex r, LogField field) const;
    static bool InBlocks(LogField field) { return field == LogField::Time || field == LogField::Text; }

    // Block access for readers on other threads (the sort's worker): where
    // a time or text is (store's thread), and a pin on a block (any thread,
    // until the records go).
    TFieldPlace Place(TRecordIndex r, LogField field) const;
    TBlockPin PinBlock(quint32 block) const;
    // The block that holds record `r`. O(log blocks).
    quint32 BlockOf(TRecordIndex r) const;
    // The records [first, end) of `block`, for walking the store block by block.
    void BlockRecords(quint32 block, qsizetype& first, qsizetype& end) const;
    quint32 BlockCount() const;
    // The sketch of what `block` holds, or null (see TTextBlocks::Sketch).
    std::shared_ptr<const TTrigramSketch> BlockSketch(quint32 block) const;
    // Calls take(i, record) for every records[i], grouped by block, so that
    // each block is pinned, and decompressed, once per call: rows of a table
    // sorted by a column jump between blocks. Callers that need the rows'
    // order gather what they read and use it after the call, a window of
    // rows at a time.
    void ReadInBlockOrder(std::span<const TRecordIndex> records,
                          const std::function<void(size_t, const TRecordRef&)>& take) const;

    // The text filter, as the in-memory table's own filter settings: an
    // expression (TFilterExpression's language), its case option and the
    // filtered switch. Records are hidden while Filtered() and the expression
    // is not empty. CreateFieldList keeps these settings for the new records.
    //
    // A change that alters what is shown re-evaluates every record once and
    // emits StoreReset once; while notifications are suspended both wait for
    // the last EnableControls, so a run of changes costs one pass and one
    // reset. Appended records are evaluated once each, as they come.
    //
    // SetFilterExpression parses with the current case option; a bad
    // expression throws EFilterExpression and keeps the old one. An empty or
    // blank expression means none.
    void SetFilterExpression(const QString& expression);
    QString FilterExpression() const { return m_filterText; }
    void SetFilterCaseInsensitive(bool on);
    bool FilterCaseInsensitive() const { return m_filterCaseInsensitive; }
    void SetFiltered(bool on);
    bool Filtered() const { return m_filtered; }
    // The search box's filter: `text` as "[text] LIKE '%<text>%'"
    // (TextFilterExpression) with the case option, on; an empty text filters
    // nothing. Throws as SetFilterExpression does, the filter then off.
    void SetSearchText(const QString& text, bool caseInsensitive = true);

    // Row filter, on top of the text filter. The predicate is called once per
    // record on set and once per appended record. An empty function removes
    // it. Setting it applies at once, also while notifications are suspended.
    using TRowFilter = std::function<bool(const TRecordStore&, TRecordIndex)>;
    void SetRowFilter(TRowFilter filter);
    bool HasRowFilter() const { return bool(m_filter); }
    qsizetype VisibleCount() const;
    TRecordIndex VisibleToRecord(qsizetype row) const;

    // Bytes the store holds for its records: sealed and raw blocks, the
    // block cache, the slots, run tables, name tables and the visible rows
    // (capacity, not just use). The store's thread.
    qsizetype MemoryUsage() const;
    // Bytes of the records as lines of UTF-8 text (their fields and the few
    // bytes a log line puts between them): what they take raw.
    qsizetype TextBytes() const;
    // The text blocks' figures (backlog of unsealed blocks, decompressions).
    TTextBlocks::TUsage BlockUsage() const;
    // Waits until the sealer has caught up with every full block.
    void WaitSealed() const;
    // Waits until the sealer has also packed every sealed block into the
    // form that opens fast (its idle work, once sealing pauses).
    void WaitPacked() const;
    // Holds the sealer (tests read blocks that are still waiting).
    void SetSealingPaused(bool paused);

Q_SIGNALS:
    // Records are about to be deleted or discarded (DeleteRecords, RemoveAll,
    // CreateFieldList): readers on other threads (a sort's worker) stop
    // before the receivers return; views of names (NameUtf8) end then.
    void RecordsAboutToGo();
    void RecordsAppended(qsizetype firstRow, qsizetype count);
    void StoreReset();
    // Records already stored got their application name (FillAppNames).
    void AppNamesFilled();
    // The file the records are read from changed or could not be read since
    // it was opened: records whose block is not in the cache read with an
    // empty time and text from now on. Once per file; queued to the store's
    // thread from the read that found it.
    void FileChanged(const QString& path);

private:
    // A record's line as read from a file: its bytes, where they start in
    // the file.
    struct TFileLine
    {
        QByteArrayView bytes;
        qint64 offset;
        const std::shared_ptr<TFileSource>& source;
    };
    bool AppendParsedAt(const TParsedLine& parsed, const TFileLine* line);
    bool AppendInScratch(const TParsedLine& parsed, QByteArrayView bytes);
    void WatchFile(TFileSource& source);

    struct Impl;
    friend class TRecordCursor;
    std::unique_ptr<Impl> d;
    TBlockLayout m_layout;
    // Changes whenever records go or move (cursors then look their blocks up again).
    quint64 m_readEpoch = 1;
    bool m_open = false;
    int m_disableCount = 0;
    qsizetype m_pendingFirstRow = -1; // first visible row appended while suspended
    IAppNameLookup* m_appLookup = nullptr;
    TRowFilter m_filter;
    bool m_batchFiltering = false; // a big batch is filtered at its end

    // Whether any filter decides the visible rows.
    bool Filtering() const { return m_filter || m_appliedText; }
    bool Passes(TRecordIndex record) const;
    TLikePattern::CaseMode FilterCaseMode() const;
    // The text filter the settings ask for, or nullopt for none.
    std::optional<TFilterExpression> WantedTextFilter() const;
    // Called after a text-filter setting changed.
    void TextFilterChanged();
    // Evaluates every record with the current filters; one StoreReset.
    void ApplyFilters();
    // A batch's bracket: suspends the links, and with a filter on, defers it
    // to the end of the batch, where the new records are filtered together.
    qsizetype BeginBatch(qsizetype size);
    void EndBatch(qsizetype firstRecord);
    // Appends to the visible rows the records of [first, end) that pass the
    // filters, in order; evaluates them on several threads when there are many.
    void ShowPassing(qsizetype first, qsizetype end);

    QString m_filterText;
    std::optional<TFilterExpression> m_filterExpression; // m_filterText, parsed with the case option
    bool m_filterCaseInsensitive = false;
    bool m_filtered = false;
    std::optional<TFilterExpression> m_appliedText; // what the visible rows reflect
    bool m_refilterPending = false;                 // settings changed while suspended
    quint64 m_generation = 0;

    void CountAgain();
    bool FilterReadsApp() const;
    TCrashStartDetector m_crashes;
    qsizetype m_errorCount = 0;
    qsizetype m_fatalCount = 0;
    qsizetype m_crashCount = 0;
    bool m_namesFilledPending = false;
};

template <class TFilter> bool TSketchSkipper<TFilter>::Skips(qsizetype r)
{
    if (!m_on)
        return false;
    if (r < m_first || r >= m_end) {
        const quint32 block = m_store.BlockOf(TRecordIndex{quint32(r)});
        m_store.BlockRecords(block, m_first, m_end);
        const std::shared_ptr<const TTrigramSketch> sketch = m_store.BlockSketch(block);
        m_skips = sketch && !m_filter.MayMatchIn(*sketch);
    }
    return m_skips;
}
