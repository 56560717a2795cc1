#include "base/likepattern.h"

#include "base/text.h"

#include <QChar>

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TESSAVIEW_LIKE_SSE2 1
#endif
// 32 candidates at a time where the processor has AVX2, chosen at run time.
#if defined(TESSAVIEW_LIKE_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TESSAVIEW_LIKE_AVX2 1
#endif

namespace {

// A malformed byte decodes to this plus the byte: beyond Unicode, so it equals
// no character of a pattern.
constexpr char32_t MalformedBase = 0x110000;

inline char32_t AsciiFold(uchar c)
{
    return c >= 'A' && c <= 'Z' ? char32_t(c + 0x20) : char32_t(c);
}

inline bool IsAsciiLetter(uchar c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// The folded character at p (p < end) and its byte length.
inline char32_t FoldAt(const char* p, const char* end, qsizetype& length)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    if (u[0] < 0x80) {
        length = 1;
        return AsciiFold(u[0]);
    }
    length = Utf8CharLength(p, end);
    char32_t code;
    switch (length) {
    case 2:
        code = char32_t(u[0] & 0x1F) << 6 | char32_t(u[1] & 0x3F);
        break;
    case 3:
        code = char32_t(u[0] & 0x0F) << 12 | char32_t(u[1] & 0x3F) << 6 | char32_t(u[2] & 0x3F);
        break;
    case 4:
        code = char32_t(u[0] & 0x07) << 18 | char32_t(u[1] & 0x3F) << 12 | char32_t(u[2] & 0x3F) << 6 |
               char32_t(u[3] & 0x3F);
        break;
    default:
        return MalformedBase + u[0];
    }
    return QChar::toCaseFolded(code);
}

// Who folds onto what, for deciding when bytes may be compared instead of
// folded characters. Built once, on first use of a case-insensitive pattern.
struct TFoldTables
{
    std::vector<char32_t> targets;                         // sorted: fold(c) for every c with fold(c) != c
    std::vector<std::pair<char32_t, char32_t>> asciiTwins; // (ASCII fold, non-ASCII character)

    static const TFoldTables& Get()
    {
        static const TFoldTables tables;
        return tables;
    }

private:
    TFoldTables()
    {
        for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const char32_t f = QChar::toCaseFolded(c);
            if (f == c)
                continue;
            targets.push_back(f);
            if (f < 0x80)
                asciiTwins.emplace_back(f, c);
        }
        for (char32_t c = 'A'; c <= 'Z'; ++c)
            targets.push_back(c + 0x20);
        std::sort(targets.begin(), targets.end());
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    }
};

// The first byte of a character's UTF-8 form.
char Utf8LeadByte(char32_t c)
{
    if (c < 0x80)
        return char(c);
    if (c < 0x800)
        return char(0xC0 | (c >> 6));
    if (c < 0x10000)
        return char(0xE0 | (c >> 12));
    return char(0xF0 | (c >> 18));
}

// Whether the literal's bytes between its first and its last match at `at`.
inline bool MiddleEqual(const uchar* t, qsizetype at, const uchar* b, const uchar* m, qsizetype n)
{
    for (qsizetype i = 1; i + 1 < n; ++i) {
        if (uchar(t[at + i] | m[i]) != b[i])
            return false;
    }
    return true;
}

#ifdef TESSAVIEW_LIKE_AVX2
bool HasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// The SSE2 search below, 32 candidates a step, from p while a whole step
// fits before lastStart; leaves p at the first candidate not looked at.
__attribute__((target("avx2"))) qsizetype FindAvx2(const uchar* t, qsizetype& p, qsizetype lastStart,
                                                   const uchar* b, const uchar* m, qsizetype n,
                                                   qsizetype& matchEnd)
{
    const __m256i first = _mm256_set1_epi8(char(b[0]));
    const __m256i firstMask = _mm256_set1_epi8(char(m[0]));
    const __m256i last = _mm256_set1_epi8(char(b[n - 1]));
    const __m256i lastMask = _mm256_set1_epi8(char(m[n - 1]));
    for (; p + 31 <= lastStart; p += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p));
        const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + n - 1));
        const __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, firstMask), first),
                                             _mm256_cmpeq_epi8(_mm256_or_si256(z, lastMask), last));
        auto bits = unsigned(_mm256_movemask_epi8(hit));
        while (bits) {
            const qsizetype at = p + std::countr_zero(bits);
            if (MiddleEqual(t, at, b, m, n)) {
                matchEnd = at + n;
                return at;
            }
            bits &= bits - 1;
        }
    }
    return -1;
}
#endif

