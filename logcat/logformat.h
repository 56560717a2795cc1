#pragma once

#include <QByteArrayView>

#include <optional>

// The forms in which a log reaches a file: the output formats of
// `adb logcat -v`, and a bugreport text whose log sections are cut out of it.
// Auto and Bugreport describe a whole stream; every record is in one of the
// others. Modifiers (year, usec, nsec, epoch, monotonic, zone, uid,
// printable, color) change no format: the line parsers take them as they come.
enum class LogFormat : quint8
{
    Auto,
    Time,
    ThreadTime,
    Brief,
    Process,
    Tag,
    Thread,
    Raw,
    Long,
    Bugreport,
};

// The lower-case name, as `-v` and `--format` spell it ("threadtime").
const char* LogFormatName(LogFormat format);
// The format of a name in any letter case, nullopt for an unknown name.
std::optional<LogFormat> LogFormatFromName(QByteArrayView name);
// Every name LogFormatFromName takes, separated by "|", for messages.
const char* LogFormatNames();
