/*
 * Tests that log files read, save and survive changes to them. Records are checked against two
 * references: a store filled by the plain `-v time` line rules, and TLogReader fed in slices of 1,
 * 3, 64 or all bytes. Saving goes through WriteLogRows into a QBuffer or through SaveFileSafely,
 * which is driven with failing callbacks, a full tmpfs, links, pipes and read-only targets.
 * TFailingSource and TFailingDevice inject read and write errors. The later tests check records
 * read in place from the file, a file that changes under the store or the loader (one FileChanged
 * notice), saving over the opened file, and a capture appended after a loaded file.
 */
#include "core/blocklayouts.h"
#include "logcat/captureresume.h"
#include "logcat/logfile.h"
#include "logcat/logfileloader.h"
#include "logcat/logreader.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets the spies' stored QVariant arguments be turned back into a LoadOutcome with
// value<LoadOutcome>() in every Finished check.
Q_DECLARE_METATYPE(LoadOutcome)

namespace {

// Gives its bytes on the first read and fails on the next, like a disk or a
// network share that goes away in the middle of a file.
class TFailingSource : public QIODevice
{
public:
    // Opens itself read-only in the constructor, so the loader can read from it at once without
    // calling open.
    explicit TFailingSource(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    // Sequential, so a reader can neither seek nor learn a size and has to read until the error
    // comes.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Every call after the first fails with -1. The error string set here is what
        // loaderReadErrorKeepsWhatWasRead expects Finished to pass on.
        if (m_given) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        m_given = true;
        // One call hands out at most maxSize bytes, taken from the start of m_bytes; for the
        // test's input this is the whole text.
        const qint64 n = qMin<qint64>(maxSize, m_bytes.size());
        std::memcpy(data, m_bytes.constData(), size_t(n));
        return n;
    }
    // Writes are refused; the device serves only as a source.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    // Set by the first readData. It splits the device's life into one good read followed by
    // errors.
    bool m_given = false;
};

} // namespace

// Each private slot is a QTest test function, and an `_data` slot supplies the rows for the test
// of the same name.
class TstLogFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void timeFilesReadAsBefore_data();
    void timeFilesReadAsBefore();
    void loaderReadsThreadTime();
    void writerLines_data();
    void writerLines();
    void roundTrip();
    void writerDeviceFails();
    void failedSaveKeepsOriginal();
    void fullDisk();
    void saveTargets();
    void saveErrors_data();
    void saveErrors();
    void loaderLoadsWholeFile();
    void loaderCancelKeepsPrefix();
    void loaderOpenErrors_data();
    void loaderOpenErrors();
    void loaderReadErrorKeepsWhatWasRead();
    // Reuses the byte rows of timeFilesReadAsBefore; readerGivesFilePlaces never fetches the int
    // column.
    void readerGivesFilePlaces_data() { timeFilesReadAsBefore_data(); }
    void readerGivesFilePlaces();
    void loaderReadsInPlace_data();
    void loaderReadsInPlace();
    void fileChangedUnderTheStore_data();
    void fileChangedUnderTheStore();
    void fileChangedUnderTheLoader();
    void savingOverTheOpenedFile();
    void captureAfterTheFile();
};

namespace {

// The records of `bytes` by the rules a `-v time` file has always been read
// by: a line ends at LF, every CR goes, trailing codes <= 32 go, and each line
// goes through the store's `-v time` parser.
void FillByTimeRules(TRecordStore& store, const QByteArray& bytes)
{
    // The field list is created even for empty input, so an empty file ends as a ready store with
    // zero records.
    store.CreateFieldList();
    // With nothing to split, returning here leaves the store with its fields and no records, as
    // the "empty file" row expects.
    if (bytes.isEmpty())
        return;
    // Splitting on LF alone keeps a last line that has no line end, as the "last line without end"
    // row needs; a trailing LF leaves an empty last piece.
    for (QByteArray line : bytes.split('\n')) {
        // Every CR goes, not only the one before the LF: "a\rb\r" becomes "ab", which is how the
        // "lone CR dropped" row keeps two records.
        line.removeIf([](char c) { return c == '\r'; });
        qsizetype n = line.size();
        // Trailing bytes with codes up to 32 are trimmed, and leading ones stay: "x y \t " becomes
        // "x y".
        while (n > 0 && uchar(line[n - 1]) <= 32)
            --n;
        store.AppendLogLine(QByteArrayView(line).first(n));
    }
}

// The records TLogReader makes of `bytes`, fed `step` bytes at a time.
void FillByReader(TRecordStore& store, const QByteArray& bytes, qsizetype step = 1 << 20)
{
    // The same steps as FillByTimeRules, but the streaming reader does the line splitting, so the
    // two stores can be compared record for record.
    store.CreateFieldList();
    TLogReader reader;
    TRecordBatch batch;
    // Slices of `step` bytes let a record straddle slice ends; the last slice may be shorter, e.g.
    // 10 bytes with step 3 are fed as 3, 3, 3, 1.
    for (qsizetype pos = 0; pos < bytes.size(); pos += step)
        reader.Feed(QByteArrayView(bytes).sliced(pos, qMin(step, bytes.size() - pos)), batch);
    // Finish flushes a last line that came without an LF; without it that line would never reach
    // the batch.
    reader.Finish(batch);
    // The records reach the store in one batch, after the whole input is read.
    store.AppendRecords(batch);
}

// The first record in which two stores differ, or empty when they hold the same.
QString Difference(const TRecordStore& expected, const TRecordStore& actual)
{
    // Counts are compared first, so the loop below can index both stores up to the same count.
    if (expected.RecordCount() != actual.RecordCount())
        return QStringLiteral("%1 records, expected %2").arg(actual.RecordCount()).arg(expected.RecordCount());
    for (qsizetype r = 0; r < expected.RecordCount(); ++r) {
        // Records are matched by position, and only the first difference is reported.
        const TRecordIndex index{quint32(r)};
        const TLogRecord a = expected.Record(index);
        const TLogRecord b = actual.Record(index);
        // recid, app and the crash-start flag take part in the comparison, though the message
        // below does not print them.
        if (a.recid != b.recid || a.time != b.time || a.level != b.level || a.pid != b.pid || a.tag != b.tag ||
            a.text != b.text || a.app != b.app || expected.IsCrashStart(index) != actual.IsCrashStart(index))
            return QStringLiteral("record %1: [%2|%3|%4|%5|%6], expected [%7|%8|%9|%10|%11]")
                .arg(r)
                .arg(b.time, b.level, b.pid, b.tag, b.text, a.time, a.level, a.pid, a.tag)
                .arg(a.text);
    }
    return QString();
}

// Parses each line with AppendLogLine alone, with no reader, giving writer tests exact record
// contents.
void Fill(TRecordStore& store, const QList<QByteArray>& lines)
{
    store.CreateFieldList();
    for (const QByteArray& line : lines)
        store.AppendLogLine(line);
}

// Writes every row that TTableRows gives over the store. A failed write only warns, and the bytes
// written so far are returned, so the caller's comparison is what fails.
QByteArray Written(const TRecordStore& store)
{
    TTableRows rows(store);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    if (!WriteLogRows(store, rows, buffer, error))
        qWarning("write failed: %s", qPrintable(error));
    return buffer.data();
}

// An unreadable file yields a visible marker instead of an empty array, so a QCOMPARE failure
// shows what went wrong.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// True only when the file opens and a single write accepts every byte.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Accepts `limit` bytes, then fails as a full disk does.
class TFailingDevice : public QIODevice
{
public:
    // Opens itself write-only, so it can be passed straight to WriteLogRows.
    explicit TFailingDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }
    // Public, so tests can check how much got through before the failure.
    QByteArray data;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* bytes, qint64 size) override
    {
        // A write that would pass the limit is refused whole, so data never exceeds m_limit. With
        // a limit of 10 and 8 bytes held, a 3-byte write fails and data stays at 8 bytes.
        if (data.size() + size > m_limit) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        data.append(bytes, size);
        return size;
    }

