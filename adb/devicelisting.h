#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Reading what the bridge says about its devices: `adb devices [-l]` lines
// and the frames of `adb track-devices -l`. Pure functions and plain values,
// any thread.

// One device line of a listing.
struct TDeviceEntry
{
    QString serial;
    // "device", "offline", "unauthorized", "no permissions (...)", ...
    QString state;
    // The `model:` value of the long form; "" when the bridge gave none (it
    // gives none for unauthorized and offline devices).
    QString model;

    // Ready for commands.
    bool Ready() const { return state == QLatin1String("device"); }
    bool operator==(const TDeviceEntry& other) const = default;
};
using TDeviceEntries = QList<TDeviceEntry>;

// Reads one line of `adb devices` or `adb devices -l`; false when it is no
// device line: blank, a server notice ("* daemon ..."), the header "List of
// devices attached", or a message of the bridge whose first word ends with
// ":" ("error: ...", "adb: ..."; a serial never does), or any line whose
// state is none the bridge reports for a device ("ADB server didn't ACK",
// which stderr adds to a listing when the server fails). The serial is the text
// before the first TAB (the short form) or else the first word (the long
// form pads it with blanks to 22 columns), trimmed. The state is what follows
// up to the first "key:value" word; `model:` gives the model.
bool ReadDeviceLine(const QString& line, TDeviceEntry& entry);

// The device lines of a listing, in output order (duplicates kept).
TDeviceEntries ParseDeviceEntries(const QStringList& lines);
// The serials of ParseDeviceEntries, in order, whatever their state.
QStringList ParseDeviceListing(const QStringList& lines);
// The serials of ParseDeviceEntries whose state is "device": ready for
// commands (not offline, unauthorized or still connecting).
QStringList ReadyDevices(const QStringList& lines);

// "Pixel_7 (emulator-5554)", or the serial alone when the model is unknown:
// how notices and window titles name a device.
QString DeviceLabel(const QString& serial, const QString& model);

// Cuts the output of `adb track-devices -l` into listings. The bridge sends
// one frame per change: 4 hexadecimal digits giving the length of the listing
// that follows ("0000": no device), then the listing, its lines ended by LF.
// Fed any slicing of the byte stream, it yields the same listings. Any thread;
// one reader per stream.
class TTrackDevicesReader
{
public:
    // Appends `bytes` and reads every complete frame; their listings go to
    // Take(). Once the stream is broken (a length that is no 4 hex digits)
    // nothing more is read.
    void Feed(QByteArrayView bytes);
    // The listings completed since the last call, oldest first.
    QList<TDeviceEntries> Take();
    bool Broken() const { return m_broken; }
    // Bytes held of a frame not yet complete.
    qsizetype Pending() const { return m_buffer.size(); }
    void Reset();

private:
    QByteArray m_buffer;
    QList<TDeviceEntries> m_listings;
    bool m_broken = false;
};

// The listing one frame's payload gives: its lines read by ReadDeviceLine.
TDeviceEntries ParseTrackDevicesPayload(QByteArrayView payload);

// One run of `adb devices -l` through the command runner, as the window and
// the command-line tool both do it.
struct TDeviceListing
{
    bool started = false;   // the bridge could be started
    QStringList lines;      // every output line, in order
    QStringList serials;    // ParseDeviceListing(lines)
    TDeviceEntries entries; // ParseDeviceEntries(lines)
    QString error;          // the runner failed (its message, e.g. a full buffer); lines are then empty

    // No output at all and no error: the bridge is taken to be unrunnable and
    // the user is asked where it is.
    bool BridgeUnrunnable() const { return error.isEmpty() && lines.isEmpty(); }
};

// Runs the listing with the command's 10 s limit (or `timeLimitSec` when
// positive), in the program's folder. Blocks the calling thread; any thread.
// Never throws: a runner failure comes back in `error`.
TDeviceListing RunDeviceListing(const QString& adbPath, int timeLimitSec = -1);
