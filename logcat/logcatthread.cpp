#include "logcat/logcatthread.h"


#include <QProcess>

namespace {

constexpr int PollMs = 20;
// A device that never pauses keeps the burst open for ever; the view is
// released and scrolled at least this often so it stays live.
constexpr int MaxBurstMs = 250;
constexpr qsizetype ReservedLines = 10000;
constexpr int KillWaitMs = 30000;

} // namespace

TLogcatThread::TLogcatThread(ILogcatHost* mainForm, const QString& deviceName, const QString& filtering,
                             const QString& program, const QStringList& arguments, const QString& workingDir,
                             QObject* parent)
    : THandOverThread(parent), FMainForm(mainForm), FDeviceName(deviceName), FFiltering(filtering),
      m_program(program), m_arguments(arguments), m_workingDir(workingDir)
{
    FLogList.Reserve(ReservedLines);
}

TLogcatThread::~TLogcatThread()
{
    // Destroying a running QThread aborts the program; stop and wait instead.
    DetachAndWait();
}

void TLogcatThread::run()
{
    ExecuteAndCapture();
}

void TLogcatThread::HandOver(void (ILogcatHost::*call)())
{
    THandOverThread::HandOver([this, call] { (FMainForm->*call)(); });
}

void TLogcatThread::HandOverLines()
{
    THandOverThread::HandOver([this] { FMainForm->UpdateLogList(FLogList); });
}

void TLogcatThread::OpenBracket()
{
    FBeginUpdate = true;
    m_burstTimer.start();
    HandOver(&ILogcatHost::TableView_BeginUpdate);
}

void TLogcatThread::CloseBracket()
{
    HandOver(&ILogcatHost::TableView_EndUpdate);
    FBeginUpdate = false;
}

void TLogcatThread::EndBurst()
{
    if (FBeginUpdate) {
        CloseBracket();
        HandOver(&ILogcatHost::TableView_AutoScroll);
    }
    if (FShowInfobox) {
        FShowInfobox = false;
        HandOver(&ILogcatHost::MainForm_CloseInfoBox);
    }
}

void TLogcatThread::NoteLastLine()
{
    for (qsizetype i = FLogList.Count() - 1; i >= 0; --i) {
        if (!FLogList.Line(i).isEmpty()) {
            m_lastLine = FLogList.Line(i).toByteArray();
            return;
        }
    }
}

void TLogcatThread::ReadRest(QProcess& process, QByteArray& buffer, TLineSplitter& splitter)
{
    // Bounded: only what the process object holds already, no further pipe read.
    while (process.bytesAvailable() > 0) {
        const qint64 n = process.read(buffer.data(), ReadLimit);
        if (n <= 0)
            break;
        splitter.Feed(QByteArrayView(buffer.constData(), n), FLogList);
    }
}

void TLogcatThread::ExecuteAndCapture()
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!m_workingDir.isEmpty())
        process.setWorkingDirectory(m_workingDir);
    process.start(m_program, m_arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return; // no bridge: end without output; the end handler takes over

    TLineSplitter splitter;
    QByteArray buffer(ReadLimit, Qt::Uninitialized);
    bool running = true;
    for (;;) {
        // Wait for the child to end, at most one poll. waitForFinished returns
        // at once for a child that is no longer running, so ask the state. While
        // a full pass of output is already buffered, read it before pumping the
        // pipe again: a child that floods then waits on the pipe.
        if (process.state() == QProcess::NotRunning)
            running = false;
        else if (process.bytesAvailable() < ReadLimit)
            running = !process.waitForFinished(PollMs);

        const qint64 n = process.bytesAvailable() > 0 ? process.read(buffer.data(), ReadLimit) : 0;
        if (n < 0)
            break;

        if (n > 0 || !FFirstLoading) {
            if (n > 0) {
                if (!FBeginUpdate)
                    OpenBracket();
                if (FFirstLoading) {
                    FFirstLoading = false;
                    FShowInfobox = true;
                    HandOver(&ILogcatHost::MainForm_SohwInfoBox);
                }
            } else {
                EndBurst();
            }

            FLogList.Clear();
            if (n > 0)
                splitter.Feed(QByteArrayView(buffer.constData(), n), FLogList);
            if (!FLogList.IsEmpty()) {
                NoteLastLine();
                HandOverLines();
                HandOver(&ILogcatHost::TableView_AutoScroll);
            }
            // The rows go on screen now; the loading notice has done its job.
            if (FBeginUpdate && m_burstTimer.elapsed() >= MaxBurstMs)
                EndBurst();
        }

        // A child that has ended may still have output buffered: go on until
        // it is all handed over.
        if (isInterruptionRequested() || (!running && process.bytesAvailable() == 0))
            break;
    }

    FLogList.Clear();
    if (isInterruptionRequested() && process.state() != QProcess::NotRunning) {
        // Stopped while the child still writes: a line it was in the middle of
        // may be complete in what the pipe holds already, so take that in once
        // more. A fragment still without its end is dropped: a record made of
        // a cut line would carry garbage fields.
        process.waitForReadyRead(0);
        ReadRest(process, buffer, splitter);
    } else {
        // The child ended by itself: its last fragment is all the device sent.
        ReadRest(process, buffer, splitter);
        splitter.Finish(FLogList);
    }
    if (!FLogList.IsEmpty()) {
        NoteLastLine();
        HandOverLines();
        HandOver(&ILogcatHost::TableView_AutoScroll);
    }
    EndBurst();

    if (process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit)
        m_exitCode = process.exitCode();
    process.kill();
    process.waitForFinished(KillWaitMs);
}
