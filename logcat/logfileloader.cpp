#include "logcat/logfileloader.h"

#include "base/handoverthread.h"
#include "base/workerthreads.h"
#include "logcat/filesource.h"
#include "logcat/logfile.h"
#include "logcat/logreader.h"
#include "logcat/recordstore.h"

#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTimer>

#include <cerrno>
#include <memory>

// Reads the file block by block and hands each block's records to the loader.
// A block is handed over only while the loader has room for it (a credit),
// so a slow main thread holds the reading back instead of piling up blocks.
class TLogFileReadThread : public THandOverThread
{
public:
    TLogFileReadThread(TLogFileLoader* loader, std::unique_ptr<QIODevice> file, int credits)
        : m_loader(loader), m_file(std::move(file)), m_credits(credits)
    {
    }
    // Reads an opened file in place: the records keep where they are in it.
    TLogFileReadThread(TLogFileLoader* loader, std::shared_ptr<TFileSource> source, int credits)
        : m_loader(loader), m_source(std::move(source)), m_credits(credits)
    {
    }
    ~TLogFileReadThread() override { DetachAndWait(); }

    // Main thread: the loader has appended one block.
    void ReleaseCredit() { m_credits.release(); }
    // Main thread, once the thread has ended: the read error, or empty.
    QString Error() const { return m_error; }

protected:
    void run() override
    {
        QByteArray block(TLogFileLoader::BlockSize, Qt::Uninitialized);
        TLogFileDecoder decoder;
        TLogReader reader;
        qint64 offset = 0;
        if (m_source) {
            ReadInPlace(block, reader);
            return;
        }
        for (;;) {
            if (isInterruptionRequested())
                return;
            const qint64 n = m_file->read(block.data(), block.size());
            if (n < 0) {
                // What was read before the error is kept, its last record too.
                m_error = m_file->errorString();
                break;
            }
            if (n == 0)
                break;
            offset += n;
            TRecordBatch records;
            records.Reserve(n / 96 + 64, 96);
            reader.Feed(decoder.Feed(QByteArrayView(block.constData(), n)), records);
            if (!Deliver(records, offset))
                return;
        }
        TRecordBatch last;
        reader.Feed(decoder.Finish(), last);
        reader.Finish(last);
        if (!last.IsEmpty())
            Deliver(last, offset);
    }

private:
    // The file as it was opened, up to its size then: the store reads the
    // records' bytes from it later, and a file that changes meanwhile ends
    // the load (the store tells of the change).
    void ReadInPlace(QByteArray& block, TLogReader& reader)
    {
        const qint64 size = m_source->Size();
        qint64 offset = 0;
        while (offset < size) {
            if (isInterruptionRequested())
                return;
            const qsizetype n = qsizetype(qMin<qint64>(block.size(), size - offset));
            if (!m_source->Read(offset, block.data(), n))
                break;
            TRecordBatch records;
            records.Reserve(n / 96 + 64, 96);
            reader.Feed(QByteArrayView(block.constData(), n), records, offset);
            offset += n;
            if (!Deliver(records, offset))
                return;
        }
        TRecordBatch last;
        reader.Finish(last);
        if (!last.IsEmpty())
            Deliver(last, offset);
    }

    bool Deliver(TRecordBatch& records, qint64 offset)
    {
        while (!m_credits.tryAcquire(1, 50)) {
            if (isInterruptionRequested())
                return false;
        }
        HandOver([this, &records, offset] { m_loader->TakeRecords(records, offset); });
        return !isInterruptionRequested();
    }

    TLogFileLoader* m_loader;
    std::unique_ptr<QIODevice> m_file;
    std::shared_ptr<TFileSource> m_source;
    QSemaphore m_credits;
    QString m_error;
};

TLogFileLoader::TLogFileLoader(TRecordStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_threads(new TWorkerThreads(this))
{
}

TLogFileLoader::~TLogFileLoader()
{
    // No Finished from a destructor: the receivers may be half gone.
    blockSignals(true);
    Cancel();
}

bool TLogFileLoader::Start(const QString& path, QString& error)
{
    Cancel();
    auto file = std::make_unique<QFile>(path);
    if (QFileInfo(path).isDir()) {
        error = qt_error_string(EISDIR);
        return false;
    }
    if (std::shared_ptr<TFileSource> source = TFileSource::Open(path, error)) {
        // In place only when its bytes are the records' UTF-8 as they stand
        // (on Windows a file in the ANSI code page is decoded, so copied).
        if (TLogFileDecoder::PassesThrough(*source)) {
            m_path = path;
            const qint64 size = source->Size();
            StartReading(size, nullptr, std::move(source));
            return true;
        }
    }
    if (!error.isEmpty())
        return false;
    // No regular file (a pipe, a device), or one to decode: read through, the text copied.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error = file->errorString();
        return false;
    }
    m_path = path;
    Start(std::move(file));
    return true;
}