private:
    qint64 m_limit;
};

QByteArray ManyLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "01-15 13:45:07." + QByteArray::number(100 + i % 900) + " I/Tag" + QByteArray::number(i % 7) +
                "( " + QByteArray::number(1000 + i % 50) + "): line " + QByteArray::number(i) + "\r\n";
    return text;
}

// Loads `path` with the store's own layout; false when the load fails.
bool Load(TRecordStore& store, const QString& path)
{
    // The loader fills the given store; the caller's store layout is left as it is.
    TLogFileLoader loader(&store);
    QSignalSpy finished(&loader, &TLogFileLoader::Finished);
    QString error;
    // `&&` evaluates left to right, so the wait runs only after a successful Start, and only the
    // first Finished emission is checked.
    return loader.Start(path, error) && finished.wait(60000) &&
           finished.first().at(0).value<LoadOutcome>() == LoadOutcome::Done;
}

// Sets the file's times an hour back: a rewrite within the clock's tick then
// still changes them.
bool AgeFile(const QString& path)
{
    QFile f(path);
    // One hour back is far beyond any file-time tick, so the next rewrite is sure to give a
    // different modification time.
    const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // The file has to be open before QFileDevice::setFileTime will change it, hence the ReadWrite
    // open first.
    return f.open(QIODevice::ReadWrite) && f.setFileTime(past, QFileDevice::FileModificationTime);
}

} // namespace

void TstLogFile::timeFilesReadAsBefore_data()
{
    // Each row gives file bytes and the record count that the `-v time` rules must produce from
    // them.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("records");
    // Reads a fixture from a folder named by an environment variable. A missing folder or file
    // gives a placeholder text, so the count check fails instead of passing on empty input.
    const auto fixture = [](const QString& folder, const char* name) {
        QFile file(QDir(qEnvironmentVariable(qPrintable(folder))).filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing fixture>");
    };
    const QByteArray line = "01-15 13:45:07.123 I/Tag( 12): ";
    QTest::newRow("CR LF") << QByteArray(line + "a\r\n" + line + "b\r\n") << 2;
    QTest::newRow("LF only") << QByteArray(line + "a\n" + line + "b\n") << 2;
    // Traced: "…a\rb\r\n" gives "…ab", "…c\r\r\n" gives "…c", and the final "\r" gives an empty
    // piece, so there are 2 records.
    QTest::newRow("lone CR dropped") << QByteArray(line + "a\rb\r\n" + line + "c\r\r\n\r") << 2;
    // The empty and space-only pieces trim to nothing and give no record. The TAB before the
    // second line is leading, so it stays, and that line still counts.
    QTest::newRow("blank lines") << QByteArray(line + "a\r\n\r\n  \n\t" + line + "b\n") << 2;
    QTest::newRow("trailing blanks trimmed") << QByteArray(line + "x y \t \r\n") << 1;
    QTest::newRow("last line without end") << QByteArray(line + "a\n" + line + "last") << 2;
    QTest::newRow("Korean, TAB, odd pid") << QByteArray("01-15 13:45:07.200 E/태그 이름( 1234): 오류\tcode  \n"
                                                       "01-15 13:45:08.002 W/T( x1): pid not a number\r\n"
                                                       "01-15 13:45:08.001 I/chatty  ( 99):  leading spaces kept\r\n")
                                          << 3;
    // All 8 lines count as records: the two separators, the line without a time and the unparsed
    // line too.
    QTest::newRow("separators, a line without time, lines that fit nothing")
        << QByteArray("--------- beginning of main\r\n" + line + "one\r\n--------- beginning of system\r\n"
                      "D/NoTime(  7): brief\r\nnot a log line at all\r\n" + line + "two\r\n" + line +
                      "three\r\n" + line + "four\r\n")
        << 8;
    QTest::newRow("crash starts") << QByteArray("01-15 13:45:07.123 E/AndroidRuntime( 4321): FATAL EXCEPTION: main\n"
                                                "01-15 13:45:07.124 E/AndroidRuntime( 4321): java.lang.Error\n"
                                                "01-15 13:45:07.125 I/ActivityManager(  612): ANR in com.example\n")
                                  << 3;
    QTest::newRow("cli sample") << fixture(QStringLiteral("TESSAVIEW_TESTDATA"), "cli_sample.log") << 6;
    QTest::newRow("fake device's log") << fixture(QStringLiteral("TESSAVIEW_FAKEDEVICE"), "sample_logcat.txt") << 41;
    // 3000 terminated lines plus one without an end give 3001 records.
    QTest::newRow("many lines") << QByteArray(ManyLines(3000) + "no line end") << 3001;
    QTest::newRow("empty file") << QByteArray() << 0;
}

// A `-v time` file gives, record for record, what it always gave, however the
// blocks fall, and so does the loader that reads it.
void TstLogFile::timeFilesReadAsBefore()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, records);
    TRecordStore expected;
    // The reference store: the record count is checked here first, so the other comparisons rest
    // on a known count.
    FillByTimeRules(expected, bytes);
    QCOMPARE(expected.RecordCount(), records);
    // Steps 1 and 3 put slice ends inside every line, and the last step feeds everything at once.
    // qMax keeps that last step positive for the empty row, whose loop never runs.
    for (const qsizetype step : {qsizetype(1), qsizetype(3), qMax<qsizetype>(1, bytes.size())}) {
        TRecordStore actual;
        FillByReader(actual, bytes, step);
        const QString difference = Difference(expected, actual);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(difference)));
    }

    // The same bytes are then loaded from disk, so the loader must agree with the reference as
    // well.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.log"));
    QVERIFY(WriteAll(path, bytes));
    TRecordStore loaded;
    TLogFileLoader loader(&loaded);
    QSignalSpy finished(&loader, &TLogFileLoader::Finished);
    QString error;
    QVERIFY2(loader.Start(path, error), qPrintable(error));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(0).value<LoadOutcome>(), LoadOutcome::Done);
    const QString difference = Difference(expected, loaded);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A threadtime file, as Android Studio saves one, loads with every field in
