#pragma once

#include <QString>

#include <string>
#include <vector>

// The commands of tessaview-cli. Each takes the arguments after its command
// word and returns the exit status.

namespace CliExit {
constexpr int Done = 0;
constexpr int Failure = 1; // the bridge failed, or output could not be written
constexpr int Usage = 2;   // usage error (or, for parse, unreadable input)
} // namespace CliExit

// The process's own argc/argv, for commands that need a QCoreApplication.
struct TCliProcess
{
    int& argc;
    char** argv;
};

// Prints "tessaview-cli: MESSAGE" and the usage to stderr; returns CliExit::Usage.
int UsageError(const std::string& message);
// Prints "tessaview-cli: MESSAGE" to stderr; returns `status`.
int CliError(const std::string& message, int status);

// The message for a bridge that cannot be run (no output at all), with a
// hint at --adb-path; one line, without the "tessaview-cli: " prefix.
QString AdbUnrunnableMessage();

int RunParseCommand(const std::vector<std::string>& args);
int RunDevicesCommand(TCliProcess process, const std::vector<std::string>& args);
int RunCaptureCommand(TCliProcess process, const std::vector<std::string>& args);