inline bool SkipChars(const char* text, qsizetype end, qsizetype& pos, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (pos >= end)
            return false;
        pos += Utf8CharLength(text + pos, text + end);
    }
    return true;
}

// Compares the pattern's bytes: exact, or ASCII letters either case.
struct TByteMatcher
{
    // End of the literal matched at pos, or -1.
    static qsizetype MatchAt(const TLikePattern::TLiteral& lit, const char* text, qsizetype end,
                             qsizetype pos)
    {
        const qsizetype n = lit.bytes.size();
        if (n > end - pos)
            return -1;
        const auto* t = reinterpret_cast<const uchar*>(text + pos);
        const auto* b = reinterpret_cast<const uchar*>(lit.bytes.constData());
        const auto* m = reinterpret_cast<const uchar*>(lit.orMask.constData());
        for (qsizetype i = 0; i < n; ++i) {
            if (uchar(t[i] | m[i]) != b[i])
                return -1;
        }
        return pos + n;
    }

    // The first position >= from where the literal matches, its end in
    // `matchEnd`; -1 when none. A literal begins with a lead byte, so every
    // byte position found is a character boundary.
    static qsizetype Find(const TLikePattern::TLiteral& lit, const char* text, qsizetype end, qsizetype from,
                          qsizetype& matchEnd)
    {
        const qsizetype n = lit.bytes.size();
        const auto* b = reinterpret_cast<const uchar*>(lit.bytes.constData());
        const auto* m = reinterpret_cast<const uchar*>(lit.orMask.constData());
        const auto* t = reinterpret_cast<const uchar*>(text);
        const auto middleEqual = [&](qsizetype at) { return MiddleEqual(t, at, b, m, n); };
        const qsizetype lastStart = end - n; // the last candidate
        qsizetype p = from;
#ifdef TESSAVIEW_LIKE_AVX2
        if (p + 31 <= lastStart && HasAvx2()) {
            if (const qsizetype at = FindAvx2(t, p, lastStart, b, m, n, matchEnd); at >= 0)
                return at;
        }
#endif
#ifdef TESSAVIEW_LIKE_SSE2
        // The first and the last byte of the literal, 16 candidates at a time;
        // only where both agree are the bytes between compared.
        const __m128i first = _mm_set1_epi8(char(b[0]));
        const __m128i firstMask = _mm_set1_epi8(char(m[0]));
        const __m128i last = _mm_set1_epi8(char(b[n - 1]));
        const __m128i lastMask = _mm_set1_epi8(char(m[n - 1]));
        // Candidates q .. q + 15, of which the first `skip` were seen before.
        const auto window = [&](qsizetype q, int skip) -> qsizetype {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + q));
            const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + q + n - 1));
            const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstMask), first),
                                              _mm_cmpeq_epi8(_mm_or_si128(z, lastMask), last));
            auto bits = unsigned(_mm_movemask_epi8(hit)) & (0xFFFFu << skip);
            while (bits) {
                const qsizetype at = q + std::countr_zero(bits);
                if (middleEqual(at)) {
                    matchEnd = at + n;
                    return at;
                }
                bits &= bits - 1;
            }
            return -1;
        };
        for (; p + 15 <= lastStart; p += 16) {
            if (const qsizetype at = window(p, 0); at >= 0)
                return at;
        }
        // The few candidates left: one window that ends at the last of them,
        // when the text reaches back far enough.
        if (p <= lastStart && lastStart >= 15)
            return window(lastStart - 15, int(p - (lastStart - 15)));
#endif
        for (; p <= lastStart; ++p) {
            if (uchar(t[p] | m[0]) == b[0] && uchar(t[p + n - 1] | m[n - 1]) == b[n - 1] && middleEqual(p)) {
                matchEnd = p + n;
                return p;
            }
        }
        return -1;
    }

    static qsizetype NextStart(const char*, qsizetype, qsizetype pos)
    {
        return pos + 1;
    }
};

// Decodes and folds the text character by character.
struct TFoldMatcher
{
    static qsizetype MatchAt(const TLikePattern::TLiteral& lit, const char* text, qsizetype end,
                             qsizetype pos)
    {
        for (const char32_t c : lit.folded) {
            if (pos >= end)
                return -1;
            qsizetype length = 0;
            if (FoldAt(text + pos, text + end, length) != c)
                return -1;
            pos += length;
        }
        return pos;
    }

