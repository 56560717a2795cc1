#pragma once

#include "logcat/logrecord.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <cstdio>
#include <vector>

class TRecordRef;
class TRecordStore;

// Output through one large buffer; a value is escaped straight into it. Not
// thread-safe; one instance per stream.
class TOutput
{
public:
    // `flushEachRecord`: every record reaches the stream as soon as it is
    // written (a live capture); otherwise the buffer goes out when it is full.
    explicit TOutput(FILE* file, bool flushEachRecord = false);

    // Room for at least n bytes at the returned pointer; Commit the end used.
    char* Reserve(size_t n);
    void Commit(char* end) { m_used = size_t(end - m_buffer.data()); }
    // A record is complete: flushes it when flushing each record.
    void EndRecord();

    // Writes the buffer out (and flushes the stream). False once a write failed.
    bool Flush();
    bool Failed() const { return m_failed; }
    // The write failed because the reader went away (`| head`): not an error
    // worth a word.
    bool ReaderGone() const { return m_readerGone; }

private:
    FILE* m_file;
    std::vector<char> m_buffer;
    size_t m_used = 0;
    bool m_failed = false;
    bool m_readerGone = false;
    bool m_flushEachRecord = false;
};

enum class RecordFormat
{
    // recid, level, time, pid, app, tag, text separated by TAB; TAB, CR, LF
    // and backslash inside a value written as \t \r \n \\, every other
    // control byte and DEL as \xHH, the C1 controls U+0080..U+009F as \u00HH.
    // Other bytes are copied as they are.
    Tsv,
    // One JSON object with those keys; control characters, DEL and the C1
    // controls escaped; invalid UTF-8 becomes U+FFFD.
    Json,
};

// Writes one record as one line ending in LF. O(record size). Many records
// go best through a TRecordCursor and the second form.
void PrintRecord(const TRecordStore& store, TRecordIndex index, RecordFormat format, TOutput& out);
void PrintRecord(const TRecordRef& record, RecordFormat format, TOutput& out);
void PrintRecord(const TLogRecord& record, RecordFormat format, TOutput& out);
// One value alone on a line, escaped as a Tsv value, then LF.
void PrintValueLine(QByteArrayView value, TOutput& out);
// Every record the store shows (all of them without a filter), in order.
void PrintRecords(const TRecordStore& store, RecordFormat format, TOutput& out);
