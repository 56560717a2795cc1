#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The sealed forms of a block of text. Two forms, told apart by their magic:
//
// Compact, what a block is sealed into first: zstd at level 3, a quarter of
// the text, about 300 MB/s a core to seal and 1.2 GB/s to open.
//
//   offset 0  4 bytes  magic "TVB1"
//   offset 4  4 bytes  raw size, little-endian
//   offset 8  ...      one zstd frame with its content size and checksum
//
// Quick, what a block that has been sealed for a while is packed into again:
// LZ4 HC, a few hundredths of the text larger, but opened about three times
// as fast (3 GB/s a core), which is what a filter over every block pays for.
// Packing is slow (about 35 MB/s a core), so it is idle work.
//
//   offset 0   4 bytes  magic "TVL1"
//   offset 4   4 bytes  raw size, little-endian
//   offset 8   8 bytes  XXH3 (64 bits) of the raw bytes, little-endian
//   offset 16  ...      one LZ4 block, exactly
//
// Open() takes either and trusts nothing of what it is given: a wrong magic, a
// raw size over the caller's limit, a frame or block that says or gives
// another size, a damaged or truncated one, bytes after it or a checksum that
// does not match all make it fail, without reading outside the input or
// writing past the output.
//
// Any thread; every call uses (de)compression state of its own thread, kept
// for the thread's life.
class TBlockCodec
{
public:
    static constexpr qsizetype HeaderSize = 8;      // of the compact form
    static constexpr qsizetype QuickHeaderSize = 16; // of the quick form
    // The largest raw block the compact form holds.
    static constexpr qsizetype MaxRawSize = qsizetype(0x7FFFFFFF);
    // The largest raw block the quick form holds (LZ4's limit).
    static constexpr qsizetype MaxQuickRawSize = qsizetype(0x7E000000);

    // The compact form of `raw` (at most MaxRawSize bytes), capacity trimmed
    // to its size. Throws std::bad_alloc, and std::length_error for a block
    // over MaxRawSize.
    static QByteArray Seal(QByteArrayView raw);
    // The quick form of `raw` (at most MaxQuickRawSize bytes), capacity
    // trimmed to its size. Throws std::bad_alloc, and std::length_error for
    // a block over MaxQuickRawSize.
    static QByteArray SealQuick(QByteArrayView raw);
    // Whether the header is the quick form's. Says nothing about the rest.
    static bool IsQuick(QByteArrayView sealed);

    // The raw size a sealed block says it holds, or -1 when the header is not
    // one (too short, wrong magic). Says nothing about the rest.
    static qsizetype RawSize(QByteArrayView sealed);

    // Opens `sealed`, either form, into `out`, which has room for `capacity`
    // bytes. True only when the block is whole and its raw size fits
    // `capacity`; `out` then holds RawSize(sealed) bytes. On false `out`
    // holds nothing useful.
    static bool Open(QByteArrayView sealed, char* out, qsizetype capacity);

    // Open into a new byte array; a null QByteArray when the block is bad or
    // says it is larger than `limit`.
    static QByteArray Open(QByteArrayView sealed, qsizetype limit);
};
