#include "adb/devicelisting.h"

#include "base/linecutter.h"
#include "base/text.h"
#include "adb/adbcommand.h"
#include "adb/commandrunner.h"

#include <exception>

QStringList ParseDeviceListing(const QStringList& lines)
{
    static const QString Header = QStringLiteral("List of devices attached");
    QStringList serials;
    for (const QString& raw : lines) {
        const QString line = Trim(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('*')) || line.contains(Header))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        serials.append(tab < 0 ? QString() : Trim(line.left(tab)));
    }
    return serials;
}

QStringList ReadyDevices(const QStringList& lines)
{
    static const QString Header = QStringLiteral("List of devices attached");
    QStringList serials;
    for (const QString& raw : lines) {
        const QString line = Trim(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('*')) || line.contains(Header))
            continue;
        const QStringList words = line.split(QLatin1Char('\t'));
        if (words.size() >= 2 && Trim(words[1]).section(QLatin1Char(' '), 0, 0) == QLatin1String("device"))
            serials.append(Trim(words[0]));
    }
    return serials;
}

TDeviceListing RunDeviceListing(const QString& adbPath, int timeLimitSec)
{
    const TAdbCommand command = AdbCommands::Devices(adbPath);
    const int limit = timeLimitSec > 0 ? timeLimitSec : command.timeoutMs / 1000;
    TDeviceListing listing;
    quint32 exitCode = 0;
    try {
        listing.started = DSiExecuteAndCapture(command.program, command.arguments, listing.lines,
                                               AdbCommands::WorkingFolder(), exitCode, limit) != 0;
    } catch (const ECaptureBufferFull& e) {
        listing.started = true;
        listing.lines.clear();
        listing.error = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        listing.lines.clear();
        listing.error = QString::fromUtf8(e.what());
        if (listing.error.isEmpty()) // an empty error would read as "bridge unrunnable"
            listing.error = QStringLiteral("device listing failed");
    }
    listing.serials = ParseDeviceListing(listing.lines);
    return listing;
}
