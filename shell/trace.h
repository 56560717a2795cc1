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

    static bool Enabled() noexcept { return m_enabled.load(std::memory_order_relaxed); }
    static void SetEnabled(bool enabled) noexcept { m_enabled.store(enabled, std::memory_order_relaxed); }

    static void EnterMethod(const char* className, const char* method);
    static void ExitMethod(const char* className, const char* method);

    // Replaces where messages go; returns the previous sink. nullptr restores the
    // default, which writes to the logging category "tessaview.trace".
    static TSink SetSink(TSink sink) noexcept;

private:
    static void Send(TraceKind kind, const char* className, const char* method);

    static inline std::atomic<bool> m_enabled{false};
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
        if (m_className != nullptr && TTrace::Enabled() && std::uncaught_exceptions() == m_uncaught)
            TTrace::ExitMethod(m_className, m_method);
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
        m_className = className;
        m_method = method;
        m_uncaught = std::uncaught_exceptions();
        TTrace::EnterMethod(className, method);
    }

    const char* m_className = nullptr;
    const char* m_method = nullptr;
    int m_uncaught = 0;
};

#define TESSAVIEW_TRACE_CONCAT2(a, b) a##b
#define TESSAVIEW_TRACE_CONCAT(a, b) TESSAVIEW_TRACE_CONCAT2(a, b)

// Traces the enclosing member function under its own name.
#define TRACE_METHOD() TTraceScope TESSAVIEW_TRACE_CONCAT(traceScope_, __LINE__)(this, __func__)
// Traces the enclosing member function under the given name (a string literal).
#define TRACE_SCOPE(name) TTraceScope TESSAVIEW_TRACE_CONCAT(traceScope_, __LINE__)(this, name)
