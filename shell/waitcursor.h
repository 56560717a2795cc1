#pragma once

#include <memory>

class TWaitCursor;

// A handle to a shown wait cursor. The cursor goes back to what it was when the
// last copy of the handle is released, also when an exception unwinds the scope.
using IWaitCursor = std::shared_ptr<TWaitCursor>;

// Scoped hourglass. Main thread only. Nested uses stack: each one pushes an
// override cursor and its release pops it, so they restore in reverse order.
// Without a QGuiApplication (core tools, tests without a GUI) it does nothing.
class TWaitCursor
{
public:
    [[nodiscard]] static IWaitCursor Show();

    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    TWaitCursor();

    bool FPushed = false;
};

// Lets the events that are already queued run once (paints, timers, queued
// calls), so that a cursor change or a notice is on screen before long work starts.
// Input events stay queued until control returns to the event loop.
void ProcessPendingMessages();
