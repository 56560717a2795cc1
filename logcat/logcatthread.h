#pragma once

#include "logcat/linesplitter.h"
#include "logcat/loglines.h"

#include <QAtomicPointer>
#include <QString>
#include <QStringList>
#include <QThread>

// What the capture thread calls on the main thread. Every call arrives through
// a blocking hand-over (Qt::BlockingQueuedConnection): it runs on the main
// thread while the capture thread waits, so `lines` may be read without a lock
// for the length of UpdateLogList.
class ILogcatHost
{
public:
    virtual ~ILogcatHost() = default;
    virtual void TableView_BeginUpdate() = 0;
    virtual void TableView_EndUpdate() = 0;
    virtual void TableView_AutoScroll() = 0;
    virtual void UpdateLogList(const TLogLines& lines) = 0;
    virtual void MainForm_SohwInfoBox() = 0;
    virtual void MainForm_CloseInfoBox() = 0;
};

// Runs `adb -s SERIAL logcat -v time *:LEVEL` and hands its output to the main
// thread a chunk at a time. The QThread object itself lives on the main thread
// (it is the receiver of the hand-overs); the child process lives inside run().
//
// Stop: requestInterruption(); the loop sees it within one 20 ms poll plus the
// hand-over in progress, then terminates the child. finished() is emitted on
// the main thread's behalf when run() has returned (connect it to
// OnLogcatThreadTerminate). Shutdown: Detach() makes every later hand-over a
// no-op and WaitDetached() waits for the body while running only this
// thread's pending hand-overs, so it cannot deadlock against a waiting main thread.
class TLogcatThread : public QThread
{
    Q_OBJECT
public:
    // `program` and `arguments` come from the adb command table; `workingDir`
    // may be empty (the current folder).
    TLogcatThread(ILogcatHost* mainForm, const QString& deviceName, const QString& filtering,
                  const QString& program, const QStringList& arguments, const QString& workingDir,
                  QObject* parent = nullptr);
    ~TLogcatThread() override;

    QString DeviceName() const { return FDeviceName; }
    QString Filtering() const { return FFiltering; }
    // The complete lines of the most recent chunk (main thread: read only
    // inside the UpdateLogList hand-over).
    const TLogLines& LogList() const { return FLogList; }

    // Main thread. After Detach the host is never called again.
    void Detach();
    // Main thread, after Detach(): waits up to `msecs` for run() to return,
    // delivering this thread's pending hand-overs meanwhile. True when it ended.
    bool WaitDetached(int msecs);

    // Reads at most this many bytes from the child per pass.
    static constexpr qsizetype ReadLimit = 2 * 1024 * 1024;

protected:
    void run() override;

private:
    void ExecuteAndCapture();
    void HandOver(void (ILogcatHost::*call)());
    void HandOverLines();
    void LineCallback(QByteArrayView line);

    QAtomicPointer<ILogcatHost> FMainForm;
    TLogLines FLogList;
    QString FDeviceName;
    QString FFiltering;
    QString FProgram;
    QStringList FArguments;
    QString FWorkingDir;
    bool FFirstLoading = true;
    bool FBeginUpdate = false;
    bool FShowInfobox = false;
};
