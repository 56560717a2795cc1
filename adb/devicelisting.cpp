/*
 * Reads the bridge's device listings into TDeviceEntry values, both the one-shot devices -l output
 * and the framed stream of track-devices. Every line passes through ReadDeviceLine, which keeps
 * only lines whose state words name a known device state, so merged error text is dropped.
 * TTrackDevicesReader buffers bytes until whole frames arrive and parses each one, while
 * RunDeviceListing runs the listing once and turns exceptions into fields of its result.
 */
#include "adb/devicelisting.h"

#include "adb/adbcommand.h"
#include "adb/commandrunner.h"
#include "base/linecutter.h"
#include "base/text.h"

#include <exception>

namespace {

// Each track-devices frame starts with four hex digits giving the payload length, e.g. 001a for 26
// bytes.
constexpr qsizetype FrameHeaderSize = 4;

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// "model:Pixel_7", "transport_id:1", "usb:1-1": a word of the long form's tail.
bool IsKeyValueWord(QStringView word)
{
    const qsizetype colon = word.indexOf(QLatin1Char(':'));
    // colon <= 0 rejects both a word without a colon and one that starts with a colon.
    if (colon <= 0)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = word[i];
        // Only ASCII lowercase letters and underscores may form the key, so a word such as Error:x
        // is not a tail word.
        if (!(c.isLower() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

// The states the bridge reports for a device. A listing runs with stderr
// merged into stdout, so a line of the bridge's own complaints ("ADB server
// didn't ACK", "Server had pid: 4711") must not pass for a device.
bool IsDeviceState(const QStringList& words)
{
    static const QStringList States = {
        QStringLiteral("device"),      QStringLiteral("offline"),    QStringLiteral("unauthorized"),
        QStringLiteral("authorizing"), QStringLiteral("connecting"), QStringLiteral("bootloader"),
        QStringLiteral("recovery"),    QStringLiteral("rescue"),     QStringLiteral("sideload"),
        QStringLiteral("host"),        QStringLiteral("detached"),   QStringLiteral("unknown"),
    };
    if (words.isEmpty())
        return false;
    // no permissions spans two words, the second possibly carrying more text, so it is matched
    // before the table is consulted.
    if (words.size() >= 2 && words[0] == QLatin1String("no") &&
        words[1].startsWith(QLatin1String("permissions")))
        return true;
    return States.contains(words[0]);
}

} // namespace

bool ReadDeviceLine(const QString& raw, TDeviceEntry& entry)
{
    static const QString Header = QStringLiteral("List of devices attached");
    const QString line = Trim(raw);
    // Daemon notices starting with * and the header line are not device lines.
    if (line.isEmpty() || line.startsWith(QLatin1Char('*')) || line.contains(Header))
        return false;

    // The serial ends at the first tab, or at the first blank when the line has no tab.
    qsizetype end = line.indexOf(QLatin1Char('\t'));
    if (end < 0) {
        end = 0;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
    }
    const QString serial = Trim(line.left(end));
    // A serial ending in a colon, such as error: from a line like error: no devices, marks a
    // message rather than a device.
    if (serial.endsWith(QLatin1Char(':')))
        return false;

    TDeviceEntry found;
    found.serial = serial;
    // The state runs up to the first key:value word; "no permissions (...)" has blanks.
    const QStringView rest = QStringView(line).mid(end);
    QStringList stateWords;
    bool inTail = false;
    for (qsizetype i = 0; i < rest.size();) {
        while (i < rest.size() && IsBlank(rest[i]))
            ++i;
        const qsizetype start = i;
        while (i < rest.size() && !IsBlank(rest[i]))
            ++i;
        const QStringView w = Trim(rest.sliced(start, i - start));
        if (w.isEmpty())
            continue;
        // Once a key:value word appears, every later word belongs to the tail, even one without a
        // colon.
        if (!inTail && IsKeyValueWord(w))
            inTail = true;
        if (!inTail) {
            stateWords.append(w.toString());
            continue;
        }
        // Example: R58M, a tab, then device usb:1-1 model:Pixel_7 transport_id:3 gives state
        // device and model Pixel_7.
        if (w.startsWith(QLatin1String("model:")))
            found.model = w.mid(6).toString();
    }
    if (!IsDeviceState(stateWords))
        return false;
    found.state = stateWords.join(QLatin1Char(' '));
    // entry is written only on success; a rejected line leaves it as it was.
    entry = found;
    return true;
}

TDeviceEntries ParseDeviceEntries(const QStringList& lines)
{
    TDeviceEntries entries;
    // One entry is reused, since each accepted line overwrites all of it.
    TDeviceEntry entry;
    for (const QString& line : lines)
        if (ReadDeviceLine(line, entry))
            entries.append(entry);
    return entries;
}

QStringList ParseDeviceListing(const QStringList& lines)
{
    QStringList serials;
    for (const TDeviceEntry& entry : ParseDeviceEntries(lines))
        serials.append(entry.serial);
    return serials;
}

QStringList ReadyDevices(const QStringList& lines)
{
    QStringList serials;
    for (const TDeviceEntry& entry : ParseDeviceEntries(lines))
        if (entry.Ready())
            serials.append(entry.serial);
    return serials;
}

QString DeviceLabel(const QString& serial, const QString& model)
{
    if (model.isEmpty())
        return serial;
    return model + QStringLiteral(" (") + serial + QLatin1Char(')');
}

void TTrackDevicesReader::Feed(QByteArrayView bytes)
{
    if (m_broken)
        return;
    m_buffer.append(bytes.data(), bytes.size());
    qsizetype at = 0;
    while (m_buffer.size() - at >= FrameHeaderSize) {
        qsizetype length = 0;
        for (qsizetype i = 0; i < FrameHeaderSize; ++i) {
            // A negative value means a byte that is not a hex digit; framing cannot resume, so the
            // reader is marked broken and ignores input until Reset.
            const int digit = HexDigitValue(uchar(m_buffer[at + i]));
            if (digit < 0) {
                m_broken = true;
                m_buffer.clear();
                return;
            }
            length = length * 16 + digit;
        }
        // An incomplete payload stays buffered with its header until more bytes arrive.
        if (m_buffer.size() - at - FrameHeaderSize < length)
            break;
        m_listings.append(
            ParseTrackDevicesPayload(QByteArrayView(m_buffer).sliced(at + FrameHeaderSize, length)));
        at += FrameHeaderSize + length;
    }
    // Consumed frames are removed in one step after the loop, not one by one.
    m_buffer.remove(0, at);
}

QList<TDeviceEntries> TTrackDevicesReader::Take()
{
    return std::exchange(m_listings, {});
}

void TTrackDevicesReader::Reset()
{
    m_buffer.clear();
    m_listings.clear();
    m_broken = false;
}

TDeviceEntries ParseTrackDevicesPayload(QByteArrayView payload)
{
    return ParseDeviceEntries(SplitOutputLines(payload.toByteArray()));
}

TDeviceListing RunDeviceListing(const QString& adbPath, int timeLimitSec)
{
    const TAdbCommand command = AdbCommands::Devices(adbPath);
    // A non-positive override falls back to the command's own limit, 10000 / 1000 = 10 s.
    const int limit = timeLimitSec > 0 ? timeLimitSec : command.timeoutMs / 1000;
    TDeviceListing listing;
    quint32 exitCode = 0;
    try {
        listing.started = DSiExecuteAndCapture(command.program, command.arguments, listing.lines,
                                               AdbCommands::WorkingFolder(), exitCode, limit) != 0;
    } catch (const ECaptureBufferFull& e) {
        // The child did start, so the listing counts as started, with no lines and the exception's
        // message as its error.
        listing.started = true;
        listing.lines.clear();
        listing.error = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        listing.lines.clear();
        listing.error = QString::fromUtf8(e.what());
        if (listing.error.isEmpty()) // an empty error would read as "bridge unrunnable"
            listing.error = QStringLiteral("device listing failed");
    }
    // Also parsed after an exception; the lines were cleared then, so the entries come out empty.
    listing.entries = ParseDeviceEntries(listing.lines);
    for (const TDeviceEntry& entry : std::as_const(listing.entries))
        listing.serials.append(entry.serial);
    return listing;
}
