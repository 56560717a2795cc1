// The LIKE pattern: any pattern compiles, and it matches exactly what plain
// whole-character matching says, in both case modes, on any bytes; and a text
// it matches never has a sketch that rules the pattern out.
#include "fuzzcheck.h"

#include "base/likepattern.h"
#include "base/trigramsketch.h"
#include "core/likereference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzInput input(data, size);
    const QString pattern = input.TextPart();
    const QByteArrayView text = input.Rest();

    using CaseMode = TLikePattern::CaseMode;
    for (const CaseMode mode : {CaseMode::Sensitive, CaseMode::Insensitive}) {
        const bool fold = mode == CaseMode::Insensitive;
        const TLikePattern like(pattern, mode);
        FUZZ_CHECK(like.Pattern() == pattern);
        const bool matched = like.Matches(text);
        // The reference takes pattern x text steps: long inputs only run the matcher.
        if (qsizetype(pattern.size()) * text.size() < 200000)
            FUZZ_CHECK(matched == ReferenceMatch(pattern, text, fold));
        if (matched) {
            const TTrigramSketch sketch(text);
            for (const QByteArray& bytes : like.RequiredBytes())
                FUZZ_CHECK(sketch.MayContain(bytes));
        }

        // A whole value equals itself, wildcards and all; case-sensitive, nothing else.
        const QByteArray utf8 = pattern.toUtf8();
        const TLikePattern exact = TLikePattern::Exact(pattern, mode);
        FUZZ_CHECK(exact.Matches(utf8));
        const TTrigramSketch own(utf8);
        for (const QByteArray& bytes : exact.RequiredBytes())
            FUZZ_CHECK(own.MayContain(bytes));
        if (!fold)
            FUZZ_CHECK(exact.Matches(text) == (text == QByteArrayView(utf8)));
    }
    return 0;
}
