/*
 * Holds the restart pause table and the checks of lines against the `-v time` format used by the
 * capture restart.
 */
#include "logcat/capturerestart.h"

#include "logcat/logparser.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int PausesMs[] = {1000, 2000, 4000, 8000, 16000, 30000};

} // namespace

int TCaptureRestart::PauseMs() const
{
    // The count is clamped to the last pause: 0 fruitless starts give 1000 ms, 5 or more give
    // 30000 ms.
    return PausesMs[std::min<size_t>(size_t(m_fruitless), std::size(PausesMs) - 1)];
}

bool TCaptureRestart::HoldsLogRecord(const TLogLines& lines)
{
    for (qsizetype i = 0; i < lines.Count(); ++i) {
        if (LineFitsFormat(LogFormat::Time, lines.Line(i)))
            return true;
    }
    return false;
}

QString TCaptureRestart::EndReason(const QByteArray& lastLine, int exitCode)
{
    if (!lastLine.isEmpty() && !LineFitsFormat(LogFormat::Time, lastLine))
        return QString::fromUtf8(lastLine);
    return exitCode >= 0 ? QStringLiteral("adb logcat exit %1").arg(exitCode) : QStringLiteral("adb logcat");
}
