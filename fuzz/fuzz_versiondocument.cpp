// The update server's version document and where its download may go: the
// stream and the byte reader agree; the newer versions are version texts,
// newer than the local one and strictly ascending; a document path that is
// let through is relative and plain, and the download file stays inside the
// download folder.
#include "fuzzcheck.h"

#include "updatecheck/downloadplan.h"
#include "updatecheck/versiondocument.h"
#include "updatecheck/versiontext.h"

#include <QBuffer>
#include <QDir>

#include <algorithm>

namespace {

void CheckDocument(const QByteArray& xml, const QString& localVersion)
{
    const TVersionDocument document = ReadVersionDocument(xml);
    QByteArray copy = xml;
    QBuffer buffer(&copy);
    FUZZ_CHECK(buffer.open(QIODevice::ReadOnly));
    const TVersionDocument streamed = ReadVersionDocument(buffer);
    FUZZ_CHECK(streamed.ok == document.ok && streamed.status == document.status &&
               streamed.executePathName == document.executePathName &&
               streamed.versions == document.versions &&
               streamed.applicationCount == document.applicationCount);
    if (document.ok) {
        FUZZ_CHECK(document.versions.size() == document.applicationCount);
        FUZZ_CHECK(document.applicationCount <= MaxVersionDocumentApplications);
    }

    const QStringList newer = NewerVersions(document, localVersion);
    if (!document.ok)
        FUZZ_CHECK(newer.isEmpty());
    for (qsizetype i = 0; i < newer.size(); ++i) {
        FUZZ_CHECK(IsVersionText(newer[i]));
        FUZZ_CHECK(CompareVersionText(newer[i], localVersion) == -1);
        FUZZ_CHECK(std::any_of(document.versions.begin(), document.versions.end(),
                               [&](const QString& v) { return CompareVersionText(v, newer[i]) == 0; }));
        if (i > 0)
            FUZZ_CHECK(CompareVersionText(newer[i], newer[i - 1]) == -1);
    }
}

void CheckPaths(const QString& documentPath, const QString& downloadPath)
{
    const QString safe = SafeDocumentPath(documentPath);
    if (!safe.isEmpty()) {
        FUZZ_CHECK(!safe.startsWith(u'/') && !safe.startsWith(u'\\') &&
                   !(safe.size() > 1 && safe[1] == u':' && safe[0].isLetter()));
        for (const QChar c : safe)
            FUZZ_CHECK(c.unicode() >= 32 && c.unicode() != 127);
        const QStringList parts = QString(safe).replace(u'\\', u'/').split(u'/');
        FUZZ_CHECK(!parts.contains(QStringLiteral("..")));
    }

    const QString base = QStringLiteral("/base/folder");
    const QString target = DownloadFileName(downloadPath, documentPath, base);
    if (target.isEmpty())
        return;
    // A relative download path counts from the base folder; wherever it
    // points, the file is a plain name inside that folder.
    const QString cleaned = QDir::cleanPath(target);
    const QString name = cleaned.section(u'/', -1);
    FUZZ_CHECK(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."));
    FUZZ_CHECK(!target.split(u'/').contains(QStringLiteral("..")));
    const bool absolute = downloadPath.startsWith(u'/') || downloadPath.startsWith(u'\\') ||
                          (downloadPath.size() > 1 && downloadPath[1] == u':');
    if (!absolute)
        FUZZ_CHECK(target.startsWith(base + u'/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzInput input(data, size);
    const QString localVersion = input.TextPart();
    const QString documentPath = input.TextPart();
    const QString downloadPath = input.TextPart();
    const QByteArrayView xml = input.Rest();
    CheckDocument(QByteArray(xml.data(), xml.size()),
                  localVersion.isEmpty() ? QStringLiteral("1.2.0.0") : localVersion);
    CheckPaths(documentPath, downloadPath);
    return 0;
}
