#pragma once

#include "logcat/loglines.h"

#include <QByteArray>
#include <QString>

// How a capture goes on when its logcat ends while the device stays listed
// and ready (an `adb connect` device, logd restarting): it starts logcat again
// after a growing pause, 1, 2, 4, 8 and 16 s, then every 30 s. A start is
// fruitless when it brought no new record (only the replay that the resume
// skips); a start that brought one resets the pause and the count. After
// MaxFruitlessStarts fruitless starts in a row the capture gives up.
//
// Use: Reset at a new capture; Started at every start of logcat;
// RecordsArrived when a start stores a new record; Ended when logcat ended by
// itself. Any one thread; cheap.
class TCaptureRestart
{
public:
    static constexpr int MaxFruitlessStarts = 5;

    void Reset()
    {
        m_fruitless = 0;
        m_fresh = false;
    }
    void Started() { m_fresh = false; }
    void RecordsArrived() { m_fresh = true; }
    bool BroughtRecords() const { return m_fresh; }
    // Counts the start that just ended. False when it was the last fruitless
    // start allowed: the capture ends.
    bool Ended()
    {
        m_fruitless = m_fresh ? 0 : m_fruitless + 1;
        m_fresh = false;
        return m_fruitless < MaxFruitlessStarts;
    }
    int FruitlessStarts() const { return m_fruitless; }
    // The pause before the next start of a device that stayed listed.
    int PauseMs() const;

    // Whether `lines` hold a log record (a `-v time` line), as opposed to
    // nothing or only adb's own messages. Stops at the first one.
    static bool HoldsLogRecord(const TLogLines& lines);

    // What adb said when it gave up: `lastLine` (the last line logcat's child
    // printed) unless that is a log record, else its exit code. For notices.
    static QString EndReason(const QByteArray& lastLine, int exitCode);

private:
    int m_fruitless = 0;
    bool m_fresh = false;
};
