#pragma once

#include <QString>
#include <QStringList>

// One invocation of the debug bridge: the program to start, its argument
// list for QProcess (never a shell, never re-split), its time limit, and the
// command-line text shown to the user. A serial, a path or a package name with
// blanks or quotes stays one argument.
struct TAdbCommand
{
    QString program;
    QStringList arguments;
    int timeoutMs = 0; // 0 = no limit (the capture)

    // `"<AdbPath>adb" -s SERIAL logcat -v time *:V`, for display only.
    QString CommandLine() const;
};

// Builds every bridge invocation the program makes. `adbPath` is the settings'
// AdbPath: empty (the bridge is found on the search path) or a folder that ends
// with the folder separator; a missing separator is supplied.
namespace AdbCommands {

// `adb.exe` on Windows, `adb` elsewhere.
QString ProgramFileName();
// AdbPath followed directly by the program file name.
QString ProgramPath(const QString& adbPath);

// `since` (optional): "MM-DD hh:mm:ss.mmm", the log from that time on (`-T`);
// one argument, which the bridge quotes for the device's shell.
TAdbCommand Logcat(const QString& adbPath, const QString& serial, const QString& levelLetter,
                   const QString& since = QString());
// `devices -l`: the long form names each device's model.
TAdbCommand Devices(const QString& adbPath);
// `track-devices -l`: runs until ended, printing the listing at every change
// (see TTrackDevicesReader). No time limit.
TAdbCommand TrackDevices(const QString& adbPath);
TAdbCommand ClearLog(const QString& adbPath, const QString& serial);
TAdbCommand Install(const QString& adbPath, const QString& serial, const QString& packageFile);
TAdbCommand Reinstall(const QString& adbPath, const QString& serial, const QString& packageFile);
TAdbCommand Uninstall(const QString& adbPath, const QString& serial, const QString& packageName);
TAdbCommand ListPackages(const QString& adbPath, const QString& serial);
TAdbCommand ListProcesses(const QString& adbPath, const QString& serial);
// `shell ps -A`: every process; plain `ps` of Android 8 and later lists only
// the shell's own.
TAdbCommand ListAllProcesses(const QString& adbPath, const QString& serial);

// The folder child processes start in: the program's own folder.
QString WorkingFolder();

} // namespace AdbCommands
