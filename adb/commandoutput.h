#pragma once

#include <QString>
#include <QStringList>

// Reading what install, reinstall and uninstall print. Pure functions, any thread.

// The lines one runner line shows as: cut again at every CR (the runner cuts
// at LF only and leaves a CR before it in the line), empty pieces dropped.
QStringList DisplayLines(const QString& line);

// The bridge reports success: the line, trimmed of blanks and control
// characters, is "Success" in any letter case.
bool IsSuccessLine(const QString& line);

// Why a command that printed no success line failed, as one line for a
// notice: from the last line that holds "Failure" (e.g. "adb: failed to
// install x.apk: Failure [INSTALL_FAILED_INVALID_APK]" gives "Failure
// [INSTALL_FAILED_INVALID_APK]"), else the last line that is not blank,
// trimmed; "" for no output.
QString FailureReason(const QStringList& lines);

// Why `adb logcat -c` failed, or "" when it cleared the log. The bridge's
// exit code counts (a device whose adb passes none gives 0); a line that
// begins with "error:" or tells of a failure ("failed to clear ...",
// "Permission denied") fails it too. Logcat's usage text, which some devices
// print as well, is no failure. The reason is that line, trimmed, else the
// last line that is not blank, else the exit code.
QString ClearLogFailure(const QStringList& lines, quint32 exitCode);
