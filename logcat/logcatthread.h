#pragma once

#include "base/handoverthread.h"
#include "logcat/linesplitter.h"
#include "logcat/loglines.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

class QProcess;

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
// thread a chunk at a time.
//
// Threads and ownership: the QThread object is created, owned and destroyed by
// the main thread and lives there (it is the receiver of the hand-overs); the
// child process is created and ended inside run(). The host is not owned; it
// is called on the main thread only, one blocking hand-over at a time, and
// never after Detach().
//
// Stop: requestInterruption(); the loop sees it within one 20 ms poll plus the
// hand-over in progress, reads once more what the pipe already holds and
// hands over the lines that are complete in it; a line still cut off is
// dropped. Then it closes the update bracket and the info box and kills the
// child. A child that ended by itself has its last fragment handed over as a
// line: that is all it sent. The capture also ends when
// the child has ended and all of its output has been handed over, or at once
// (without any hand-over) when the child cannot be started. finished() is
// emitted from the capture thread after run() has returned; a receiver on the
// main thread (OnLogcatThreadTerminate) gets it queued.
//
// Shutdown: Detach() asks the loop to stop and makes every later hand-over a
// no-op; WaitDelivering() waits for run() while delivering this thread's pending
// hand-overs, so a main thread that is not returning to its event loop cannot
// deadlock against a capture thread blocked in a hand-over (THandOverThread).
class TLogcatThread : public THandOverThread
{
    Q_OBJECT
public:
    // `program` and `arguments` come from the adb command table; `workingDir`
    // may be empty (the current folder).
    TLogcatThread(ILogcatHost* mainForm, const QString& deviceName, const QString& filtering,
                  const QString& program, const QStringList& arguments, const QString& workingDir,
                  QObject* parent = nullptr);
    // Main thread. A thread still running is detached and waited for.
    ~TLogcatThread() override;

    QString DeviceName() const { return FDeviceName; }
    QString Filtering() const { return FFiltering; }
    // The complete lines of the most recent chunk (main thread: read only
    // inside the UpdateLogList hand-over).
    const TLogLines& LogList() const { return FLogList; }

    // After finished(): the last non-empty line the child printed (adb's error
    // when it gave up), and its exit code when it ended by itself (else -1).
    QByteArray LastLine() const { return m_lastLine; }
    int ExitCode() const { return m_exitCode; }

    // Reads at most this many bytes from the child per pass; more output is
    // read in the following passes.
    static constexpr qsizetype ReadLimit = 2 * 1024 * 1024;

protected:
    void run() override;

private:
    void ExecuteAndCapture();
    void HandOver(void (ILogcatHost::*call)());
    void HandOverLines();
    void NoteLastLine();
    // Feeds what `process` holds already to the splitter, into FLogList.
    void ReadRest(QProcess& process, QByteArray& buffer, TLineSplitter& splitter);
    void OpenBracket();
    void CloseBracket();
    // Closes the bracket (then scrolls to the end) and the loading notice, each if open.
    void EndBurst();

    ILogcatHost* FMainForm;
    TLogLines FLogList;
    QString FDeviceName;
    QString FFiltering;
    QString m_program;
    QStringList m_arguments;
    QString m_workingDir;
    bool FFirstLoading = true;
    bool FBeginUpdate = false;
    QElapsedTimer m_burstTimer; // since the bracket was opened
    bool FShowInfobox = false;
    QByteArray m_lastLine;
    int m_exitCode = -1;
};
