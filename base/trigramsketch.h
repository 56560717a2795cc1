#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>

// Which three-byte sequences a block of text holds, ASCII letters folded to
// lower case, kept as bits hashed from the sequences: a bit per byte of text
// up to 65,536 bits (8 KiB, 0.8 % of a MiB block), in a power of two. A search
// for a literal skips a block whose sketch lacks one of the literal's
// sequences: the sketch may say a sequence is there when it is not (two
// sequences share a bit), never the other way round.
//
// Filled in about 0.7 ms a MiB; immutable after, read from any thread.
class TTrigramSketch
{
public:
    static constexpr int MinBits = 64;
    static constexpr int MaxBits = 1 << 16;

    explicit TTrigramSketch(QByteArrayView text);
    TTrigramSketch(const TTrigramSketch&) = delete;
    TTrigramSketch& operator=(const TTrigramSketch&) = delete;

    // False only when `literal` occurs nowhere in the text, comparing with
    // ASCII letters folded. True for a literal shorter than three bytes.
    bool MayContain(QByteArrayView literal) const;
    // The share of bits set, 0 to 1 (how much a sketch can still rule out).
    double Fill() const;
    // What the sketch takes in memory, itself included.
    qsizetype Bytes() const { return qsizetype(sizeof(*this)) + m_words * qsizetype(sizeof(quint64)); }

private:
    quint32 BitOf(quint32 window) const;

    int m_shift = 32;   // a hash's top bits pick the bit
    qsizetype m_words = 0;
    std::unique_ptr<quint64[]> m_bits;
};
