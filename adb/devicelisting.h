#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading the output of `adb devices`. Pure functions, any thread.

// The device serials of a listing, in output order, one per device line.
// Blank lines, the server's "*" notices and the "List of devices attached"
// header give no entry. A device line's serial is the text before its first
// TAB, trimmed; a line without a TAB gives an empty serial. The state after
// the TAB is not looked at: offline or unauthorized devices are listed too.
QStringList ParseDeviceListing(const QStringList& lines);
// The serials of ParseDeviceListing whose state is "device": ready for
// commands (not offline, unauthorized or still connecting).
QStringList ReadyDevices(const QStringList& lines);

// One run of `adb devices` through the command runner, as the window and the
// command-line tool both do it.
struct TDeviceListing
{
    bool started = false; // the bridge could be started
    QStringList lines;    // every output line, in order
    QStringList serials;  // ParseDeviceListing(lines)
    QString error;        // the runner failed (its message, e.g. a full buffer); lines are then empty

    // No output at all and no error: the bridge is taken to be unrunnable and
    // the user is asked where it is.
    bool BridgeUnrunnable() const { return error.isEmpty() && lines.isEmpty(); }
};

// Runs the listing with the command's 10 s limit (or `timeLimitSec` when
// positive), in the program's folder. Blocks the calling thread; any thread.
// Never throws: a runner failure comes back in `error`.
TDeviceListing RunDeviceListing(const QString& adbPath, int timeLimitSec = -1);