    static qsizetype Find(const TLikePattern::TLiteral& lit, const char* text, qsizetype end, qsizetype from,
                          qsizetype& matchEnd)
    {
        for (qsizetype p = from; p < end;) {
            const qsizetype e = MatchAt(lit, text, end, p);
            if (e >= 0) {
                matchEnd = e;
                return p;
            }
            p += Utf8CharLength(text + p, text + end);
        }
        return -1;
    }

    static qsizetype NextStart(const char* text, qsizetype end, qsizetype pos)
    {
        return pos + Utf8CharLength(text + pos, text + end);
    }
};

// End of the segment matched at pos, or -1.
template <class TMatcher>
qsizetype SegmentAt(const TLikePattern::TSegment& segment, size_t firstPiece, const char* text, qsizetype end,
                    qsizetype pos)
{
    for (size_t i = firstPiece; i < segment.pieces.size(); ++i) {
        const TLikePattern::TPiece& piece = segment.pieces[i];
        if (!SkipChars(text, end, pos, piece.anyChars))
            return -1;
        pos = TMatcher::MatchAt(piece.literal, text, end, pos);
        if (pos < 0)
            return -1;
    }
    return pos;
}

} // namespace

TLikePattern::TLikePattern(const QString& pattern, CaseMode mode) : m_pattern(pattern), m_mode(mode)
{
    Compile(pattern, true);
}

TLikePattern TLikePattern::Exact(const QString& value, CaseMode mode)
{
    TLikePattern p;
    p.m_pattern = value;
    p.m_mode = mode;
    p.Compile(value, false);
    return p;
}

void TLikePattern::Compile(const QString& pattern, bool wildcards)
{
    const bool fold = m_mode == CaseMode::Insensitive;
    const QByteArray utf8 = pattern.toUtf8();
    const char* const end = utf8.constData() + utf8.size();
    const TFoldTables* tables = fold ? &TFoldTables::Get() : nullptr;

    std::vector<TSegment> segments(1);
    QByteArray twinned; // ASCII letters of the pattern a non-ASCII character folds to
    for (const char* p = utf8.constData(); p < end;) {
        TSegment& segment = segments.back();
        if (wildcards && *p == '%') {
            segments.emplace_back();
            ++p;
            continue;
        }
        if (wildcards && *p == '_') {
            if (segment.pieces.empty() || !segment.pieces.back().literal.bytes.isEmpty())
                segment.pieces.emplace_back();
            ++segment.pieces.back().anyChars;
            ++segment.chars;
            ++p;
            continue;
        }
        if (segment.pieces.empty())
            segment.pieces.emplace_back();
        TLiteral& lit = segment.pieces.back().literal;
        const qsizetype length = Utf8CharLength(p, end);
        const auto lead = uchar(*p);
        if (fold && length == 1 && lead < 0x80) {
            const bool letter = IsAsciiLetter(lead);
            lit.bytes.append(char(AsciiFold(lead)));
            lit.orMask.append(char(letter ? 0x20 : 0));
            lit.folded.push_back(AsciiFold(lead));
            for (const auto& [ascii, twin] : tables->asciiTwins) {
                if (ascii != AsciiFold(lead))
                    continue;
                if (!m_foldAgainBytes.contains(Utf8LeadByte(twin)))
                    m_foldAgainBytes.append(Utf8LeadByte(twin));
                if (!twinned.contains(char(ascii)))
                    twinned.append(char(ascii));
            }
        } else {
            lit.bytes.append(p, length);
            lit.orMask.append(length, char(0));
            if (fold) {
                qsizetype n = 0;
                const char32_t f = FoldAt(p, end, n);
                lit.folded.push_back(f);
                // Bytes stay exact only for a character nothing else folds onto.
                if (std::binary_search(tables->targets.begin(), tables->targets.end(), f) ||
                    QChar::toCaseFolded(f) != f)
                    m_byteMatch = false;
            }
        }
        ++segment.chars;
        p += length;
    }

    m_head = std::move(segments.front());
    m_anyRun = segments.size() > 1;
    if (m_anyRun) {
        m_tail = std::move(segments.back());
        for (size_t i = 1; i + 1 < segments.size(); ++i) {
            if (!segments[i].pieces.empty())
                m_middle.push_back(std::move(segments[i]));
        }
    }
    if (!m_byteMatch)
        m_foldAgainBytes.clear();
    else
        CollectRequired(twinned);
    m_contains = m_byteMatch && m_anyRun && m_head.pieces.empty() && m_tail.pieces.empty() &&
                 m_middle.size() == 1 && m_middle.front().pieces.size() == 1 &&
                 m_middle.front().pieces.front().anyChars == 0;
    m_prefix = m_byteMatch && m_anyRun && m_middle.empty() && m_tail.pieces.empty() &&
               m_head.pieces.size() == 1 && m_head.pieces.front().anyChars == 0;
}

