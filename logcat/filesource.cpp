#include "logcat/filesource.h"

#include <QDir>
#include <QFile>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <utility>

#ifndef _WIN32
namespace {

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
#ifndef _WIN32
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

std::shared_ptr<TFileSource> TFileSource::Open(const QString& path, QString& error)
{
    error.clear();
#ifdef _WIN32
    Q_UNUSED(path);
    return nullptr;
#else
    const QByteArray name = QFile::encodeName(path);
    // Not opened when it is no regular file: opening a pipe waits for a writer.
    struct stat st;
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return nullptr;
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = qt_error_string(errno);
        return nullptr;
    }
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
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return nullptr;
    ::unlink(pattern.constData());
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::shared_ptr<TFileSource> source(new TFileSource());
    source->m_fd = fd;
    source->m_path = QFile::decodeName(pattern);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return nullptr;
    source->m_device = qint64(st.st_dev);
    source->m_inode = qint64(st.st_ino);
    source->m_identitySize = 0;
    source->m_mtimeNs = MtimeNs(st);
    return source;
#endif
}

bool TFileSource::SameFile()
{
#ifdef _WIN32
    return false;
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
    if (size <= 0)
        return true;
#ifdef _WIN32
    Q_UNUSED(offset);
    Q_UNUSED(to);
    MarkStale();
    return false;
#else
    // Checked before the read: bytes of a file rewritten in place are never
    // taken for the records'. A change during the read is seen by the next.
    if (!SameFile()) {
        MarkStale();
        return false;
    }
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, to + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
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
    const std::lock_guard<std::mutex> lock(m_identityMutex);
    const qint64 offset = Size();
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += n;
    }
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return -1;
    m_identitySize = qint64(st.st_size);
    m_mtimeNs = MtimeNs(st);
    m_size.store(offset + size, std::memory_order_release);
    return offset;
#endif
}

void TFileSource::MarkStale()
{
    if (m_stale.exchange(true, std::memory_order_acq_rel))
        return;
    const std::lock_guard<std::mutex> lock(m_handlerMutex);
    if (m_staleHandler)
        m_staleHandler();
}

void TFileSource::SetStaleHandler(std::function<void()> handler)
{
    const std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_staleHandler = std::move(handler);
}
