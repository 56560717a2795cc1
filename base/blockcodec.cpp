#include "base/blockcodec.h"

#include <QtEndian>

#include <lz4.h>
#include <lz4hc.h>
#include <zstd.h>
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

constexpr char Magic[4] = {'T', 'V', 'B', '1'};
constexpr char QuickMagic[4] = {'T', 'V', 'L', '1'};
// Level 3 against 1, on 1 MiB blocks: the same speed to open, a better ratio
// (0.25 against 0.30 on natural text, 0.21 against 0.22 on the synthetic
// log), and 250 MB/s a core to seal, well above what a capture delivers.
constexpr int Level = 3;
// LZ4 HC level 6 against 4 and 9, on 1 MiB blocks of the synthetic log: 0.224
// of the text against 0.235 and 0.215, packed at 36 MB/s a core against 65
// and 17; all open at about 3 GB/s.
constexpr int QuickLevel = 6;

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

// Where a thread compresses into before the result is copied at its size:
// fresh memory for every block costs a page fault for every 4 KiB. A rare
// large block gets a buffer of its own, not kept.
class TScratch
{
public:
    explicit TScratch(size_t bound)
    {
        constexpr size_t KeptScratch = size_t(4) << 20;
        thread_local std::vector<char> kept;
        std::vector<char>& use = bound <= KeptScratch ? kept : m_own;
        if (use.size() < bound)
            use.resize(bound);
        m_data = use.data();
    }
    char* Data() const { return m_data; }

private:
    std::vector<char> m_own;
    char* m_data = nullptr;
};

// An empty view may have no data pointer; the libraries want one all the same.
const char* DataOf(QByteArrayView bytes)
{
    static const char none = 0;
    return bytes.isEmpty() ? &none : bytes.data();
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

    const size_t bound = ZSTD_compressBound(size_t(raw.size()));
    const TScratch scratch{bound};
    const size_t written = ZSTD_compress2(context, scratch.Data(), bound, DataOf(raw), size_t(raw.size()));
    if (ZSTD_isError(written))
        throw std::bad_alloc(); // with a bound-sized output only memory can fail
    QByteArray sealed(HeaderSize + qsizetype(written), Qt::Uninitialized);
    char* out = sealed.data();
    std::memcpy(out, Magic, sizeof Magic);
    qToLittleEndian<quint32>(quint32(raw.size()), out + 4);
    std::memcpy(out + HeaderSize, scratch.Data(), written);
    return sealed;
}

QByteArray TBlockCodec::SealQuick(QByteArrayView raw)
{
    if (raw.size() > MaxQuickRawSize)
        throw std::length_error("block too large to pack");
    thread_local std::unique_ptr<char[]> state(new char[size_t(LZ4_sizeofStateHC())]);
    const int bound = LZ4_compressBound(int(raw.size()));
    const TScratch scratch{size_t(bound)};
    const int written =
        LZ4_compress_HC_extStateHC(state.get(), DataOf(raw), scratch.Data(), int(raw.size()), bound, QuickLevel);
    if (written <= 0)
        throw std::bad_alloc(); // with a bound-sized output nothing else can fail
    QByteArray sealed(QuickHeaderSize + written, Qt::Uninitialized);
    char* out = sealed.data();
    std::memcpy(out, QuickMagic, sizeof QuickMagic);
    qToLittleEndian<quint32>(quint32(raw.size()), out + 4);
    qToLittleEndian<quint64>(quint64(XXH3_64bits(DataOf(raw), size_t(raw.size()))), out + 8);
    std::memcpy(out + QuickHeaderSize, scratch.Data(), size_t(written));
    return sealed;
}

bool TBlockCodec::IsQuick(QByteArrayView sealed)
{
    return sealed.size() >= QuickHeaderSize && std::memcmp(sealed.data(), QuickMagic, sizeof QuickMagic) == 0;
}

qsizetype TBlockCodec::RawSize(QByteArrayView sealed)
{
    const bool quick = IsQuick(sealed);
    if (!quick && (sealed.size() < HeaderSize || std::memcmp(sealed.data(), Magic, sizeof Magic) != 0))
        return -1;
    const quint32 size = qFromLittleEndian<quint32>(sealed.data() + 4);
    if (size > quint32(quick ? MaxQuickRawSize : MaxRawSize))
        return -1;
    return qsizetype(size);
}

bool TBlockCodec::Open(QByteArrayView sealed, char* out, qsizetype capacity)
{
    const qsizetype size = RawSize(sealed);
    if (size < 0 || size > capacity)
        return false;
    if (IsQuick(sealed)) {
        const qsizetype packed = sealed.size() - QuickHeaderSize;
        if (packed > qsizetype(INT_MAX))
            return false;
        char none = 0;
        char* to = size > 0 ? out : &none;
        // The exact size back, from exactly these bytes, and the same bytes
        // as were packed.
        const int written = LZ4_decompress_safe(sealed.data() + QuickHeaderSize, to, int(packed), int(size));
        return written == int(size) &&
               quint64(XXH3_64bits(to, size_t(size))) == qFromLittleEndian<quint64>(sealed.data() + 8);
    }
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
