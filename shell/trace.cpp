/*
 * Routes trace calls to a sink held in an atomic function pointer, which starts out logging to the
 * tracing category. The enabled check runs before each send, so no sink is called while tracing is
 * off.
 */
#include "shell/trace.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTrace, "tessaview.trace")

namespace {

void DefaultSink(TraceKind kind, const char* className, const char* method)
{
    qCDebug(lcTrace, "%s %s.%s", kind == TraceKind::Enter ? "Enter" : "Exit", className, method);
}

std::atomic<TTrace::TSink> sink{&DefaultSink};

} // namespace

void TTrace::EnterMethod(const char* className, const char* method)
{
    if (Enabled())
        Send(TraceKind::Enter, className, method);
}

void TTrace::ExitMethod(const char* className, const char* method)
{
    if (Enabled())
        Send(TraceKind::Exit, className, method);
}

TTrace::TSink TTrace::SetSink(TSink newSink) noexcept
{
    // A null sink is stored as the default sink instead, so Send never calls through a null
    // pointer.
    return sink.exchange(newSink != nullptr ? newSink : &DefaultSink);
}

void TTrace::Send(TraceKind kind, const char* className, const char* method)
{
    sink.load()(kind, className, method);
}
