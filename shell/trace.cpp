#include "shell/trace.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTrace, "tessaview.trace")

namespace {

void DefaultSink(TTraceKind kind, const char* className, const char* method)
{
    qCDebug(lcTrace, "%s %s.%s", kind == TTraceKind::Enter ? "Enter" : "Exit", className, method);
}

std::atomic<TTrace::TSink> sink{&DefaultSink};

} // namespace

void TTrace::EnterMethod(const char* className, const char* method)
{
    if (Enabled())
        Send(TTraceKind::Enter, className, method);
}

void TTrace::ExitMethod(const char* className, const char* method)
{
    if (Enabled())
        Send(TTraceKind::Exit, className, method);
}

TTrace::TSink TTrace::SetSink(TSink newSink) noexcept
{
    return sink.exchange(newSink != nullptr ? newSink : &DefaultSink);
}

void TTrace::Send(TTraceKind kind, const char* className, const char* method)
{
    sink.load()(kind, className, method);
}
