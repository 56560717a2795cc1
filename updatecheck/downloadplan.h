#pragma once

#include <QString>

// Where the update check puts the version document, and whether the server
// path may be asked for at all. Pure functions, any thread.

// The server path of the version document as it goes into the request, or an
// empty text when it is refused: empty, absolute ("/x", "\\x", "C:x"), with a
// ".." part, or with control characters (which FTP would read as commands).
QString SafeDocumentPath(const QString& documentPath);

// The local file that receives the document. `downloadPath` is the settings'
// value: a folder followed by a file name, or a folder ending with a
// separator; a relative one counts from `baseFolder`. When its file name part
// is blank the name comes from the document path: its last run of the
// characters A-Z a-z 0-9 blank TAB ( ) + , - . [ ] _ { }. Empty when refused:
// a ".." part in `downloadPath`, a name "." or "..", or no name at all. The
// result always lies inside the download folder.
QString DownloadFileName(const QString& downloadPath, const QString& documentPath, const QString& baseFolder);

// The two-hour rule of the start-up check: true when the whole hours between
// `lastDays` and `nowDays` (days since 30 December 1899, as the settings keep
// them) are more than one.
bool UpdateCheckDue(double lastDays, double nowDays);

// Days since 30 December 1899, local time, as the settings keep a date-time.
class QDateTime;
double DateTimeToDays(const QDateTime& when);