// its column; a bugreport-style `-v threadtime -v uid` line too.
void TstLogFile::loaderReadsThreadTime()
{
    // Threadtime columns: time, pid, tid, level, then "tag: text", with CR LF ends and no
    // parentheses.
    QByteArray bytes = "--------- beginning of main\r\n"
                       "01-15 13:45:07.123  1702  2395 D WindowManager: focus changed\r\n"
                       "01-15 13:45:07.124  4321  4321 E AndroidRuntime: FATAL EXCEPTION: main\r\n"
                       "01-15 13:45:07.125  4321  4321 I 한글태그: 한국어\tTAB\r\n";
    // Twenty more lines with LF-only ends and padded pid and tid columns.
    for (int i = 0; i < 20; ++i)
        bytes += "01-15 13:45:08." + QByteArray::number(100 + i) + "   612   640 W ActivityManager: line " +
                 QByteArray::number(i) + "\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("threadtime.log"));
    QVERIFY(WriteAll(path, bytes));
    TRecordStore store;
    TLogFileLoader loader(&store);
    QSignalSpy finished(&loader, &TLogFileLoader::Finished);
    QString error;
    QVERIFY2(loader.Start(path, error), qPrintable(error));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(0).value<LoadOutcome>(), LoadOutcome::Done);
    // 1 separator + 3 listed lines + 20 generated lines = 24 records.
    QCOMPARE(store.RecordCount(), 24);
    // A separator is kept whole in the Text field.
    QCOMPARE(store.Field(TRecordIndex{0}, LogField::Text), QStringLiteral("--------- beginning of main"));
    const TLogRecord first = store.Record(TRecordIndex{1});
    QCOMPARE(first.time, QStringLiteral("01-15 13:45:07.123"));
    QCOMPARE(first.level, QStringLiteral("D"));
    QCOMPARE(first.pid, QStringLiteral("1702"));
    QCOMPARE(first.tag, QStringLiteral("WindowManager"));
    QCOMPARE(first.text, QStringLiteral("focus changed"));
    // Record 2 is the AndroidRuntime "FATAL EXCEPTION" line.
    QVERIFY(store.IsCrashStart(TRecordIndex{2}));
    const TLogRecord korean = store.Record(TRecordIndex{3});
    QCOMPARE(korean.tag, QStringLiteral("한글태그"));
    // The TAB in the text comes back as two spaces.
    QCOMPARE(korean.text, QStringLiteral("한국어  TAB"));
    const TLogRecord last = store.Record(TRecordIndex{23});
    QCOMPARE(last.pid, QStringLiteral("612"));
    QCOMPARE(last.level, QStringLiteral("W"));
    QCOMPARE(last.text, QStringLiteral("line 19"));
}

