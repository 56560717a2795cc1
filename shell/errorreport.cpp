/*
 * Keeps one process-wide error-report hook in a function-local static and passes escaped errors to
 * it, or to the warning log when no hook is set.
 */
#include "shell/errorreport.h"

#include <utility>

namespace {

TErrorReportHook& Hook()
{
    static TErrorReportHook hook;
    return hook;
}

} // namespace

TErrorReportHook SetErrorReportHook(TErrorReportHook hook)
{
    // Swaps in the new hook and returns the old one, so a caller can put it back later.
    return std::exchange(Hook(), std::move(hook));
}

void ReportEscapedError(const QString& message)
{
    // An empty std::function tests false, so once a hook is removed, errors fall back to qWarning.
    if (const TErrorReportHook& hook = Hook())
        hook(message);
    else
        qWarning("Error: %s", qUtf8Printable(message));
}

QString UnknownErrorText()
{
    return QStringLiteral("알 수 없는 오류가 발생하였습니다.");
}