void TLogFileLoader::Start(std::unique_ptr<QIODevice> device)
{
    Cancel();
    const qint64 size = device->isSequential() ? 0 : device->size();
    StartReading(size, std::move(device), nullptr);
}

void TLogFileLoader::StartReading(qint64 size, std::unique_ptr<QIODevice> device,
                                  std::shared_ptr<TFileSource> source)
{
    m_totalBytes = size;
    m_bytesLoaded = 0;
    m_readError.clear();
    m_readDone = false;
    m_running = true;
    m_lastPercent = -2;
    ++m_generation;
    m_store->CreateFieldList();
    m_store->SetFileSource(source);
    m_storeGeneration = m_store->Generation();

    auto* thread = source ? new TLogFileReadThread(this, std::move(source), BlocksInFlight)
                          : new TLogFileReadThread(this, std::move(device), BlocksInFlight);
    m_thread = thread;
    m_threads->Start(thread, [this, thread] {
        if (thread != m_thread)
            return;
        m_readError = thread->Error();
        m_thread = nullptr;
        ReadEnded();
    });
}

void TLogFileLoader::Cancel()
{
    if (!m_running)
        return;
    if (m_thread)
        m_threads->Detach(m_thread.data());
    m_thread = nullptr;
    m_queue.clear();
    Finish(LoadOutcome::Cancelled, QString());
}

int TLogFileLoader::Percent() const
{
    if (m_totalBytes <= 0)
        return -1;
    return int(qMin<qint64>(100, m_bytesLoaded * 100 / m_totalBytes));
}

void TLogFileLoader::TakeRecords(TRecordBatch& records, qint64 endOffset)
{
    if (!m_running)
        return;
    TBatch batch;
    batch.records = std::move(records);
    batch.endOffset = endOffset;
    m_queue.push_back(std::move(batch));
    ScheduleSlice();
}

void TLogFileLoader::ScheduleSlice()
{
    if (m_sliceScheduled)
        return;
    m_sliceScheduled = true;
    // A zero timer: paints and input run before the next slice.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        m_sliceScheduled = false;
        if (generation == m_generation && m_running)
            AppendSlice();
    });
}

void TLogFileLoader::AppendSlice()
{
    constexpr qsizetype CheckEvery = 512;
    if (m_store->Generation() != m_storeGeneration) {
        Cancel();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    bool appended = false;
    m_store->DisableControls();
    while (!m_queue.empty() && clock.elapsed() < SliceMs) {
        TBatch& batch = m_queue.front();
        const qsizetype count = qMin(batch.records.Count() - batch.next, CheckEvery);
        try {
            m_store->AppendRecords(batch.records, batch.next, count);
        } catch (...) {
            // Only memory can run out here; what is stored stays, the load goes on.
        }
        batch.next += count;
        appended = true;
        if (batch.next == batch.records.Count()) {
            m_bytesLoaded = batch.endOffset;
            m_queue.pop_front();
            if (m_thread)
                m_thread->ReleaseCredit();
        }
    }
    m_store->EnableControls();

    // Without a size (a pipe) every slice reports, with the bytes so far.
    if (appended && (Percent() != m_lastPercent || Percent() < 0)) {
        m_lastPercent = Percent();
        Q_EMIT ProgressChanged(m_lastPercent);
    }
    if (!m_queue.empty())
        ScheduleSlice();
    else if (m_readDone)
        ReadEnded();
}

void TLogFileLoader::ReadEnded()
{
    m_readDone = true;
    if (!m_running || !m_queue.empty() || m_sliceScheduled)
        return;
    if (m_readError.isEmpty())
        Finish(LoadOutcome::Done, QString());
    else
        Finish(LoadOutcome::Failed, m_readError);
}

void TLogFileLoader::Finish(LoadOutcome outcome, const QString& error)
{
    m_running = false;
    ++m_generation;
    m_sliceScheduled = false;
    Q_EMIT Finished(outcome, error);
}
