#pragma once

#include "adb/adbcommand.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// The one-shot command runner: every short bridge command (device listing,
// clear log, install, uninstall, package and process listings) goes through
// DSiExecuteAndCapture. The long-running capture has its own loop.

// Called for every complete output line while the child runs, on the calling
// thread. `secondsLeft` holds the whole seconds before the time limit; a
// callback that changes it sets a new limit counted from the call. A callback
// that leaves it alone leaves the limit where it was.
using TNewLineCallback = std::function<void(const QString& line, int& secondsLeft)>;

// Thrown when a command printed 1 MiB or more. Its message is
// "DSiExecuteAndCapture: Buffer full!".
class ECaptureBufferFull : public std::runtime_error
{
public:
    ECaptureBufferFull();
};

// Exit code reported for a child still running when the call returns.
constexpr quint32 StillActiveExitCode = 259;

// Output beyond this is not a short command's output.
constexpr qsizetype CaptureBufferLimit = 1024 * 1024;

// Runs `program` with `arguments` (never through a shell) in `workingFolder`
// (empty: the current folder), standard output and error merged into one
// stream, no input. Polls every 100 ms until the child ends, `timeLimitSec`
// has passed, or the calling QThread is asked to stop (requestInterruption).
//
// At the time limit a child still running is left to run on and `exitCode`
// becomes 259. It stays ours: the application's thread drops what it prints
// later, reaps it when it ends, and kills it when the application quits (see
// KillLeftChildren).
//
// At a stop request the child is killed and waited for (1 s at most); only
// one that has not ended by then is left as at the time limit. `exitCode` is
// then what the system reports for the killed child (not meaningful).
//
// While waiting, each complete line goes to `onNewLine` (when given), cut from
// the bytes before decoding by TLineCutter (at every LF, a CR before it going
// with it), untrimmed. After the loop a pending last fragment goes to the
// callback with 0 seconds left.
//
// When the call returns, `output` holds the whole output, one entry per line,
// where CR, LF and CR LF each end a line (anything a callback added to it is
// replaced). Decoding stops at the first NUL byte; the bytes are the console's
// text (UTF-8; the OEM code page on Windows).
//
// Returns the child's process id (nonzero) when it was started. Returns 0
// when it could not be started: `output` and `exitCode` are then untouched and
// LastRunnerError() says why. Throws ECaptureBufferFull when the output
// reached 1 MiB (the child is killed), and lets a callback's exception pass
// (the child is left as at the time limit). Any thread; without a
// QCoreApplication a child left running is nobody's and is never reaped.
quint32 DSiExecuteAndCapture(const QString& program, const QStringList& arguments, QStringList& output,
                             const QString& workingFolder, quint32& exitCode, int timeLimitSec,
                             const TNewLineCallback& onNewLine = {});

// The same for a command of the bridge's command table, with its own time
// limit and the program's folder as the working folder.
quint32 DSiExecuteAndCapture(const TAdbCommand& command, QStringList& output, quint32& exitCode,
                             const TNewLineCallback& onNewLine = {});

// Why the calling thread's last DSiExecuteAndCapture returned 0; empty after a
// call that started its child.
QString LastRunnerError();

// Children left running that are still held: not ended, killed or given up (tests).
int PendingReapCount();

// Kills every child left running that is still held, and reaps each (2 s at
// most in all; one that has not ended by then is given up). The application
// does this by itself when exec() returns (aboutToQuit) and, as a fallback,
// when the QCoreApplication is destroyed (late: its event dispatcher is gone
// by then); a program that ends without exec() calls it itself first.
//
// Application thread only: elsewhere it does nothing. A child that another
// thread leaves while this runs, or later, is not included; stop the threads
// that run commands first.
void KillLeftChildren();
