/*
 * Builds a bit set from the three-byte sequences of a block of text, with ASCII letters folded to
 * lower case, and tests whether a literal's sequences are all in it. The constructor sizes the set
 * from the text's length, marks one byte per hashed sequence in a per-thread buffer, then packs
 * those bytes into words. MayContain and Fill read only the packed words.
 */
#include "base/trigramsketch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace {

constexpr std::array<quint8, 256> FoldTable()
{
    std::array<quint8, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[size_t(b)] = quint8(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
    return table;
}
constexpr std::array<quint8, 256> Fold = FoldTable();

} // namespace

// The bit of the sequence in the low 24 bits of `window`.
inline quint32 TTrigramSketch::BitOf(quint32 window) const
{
    // Only the hash's top bits are kept, so the result is below the bit count: 1024 bits give
    // m_shift 22 and a bit from 0 to 1023.
    return ((window & 0xFFFFFFu) * 2654435761u) >> m_shift;
}

TTrigramSketch::TTrigramSketch(QByteArrayView text)
{
    const auto* p = reinterpret_cast<const quint8*>(text.data());
    const qsizetype n = text.size();
    // The length rounds up to a power of two within MinBits..MaxBits: 1000 bytes give 1024 bits
    // (16 words), and an empty text gives 64.
    const int bits = int(std::clamp<qsizetype>(qsizetype(std::bit_ceil(quint64(std::max<qsizetype>(n, 1)))),
                                               MinBits, MaxBits));
    m_shift = 32 - std::countr_zero(quint32(bits));
    m_words = bits / 64;
    m_bits = std::make_unique<quint64[]>(size_t(m_words));
    // A text this short has no sequence, and make_unique has already zeroed the words.
    if (n < 3)
        return;
    // A byte per bit first: plain stores, no read-modify-write chain through
    // the same word; packed into bits at the end.
    thread_local std::unique_ptr<quint8[]> seenBuffer;
    if (!seenBuffer)
        seenBuffer = std::make_unique<quint8[]>(MaxBits);
    quint8* const seen = seenBuffer.get();
    std::memset(seen, 0, size_t(bits));

    // Two halves at once: independent chains keep the processor busy.
    const qsizetype half = n / 2;
    quint32 first = quint32(Fold[p[0]]) << 8 | Fold[p[1]];
    // The second chain starts two bytes before `half`, so its first sequence ends at `half`.
    quint32 second = half >= 2 ? quint32(Fold[p[half - 2]]) << 8 | Fold[p[half - 1]] : first;
    qsizetype i = 2;
    if (half >= 2) {
        for (; i < half; ++i) {
            first = first << 8 | Fold[p[i]];
            second = second << 8 | Fold[p[half + i - 2]];
            seen[BitOf(first)] = 1;
            seen[BitOf(second)] = 1;
        }
        // Sequences ending at [half, 2 * half - 2) are done; the rest follow.
        i = 2 * half - 2;
        first = second;
    }
    for (; i < n; ++i) {
        first = first << 8 | Fold[p[i]];
        seen[BitOf(first)] = 1;
    }

    for (qsizetype w = 0; w < m_words; ++w) {
        quint64 word = 0;
        const quint8* bytes = seen + w * 64;
        // Byte w * 64 + k becomes bit k of word w. `bits` is a power of two of at least 64, so no
        // word is partial.
        for (int k = 0; k < 64; ++k)
            word |= quint64(bytes[k]) << k;
        m_bits[w] = word;
    }
}

bool TTrigramSketch::MayContain(QByteArrayView literal) const
{
    const auto* p = reinterpret_cast<const quint8*>(literal.data());
    const qsizetype n = literal.size();
    if (n < 3)
        return true;
    quint32 window = quint32(Fold[p[0]]) << 8 | Fold[p[1]];
    for (qsizetype i = 2; i < n; ++i) {
        window = window << 8 | Fold[p[i]];
        const quint32 bit = BitOf(window);
        // `bit >> 6` picks the word and `bit & 63` the bit in it; one absent sequence rules the
        // text out.
        if (!(m_bits[bit >> 6] >> (bit & 63) & 1))
            return false;
    }
    return true;
}

double TTrigramSketch::Fill() const
{
    qsizetype set = 0;
    for (qsizetype w = 0; w < m_words; ++w)
        set += std::popcount(m_bits[w]);
    // m_words is at least one, so this never divides by zero.
    return double(set) / double(m_words * 64);
}
