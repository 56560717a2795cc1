#pragma once

#include "base/linecutter.h"
#include "logcat/logformat.h"
#include "logcat/loglines.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// Reads a log file's bytes into records, in whatever form `adb logcat -v`
// wrote it (every format, with its modifiers), or a bugreport text, whose log
// sections it takes and whose other text it leaves out.
//
// A UTF-8 byte-order mark at the start (editors on Windows write one) is
// dropped. Lines end at LF or CR LF; a CR that ends no line is dropped, trailing codes
// <= 32 are trimmed, and a blank line makes no record, as the file loader
// always read a log. Colour codes (`-v color`) are removed when the first
// record lines begin with one. A `-v time` log gives exactly the records that
// reading it line by line into TRecordStore::AppendLogLine gives.
//
// The format is detected from the first record lines (up to ten, the
// separators that logcat prints not counted), unless the constructor fixes
// it: the lines before the decision are held back. Long records are held
// until the next one begins. Feed and Finish run on any one thread; the batch
// they fill goes to TRecordStore::AppendRecords on the store's thread. Not
// thread-safe; one instance per file.
class TLogReader
{
public:
    explicit TLogReader(LogFormat format = LogFormat::Auto);

    // Appends the complete records of `chunk` to `out`. O(chunk size), no
    // allocation per line.
    void Feed(QByteArrayView chunk, TRecordBatch& out);
    // The same for the file's bytes from `fileOffset` on, which must follow
    // the bytes fed before (the first chunk at 0): each record that is the
    // file's own bytes gets its place in the file (TRecordBatch::Offset);
    // one the reader rewrote (a CR inside the line, colour codes removed, a
    // long record's lines joined) gets none.
    void Feed(QByteArrayView chunk, TRecordBatch& out, qint64 fileOffset);
    // Appends what is still held back: a last line without its line end, a
    // last long record, lines read before the format was decided.
    void Finish(TRecordBatch& out);

    // The format read: the fixed one, or the detected one once decided (Auto
    // before). A bugreport reports Bugreport; its sections name their own.
    LogFormat Format() const { return m_format; }
    bool Decided() const { return m_decided; }
    // Whether colour codes are removed from the lines.
    bool Colored() const { return m_colored; }

    // The format that the first record lines of a log are in (each line
    // trimmed right, colour codes removed): the one most of them fit, Raw
    // when none fits half of them, Time when there is none. Pure.
    static LogFormat Detect(const TLogLines& lines);

private:
    void FeedAt(QByteArrayView chunk, TRecordBatch& out, qint64 fileOffset);
    void TakeLine(QByteArrayView line, TRecordBatch& out);
    void Decide(TRecordBatch& out);
    void Process(QByteArrayView line, qint64 offset, TRecordBatch& out);
    void ProcessIn(LogFormat format, QByteArrayView line, qint64 offset, TRecordBatch& out);
    void FlushLong(TRecordBatch& out);
    QByteArrayView WithoutColour(QByteArrayView line);

    TLineCutter m_cutter;
    int m_bomMatched = 0; // bytes of a UTF-8 byte-order mark matched at the start, -1 once past it
    LogFormat m_wanted;
    LogFormat m_format = LogFormat::Auto;
    bool m_decided = false;
    bool m_colored = false;

    // Where the lines come from in the file, while it is known: the chunk
    // being cut, and where the line carried over from the chunk before began.
    bool m_tracking = false;
    const char* m_chunkData = nullptr;
    qsizetype m_chunkSize = 0;
    qint64 m_chunkOffset = 0;
    qint64 m_pendingStart = 0;

    TLogLines m_held; // lines read before the decision
    std::vector<qint64> m_heldOffsets;
    int m_heldRecordLines = 0;

    LogFormat m_section = LogFormat::Auto; // a bugreport's current log section, Auto outside one

    QByteArray m_long; // the long record being read
    bool m_longPending = false;
    bool m_longLastBlank = false;

    QByteArray m_withoutCr;
    QByteArray m_withoutColour;
};
