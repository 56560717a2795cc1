/*
 * Wraps one regular file for reads at given offsets. Its identity at open (device, inode or file
 * index, size, modification time) is kept and checked again before every read, so a file replaced
 * or rewritten underneath is marked stale. MarkStale sets the flag once and calls the stale
 * handler on that first time only. On POSIX a scratch file can also be made, unlinked at once and
 * grown by Append, which updates the kept identity under the same mutex so the next check still
 * matches. On Windows CreateScratch gives nullptr and Append gives -1.
 */
#include "logcat/filesource.h"

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <QDir>
#include <algorithm>
#include <string>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <utility>

#ifdef _WIN32
namespace {

// The Windows fields that SameFile compares, taken from GetFileInformationByHandle.
struct TIdentity
{
    qint64 device = 0;
    qint64 index = 0;
    qint64 size = 0;
    qint64 mtime = 0; // 100 ns units
    bool directory = false;
};

bool IdentityOf(HANDLE handle, TIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return false;
    identity.device = qint64(info.dwVolumeSerialNumber);
    // Each 64-bit value is joined from its high and low 32-bit halves.
    identity.index = qint64((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
    identity.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    identity.mtime =
        qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    identity.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

} // namespace
#else
namespace {

// Modification time in nanoseconds; Apple names the stat field differently.
qint64 MtimeNs(const struct stat& st)
{
#ifdef __APPLE__
    return qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
}

} // namespace
#endif

TFileSource::~TFileSource()
{
#ifdef _WIN32
    if (m_handle)
        CloseHandle(m_handle);
#else
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

std::shared_ptr<TFileSource> TFileSource::Open(const QString& path, QString& error)
{
    error.clear();
#ifdef _WIN32
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Shared for writing and deleting too: the user's other programs, and
    // the program's own save (written beside it and renamed over it), go on.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = qt_error_string(int(GetLastError()));
        return nullptr;
    }
    TIdentity identity;
    // A pipe, a console or a device is read through instead.
    if (GetFileType(handle) != FILE_TYPE_DISK || !IdentityOf(handle, identity) || identity.directory) {
        CloseHandle(handle);
        return nullptr;
    }
    std::shared_ptr<TFileSource> source(new TFileSource());
    source->m_handle = handle;
    source->m_path = path;
    source->m_device = identity.device;
    source->m_inode = identity.index;
    source->m_identitySize = identity.size;
    source->m_mtimeNs = identity.mtime;
    // m_size is atomic and stored with release ordering after the other fields are set.
    source->m_size.store(identity.size, std::memory_order_release);
    return source;
#else
    const QByteArray name = QFile::encodeName(path);
    // Not opened when it is no regular file: opening a pipe waits for a writer.
    struct stat st;
    // Checked before opening so a FIFO is never opened; when stat itself fails, open is still
    // tried and reports the error.
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return nullptr;
    int fd;
    // An open interrupted by a signal is retried.
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = qt_error_string(errno);
        return nullptr;
    }
    // The opened descriptor is checked again, since the path may have changed between stat and
    // open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<TFileSource> source(new TFileSource());
    source->m_fd = fd;
    source->m_path = path;
    source->m_device = qint64(st.st_dev);
    source->m_inode = qint64(st.st_ino);
    source->m_identitySize = qint64(st.st_size);
    source->m_mtimeNs = MtimeNs(st);
    source->m_size.store(qint64(st.st_size), std::memory_order_release);
    return source;
#endif
}

std::shared_ptr<TFileSource> TFileSource::CreateScratch()
{
#ifdef _WIN32
    return nullptr;
#else
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/tessaview-XXXXXX"));
    // mkstemp fills in the XXXXXX and creates the file, opened for reading and writing.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return nullptr;
    ::unlink(pattern.constData());
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::shared_ptr<TFileSource> source(new TFileSource());
    source->m_fd = fd;
    // The file is already unlinked, so m_path names no directory entry.
    source->m_path = QFile::decodeName(pattern);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return nullptr;
    source->m_device = qint64(st.st_dev);
    source->m_inode = qint64(st.st_ino);
    // An empty scratch file: Append grows it and updates this size.
    source->m_identitySize = 0;
    source->m_mtimeNs = MtimeNs(st);
    return source;
#endif
}

bool TFileSource::SameFile()
{
#ifdef _WIN32
    // The lock keeps an Append from changing the file between this check and its identity update.
    const std::lock_guard<std::mutex> lock(m_identityMutex);
    TIdentity identity;
    if (!IdentityOf(m_handle, identity))
        return false;
    return identity.device == m_device && identity.index == m_inode && identity.size == m_identitySize &&
           identity.mtime == m_mtimeNs;
#else
    // Under the lock: an Append changes the file and its identity together.
    const std::lock_guard<std::mutex> lock(m_identityMutex);
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return false;
    return qint64(st.st_dev) == m_device && qint64(st.st_ino) == m_inode &&
           qint64(st.st_size) == m_identitySize && MtimeNs(st) == m_mtimeNs;
#endif
}

bool TFileSource::Read(qint64 offset, char* to, qsizetype size)
{
    if (Stale())
        return false;
    // A zero-length read succeeds without touching the file, but only while the source is not
    // stale.
    if (size <= 0)
        return true;
    // Checked before the read: bytes of a file rewritten in place are never
    // taken for the records'. A change during the read is seen by the next.
    if (!SameFile()) {
        MarkStale();
        return false;
    }
#ifdef _WIN32
    qsizetype done = 0;
    while (done < size) {
        const quint64 at = quint64(offset + done);
        OVERLAPPED place{};
        place.Offset = DWORD(at & 0xffffffffu);
        place.OffsetHigh = DWORD(at >> 32);
        // Read in pieces of at most 1 GiB so the count fits in a DWORD.
        const DWORD want = DWORD(std::min<qsizetype>(size - done, qsizetype(1) << 30));
        DWORD got = 0;
        // A read of zero bytes means the file ended before `size` bytes: it shrank, and the source
        // goes stale.
        if (!ReadFile(m_handle, to + done, want, &got, &place) || got == 0) {
            MarkStale();
            return false;
        }
        done += qsizetype(got);
    }
    return true;
#else
    qsizetype done = 0;
    while (done < size) {
        // pread takes the offset per call and leaves the descriptor's own position alone.
        const ssize_t n = ::pread(m_fd, to + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means end of file before `size` bytes were read; any other error also makes the
        // source stale.
        if (n <= 0) {
            MarkStale();
            return false;
        }
        done += n;
    }
    return true;
#endif
}

qint64 TFileSource::Append(const char* data, qsizetype size)
{
#ifdef _WIN32
    Q_UNUSED(data);
    Q_UNUSED(size);
    return -1;
#else
    // Held over the write and the identity update, so SameFile never sees the new size against the
    // old identity.
    const std::lock_guard<std::mutex> lock(m_identityMutex);
    // The write starts at the size kept in m_size, not at the file's current length.
    const qint64 offset = Size();
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // On a failed write the kept identity stays as it was, so once bytes were written the next
        // SameFile no longer matches.
        if (n <= 0)
            return -1;
        done += n;
    }
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return -1;
    m_identitySize = qint64(st.st_size);
    m_mtimeNs = MtimeNs(st);
    // Published last, after the identity matches the grown file.
    m_size.store(offset + size, std::memory_order_release);
    return offset;
#endif
}

void TFileSource::MarkStale()
{
    // exchange lets only the first caller run the handler; later calls return at once.
    if (m_stale.exchange(true, std::memory_order_acq_rel))
        return;
    // The handler runs under m_handlerMutex, so SetStaleHandler cannot replace it during the call.
    const std::lock_guard<std::mutex> lock(m_handlerMutex);
    if (m_staleHandler)
        m_staleHandler();
}

void TFileSource::SetStaleHandler(std::function<void()> handler)
{
    const std::lock_guard<std::mutex> lock(m_handlerMutex);
    // A handler set after the source went stale is not called for that earlier change.
    m_staleHandler = std::move(handler);
}
