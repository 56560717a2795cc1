#pragma once

#include "logcat/loglines.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>

class QIODevice;
class TFileSource;
class TLogFileReadThread;
class TRecordStore;
class TWorkerThreads;

// How a load ended.
enum class LoadOutcome
{
    Done,
    Cancelled,
    Failed, // a read error; the records read before it stay
};

// Loads a log file into the record store without holding up the window: a
// worker thread reads the file in large blocks and cuts them into records in
// whatever `logcat -v` format the file is in (TLogReader, the format detected
// from the first record lines), and this object appends them through the
// store (AppendRecords) on the main thread, in slices of at most SliceMs each
// with the event loop running in between. A regular file is read in place:
// the loader holds it open (TFileSource), reads it up to the size it had when
// opened, and the store keeps where each record is in it instead of its text. A few blocks are in flight at
// most, so memory beyond the store stays bounded however large the file is.
//
// Main thread only. The store is not owned and must outlive this object.
// Destroying it cancels a running load, and so does anyone else recreating
// the store (a capture that starts): the records are then no longer the file's.
class TLogFileLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr int SliceMs = 12;
    static constexpr qsizetype BlockSize = qsizetype(4) << 20;
    static constexpr int BlocksInFlight = 3;

    explicit TLogFileLoader(TRecordStore* store, QObject* parent = nullptr);
    ~TLogFileLoader() override;

    // Opens `path`; on success recreates the store (CreateFieldList) and
    // starts reading. False with the system's message in `error` when the
    // file cannot be opened, and then the store is left as it was. A load
    // already running is cancelled first.
    bool Start(const QString& path, QString& error);
    // The same from a device open for reading (taken over; read on the
    // worker thread). Path() stays as it was.
    void Start(std::unique_ptr<QIODevice> device);
    // Stops reading; the records appended so far stay. Finished(Cancelled)
    // is emitted before this returns. Does nothing when no load runs.
    void Cancel();

    bool IsRunning() const { return m_running; }
    QString Path() const { return m_path; }
    // Bytes of the file whose lines are in the store, and the file's size
    // (0 when it has none, such as a pipe).
    qint64 BytesLoaded() const { return m_bytesLoaded; }
    qint64 TotalBytes() const { return m_totalBytes; }
    // 0..100, or -1 when the size is not known.
    int Percent() const;

    // Worker thread, through a blocking hand-over: takes one block's records.
    void TakeRecords(TRecordBatch& records, qint64 endOffset);

Q_SIGNALS:
    // After a slice that moved the percentage (every slice when the size is
    // not known).
    void ProgressChanged(int percent);
    // Once per started load, after its last records are in the store.
    void Finished(LoadOutcome outcome, const QString& error);

private:
    struct TBatch
    {
        TRecordBatch records;
        qsizetype next = 0;
        qint64 endOffset = 0;
    };

    void StartReading(qint64 size, std::unique_ptr<QIODevice> device, std::shared_ptr<TFileSource> source);
    void ScheduleSlice();
    void AppendSlice();
    void ReadEnded();
    void Finish(LoadOutcome outcome, const QString& error);

    TRecordStore* m_store;
    TWorkerThreads* m_threads;
    QPointer<TLogFileReadThread> m_thread;
    std::deque<TBatch> m_queue;
    QString m_path;
    QString m_readError;
    qint64 m_totalBytes = 0;
    qint64 m_bytesLoaded = 0;
    bool m_running = false;
    bool m_readDone = false;
    bool m_sliceScheduled = false;
    int m_lastPercent = -2;
    quint64 m_generation = 0; // which load a queued slice belongs to
    quint64 m_storeGeneration = 0;
};
