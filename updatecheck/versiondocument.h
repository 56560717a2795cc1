#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

// What the update check reads from the server's version document: the first
// "Configuration" element and every "Application" element, in document order
// (which is a depth-first search of the tree).
struct TVersionDocument
{
    bool ok = false;           // well-formed and within the limits below
    QString status;            // "Status" of the first "Configuration"
    QString executePathName;   // "ExecutePathName" of the first "Configuration"
    QStringList versions;      // "Version" of every "Application", empty when missing
    int applicationCount = 0;
};

// Reads the document as a stream: no tree is built and nesting costs no
// stack, so a deep or huge document ends in bounded memory. Refused (ok
// false) when it is not well-formed XML, nests deeper than MaxDepth, or holds
// more than MaxApplications "Application" elements. Any thread; the device
// stays owned by the caller.
TVersionDocument ReadVersionDocument(QIODevice& device);
TVersionDocument ReadVersionDocument(const QByteArray& text);

inline constexpr int MaxVersionDocumentDepth = 256;
inline constexpr int MaxVersionDocumentApplications = 10000;

// The newer versions the document lists for a program at `localVersion`,
// sorted from oldest to newest without duplicates. Empty when the first
// "Application" carries a version that is not newer than the local one (that
// element names the current release), or when the document was refused.
// Versions that are not version texts are passed over.
QStringList NewerVersions(const TVersionDocument& document, const QString& localVersion);
