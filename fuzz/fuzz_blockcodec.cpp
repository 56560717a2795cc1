// The sealed block formats (both forms): what is sealed opens to the same bytes; a block
// with any byte changed opens to the same bytes or not at all; any bytes
// given as a block open cleanly or fail, never read or write out of bounds;
// and text written into the store's blocks reads back the same, sealed or not.
#include "fuzzcheck.h"

#include "base/blockcodec.h"
#include "logcat/textblocks.h"

#include <algorithm>
#include <vector>

namespace {

constexpr qsizetype Limit = qsizetype(1) << 20;

void RoundTrip(TFuzzInput& input)
{
    const bool quick = input.Byte() % 2 == 1;
    const quint8 at = input.Byte();
    const quint8 flip = input.Byte();
    const QByteArrayView raw = input.Rest();
    const QByteArray sealed = quick ? TBlockCodec::SealQuick(raw) : TBlockCodec::Seal(raw);
    FUZZ_CHECK(TBlockCodec::IsQuick(sealed) == quick);
    FUZZ_CHECK(TBlockCodec::RawSize(sealed) == raw.size());
    const QByteArray opened = TBlockCodec::Open(sealed, Limit);
    FUZZ_CHECK(!opened.isNull() && opened == raw);

    // One byte changed anywhere: the checksum (or the header) catches it.
    QByteArray damaged = sealed;
    const qsizetype where = qsizetype(at) * damaged.size() / 256;
    damaged[where] = char(damaged[where] ^ (flip | 1));
    const QByteArray result = TBlockCodec::Open(damaged, Limit);
    FUZZ_CHECK(result.isNull() || result == raw);
    // Cut short anywhere: never whole.
    FUZZ_CHECK(TBlockCodec::Open(QByteArrayView(sealed).first(where), Limit).isNull());
}

void Untrusted(TFuzzInput& input)
{
    const QByteArrayView bytes = input.Rest();
    const qsizetype claimed = TBlockCodec::RawSize(bytes);
    // Exactly as much room as the header claims, so a write past it shows.
    std::vector<char> out(size_t(std::clamp<qsizetype>(claimed, 0, Limit)));
    const bool ok = claimed >= 0 && claimed <= Limit && TBlockCodec::Open(bytes, out.data(), claimed);
    const QByteArray opened = TBlockCodec::Open(bytes, Limit);
    FUZZ_CHECK(ok == !opened.isNull());
    if (ok) {
        FUZZ_CHECK(opened.size() == claimed);
        FUZZ_CHECK(QByteArrayView(out.data(), qsizetype(out.size())) == QByteArrayView(opened));
    }
}

// Records of the sizes the input says written into small blocks, each read
// back through a pin, with the sealer held or running.
void Blocks(TFuzzInput& input)
{
    const qsizetype blockSize = 64 + qsizetype(input.Byte()) * 4;
    TTextBlocks blocks(blockSize, 1 + input.Byte() % 3);
    blocks.SetSealingPaused(input.Byte() % 2 == 0);
    struct TPlaced
    {
        quint32 block, offset;
        QByteArrayView bytes;
    };
    std::vector<TPlaced> placed;
    while (!input.AtEnd()) {
        const QByteArrayView record = input.Part();
        quint32 block = 0, offset = 0;
        char* to = blocks.Reserve(record.size(), block, offset);
        if (!record.isEmpty())
            std::copy(record.begin(), record.end(), to);
        blocks.Commit(record.size());
        placed.push_back({block, offset, record});
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (const TPlaced& p : placed) {
            const TBlockPin pin = blocks.Pin(p.block);
            FUZZ_CHECK(qsizetype(p.offset) + p.bytes.size() <= pin->capacity);
            FUZZ_CHECK(QByteArrayView(pin->data + p.offset, p.bytes.size()) == p.bytes);
        }
        blocks.SetSealingPaused(false);
        blocks.WaitSealed();
    }
    FUZZ_CHECK(blocks.Usage().backlog == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzInput input(data, size);
    switch (input.Byte() % 3) {
    case 0:
        RoundTrip(input);
        break;
    case 1:
        Untrusted(input);
        break;
    default:
        Blocks(input);
        break;
    }
    return 0;
}
