#pragma once

#include <QString>

#include <functional>

// Where an error goes that escaped an event handler, or that a handler caught
// but cannot show itself (a window procedure, a socket notifier). The
// application object installs its reporter at start; feature code calls
// ReportEscapedError and never needs to know the application's type.
// Main thread only.

using TErrorReportHook = std::function<void(const QString& message)>;

// Installs `hook` (an empty function removes it) and returns the previous one.
TErrorReportHook SetErrorReportHook(TErrorReportHook hook);

// Hands `message` to the installed hook; without one it goes to the warning log.
void ReportEscapedError(const QString& message);

// The text shown for an error that carries no message of its own.
QString UnknownErrorText();