void TLikePattern::CollectRequired(const QByteArray& twinned)
{
    const auto collect = [&](const TSegment& segment) {
        for (const TPiece& piece : segment.pieces) {
            const QByteArray& bytes = piece.literal.bytes;
            qsizetype start = 0;
            for (qsizetype i = 0; i <= bytes.size(); ++i) {
                if (i < bytes.size() && !twinned.contains(bytes[i]))
                    continue;
                if (i - start >= 3)
                    m_required.push_back(bytes.mid(start, i - start));
                start = i + 1;
            }
        }
    };
    collect(m_head);
    for (const TSegment& segment : m_middle)
        collect(segment);
    collect(m_tail);
}

template <class TMatcher> bool TLikePattern::MatchesWith(QByteArrayView utf8) const
{
    const char* const text = utf8.data();
    const qsizetype end = utf8.size();

    qsizetype pos = SegmentAt<TMatcher>(m_head, 0, text, end, 0);
    if (pos < 0)
        return false;
    if (!m_anyRun)
        return pos == end;

    // Each run between two '%' at its leftmost place: it matches a fixed
    // number of characters, so an earlier place never leaves less room.
    for (const TSegment& segment : m_middle) {
        const TPiece& head = segment.pieces.front();
        // "%_" is "_%": the leading '_' are taken at once.
        if (!SkipChars(text, end, pos, head.anyChars))
            return false;
        if (head.literal.bytes.isEmpty()) {
            if (segment.pieces.size() > 1 && (pos = SegmentAt<TMatcher>(segment, 1, text, end, pos)) < 0)
                return false;
            continue;
        }
        for (;;) {
            qsizetype literalEnd = 0;
            const qsizetype at = TMatcher::Find(head.literal, text, end, pos, literalEnd);
            if (at < 0)
                return false;
            const qsizetype segmentEnd = SegmentAt<TMatcher>(segment, 1, text, end, literalEnd);
            if (segmentEnd >= 0) {
                pos = segmentEnd;
                break;
            }
            pos = TMatcher::NextStart(text, end, at);
        }
    }

    if (m_tail.chars == 0)
        return true;
    // The tail ends at the text's end: it starts m_tail.chars characters
    // before it.
    if constexpr (std::is_same_v<TMatcher, TByteMatcher>) {
        if (m_tail.pieces.size() == 1 && m_tail.pieces.front().anyChars == 0) {
            const qsizetype start = end - m_tail.pieces.front().literal.bytes.size();
            return start >= pos &&
                   TByteMatcher::MatchAt(m_tail.pieces.front().literal, text, end, start) == end;
        }
    }
    qsizetype chars = 0;
    for (qsizetype p = pos; p < end; ++chars)
        p += Utf8CharLength(text + p, text + end);
    if (chars < m_tail.chars)
        return false;
    qsizetype start = pos;
    SkipChars(text, end, start, chars - m_tail.chars);
    return SegmentAt<TMatcher>(m_tail, 0, text, end, start) == end;
}

bool TLikePattern::Matches(QByteArrayView utf8) const
{
    if (m_byteMatch) {
        qsizetype literalEnd = 0;
        const bool matched = m_contains ? TByteMatcher::Find(m_middle.front().pieces.front().literal,
                                                             utf8.data(), utf8.size(), 0, literalEnd) >= 0
                             : m_prefix ? TByteMatcher::MatchAt(m_head.pieces.front().literal, utf8.data(),
                                                                utf8.size(), 0) >= 0
                                        : MatchesWith<TByteMatcher>(utf8);
        if (matched)
            return true;
        // An empty text may come with no data pointer, which memchr must never get.
        if (m_foldAgainBytes.isEmpty() || utf8.isEmpty())
            return false;
        bool twin = false;
        for (const char lead : m_foldAgainBytes)
            twin = twin || std::memchr(utf8.data(), lead, size_t(utf8.size())) != nullptr;
        if (!twin)
            return false;
    }
    return MatchesWith<TFoldMatcher>(utf8);
}
