#pragma once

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
// Stop waits up to 10 minutes for its serial to be listed ready again (the
// host's listings: hot-plug, and one every 2 s while waiting; DevicesReady
// hands them in). Then it goes on in the same store from the time of the last
// stored record (`-T`), skips what the replay repeats and marks the gap with
// one separator record; the pid-to-name table starts afresh (a reboot gives
// pids to other processes). Stop, Start, or the user choosing another device
// ends the wait. Main thread only. Owned by the main window, which must call Shutdown() before the
// store, the table or the window go away.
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
    void Resume();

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
    TLogLines m_fresh;
    QString m_reconnectSerial;
    QDateTime m_lostAt;
    QElapsedTimer m_waiting;
    QTimer* m_reconnectTimer = nullptr;
    int m_unanswered = 0;
};