void TstLogFile::writerLines_data()
{
    // Each row gives lines parsed into a store and the exact bytes the writer must produce from
    // them.
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<QByteArray>("file");
    // The writer drops the pid's padding, "(  345)" becoming "(345)", and ends every line with CR
    // LF.
    QTest::newRow("layout, pid without padding")
        << QList<QByteArray>{"01-15 13:45:07.123 D/ActivityManager(  345): Start proc"}
        << QByteArray("01-15 13:45:07.123 D/ActivityManager(345): Start proc\r\n");
    // A separator record, first or later, is written as its text alone.
    QTest::newRow("separator first: text alone")
        << QList<QByteArray>{"--------- beginning of /dev/log/main", "01-15 13:45:07.123 I/T(1): x"}
        << QByteArray("--------- beginning of /dev/log/main\r\n01-15 13:45:07.123 I/T(1): x\r\n");
    QTest::newRow("separator later: text alone")
        << QList<QByteArray>{"01-15 13:45:07.123 I/T(1): x", "--------- beginning of /dev/log/main"}
        << QByteArray("01-15 13:45:07.123 I/T(1): x\r\n--------- beginning of /dev/log/main\r\n");
    // A message that only looks like a separator keeps its time, level, tag and pid.
    QTest::newRow("message that reads like a separator, later: fields kept")
        << QList<QByteArray>{"01-15 13:45:07.123 I/T(1): x", "01-15 13:45:07.124 I/T(1): --------- y"}
        << QByteArray("01-15 13:45:07.123 I/T(1): x\r\n01-15 13:45:07.124 I/T(1): --------- y\r\n");
    // A record without a time is written with an empty time field, which leaves the leading space.
    QTest::newRow("no time: leading space") << QList<QByteArray>{"W/Tag( 12): no time"}
                                            << QByteArray(" W/Tag(12): no time\r\n");
    // "---------x" fills no fields except text, so it comes back with empty level, tag and pid
    // around it.
    QTest::newRow("first row not quite a separator")
        << QList<QByteArray>{"---------x"} << QByteArray(" /(): ---------x\r\n");
    QTest::newRow("Korean") << QList<QByteArray>{"01-15 13:45:07.123 I/태그( 7): 안녕하세요"}
                            << QByteArray("01-15 13:45:07.123 I/태그(7): 안녕하세요\r\n");
}

void TstLogFile::writerLines()
{
    QFETCH(QList<QByteArray>, records);
    QFETCH(QByteArray, file);
    TRecordStore store;
    Fill(store, records);
    // Only the bytes are compared, so CR LF ends and spacing must match exactly.
    QCOMPARE(Written(store), file);
}

void TstLogFile::roundTrip()
{
    // What logcat prints, with a separator first, blank lines, TABs, Korean and
    // LF-only ends, and the row that marks a reconnect gap in the middle.
    const QByteArray gap = TCaptureResume::SeparatorLine(QDateTime(QDate(2026, 1, 15), QTime(13, 45, 7)),
                                                         QDateTime(QDate(2026, 1, 15), QTime(13, 46, 30)));
    // Six records: the separator, the D line, the E line, the gap row, the chatty line and the W
    // line; the blank lines give none.
    const QByteArray original = "--------- beginning of main\n"
                                "01-15 13:45:07.123 D/ActivityManager(  345): Start proc\n"
                                "\n"
                                "01-15 13:45:07.200 E/태그 이름( 1234): 오류\tcode  \n" +
                                gap +
                                "\n"
                                "01-15 13:45:08.001 I/chatty  ( 99):  leading spaces kept\r\n"
                                "01-15 13:45:08.002 W/T( x1): pid not a number\r\n";
    TRecordStore first;
    // The first store comes from the reader fed the whole text in one slice.
    FillByReader(first, original);
    QCOMPARE(first.RecordCount(), 6);
    // The gap is written as logcat writes its separators, not with empty fields around it.
    QVERIFY(Written(first).contains("\r\n" + gap + "\r\n"));

    TRecordStore second;
    // Reading back what was written must give the same fields again.
    FillByReader(second, Written(first));

    QCOMPARE(second.RecordCount(), first.RecordCount());
    for (qsizetype r = 0; r < first.RecordCount(); ++r) {
        const TLogRecord a = first.Record(TRecordIndex{quint32(r)});
        const TLogRecord b = second.Record(TRecordIndex{quint32(r)});
        // Record ids are renumbered from 1 in the new store.
        QCOMPARE(b.recid, quint32(r + 1));
        QCOMPARE(b.time, a.time);
        QCOMPARE(b.level, a.level);
        QCOMPARE(b.tag, a.tag);
        QCOMPARE(b.pid, a.pid);
        QCOMPARE(b.text, a.text);
        // The app field stays empty after the round trip.
        QVERIFY(b.app.isEmpty());
    }
    // Saving the loaded records writes the same file again.
    QCOMPARE(Written(second), Written(first));
}

void TstLogFile::writerDeviceFails()
{
    TRecordStore store;
    // 50000 lines are far more than the device below accepts.
    FillByReader(store, ManyLines(50000));
    TTableRows rows(store);

    // 3 << 19 = 1,572,864 bytes.
    TFailingDevice device(3 << 19);
    QString error;
    // WriteLogRows has to report the failure and pass on the device's own error string.
    QVERIFY(!WriteLogRows(store, rows, device, error));
    QCOMPARE(error, QStringLiteral("No space left on device"));
    // Because the device refuses a write whole, the accepted bytes stay within the limit.
    QVERIFY(device.data.size() <= 3 << 19);
}

void TstLogFile::failedSaveKeepsOriginal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device.log"));
    QVERIFY(WriteAll(path, "the original\r\n"));

    QString error;
    // The callback writes 200000 bytes and then reports failure, so SaveFileSafely must discard
    // what was written.
    const bool saved = SaveFileSafely(
        path,
        [](QIODevice& out, QString& why) {
            out.write(QByteArray(200000, 'x'));
            why = QStringLiteral("No space left on device");
            return false;
        },
        error);
    QVERIFY(!saved);
    // The callback's message is the error SaveFileSafely hands back.
    QCOMPARE(error, QStringLiteral("No space left on device"));
    QCOMPARE(ReadAll(path), QByteArray("the original\r\n"));
    // Nothing of the attempt stays beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("device.log")});
}

void TstLogFile::fullDisk()
{
    // A real full disk: a tiny tmpfs, where the test may mount one.
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mountPoint));
    // A non-zero exit status from mount skips the test; TFailingDevice already covers the write
    // error without one.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=256k"), QStringLiteral("tmpfs"), mountPoint}) != 0)
        QSKIP("cannot mount a tmpfs here; the failing device covers the write error");
    // Once the mount has succeeded, the guard unmounts it on every exit from the test, passed or
    // failed.
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });

    const QString path = mountPoint + QStringLiteral("/device.log");
    QVERIFY(WriteAll(path, "the original\r\n"));
    TRecordStore store;
    // About 1.3 MB is well past the 256k the tmpfs holds.
    FillByReader(store, ManyLines(20000)); // about 1.3 MB
    TTableRows rows(store);

    QString error;
    QVERIFY(!SaveFileSafely(
        path, [&](QIODevice& out, QString& why) { return WriteLogRows(store, rows, out, why); }, error));
    // Only the error's presence is checked, since its wording comes from the system.
    QVERIFY2(!error.isEmpty(), "the system's message");
    QCOMPARE(ReadAll(path), QByteArray("the original\r\n"));
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("device.log")});
}

