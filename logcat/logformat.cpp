/*
 * Maps each LogFormat to its lower-case name and back. LogFormatFromName walks AllFormats and
 * compares each LogFormatName case-insensitively, so a format missing from that table can be named
 * but never parsed from a name.
 */
#include "logcat/logformat.h"

#include <iterator>

namespace {

constexpr LogFormat AllFormats[] = {LogFormat::Auto,  LogFormat::Time,   LogFormat::ThreadTime,
                                    LogFormat::Brief, LogFormat::Process, LogFormat::Tag,
                                    LogFormat::Thread, LogFormat::Raw,   LogFormat::Long,
                                    LogFormat::Bugreport};

} // namespace

const char* LogFormatName(LogFormat format)
{
    switch (format) {
    case LogFormat::Auto: return "auto";
    case LogFormat::Time: return "time";
    case LogFormat::ThreadTime: return "threadtime";
    case LogFormat::Brief: return "brief";
    case LogFormat::Process: return "process";
    case LogFormat::Tag: return "tag";
    case LogFormat::Thread: return "thread";
    case LogFormat::Raw: return "raw";
    case LogFormat::Long: return "long";
    case LogFormat::Bugreport: return "bugreport";
    }
    // Reached only for a value outside the enumerators, since every enumerator returns above.
    return "";
}

std::optional<LogFormat> LogFormatFromName(QByteArrayView name)
{
    for (const LogFormat format : AllFormats) {
        // "ThreadTime" and "THREADTIME" both match "threadtime" and give LogFormat::ThreadTime.
        if (name.compare(QByteArrayView(LogFormatName(format)), Qt::CaseInsensitive) == 0)
            return format;
    }
    return std::nullopt;
}

const char* LogFormatNames()
{
    return "auto|time|threadtime|brief|process|tag|thread|raw|long|bugreport";
}
