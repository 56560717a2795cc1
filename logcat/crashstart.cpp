/*
 * Applies the crash-start rules one record at a time, keeping the pid of the AndroidRuntime error
 * run in progress so that only its first record, or a new FATAL EXCEPTION within it, starts a
 * crash.
 */
#include "logcat/crashstart.h"

bool TCrashStartDetector::Next(int pid, QByteArrayView level, QByteArrayView tag, QByteArrayView text)
{
    const char letter = level.size() == 1 ? level[0] : '\0';
    const bool runtimeError = letter == 'E' && tag == QByteArrayView("AndroidRuntime");
    if (runtimeError) {
        // A second crash of the same pid right after the first still starts anew.
        const bool start = m_runtimePid != pid || text.startsWith("FATAL EXCEPTION");
        m_runtimePid = pid;
        return start;
    }
    // Any other record of that pid ends its run, so its next AndroidRuntime error starts a new
    // crash.
    if (pid == m_runtimePid)
        m_runtimePid = NoRun;
    if (letter != 'E' && letter != 'F')
        return false;
    return text.startsWith("FATAL EXCEPTION") || text.startsWith("ANR in ") || text.startsWith("Fatal signal ") ||
           text.startsWith("*** *** ***");
}