void TstLogFile::saveTargets()
{
    QTemporaryDir dir;
    // Returns true only when all 7 bytes are accepted.
    const auto writeHello = [](QIODevice& out, QString&) { return out.write("hello\r\n") == 7; };
    QString error;

    // A new file.
    const QString fresh = dir.filePath(QStringLiteral("new.log"));
    QVERIFY2(SaveFileSafely(fresh, writeHello, error), qPrintable(error));
    QCOMPARE(ReadAll(fresh), QByteArray("hello\r\n"));

    // A replaced file keeps its permissions.
    const QString existing = dir.filePath(QStringLiteral("old.log"));
    QVERIFY(WriteAll(existing, "a much longer original content\r\n"));
    // The 0640 mode is set before the save; the stat below checks that the replaced file still has
    // it.
    QVERIFY(::chmod(QFile::encodeName(existing).constData(), 0640) == 0);
    QVERIFY2(SaveFileSafely(existing, writeHello, error), qPrintable(error));
    QCOMPARE(ReadAll(existing), QByteArray("hello\r\n"));
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(existing).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0640));

    // A link stays a link; the file it points to gets the content.
    const QString link = dir.filePath(QStringLiteral("link.log"));
    // The link points to old.log. Rewriting old.log resets its content so the save's effect
    // through the link can be seen.
    QVERIFY(QFile::link(existing, link));
    QVERIFY(WriteAll(existing, "before\r\n"));
    QVERIFY2(SaveFileSafely(link, writeHello, error), qPrintable(error));
    // The link itself must not be replaced by a regular file.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadAll(existing), QByteArray("hello\r\n"));

    // A pipe is written in place and stays a pipe.
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // The read end is opened non-blocking first: in POSIX, opening a FIFO for writing with no
    // reader blocks, or fails if non-blocking.
    const int readEnd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(readEnd >= 0);
    const auto closeRead = qScopeGuard([readEnd] { ::close(readEnd); });
    QVERIFY2(SaveFileSafely(fifo, writeHello, error), qPrintable(error));
    char got[16] = {};
    // Exactly the 7 bytes written by the save are waiting in the pipe.
    QCOMPARE(::read(readEnd, got, sizeof got), ssize_t(7));
    QCOMPARE(QByteArray(got, 7), QByteArray("hello\r\n"));
    // The pipe still exists and is not a regular file, so it was not replaced.
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

void TstLogFile::saveErrors_data()
{
    QTest::addColumn<QString>("relative");
    // Rows marked false depend on permission checks, which root passes.
    QTest::addColumn<bool>("asRootToo"); // root passes permission checks
    QTest::newRow("missing folder") << QStringLiteral("no/such/folder/x.log") << true;
    QTest::newRow("a folder") << QStringLiteral("folder") << true;
    QTest::newRow("read-only file") << QStringLiteral("readonly.log") << false;
    QTest::newRow("read-only folder") << QStringLiteral("locked/x.log") << false;
}

void TstLogFile::saveErrors()
{
    QFETCH(QString, relative);
    QFETCH(bool, asRootToo);
    // Rows that rely on permissions are skipped for root.
    if (!asRootToo && ::geteuid() == 0)
        QSKIP("permissions do not hold for root");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("readonly.log")), "keep\r\n"));
    // Owner read only, so the file cannot be opened for writing.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("readonly.log")), QFile::ReadOwner));
    // Read and search but no write, so no new file can be created inside.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner));
    // Gives write permission back so that QTemporaryDir can remove the folder's contents.
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    QString error;
    bool wrote = false;
    QVERIFY(!SaveFileSafely(
        dir.filePath(relative), [&](QIODevice&, QString&) { return wrote = true; }, error));
    QVERIFY2(!error.isEmpty(), "the system's message");
    // For every row the save fails before the callback runs.
    QVERIFY(!wrote);
    // The read-only file keeps its content in every row.
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("readonly.log"))), QByteArray("keep\r\n"));
}

void TstLogFile::loaderLoadsWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.log"));
    // 200000 lines are enough to take several of the loader's blocks.
    const int count = 200000; // several blocks
    QVERIFY(WriteAll(path, ManyLines(count) + "no line end"));

    TRecordStore store;
    // This record's absence afterwards shows that a load replaces what the store held.
    Fill(store, {"01-15 13:45:07.123 I/Old(1): record before the load"});
    TLogFileLoader loader(&store);
    QSignalSpy finished(&loader, &TLogFileLoader::Finished);
    QSignalSpy progress(&loader, &TLogFileLoader::ProgressChanged);
    QString error;
    QVERIFY2(loader.Start(path, error), qPrintable(error));
    QVERIFY(loader.IsRunning());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(0).value<LoadOutcome>(), LoadOutcome::Done);
    QCOMPARE(store.RecordCount(), count + 1);
    QCOMPARE(store.RecId(TRecordIndex{0}), quint32(1));
    QCOMPARE(store.Field(TRecordIndex{0}, LogField::Text), QStringLiteral("line 0"));
    // The last terminated line is in place, so no block was dropped or reordered.
    QCOMPARE(store.Field(TRecordIndex{quint32(count - 1)}, LogField::Text), QStringLiteral("line %1").arg(count - 1));
    // The unterminated last line still becomes a record; its Time field reads "no line".
    QCOMPARE(store.Field(TRecordIndex{quint32(count)}, LogField::Time), QStringLiteral("no line"));
    // The last progress emission and Percent() both reach 100 at the end.
    QCOMPARE(progress.last().at(0).toInt(), 100);
    QCOMPARE(loader.Percent(), 100);
    QVERIFY(!loader.IsRunning());
}

