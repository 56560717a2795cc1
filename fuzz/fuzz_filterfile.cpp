// Criteria files: any file is read to criteria or refused with a message,
// and criteria that were read are written and read back the same.
#include "fuzzcheck.h"

#include "logcat/filtercriteria.h"
#include "logcat/filterfile.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QTemporaryDir& folder = ScratchFolder();
    const QString input = folder.filePath(QStringLiteral("input.flt"));
    const QString output = folder.filePath(QStringLiteral("output.flt"));
    {
        QFile file(input);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }

    QString error;
    const std::optional<TFilterCriteria> criteria = ReadFilterFile(input, &error);
    if (!criteria) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(WriteFilterFile(output, *criteria, &error));
    const std::optional<TFilterCriteria> again = ReadFilterFile(output, &error);
    FUZZ_CHECK(again && *again == *criteria);
    return 0;
}
