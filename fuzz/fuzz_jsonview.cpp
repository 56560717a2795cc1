// The JSON view: any text converts or is refused with the reader's message;
// a tree is well formed, the readable text has CR LF lines, and converting
// the readable text of a document without escapes again changes nothing.
#include "texttreecheck.h"

#include "tools/jsonview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const TConversion conversion = ConvertJson(text, size % 2 ? u',' : u'.');
    CheckConversion(conversion);
    if (conversion.status == ConversionStatus::ReaderError)
        FUZZ_CHECK(conversion.text.isEmpty());
    if (conversion.status != ConversionStatus::Converted)
        return 0;
    CheckCrLfLines(conversion.text);
    FUZZ_CHECK(!conversion.text.endsWith(u'\n'));

    // Without a backslash no string needed an escape, so the readable text is
    // JSON of the same value.
    if (!text.contains(u'\\')) {
        const TConversion again = ConvertJson(conversion.text, size % 2 ? u',' : u'.');
        FUZZ_CHECK(again.status == ConversionStatus::Converted);
        FUZZ_CHECK(again.text == conversion.text);
        FUZZ_CHECK(again.tree.Count() == conversion.tree.Count());
        for (std::ptrdiff_t i = 0; i < again.tree.Count(); ++i) {
            const TTextTreeNode& a = again.tree.nodes[size_t(i)];
            const TTextTreeNode& b = conversion.tree.nodes[size_t(i)];
            FUZZ_CHECK(a.name == b.name && a.value == b.value && a.parent == b.parent && a.end == b.end);
        }
    }
    return 0;
}