void TstLogFile::loaderCancelKeepsPrefix()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.log"));
    // 400000 lines keep the load busy past its first progress report.
    const int count = 400000;
    QVERIFY(WriteAll(path, ManyLines(count)));

    TRecordStore store;
    TLogFileLoader loader(&store);
    QSignalSpy finished(&loader, &TLogFileLoader::Finished);
    QSignalSpy progress(&loader, &TLogFileLoader::ProgressChanged);
    QString error;
    QVERIFY(loader.Start(path, error));
    QVERIFY(progress.wait(60000));
    // By the time Cancel returns, Finished has been emitted once, with Cancelled.
    loader.Cancel();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).value<LoadOutcome>(), LoadOutcome::Cancelled);
    const qsizetype kept = store.RecordCount();
    // Some records were kept and the load stopped before the end.
    QVERIFY(kept > 0);
    QVERIFY(kept < count);
    // The records kept are the file's first lines, in order.
    QCOMPARE(store.Field(TRecordIndex{quint32(kept - 1)}, LogField::Text), QStringLiteral("line %1").arg(kept - 1));
    // Nothing arrives after the cancel.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(store.RecordCount(), kept);
    QCOMPARE(finished.size(), 1);
}

void TstLogFile::loaderOpenErrors_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing file") << QStringLiteral("missing.log");
    QTest::newRow("missing folder") << QStringLiteral("no/such.log");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

void TstLogFile::loaderOpenErrors()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    TRecordStore store;
    Fill(store, {"01-15 13:45:07.123 I/Old(1): kept"});
    TLogFileLoader loader(&store);
    QSignalSpy finished(&loader, &TLogFileLoader::Finished);
    QString error;
    // Each failure is reported by Start returning false, with no Finished emission.
    QVERIFY(!loader.Start(dir.filePath(relative), error));
    QVERIFY2(!error.isEmpty(), "the system's message");
    QVERIFY(!loader.IsRunning());
    QCOMPARE(finished.size(), 0);
    // The store keeps what it had.
    QCOMPARE(store.RecordCount(), 1);
    // The store's earlier record is untouched by the failed start.
    QCOMPARE(store.Field(TRecordIndex{0}, LogField::Text), QStringLiteral("kept"));
}

// A read error ends the load as failed, with the system's message, and keeps
// every record read before it: the last line too, though no line end came.
void TstLogFile::loaderReadErrorKeepsWhatWasRead()
{
    TRecordStore store;
    TLogFileLoader loader(&store);
    QSignalSpy finished(&loader, &TLogFileLoader::Finished);
    // This Start overload takes ownership of the device and reads it instead of a path. The second
    // line has no LF, so only the final flush can give it.
    loader.Start(std::make_unique<TFailingSource>("01-15 13:45:07.123 I/First(1): one\n"
                                                  "01-15 13:45:07.124 W/Last(2): two, cut short"));
    QVERIFY(finished.wait(60000));
    // Finished carries the outcome first and the system's message second.
    QCOMPARE(finished.first().at(0).value<LoadOutcome>(), LoadOutcome::Failed);
    QCOMPARE(finished.first().at(1).toString(), QStringLiteral("Input/output error"));
    // Both records survive the error, including the one without a line end.
    QCOMPARE(store.RecordCount(), 2);
    QCOMPARE(store.Field(TRecordIndex{1}, LogField::Tag), QStringLiteral("Last"));
    QCOMPARE(store.Field(TRecordIndex{1}, LogField::Text), QStringLiteral("two, cut short"));
}

// Fed with where its bytes are, the reader gives each record that is the
// file's own bytes its place, however the chunks fall; the others none.
void TstLogFile::readerGivesFilePlaces()
{
    QFETCH(QByteArray, bytes);
    // At least 1, so the empty row still yields a positive step.
    const qsizetype whole = qMax<qsizetype>(1, bytes.size());
    for (const qsizetype step : {qsizetype(1), qsizetype(3), qsizetype(64), whole}) {
        TLogReader reader;
        TRecordBatch batch;
        for (qsizetype pos = 0; pos < bytes.size(); pos += step)
            reader.Feed(QByteArrayView(bytes).sliced(pos, qMin(step, bytes.size() - pos)), batch, pos);
        reader.Finish(batch);
        qsizetype placed = 0;
        for (qsizetype i = 0; i < batch.Count(); ++i) {
            // A negative offset means the record has no place in the file.
            const qint64 at = batch.Offset(i);
            if (at < 0)
                continue;
            ++placed;
            // A placed record's bytes in the file at its offset must equal its own bytes exactly.
            QCOMPARE(bytes.mid(at, batch.Record(i).size()), batch.Record(i).toByteArray());
        }
        // Only lines with a CR inside ("a\rb") are rewritten in these logs.
        qsizetype rewritten = 0;
        // After trimming, a piece still holding a CR had one inside the line, and such a line is
        // rewritten and loses its place. "…a\rb\r" counts; "…c\r\r" trims to nothing with a CR, so
        // it does not.
        for (const QByteArray& line : bytes.split('\n'))
            rewritten += line.trimmed().contains('\r') ? 1 : 0;
        // Every record that was not rewritten must have a place.
        QCOMPARE(placed, batch.Count() - rewritten);
    }
}

