#include "logcat/logfile.h"
#include "logcat/logfileloader.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(LoadOutcome)

class TstLogFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readerLines_data();
    void readerLines();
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
};

namespace {

// The lines the reader makes of `bytes`, fed `step` bytes at a time.
QList<QByteArray> ReadLines(const QByteArray& bytes, qsizetype step)
{
    TLogFileReader reader;
    TLogLines lines;
    for (qsizetype pos = 0; pos < bytes.size(); pos += step)
        reader.Feed(QByteArrayView(bytes).sliced(pos, qMin(step, bytes.size() - pos)), lines);
    reader.Finish(lines);
    QList<QByteArray> out;
    for (qsizetype i = 0; i < lines.Count(); ++i)
        out << lines.Line(i).toByteArray();
    return out;
}

void Fill(TRecordStore& store, const QList<QByteArray>& lines)
{
    store.CreateFieldList();
    for (const QByteArray& line : lines)
        store.AppendLogLine(line);
}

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

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Accepts `limit` bytes, then fails as a full disk does.
class TFailingDevice : public QIODevice
{
public:
    explicit TFailingDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }
    QByteArray data;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* bytes, qint64 size) override
    {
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

} // namespace

void TstLogFile::readerLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("LF only") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("lone CR dropped") << QByteArray("a\rb\r\nc\r\r\n") << QList<QByteArray>{"ab", "c"};
    QTest::newRow("blank lines kept empty") << QByteArray("a\r\n\r\n  \n\tb\n")
                                            << QList<QByteArray>{"a", "", "", "\tb"};
    QTest::newRow("trailing blanks trimmed") << QByteArray("x y \t \r\n") << QList<QByteArray>{"x y"};
    QTest::newRow("last line without end") << QByteArray("a\nlast") << QList<QByteArray>{"a", "last"};
    QTest::newRow("Korean") << QByteArray("01-15 I/태그(1): 한국어 메시지\r\n")
                            << QList<QByteArray>{"01-15 I/태그(1): 한국어 메시지"};
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
}

void TstLogFile::readerLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(ReadLines(bytes, qMax<qsizetype>(1, bytes.size())), lines);
    // Any cut between blocks, inside a CR LF or a character included, gives the same.
    QCOMPARE(ReadLines(bytes, 1), lines);
    QCOMPARE(ReadLines(bytes, 3), lines);
}

void TstLogFile::writerLines_data()
{
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("layout, pid without padding")
        << QList<QByteArray>{"01-15 13:45:07.123 D/ActivityManager(  345): Start proc"}
        << QByteArray("01-15 13:45:07.123 D/ActivityManager(345): Start proc\r\n");
    QTest::newRow("separator first: text alone")
        << QList<QByteArray>{"--------- beginning of /dev/log/main", "01-15 13:45:07.123 I/T(1): x"}
        << QByteArray("--------- beginning of /dev/log/main\r\n01-15 13:45:07.123 I/T(1): x\r\n");
    QTest::newRow("separator later: empty fields kept")
        << QList<QByteArray>{"01-15 13:45:07.123 I/T(1): x", "--------- beginning of /dev/log/main"}
        << QByteArray("01-15 13:45:07.123 I/T(1): x\r\n /(): --------- beginning of /dev/log/main\r\n");
    QTest::newRow("no time: leading space") << QList<QByteArray>{"W/Tag( 12): no time"}
                                            << QByteArray(" W/Tag(12): no time\r\n");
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
    QCOMPARE(Written(store), file);
}

void TstLogFile::roundTrip()
{
    // What logcat prints, with a separator first, blank lines, TABs, Korean and LF-only ends.
    const QByteArray original = "--------- beginning of main\n"
                                "01-15 13:45:07.123 D/ActivityManager(  345): Start proc\n"
                                "\n"
                                "01-15 13:45:07.200 E/태그 이름( 1234): 오류\tcode  \n"
                                "01-15 13:45:08.001 I/chatty  ( 99):  leading spaces kept\r\n"
                                "01-15 13:45:08.002 W/T( x1): pid not a number\r\n";
    TRecordStore first;
    first.CreateFieldList();
    TLogFileReader reader;
    TLogLines lines;
    reader.Feed(original, lines);
    reader.Finish(lines);
    first.AppendLines(lines);
    QCOMPARE(first.RecordCount(), 5);

    TRecordStore second;
    second.CreateFieldList();
    TLogFileReader again;
    TLogLines savedLines;
    again.Feed(Written(first), savedLines);
    again.Finish(savedLines);
    second.AppendLines(savedLines);

    QCOMPARE(second.RecordCount(), first.RecordCount());
    for (qsizetype r = 0; r < first.RecordCount(); ++r) {
        const TLogRecord a = first.Record(TRecordIndex{quint32(r)});
        const TLogRecord b = second.Record(TRecordIndex{quint32(r)});
        QCOMPARE(b.recid, quint32(r + 1));
        QCOMPARE(b.time, a.time);
        QCOMPARE(b.level, a.level);
        QCOMPARE(b.tag, a.tag);
        QCOMPARE(b.pid, a.pid);
        QCOMPARE(b.text, a.text);
        QVERIFY(b.app.isEmpty());
    }
    // Saving the loaded records writes the same file again.
    QCOMPARE(Written(second), Written(first));
}

void TstLogFile::writerDeviceFails()
{
    TRecordStore store;
    store.CreateFieldList();
    TLogFileReader reader;
    TLogLines lines;
    reader.Feed(ManyLines(50000), lines);
    store.AppendLines(lines);
    TTableRows rows(store);

    TFailingDevice device(3 << 19);
    QString error;
    QVERIFY(!WriteLogRows(store, rows, device, error));
    QCOMPARE(error, QStringLiteral("No space left on device"));
    QVERIFY(device.data.size() <= 3 << 19);
}

