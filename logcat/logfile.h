#pragma once

#include "base/linecutter.h"
#include "logcat/logrecord.h"
#include "logcat/loglines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

class QIODevice;
class TRecordStore;
class TTableRows;

// Log files: logcat's `-v time` text, one line per record, each line ending
// with CR LF, in the system's code page (the ANSI code page on Windows, with
// its default character for what it cannot hold; UTF-8 elsewhere), without a
// byte-order mark.

// Cuts the bytes of a log file into log lines for the store's byte path
// (TRecordStore::AppendLines): a line ends at CR LF or LF, a CR that ends no
// line is dropped, trailing codes <= 32 are removed, and a blank line stays
// as an empty entry (the store makes no record of it). The bytes are decoded
// once per fed block, never a string per line; on UTF-8 systems decoding is
// the identity and a line that lies whole in a block is not copied twice.
//
// Bytes in, lines out: any thread, one instance per file. O(block size).
class TLogFileReader
{
public:
    void Feed(QByteArrayView block, TLogLines& out);
    // Hands over a last line that has no line end; false when there was none.
    bool Finish(TLogLines& out);

private:
    void Emit(QByteArrayView line, TLogLines& out);
    void Cut(QByteArrayView utf8, TLogLines& out);

    TLineCutter m_cutter;
    QByteArray m_scratch;
#ifdef _WIN32
    QByteArray m_carry;   // bytes after the block's last LF, decoded with the next block
    QByteArray m_decoded; // the block's whole lines as UTF-8
#endif
};

// Writes records as log file lines to a device that is open for writing:
// time, " ", level, "/", tag, "(", pid, "): ", text, CR LF, each field as
// stored. When the text of the first record written starts with
// "--------- " (logcat's buffer separator), that first line is the text alone.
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

    void Write(const TRecordStore& store, TRecordIndex record);
    // Writes what is buffered. False once any write has failed.
    bool Flush();
    bool Failed() const { return m_failed; }
    // The device's message for the failed write.
    QString ErrorString() const { return m_error; }
    qint64 LinesWritten() const { return m_lines; }

private:
    void Put(QByteArrayView bytes);
    bool WriteOut(QByteArrayView bytes);

    QIODevice& m_out;
    QByteArray m_buffer;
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

