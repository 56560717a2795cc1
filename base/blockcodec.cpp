#include "base/blockcodec.h"

#include <QtEndian>

#include <zstd.h>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

constexpr char Magic[4] = {'T', 'V', 'B', '1'};
// Level 3 against 1, on 1 MiB blocks: the same speed to open, a better ratio
// (0.25 against 0.30 on natural text, 0.21 against 0.22 on the synthetic
// log), and 250 MB/s a core to seal, well above what a capture delivers.
constexpr int Level = 3;

struct TCompressContext
{
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ~TCompressContext() { ZSTD_freeCCtx(context); }
};

struct TDecompressContext
{
    ZSTD_DCtx* context = ZSTD_createDCtx();
    ~TDecompressContext() { ZSTD_freeDCtx(context); }
};

ZSTD_CCtx* CompressContext()
{
    thread_local TCompressContext local;
    if (!local.context)
        throw std::bad_alloc();
    return local.context;
}

ZSTD_DCtx* DecompressContext()
{
    thread_local TDecompressContext local;
    return local.context;
}

} // namespace

QByteArray TBlockCodec::Seal(QByteArrayView raw)
{
    if (raw.size() > MaxRawSize)
        throw std::length_error("block too large to seal");
    ZSTD_CCtx* context = CompressContext();
    ZSTD_CCtx_reset(context, ZSTD_reset_session_and_parameters);
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, Level);
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 1);

    // Compressed into a buffer the thread keeps, then copied at its size:
    // fresh memory for every block costs a page fault for every 4 KiB. A
    // rare large block gets a buffer of its own, not kept.
    const size_t bound = ZSTD_compressBound(size_t(raw.size()));
    constexpr size_t KeptScratch = size_t(4) << 20;
    thread_local std::vector<char> kept;
    std::vector<char> own;
    std::vector<char>& scratch = bound <= KeptScratch ? kept : own;
    if (scratch.size() < bound)
        scratch.resize(bound);
    // An empty view may have no data pointer; zstd wants one all the same.
    static const char none = 0;
    const size_t written = ZSTD_compress2(context, scratch.data(), bound, raw.isEmpty() ? &none : raw.data(),
                                          size_t(raw.size()));
    if (ZSTD_isError(written))
        throw std::bad_alloc(); // with a bound-sized output only memory can fail
    QByteArray sealed(HeaderSize + qsizetype(written), Qt::Uninitialized);
    char* out = sealed.data();
    std::memcpy(out, Magic, sizeof Magic);
    qToLittleEndian<quint32>(quint32(raw.size()), out + 4);
    std::memcpy(out + HeaderSize, scratch.data(), written);
    return sealed;
}

qsizetype TBlockCodec::RawSize(QByteArrayView sealed)
{
    if (sealed.size() < HeaderSize || std::memcmp(sealed.data(), Magic, sizeof Magic) != 0)
        return -1;
    const quint32 size = qFromLittleEndian<quint32>(sealed.data() + 4);
    if (size > quint32(MaxRawSize))
        return -1;
    return qsizetype(size);
}

bool TBlockCodec::Open(QByteArrayView sealed, char* out, qsizetype capacity)
{
    const qsizetype size = RawSize(sealed);
    if (size < 0 || size > capacity)
        return false;
    const char* frame = sealed.data() + HeaderSize;
    const size_t frameSize = size_t(sealed.size() - HeaderSize);
    // One frame exactly, that says the size the header says.
    if (ZSTD_findFrameCompressedSize(frame, frameSize) != frameSize)
        return false;
    const unsigned long long content = ZSTD_getFrameContentSize(frame, frameSize);
    if (content == ZSTD_CONTENTSIZE_UNKNOWN || content == ZSTD_CONTENTSIZE_ERROR ||
        content != static_cast<unsigned long long>(size))
        return false;
    ZSTD_DCtx* context = DecompressContext();
    if (!context)
        return false;
    ZSTD_DCtx_reset(context, ZSTD_reset_session_and_parameters);
    char none = 0;
    const size_t written =
        ZSTD_decompressDCtx(context, size > 0 ? out : &none, size_t(size), frame, frameSize);
    return !ZSTD_isError(written) && written == size_t(size);
}

QByteArray TBlockCodec::Open(QByteArrayView sealed, qsizetype limit)
{
    const qsizetype size = RawSize(sealed);
    if (size < 0 || size > limit)
        return QByteArray();
    QByteArray raw(size, Qt::Uninitialized);
    if (!Open(sealed, raw.data(), size))
        return QByteArray();
    if (raw.isNull())
        raw = QByteArray("", 0);
    return raw;
}