// An ordinary log keeps no copy of its text: the records are read back from
// the file, record for record what the reader makes of it. A line the reader
// or the store rewrites is copied beside them, and a coloured log is copied
// whole.
void TstLogFile::loaderReadsInPlace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("copied");
    QByteArray threadTime;
    // Threadtime lines with LF ends; neither a TAB nor a CR appears inside them.
    for (int i = 0; i < 3000; ++i)
        threadTime += "01-15 13:45:08." + QByteArray::number(100 + i % 900) + "  " +
                      QByteArray::number(600 + i % 40) + "  640 W ActivityManager" +
                      QByteArray::number(i % 9) + ": line " + QByteArray::number(i) + "\n";
    QByteArray brief;
    for (int i = 0; i < 3000; ++i)
        brief += "I/Tag" + QByteArray::number(i % 5) + "( " + QByteArray::number(100 + i % 30) + "): brief " +
                 QByteArray::number(i) + "\r\n";
    QTest::newRow("threadtime") << QByteArray("--------- beginning of main\n" + threadTime) << false;
    // Named by its row: a byte-order mark, CR LF ends and an unterminated last line, which are
    // still read in place.
    QTest::newRow("time, CR LF, byte-order mark, no last line end")
        << QByteArray("\xEF\xBB\xBF" + ManyLines(3000) + "01-15 13:45:07.100 I/Tag( 1): last") << false;
    QTest::newRow("brief") << brief << false;
    // The TAB and the inner CR make the store copy these lines beside the file's records.
    QTest::newRow("a TAB and a CR inside lines")
        << QByteArray(ManyLines(1000) + "01-15 13:45:07.100 I/Tag( 1): a\tTAB\r\n" +
                      "01-15 13:45:07.100 I/Tag( 1): a\rCR\r\n" + ManyLines(1000))
        << true;
    // The escape sequences make the whole log copied, per this test's comment.
    QTest::newRow("colour") << QByteArray("\x1b[38;5;40m01-15 13:45:07.100 I/Tag( 1): green\x1b[0m\n"
                                          "01-15 13:45:07.101 I/Tag( 1): plain\n")
                            << true;
}

void TstLogFile::loaderReadsInPlace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, copied);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.log"));
    QVERIFY(WriteAll(path, bytes));
    TRecordStore expected;
    // The reference holds every record's text from the reader.
    FillByReader(expected, bytes);
    TRecordStore loaded;
    // The loaded store reads from the file, so the comparison shows the file-backed reads match.
    QVERIFY(Load(loaded, path));
    const QString difference = Difference(expected, loaded);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Saved, the rows are what a store that holds their text writes.
    QCOMPARE(Written(loaded), Written(expected));

    // Stores that write their lines to a scratch file hold other copies.
    if (TRecordStore::DefaultBlockLayout().inFile)
        return;
    const TTextBlocks::TUsage usage = loaded.BlockUsage();
    // held is the memory the store keeps as raw and sealed blocks, beside what it reads from the
    // file.
    const qsizetype held = usage.rawBytes + usage.sealedBytes;
    // Either some records are read from the file or the log counted as copied.
    QVERIFY(usage.inFileBytes > 0 || copied);
    if (copied)
        QVERIFY(held > 0);
    else
        QCOMPARE(held, 0);
    // For files over 10000 bytes, the held copies stay under a tenth of the file's size.
    if (bytes.size() > 10000)
        QVERIFY2(held < bytes.size() / 10, qPrintable(QString::number(held)));
}

// The opened file changes under the store: the rows whose block is cached
// stay readable, the others read empty, the store says so once, and a sort,
// a filter and a save over them run to their end.
void TstLogFile::fileChangedUnderTheStore_data()
{
    QTest::addColumn<bool>("truncate");
    QTest::newRow("truncated") << true;
    QTest::newRow("rewritten in place, same size") << false;
}

void TstLogFile::fileChangedUnderTheStore()
{
    QFETCH(bool, truncate);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.log"));
    // 5000 lines spread over many small blocks, given the layout set below.
    const QByteArray bytes = ManyLines(5000);
    QVERIFY(WriteAll(path, bytes));
    // Aging the file first makes the rewrite below change its modification time, which the store
    // can then notice.
    QVERIFY(AgeFile(path));
    TRecordStore store;
    // A small block layout means only some blocks stay cached, so rows in the middle must be read
    // from the file again.
    store.SetBlockLayout({qsizetype(16) << 10, 2});
    QVERIFY(Load(store, path));
    QCOMPARE(store.RecordCount(), 5000);
    QSignalSpy changed(&store, &TRecordStore::FileChanged);

    const TRecordIndex last{4999};
    // A reference taken before the change; its text must still read afterwards.
    const TRecordRef held = store.Read(TRecordIndex{0});
    // Reading the last record here puts its block in the cache.
    QCOMPARE(store.Field(last, LogField::Text), QStringLiteral("line 4999"));

    if (truncate) {
        // Cut to a third of its size.
        QVERIFY(::truncate(QFile::encodeName(path).constData(), bytes.size() / 3) == 0);
    } else {
        QByteArray other = bytes;
        // "line" and "LINE" are the same length, so the file keeps its size and only its content
        // and time change.
        other.replace("line", "LINE");
        QVERIFY(WriteAll(path, other));
    }
    // Nothing of the changed file shows; the blocks in the cache read on.
    for (qsizetype r = 1000; r < 3000; ++r) {
        QCOMPARE(store.Field(TRecordIndex{quint32(r)}, LogField::Text), QString());
        QCOMPARE(store.Field(TRecordIndex{quint32(r)}, LogField::Time), QString());
    }
    // The tag still reads for row 1000 while its text does not; 1000 % 7 = 6 gives "Tag6".
    QCOMPARE(store.Field(TRecordIndex{1000}, LogField::Tag), QStringLiteral("Tag6"));
    QCOMPARE(store.Field(TRecordIndex{1}, LogField::Text), QStringLiteral("line 1"));
    QCOMPARE(store.Field(last, LogField::Text), QStringLiteral("line 4999"));
    QCOMPARE(held.Utf8(LogField::Text), QByteArrayView("line 0"));
    // QTRY allows the notice to arrive queued; exactly one is expected, naming the changed path.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toString(), path);

    TTableRows rows(store);
    rows.SetSort({LogField::Text, false});
    QCOMPARE(rows.Count(), 5000);
    store.SetFilterExpression(QStringLiteral("[text] LIKE '%4999%'"));
    store.SetFiltered(true);
    QCOMPARE(store.VisibleCount(), 1);
    // The save over the filtered rows writes that single line.
    QCOMPARE(Written(store).count('\n'), 1);
    QCoreApplication::processEvents();
    // Reads of the changed file after the first notice do not emit another.
    QCOMPARE(changed.count(), 1);
}

