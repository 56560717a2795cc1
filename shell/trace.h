#pragma once

#include <QObject>

#include <atomic>
#include <exception>
#include <type_traits>
#include <typeinfo>

enum class TraceKind
{
    Enter,
    Exit,
};

// Diagnostic logger for enter and exit of handlers and named methods. Off at
// start; while off a trace call costs one relaxed atomic load and builds no
// text. Names are passed as const char* with static lifetime (class names from
// the meta-object, method names from __func__ or literals). Any thread.
class TTrace
{
public:
    using TSink = void (*)(TraceKind kind, const char* className, const char* method);

    static bool Enabled() noexcept { return FEnabled.load(std::memory_order_relaxed); }
    static void SetEnabled(bool enabled) noexcept { FEnabled.store(enabled, std::memory_order_relaxed); }

    static void EnterMethod(const char* className, const char* method);
    static void ExitMethod(const char* className, const char* method);

    // Replaces where messages go; returns the previous sink. nullptr restores the
    // default, which writes to the logging category "tessaview.trace".
    static TSink SetSink(TSink sink) noexcept;

private:
    static void Send(TraceKind kind, const char* className, const char* method);

    static inline std::atomic<bool> FEnabled{false};
};

// Sends enter on construction and exit when the scope ends normally; an exception
// leaving the scope sends no exit.
class TTraceScope
{
public:
    TTraceScope(const char* className, const char* method)
    {
        if (TTrace::Enabled())
            Enter(className, method);
    }

    template <typename T> TTraceScope(const T* object, const char* method)
    {
        if (TTrace::Enabled())
            Enter(ClassNameOf(object), method);
    }

    ~TTraceScope()
    {
        if (FClassName != nullptr && TTrace::Enabled() && std::uncaught_exceptions() == FUncaught)
            TTrace::ExitMethod(FClassName, FMethod);
    }

    TTraceScope(const TTraceScope&) = delete;
    TTraceScope& operator=(const TTraceScope&) = delete;

private:
    template <typename T> static const char* ClassNameOf(const T* object)
    {
        if constexpr (std::is_base_of_v<QObject, T>)
            return object->metaObject()->className();
        else
            return typeid(T).name();
    }

    void Enter(const char* className, const char* method)
    {
        FClassName = className;
        FMethod = method;
        FUncaught = std::uncaught_exceptions();
        TTrace::EnterMethod(className, method);
    }

    const char* FClassName = nullptr;
    const char* FMethod = nullptr;
    int FUncaught = 0;
};

#define TESSAVIEW_TRACE_CONCAT2(a, b) a##b
#define TESSAVIEW_TRACE_CONCAT(a, b) TESSAVIEW_TRACE_CONCAT2(a, b)

// Traces the enclosing member function under its own name.
#define TRACE_METHOD() TTraceScope TESSAVIEW_TRACE_CONCAT(traceScope_, __LINE__)(this, __func__)
// Traces the enclosing member function under the given name (a string literal).
#define TRACE_SCOPE(name) TTraceScope TESSAVIEW_TRACE_CONCAT(traceScope_, __LINE__)(this, name)
