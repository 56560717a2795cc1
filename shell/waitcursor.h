#pragma once

#include <memory>

// A shown wait cursor, handed out reference-counted: the cursor goes back to
// what it was when the last reference is released, also when an exception
// unwinds the scope.
class IWaitCursor
{
public:
    virtual ~IWaitCursor() = default;
};

// Scoped hourglass. Main thread only. Nested uses stack: each one pushes an
// override cursor and its release pops it, so they restore in reverse order.
// Without a QGuiApplication (core tools, tests without a GUI) it does nothing.
class TWaitCursor final : public IWaitCursor
{
public:
    [[nodiscard]] static std::shared_ptr<IWaitCursor> Show();

    ~TWaitCursor() override;
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    TWaitCursor();

    bool m_pushed = false;
};

// Lets the events that are already queued run once (paints, timers, queued
// calls), so that a cursor change or a notice is on screen before long work starts.
// Input events stay queued until control returns to the event loop.
void ProcessPendingMessages();
