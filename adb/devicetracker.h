#pragma once

#include "adb/devicelisting.h"

#include <QObject>
#include <QString>

#include <functional>

class QProcess;
class QTimer;

// Follows the bridge's own stream of device changes: runs `adb track-devices
// -l` as a long-lived child (never through a shell) and hands each listing it
// prints over as it comes, so emulators, `adb connect` devices and USB
// devices appear and vanish without a listing being asked for.
//
// When the stream ends (adb is missing, the server was killed or restarted,
// the stream broke) it is started again after a pause that grows from 1 s,
// doubling up to 30 s; a listing that arrives resets the pause. Nudge() (a
// USB notice) starts a dead stream again at once. Main thread only (it lives
// on its thread's event loop); the child is killed when the tracker stops or
// goes.
class TDeviceTracker : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstPauseMs = 1000;
    static constexpr int LongestPauseMs = 30000;

    // `adbPath` is asked at every start: the settings' AdbPath may change.
    explicit TDeviceTracker(std::function<QString()> adbPath, QObject* parent = nullptr);
    ~TDeviceTracker() override;

    // Starts following (the first child at once). Does nothing when running.
    void Start();
    // Ends the child and every pending restart.
    void Stop();
    bool IsActive() const { return m_active; }
    // The child runs and its stream is read.
    bool IsStreaming() const;
    // Starts the stream again now when it is dead and waiting for its pause;
    // a living stream is left alone.
    void Nudge();
    // Ends the running stream and starts a new one at once (the bridge's
    // program was changed).
    void Restart();

    // The pause before the next start (tests).
    int NextPauseMs() const { return m_pauseMs; }
    // Starts made since Start() (tests).
    int Starts() const { return m_starts; }
    // Scales every pause (tests).
    void SetPauseScale(double scale) { m_pauseScale = scale; }

Q_SIGNALS:
    // A listing arrived: every device the bridge knows now, in its order.
    void ListingChanged(const TDeviceEntries& entries);
    // The stream ended; `reason` is adb's last error line, if any.
    void StreamEnded(const QString& reason);

private:
    void StartChild();
    void ReadOutput();
    void ChildEnded();
    void ScheduleRestart();

    std::function<QString()> m_adbPath;
    QProcess* m_child = nullptr;
    QTimer* m_restart;
    TTrackDevicesReader m_reader;
    QByteArray m_errors;
    bool m_active = false;
    int m_pauseMs = FirstPauseMs;
    int m_starts = 0;
    double m_pauseScale = 1.0;
};
