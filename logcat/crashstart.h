#pragma once

#include <QByteArrayView>

// Tells which records begin a crash, as they are appended in log order:
//   - a text that starts with "FATAL EXCEPTION", "ANR in ", "Fatal signal "
//     or the tombstone's "*** *** ***" (level E or F);
//   - the first AndroidRuntime record of level E of a run: the stack trace
//     that follows it (same pid, same tag and level) is part of that crash.
// Holds only the pid of the AndroidRuntime run in progress. Any thread, one
// sequence of records per object. O(1) per record; records of levels other
// than E and F cost one comparison.
class TCrashStartDetector
{
public:
    // `level`, `tag` and `text` as the store keeps them; `pid` as a number
    // (0 when the field is no number).
    bool Next(int pid, QByteArrayView level, QByteArrayView tag, QByteArrayView text);
    // Forgets the run in progress (a new log begins).
    void Reset() { m_runtimePid = NoRun; }

private:
    static constexpr int NoRun = -1;
    int m_runtimePid = NoRun;
};
