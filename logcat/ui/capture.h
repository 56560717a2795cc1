#pragma once

#include "logcat/capturerestart.h"
#include "logcat/captureresume.h"
#include "logcat/logcatthread.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class ICaptureHost;
class QAction;
class QComboBox;
class QWidgetAction;
class QTimer;
class QWidget;
class TWorkerThreads;

// The live capture: the Start and Stop commands, the capture thread while it
// runs, and the main-thread side of every hand-over the thread makes.
//
// Reconnect: with the "자동 재연결" switch on, a capture that ends without
// Stop goes on by itself. When its device left the listing or went offline,
// it waits up to 10 minutes for the serial to be listed ready again (the
// host's listings: hot-plug, and one every 2 s while waiting; DevicesReady
// hands them in), then goes on in the same store from the time of the last
// stored record (`-T`), skips what the replay repeats, marks the gap with one
// separator record once new records arrive, and starts the pid-to-name table
// afresh (a reboot gives pids to other processes). When logcat ended while
// the device stayed listed and ready, it is started again after the growing
// pause of TCaptureRestart, without a separator; after too many starts in a
// row that bring nothing new the capture ends with a notice. Stop, Start, or
// the user choosing another device ends the wait. Main thread only. Owned by
// the main window, which must call Shutdown() before the store, the table or
// the window go away.
class TCapture : public QObject, public ILogcatHost
{
    Q_OBJECT
public:
    TCapture(ICaptureHost* host, QObject* parent = nullptr);
    ~TCapture() override;

    QAction* actStart = nullptr;
    QAction* actStop = nullptr;

    // The minimum-level chooser (`cxBarEditFiltering`) as a ribbon row: the
    // caption "레벨" and a drop-down of V, D, I, W, E, F, S with their hints,
    // bound to the settings' FilteringLogOutput. A change applies at the next
    // Start. Made at the first call; the row is owned by the action.
    QWidgetAction* LevelChooserAction();
    // Checks the chooser's choice for `level` (the stored level, at start).
    void SetLevelChooserValue(const QString& level);

    bool IsCapturing() const { return FLogCatThread != nullptr; }
    // The minimum level of the running capture; empty when none runs.
    QString RunningLevel() const { return FLogCatThread ? FLogCatThread->Filtering() : QString(); }
    // Waiting for the device of a capture that ended without Stop.
    bool IsWaitingToReconnect() const { return !m_reconnectSerial.isEmpty(); }
    // How long a wait for a device that went away lasts (10 minutes; tests
    // shorten it).
    void SetReconnectWaitLimit(qint64 ms) { m_waitLimitMs = ms; }
    // How long the current wait has lasted (0 when not waiting).
    qint64 WaitedMs() const { return IsWaitingToReconnect() ? m_waiting.elapsed() : 0; }
    // The serial of the running capture, or of the one waiting to reconnect.
    QString CaptureDevice() const;
    // The "자동 재연결" check button, bound to the settings' AutoReconnect.
    QAction* AutoReconnectAction() const { return m_autoReconnect; }
    // A device listing ran; `serials` are the devices ready for commands.
    void DevicesReady(const QStringList& serials);
    // The user chose a device in the chooser.
    void DeviceChosen(const QString& serial);
    // Ends a wait for the device (the capture stays stopped).
    void CancelReconnect();
    TLogcatThread* LogCatThread() const { return FLogCatThread; }
    QString ExecuteDeviceName() const { return FExecuteDeviceName; }
    void ClearExecuteDeviceName() { FExecuteDeviceName.clear(); }

    void actStartExecute();
    void actStopExecute();
    // Stops a running capture and cuts its thread loose at once, so that
    // nothing it still holds reaches the store afterwards (a log file is about
    // to replace it). Start is enabled again and CaptureEnded is emitted, as
    // when the thread ends. Does nothing when no capture runs.
    void StopAndCutLoose();

    // True while a hand-over from the capture thread is running on the main
    // thread's stack (it may let pending events run).
    bool InHandOver() const { return m_handOverDepth > 0; }

    // Stops a running capture and waits for its thread without letting it touch
    // the window again. Safe to call more than once.
    void Shutdown();

    // ILogcatHost: the hand-overs, on the main thread.
    void TableView_BeginUpdate() override;
    void TableView_EndUpdate() override;
    void TableView_AutoScroll() override;
    void UpdateLogList(const TLogLines& lines) override;
    void MainForm_SohwInfoBox() override;
    void MainForm_CloseInfoBox() override;

Q_SIGNALS:
    // A capture started / its thread ended (after OnLogcatThreadTerminate).
    void CaptureStarted(const QString& serial);
    void CaptureEnded();
    // Running, stopped, waiting to reconnect: any change of what the status shows.
    void StateChanged();

private:
    void OnLogcatThreadTerminate();
    // Starts the capture thread for FExecuteDeviceName from `since` (or all).
    void StartThread(const QString& since);
    void ReconnectTick();
    // Starts logcat again; `afterGap`: the device had gone away.
    void Resume(bool afterGap);
    void RestartDue();
    // The wait for the device ran out: a notice and a closing record.
    void WaitRanOut();
    // Starts waiting for `serial` after its logcat ended by itself.
    void BeginWait(const QString& serial);

    ICaptureHost* m_host;
    TLogcatThread* FLogCatThread = nullptr;
    QString FExecuteDeviceName;
    TWorkerThreads* m_threads;
    bool m_shutdown = false;
    int m_handOverDepth = 0;
    QWidgetAction* m_levelAction = nullptr;
    QPointer<QComboBox> m_levelBox;
    QAction* m_autoReconnect = nullptr;
    bool m_stopRequested = false;
    TCaptureResume m_resume;
    TCaptureRestart m_restart;
    TLogLines m_fresh;
    // The gap's record, added before the first new record after it.
    QByteArray m_separator;
    QString m_reconnectSerial;
    // Since the capture ended, the device was seen gone or offline.
    bool m_deviceLeft = false;
    // The pause is over; the next listing decides whether logcat starts again.
    bool m_restartDue = false;
    QDateTime m_lostAt;
    QElapsedTimer m_waiting;
    qint64 m_waitLimitMs;
    QTimer* m_reconnectTimer = nullptr;
    QTimer* m_restartTimer = nullptr;
    QTimer* m_waitClock = nullptr;
    int m_unanswered = 0;
};
