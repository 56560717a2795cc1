#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The sealed form of a block of text: a small header and the zstd level-3
// compression of the raw bytes.
//
//   offset 0  4 bytes  magic "TVB1"
//   offset 4  4 bytes  raw size, little-endian
//   offset 8  ...      one zstd frame with its content size and checksum
//
// Open() trusts nothing of what it is given: a wrong magic, a raw size over
// the caller's limit, a frame that says another size, a damaged or truncated
// frame, bytes after the frame or a checksum that does not match all make it
// fail, without reading outside the input or writing past the output.
//
// Any thread; every call uses a compression context of its own thread, kept
// for the thread's life.
class TBlockCodec
{
public:
    static constexpr qsizetype HeaderSize = 8;
    // The largest raw block the format holds.
    static constexpr qsizetype MaxRawSize = qsizetype(0x7FFFFFFF);

    // The sealed form of `raw` (at most MaxRawSize bytes), capacity trimmed
    // to its size. Throws std::bad_alloc, and std::length_error for a block
    // over MaxRawSize. About 300 MB/s of raw text a core.
    static QByteArray Seal(QByteArrayView raw);

    // The raw size a sealed block says it holds, or -1 when the header is not
    // one (too short, wrong magic). Says nothing about the rest.
    static qsizetype RawSize(QByteArrayView sealed);

    // Decompresses `sealed` into `out`, which has room for `capacity` bytes.
    // True only when the block is whole and its raw size fits `capacity`;
    // `out` then holds RawSize(sealed) bytes. On false `out` holds nothing
    // useful.
    static bool Open(QByteArrayView sealed, char* out, qsizetype capacity);

    // Open into a new byte array; a null QByteArray when the block is bad or
    // says it is larger than `limit`.
    static QByteArray Open(QByteArrayView sealed, qsizetype limit);
};
