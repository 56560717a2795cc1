#pragma once

#include "logcat/logcatthread.h"

#include <QObject>
#include <QPointer>
#include <QString>

class ICaptureHost;
class QAction;
class QButtonGroup;
class QWidget;
class TWorkerThreads;

// The live capture: the Start and Stop commands, the capture thread while it
// runs, and the main-thread side of every hand-over the thread makes. Main
// thread only. Owned by the main window, which must call Shutdown() before the
// store, the table or the window go away.
class TCapture : public QObject, public ILogcatHost
{
    Q_OBJECT
public:
    TCapture(ICaptureHost* host, QObject* parent = nullptr);
    ~TCapture() override;

    QAction* actStart = nullptr;
    QAction* actStop = nullptr;

    // The minimum-level chooser (`cxBarEditFiltering`): seven radio choices in
    // two columns, bound to the settings' FilteringLogOutput.
    QWidget* CreateLevelChooser(QWidget* parent);

    bool IsCapturing() const { return FLogCatThread != nullptr; }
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

private:
    void OnLogcatThreadTerminate();

    ICaptureHost* m_host;
    TLogcatThread* FLogCatThread = nullptr;
    QString FExecuteDeviceName;
    TWorkerThreads* m_threads;
    bool m_shutdown = false;
    int m_handOverDepth = 0;
};
