#pragma once

#include "logcat/logrecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <span>

class QIODevice;
class TRecordCursor;
class TRecordRef;
class TRecordStore;
class TTableRows;

// Log files: logcat's `-v time` text, one line per record, each line ending
// with CR LF, in the system's code page (the ANSI code page on Windows, with
// its default character for what it cannot hold; UTF-8 elsewhere), without a
// byte-order mark.

// The bytes of a log file as UTF-8, for TLogReader, which cuts them into
// records. Elsewhere the system's code page is UTF-8 and the bytes pass
// through untouched, without a copy. On Windows a file is in the ANSI code
// page, as the program writes it, unless it begins with a UTF-8 byte-order
// mark; each block's whole lines are decoded at once (LF is never part of a
// multi-byte character there), the rest waits for the next block.
//
// Bytes in, bytes out: any thread, one instance per file. O(block size).
class TFileSource;

class TLogFileDecoder
{
public:
    // The block's bytes as UTF-8; the view lives until the next call.
    QByteArrayView Feed(QByteArrayView block);
    // What is still held back: a last line without its line end.
    QByteArrayView Finish();
    // Whether the bytes of `file` pass through untouched, so that its records
    // can be read in place: always elsewhere (nothing is read); on Windows
    // when it begins with the byte-order mark or the ANSI code page is UTF-8.
    static bool PassesThrough(TFileSource& file);

#ifdef _WIN32
private:
    QByteArray m_carry;   // bytes after the last LF, decoded with the next block
    QByteArray m_decoded; // whole lines as UTF-8
    bool m_started = false;
    bool m_utf8 = false; // the file began with a UTF-8 byte-order mark
#endif
};

// Writes records as log file lines to a device that is open for writing:
// time, " ", level, "/", tag, "(", pid, "): ", text, CR LF, each field as
// stored. When the text of the first record written starts with
// "--------- " (logcat's buffer separator), that first line is the text alone;
// so is every separator record (one that holds nothing but such a text), so
// that it reads back as the separator it was.
// Lines are gathered in a large buffer and encoded a buffer at a time.
//
// Any thread (one instance per device); the store must not change while it is
// read. A write error is sticky: later writes do nothing, Flush() says false.
class TLogFileWriter
{
public:
    explicit TLogFileWriter(QIODevice& out);
    ~TLogFileWriter();
    TLogFileWriter(const TLogFileWriter&) = delete;
    TLogFileWriter& operator=(const TLogFileWriter&) = delete;

    // Reads the store a block at a time: the writer keeps the block of the
    // record written last pinned, so rows in record order cost one
    // decompression a block. The store must not change between calls.
    void Write(const TRecordStore& store, TRecordIndex record);
    void Write(const TRecordRef& record);
    // Writes `records` in that order, reading them a window at a time in
    // block order (see TRecordStore::ReadInBlockOrder).
    void Write(const TRecordStore& store, std::span<const TRecordIndex> records);
    // Writes what is buffered. False once any write has failed.
    bool Flush();
    bool Failed() const { return m_failed; }
    // The device's message for the failed write.
    QString ErrorString() const { return m_error; }
    qint64 LinesWritten() const { return m_lines; }

private:
    void Put(QByteArrayView bytes);
    bool WriteOut(QByteArrayView bytes);
    // The record's line with its CR LF, appended to `out`.
    static void AppendLine(const TRecordRef& record, bool first, QByteArray& out);

    QIODevice& m_out;
    std::unique_ptr<TRecordCursor> m_cursor;
    const TRecordStore* m_cursorStore = nullptr;
    QByteArray m_buffer;
    QByteArray m_line;
    qsizetype m_used = 0;
    qint64 m_lines = 0;
    bool m_failed = false;
    QString m_error;
};

// Writes the table's rows in their order (the rows the table shows).
// False with the device's message in `error` when writing failed.
bool WriteLogRows(const TRecordStore& store, const TTableRows& rows, QIODevice& out, QString& error);

// Writes `path` so that a failure never destroys what it replaces: a regular
// file (or a new one) is written to a temporary file beside it that replaces
// the target only once everything is written; a target that is not a regular
// file (a pipe, a device) cannot be replaced and is written in place. A link
// writes the file it points to and stays a link.
//
// `write` writes the content and returns false (with a message) to give up;
// the target is then left as it was. Returns false with the system's message
// in `error` when the file cannot be created, written or put in place.
// Any thread.
using TFileContentWriter = std::function<bool(QIODevice& out, QString& error)>;
bool SaveFileSafely(const QString& path, const TFileContentWriter& write, QString& error);
