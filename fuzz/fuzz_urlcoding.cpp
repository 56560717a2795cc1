// URL decode and encode, split and join of the data window's URL tab.
// Decoding leaves text without escapes alone and reverses percent-encoding
// of any UTF-8; a split with the delimiters kept gives back its line when
// the pieces are put together; join is the trimmed lines with the join
// character, encoded or not.
#include "fuzzcheck.h"

#include "tools/splitjoin.h"
#include "tools/textlines.h"
#include "tools/urlcoding.h"

namespace {

QString FirstCharacterOf(const QString& text)
{
    if (text.isEmpty())
        return QString();
    return text.first(text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1);
}

void CheckDecode(const QString& text, QByteArrayView bytes)
{
    const QString decoded = URLDecode(text);
    FUZZ_CHECK(QStringView(decoded).isValidUtf16());
    if (!text.contains(u'%'))
        FUZZ_CHECK(decoded == text);
    if (IsValidUtf8(bytes)) {
        const QByteArray raw(bytes.data(), bytes.size());
        FUZZ_CHECK(URLDecode(QString::fromLatin1(raw.toPercentEncoding())) == text);
    }
}

void CheckEncode(const QString& text)
{
    const TUrlEncoded encoded = URLEncode(text);
    FUZZ_CHECK(encoded.Ok() || encoded.url.isEmpty());
    if (!encoded.Ok())
        return;
    // Past the authority every blank and control character is escaped.
    const qsizetype scheme = encoded.url.indexOf(u"://");
    if (scheme >= 0) {
        const qsizetype slash = encoded.url.indexOf(u'/', scheme + 3);
        for (qsizetype i = slash < 0 ? encoded.url.size() : slash; i < encoded.url.size(); ++i)
            FUZZ_CHECK(encoded.url[i].unicode() > 32);
    }
}

void CheckSplit(const QString& text, const TSplitOptions& options)
{
    const QStringList pieces = SplitText(text, options);
    FUZZ_CHECK(!pieces.isEmpty());
    if (!options.keepDelimiter || options.urlDecode)
        return;
    // Kept delimiters: the pieces of each line make up the line again.
    qsizetype next = 0;
    for (const QStringView line : DocumentLines(text)) {
        QStringList linePieces;
        SplitLine(line, options, linePieces);
        FUZZ_CHECK(!linePieces.isEmpty());
        for (const QString& piece : linePieces)
            FUZZ_CHECK(next < pieces.size() && pieces[next++] == piece);
        const QString whole = linePieces.join(QString());
        bool blank = true;
        for (const QChar c : line)
            blank = blank && c.unicode() <= 32;
        FUZZ_CHECK(blank ? whole.isEmpty() : whole == line);
    }
    FUZZ_CHECK(next == pieces.size());
}

void CheckJoin(const QString& text, const QString& joinText)
{
    TJoinOptions options;
    options.joinText = joinText;
    options.urlEncode = false;
    const TUrlEncoded plain = JoinText(text, options);
    FUZZ_CHECK(plain.Ok());
    const QString c = FirstCharacterOf(joinText);
    QString expected;
    for (const QStringView line : DocumentLines(text)) {
        qsizetype begin = 0, end = line.size();
        while (begin < end && line[begin].unicode() <= 32)
            ++begin;
        while (end > begin && line[end - 1].unicode() <= 32)
            --end;
        if (begin == end)
            continue;
        const QStringView trimmed = line.sliced(begin, end - begin);
        expected += trimmed;
        if (!c.isEmpty() && !trimmed.endsWith(c))
            expected += c;
    }
    FUZZ_CHECK(plain.url == expected);

    options.urlEncode = true;
    const TUrlEncoded encoded = JoinText(text, options);
    const TUrlEncoded direct = URLEncode(expected);
    FUZZ_CHECK(encoded.url == direct.url && encoded.error == direct.error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    TSplitOptions split;
    split.delimiter1 = input.TextPart();
    split.delimiter2 = input.TextPart();
    split.keepDelimiter = flags & 1;
    split.urlDecode = flags & 2;
    const QString joinText = input.TextPart();
    const QByteArrayView bytes = input.Rest();
    const QString text = QString::fromUtf8(bytes);

    CheckDecode(text, bytes);
    CheckEncode(text);
    CheckSplit(text, split);
    CheckJoin(text, joinText);
    return 0;
}