void TstLogFile::failedSaveKeepsOriginal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device.log"));
    QVERIFY(WriteAll(path, "the original\r\n"));

    QString error;
    const bool saved = SaveFileSafely(
        path,
        [](QIODevice& out, QString& why) {
            out.write(QByteArray(200000, 'x'));
            why = QStringLiteral("No space left on device");
            return false;
        },
        error);
    QVERIFY(!saved);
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
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=256k"), QStringLiteral("tmpfs"), mountPoint}) != 0)
        QSKIP("cannot mount a tmpfs here; the failing device covers the write error");
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });

    const QString path = mountPoint + QStringLiteral("/device.log");
    QVERIFY(WriteAll(path, "the original\r\n"));
    TRecordStore store;
    store.CreateFieldList();
    TLogFileReader reader;
    TLogLines lines;
    reader.Feed(ManyLines(20000), lines); // about 1.3 MB
    store.AppendLines(lines);
    TTableRows rows(store);

    QString error;
    QVERIFY(!SaveFileSafely(
        path, [&](QIODevice& out, QString& why) { return WriteLogRows(store, rows, out, why); }, error));
    QVERIFY2(!error.isEmpty(), "the system's message");
    QCOMPARE(ReadAll(path), QByteArray("the original\r\n"));
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("device.log")});
}

void TstLogFile::saveTargets()
{
    QTemporaryDir dir;
    const auto writeHello = [](QIODevice& out, QString&) { return out.write("hello\r\n") == 7; };
    QString error;

    // A new file.
    const QString fresh = dir.filePath(QStringLiteral("new.log"));
    QVERIFY2(SaveFileSafely(fresh, writeHello, error), qPrintable(error));
    QCOMPARE(ReadAll(fresh), QByteArray("hello\r\n"));

    // A replaced file keeps its permissions.
    const QString existing = dir.filePath(QStringLiteral("old.log"));
    QVERIFY(WriteAll(existing, "a much longer original content\r\n"));
    QVERIFY(::chmod(QFile::encodeName(existing).constData(), 0640) == 0);
    QVERIFY2(SaveFileSafely(existing, writeHello, error), qPrintable(error));
    QCOMPARE(ReadAll(existing), QByteArray("hello\r\n"));
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(existing).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0640));

    // A link stays a link; the file it points to gets the content.
    const QString link = dir.filePath(QStringLiteral("link.log"));
    QVERIFY(QFile::link(existing, link));
    QVERIFY(WriteAll(existing, "before\r\n"));
    QVERIFY2(SaveFileSafely(link, writeHello, error), qPrintable(error));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadAll(existing), QByteArray("hello\r\n"));

    // A pipe is written in place and stays a pipe.
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const int readEnd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(readEnd >= 0);
    const auto closeRead = qScopeGuard([readEnd] { ::close(readEnd); });
    QVERIFY2(SaveFileSafely(fifo, writeHello, error), qPrintable(error));
    char got[16] = {};
    QCOMPARE(::read(readEnd, got, sizeof got), ssize_t(7));
    QCOMPARE(QByteArray(got, 7), QByteArray("hello\r\n"));
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

void TstLogFile::saveErrors_data()
{
    QTest::addColumn<QString>("relative");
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
    if (!asRootToo && ::geteuid() == 0)
        QSKIP("permissions do not hold for root");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("readonly.log")), "keep\r\n"));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("readonly.log")), QFile::ReadOwner));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    QString error;
    bool wrote = false;
    QVERIFY(!SaveFileSafely(
        dir.filePath(relative), [&](QIODevice&, QString&) { return wrote = true; }, error));
    QVERIFY2(!error.isEmpty(), "the system's message");
    QVERIFY(!wrote);
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("readonly.log"))), QByteArray("keep\r\n"));
}

void TstLogFile::loaderLoadsWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.log"));
    const int count = 200000; // several blocks
    QVERIFY(WriteAll(path, ManyLines(count) + "no line end"));

    TRecordStore store;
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
    QCOMPARE(store.Field(TRecordIndex{quint32(count - 1)}, LogField::Text), QStringLiteral("line %1").arg(count - 1));
    QCOMPARE(store.Field(TRecordIndex{quint32(count)}, LogField::Time), QStringLiteral("no line"));
    QCOMPARE(progress.last().at(0).toInt(), 100);
    QCOMPARE(loader.Percent(), 100);
    QVERIFY(!loader.IsRunning());
}

void TstLogFile::loaderCancelKeepsPrefix()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.log"));
    const int count = 400000;
    QVERIFY(WriteAll(path, ManyLines(count)));

    TRecordStore store;
    TLogFileLoader loader(&store);
    QSignalSpy finished(&loader, &TLogFileLoader::Finished);
    QSignalSpy progress(&loader, &TLogFileLoader::ProgressChanged);
    QString error;
    QVERIFY(loader.Start(path, error));
    QVERIFY(progress.wait(60000));
    loader.Cancel();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).value<LoadOutcome>(), LoadOutcome::Cancelled);
    const qsizetype kept = store.RecordCount();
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
    QVERIFY(!loader.Start(dir.filePath(relative), error));
    QVERIFY2(!error.isEmpty(), "the system's message");
    QVERIFY(!loader.IsRunning());
    QCOMPARE(finished.size(), 0);
    // The store keeps what it had.
    QCOMPARE(store.RecordCount(), 1);
    QCOMPARE(store.Field(TRecordIndex{0}, LogField::Text), QStringLiteral("kept"));
}

QTEST_GUILESS_MAIN(TstLogFile)
#include "tst_logfile.moc"
