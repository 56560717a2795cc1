#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// A file whose bytes the record store reads in place: a descriptor held open
// for as long as any block of the store refers to it, read with pread (on
// Windows a handle read with ReadFile at an offset), never mapped: a mapped
// file that is truncated raises SIGBUS, and its touched pages count as the
// program's memory.
//
// The file is trusted only while it is the file that was indexed. Open takes
// its identity (device, inode, size, modification time); every read checks it
// on the held descriptor first. A changed identity, a failed or a short read
// marks the source stale for good: every read after that fails, so that no
// record ever shows bytes of another file's content. Replacing the file by a
// rename (how the program saves) leaves the descriptor on the old file, which
// keeps its identity: reads go on. On Windows the identity is the volume's
// serial number, the file index, the size and the last write time, and the
// handle lets others write, rename and delete the file, as a descriptor does.
//
// Read, Stale and the identity may be called from any thread at any time.
// Owned by shared pointers (the store's blocks, the loader's worker).
class TFileSource
{
public:
    ~TFileSource();
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    // Opens a regular file for reading. Null with the system's message in
    // `error` when it cannot be opened; null with an empty `error` when it is
    // no regular file (a pipe, a device), which cannot be read in place.
    static std::shared_ptr<TFileSource> Open(const QString& path, QString& error);
    // A scratch file in the temporary folder, already unlinked, that the
    // writer appends to (Append) and the store reads back in place. Null
    // when it cannot be created, and always on Windows (tests use it).
    static std::shared_ptr<TFileSource> CreateScratch();

    QString Path() const { return m_path; }
    // The size the file had when it was opened (or after the last Append).
    qint64 Size() const { return m_size.load(std::memory_order_acquire); }

    // Reads `size` bytes from `offset` into `to`. False when the source is or
    // becomes stale; all of the bytes are read otherwise. Blocks for the
    // disk; any thread.
    bool Read(qint64 offset, char* to, qsizetype size);
    // Appends bytes to a scratch file and takes its new identity. Gives the
    // offset they were written at, or -1 on a write error. The writer's
    // thread; reads of the bytes before may run meanwhile.
    qint64 Append(const char* data, qsizetype size);

    bool Stale() const { return m_stale.load(std::memory_order_acquire); }

    // Called once, on the thread of the read that found the file changed,
    // when the source goes stale. Set and cleared by the owner's thread;
    // clearing waits for a call that is running.
    void SetStaleHandler(std::function<void()> handler);

private:
    TFileSource() = default;
    bool SameFile();
    void MarkStale();

#ifdef _WIN32
    void* m_handle = nullptr; // a HANDLE, opened to share reading, writing and deleting
#else
    int m_fd = -1;
#endif
    QString m_path;
    std::atomic<qint64> m_size{0};
    std::mutex m_identityMutex;
    qint64 m_device = 0;
    qint64 m_inode = 0;
    qint64 m_identitySize = 0;
    qint64 m_mtimeNs = 0;
    std::atomic<bool> m_stale{false};
    std::mutex m_handlerMutex;
    std::function<void()> m_staleHandler;
};