// A file rewritten while the loader reads it: the loader stops at the first
// read that sees it (it holds at most a few blocks ahead of the store), the
// load ends, one notice is due, and no record shows a byte of the new content.
void TstLogFile::fileChangedUnderTheLoader()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.log"));
    // 800000 lines of about 50 bytes each, making about 40 MB.
    const int lines = 800000; // about 40 MB: ten of the loader's blocks
    const QByteArray bytes = ManyLines(lines);
    // The file has to be larger than eight of the loader's blocks, so the rewrite lands while
    // blocks are still unread.
    QVERIFY(bytes.size() > 8 * TLogFileLoader::BlockSize);
    QVERIFY(WriteAll(path, bytes));
    QVERIFY(AgeFile(path));
    TRecordStore store;
    QSignalSpy changed(&store, &TRecordStore::FileChanged);
    TLogFileLoader loader(&store);
    QSignalSpy finished(&loader, &TLogFileLoader::Finished);
    QString error;
    QVERIFY2(loader.Start(path, error), qPrintable(error));
    // Rewritten right after Start, while the loader is still near the start of the file.
    QByteArray other = bytes;
    other.replace("line", "LINE");
    QVERIFY(WriteAll(path, other));

    QVERIFY(finished.wait(60000));
    // The change ends the load as Done, not Failed.
    QCOMPARE(finished.first().at(0).value<LoadOutcome>(), LoadOutcome::Done);
    // The load stopped before the end of the file.
    QVERIFY2(store.RecordCount() < lines, qPrintable(QString::number(store.RecordCount())));
    QTRY_COMPARE(changed.count(), 1);
    TRecordCursor cursor(store);
    for (qsizetype r = 0; r < store.RecordCount(); ++r) {
        const QByteArrayView text = cursor.At(TRecordIndex{quint32(r)}).Utf8(LogField::Text);
        // Each record reads either empty or old content; "LINE" would mean a byte of the new file
        // got in.
        QVERIFY2(text.isEmpty() || text.startsWith("line "), text.toByteArray().constData());
    }
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
}

// Saving over the opened file writes beside it and renames: the store's
// descriptor keeps the old file, its records read on, and nothing is said.
void TstLogFile::savingOverTheOpenedFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.log"));
    const QByteArray bytes = ManyLines(5000);
    QVERIFY(WriteAll(path, bytes));
    TRecordStore store;
    // The same small block layout as fileChangedUnderTheStore, so most rows are read from the file
    // and not held.
    store.SetBlockLayout({qsizetype(16) << 10, 2});
    QVERIFY(Load(store, path));
    QSignalSpy changed(&store, &TRecordStore::FileChanged);
    TRecordStore expected;
    FillByReader(expected, bytes);

    TTableRows rows(store);
    // Sorting by pid writes the rows in another order, so the saved file differs from the original
    // bytes.
    rows.SetSort({LogField::Pid, true});
    QString error;
    // The save writes through the store's file-backed rows while replacing that same path.
    QVERIFY2(SaveFileSafely(
                 path,
                 [&](QIODevice& out, QString& message) { return WriteLogRows(store, rows, out, message); },
                 error),
             qPrintable(error));
    QVERIFY(ReadAll(path) != bytes);
    // The store still reads every old record through its open descriptor.
    QVERIFY2(Difference(expected, store).isEmpty(), qPrintable(Difference(expected, store)));
    QCoreApplication::processEvents();
    // Replacing the file by a rename is not reported as a change.
    QCOMPARE(changed.count(), 0);
}

// A capture goes on after an opened file, in blocks of its own: the file's
// records and the captured ones read, delete and save as one table.
void TstLogFile::captureAfterTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.log"));
    // The TAB line is one the store copies, so the table mixes file-read and copied records before
    // the capture.
    const QByteArray bytes = ManyLines(3000) + "01-15 13:45:07.100 I/Tag( 1): a\tTAB\n";
    QVERIFY(WriteAll(path, bytes));
    TRecordStore loaded;
    QVERIFY(Load(loaded, path));
    TRecordStore expected;
    FillByReader(expected, bytes);
    // The same capture, deletion and append are applied to the loaded store and the reference,
    // which holds all of its text.
    for (TRecordStore* store : {&loaded, &expected}) {
        TLogLines lines;
        for (int i = 0; i < 500; ++i)
            lines.Append("01-15 13:45:09.000 W/Cap( 5): captured\t" + QByteArray::number(i));
        store->AppendLines(lines);
        // Indexes 0, 1 and 2999 are file lines, 3000 is the TAB line, and 3001 and 3499 are
        // captured lines, so the deletion crosses the file's blocks and the capture's.
        store->DeleteRecords({TRecordIndex{0}, TRecordIndex{1}, TRecordIndex{2999}, TRecordIndex{3000},
                              TRecordIndex{3001}, TRecordIndex{3499}});
        store->AppendLogLine("01-15 13:45:10.000 E/Cap( 5): after the deletion");
    }
    // 3000 file lines + 1 TAB line + 500 captured − 6 deleted + 1 appended = 3496.
    QCOMPARE(loaded.RecordCount(), 3000 + 1 + 500 - 6 + 1);
    QVERIFY2(Difference(expected, loaded).isEmpty(), qPrintable(Difference(expected, loaded)));
    QCOMPARE(Written(loaded), Written(expected));

    // Emptied, the table holds the file no longer.
    QVERIFY(loaded.FileSource());
    loaded.RemoveAll();
    QVERIFY(!loaded.FileSource());
}

BLOCK_LAYOUTS_MAIN(TstLogFile, QCoreApplication)
#include "tst_logfile.moc"
