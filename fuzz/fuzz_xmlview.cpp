// The XML view: any text converts or is refused with the reader's message;
// a tree is well formed and the readable text has CR LF lines. Resolving
// references leaves a text without "&" alone and never grows it.
#include "texttreecheck.h"

#include "tools/xmlview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TConversion conversion = ConvertXml(QString::fromUtf8(bytes));
    CheckConversion(conversion);
    if (conversion.status == ConversionStatus::Converted) {
        FUZZ_CHECK(!conversion.tree.nodes.empty());
        CheckCrLfLines(conversion.text);
    }

    const QByteArray resolved = ResolveXmlReferences(bytes);
    FUZZ_CHECK(resolved.size() <= bytes.size());
    if (!bytes.contains('&'))
        FUZZ_CHECK(resolved == bytes);
    return 0;
}
