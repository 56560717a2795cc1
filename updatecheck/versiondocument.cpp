/*
 * Parses the version document with a pull reader and counts nesting by hand to cap its depth. It
 * also counts Application elements to cap their number. Any breach of these caps, or any XML
 * error, returns a default TVersionDocument whose ok is false, so NewerVersions returns empty.
 */
#include "updatecheck/versiondocument.h"

#include "updatecheck/versiontext.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <algorithm>

TVersionDocument ReadVersionDocument(QIODevice& device)
{
    TVersionDocument doc;
    QXmlStreamReader xml(&device);
    bool configurationSeen = false;
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Every start element counts, whatever its name; the 257th level of nesting refuses the
        // whole document.
        if (++depth > MaxVersionDocumentDepth)
            return {};
        const QStringView name = xml.name();
        if (!configurationSeen && name == u"Configuration") {
            configurationSeen = true;
            doc.status = xml.attributes().value(QLatin1String("Status")).toString();
            doc.executePathName = xml.attributes().value(QLatin1String("ExecutePathName")).toString();
        } else if (name == u"Application") {
            if (++doc.applicationCount > MaxVersionDocumentApplications)
                return {};
            doc.versions << xml.attributes().value(QLatin1String("Version")).toString();
        }
    }
    if (xml.hasError())
        return {};
    doc.ok = true;
    return doc;
}

TVersionDocument ReadVersionDocument(const QByteArray& text)
{
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadVersionDocument(buffer);
}

QStringList NewerVersions(const TVersionDocument& document, const QString& localVersion)
{
    if (!document.ok || document.versions.isEmpty())
        return {};
    const QString& first = document.versions.first();
    if (!first.isEmpty() && CompareVersionText(first, localVersion) >= 0)
        return {};
    QStringList newer;
    for (const QString& v : document.versions)
        if (IsVersionText(v) && CompareVersionText(v, localVersion) < 0)
            newer << v.trimmed();
    // For versions 2.0, 1.5, 2.0.0, x and 1.1 against 1.2, the loop keeps 2.0, 1.5 and 2.0.0.
    // Sorting puts 1.5 first, and unique leaves 1.5 and one of the two equal 2.0 versions.
    std::sort(newer.begin(), newer.end(),
              [](const QString& a, const QString& b) { return CompareVersionText(a, b) > 0; });
    newer.erase(std::unique(newer.begin(), newer.end(),
                            [](const QString& a, const QString& b) { return CompareVersionText(a, b) == 0; }),
                newer.end());
    return newer;
}
