/*
 * Runs update checks on worker threads and reports what they find as signals on the main thread.
 * Execute copies the public settings into a new TdmUpdateCheckThread and starts it in the worker
 * pool, with ThreadEnded as its end callback. ThreadEnded copies the findings out and emits them
 * from a queued call. A timer drives Execute while the automatic check is on; Shutdown stops both
 * the timer and the pool.
 */
#include "update/updatecheck.h"

#include "base/workerthreads.h"
#include "update/updatecheckthread.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

TdmUpdateCheck::TdmUpdateCheck(QObject* parent)
    : QObject(parent), m_timer(new QTimer(this)), m_threads(new TWorkerThreads(this))
{
    // The timer only gets its interval here and does not run until SetAutoUpdateCheck(true); with
    // the default of 3600000 ms it fires once an hour.
    m_timer->setInterval(m_autoCheckDelay);
    connect(m_timer, &QTimer::timeout, this, &TdmUpdateCheck::Execute);
    DownloadBaseFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

TdmUpdateCheck::~TdmUpdateCheck()
{
    Shutdown();
}

void TdmUpdateCheck::SetAutoUpdateCheck(bool on)
{
    m_autoUpdateCheck = on;
    if (on)
        m_timer->start();
    else
        m_timer->stop();
}

void TdmUpdateCheck::SetAutoCheckDelay(int ms)
{
    m_autoCheckDelay = ms;
    m_timer->setInterval(ms);
}

int TdmUpdateCheck::Running() const
{
    return m_threads->Count();
}

void TdmUpdateCheck::Execute()
{
    QCoreApplication::processEvents();
    if (m_threads->IsShutDown())
        return;
    // Every setting is copied into the thread, so changing a property while a check runs affects
    // only the next check.
    auto* thread = new TdmUpdateCheckThread;
    thread->FProbeFirst = ProbeFirst;
    // Any kind other than ctFtp makes the thread return at once with nothing found.
    thread->FFtp = ConnectType == ConnectionKind::ctFtp;
    thread->FHost = Host;
    thread->FPort = Port;
    thread->FPassive = Passive;
    thread->FUsername = UserName;
    thread->FPassword = Password;
    thread->FGotoSite = GotoSite;
    thread->FConfigURL = ConfigURL;
    thread->FDownloadPath = DownloadPath;
    thread->FDownloadBaseFolder = DownloadBaseFolder;
    thread->FAppVersion = LocalVersion;
    thread->FConnectTimeoutMs = ConnectTimeoutMs;
    thread->FTransferTimeoutMs = TransferTimeoutMs;
    m_threads->Start(thread, [this, thread] { ThreadEnded(thread); });
}

void TdmUpdateCheck::Shutdown()
{
    SetAutoUpdateCheck(false);
    m_threads->Shutdown(0);
}

void TdmUpdateCheck::ThreadEnded(TdmUpdateCheckThread* thread)
{
    // The findings are copied now, so the queued call below holds values rather than the thread
    // pointer.
    const bool reached = thread->FReached;
    const QStringList newer = thread->FNewerVersions;
    const QString configFile = thread->FConfigFileName;
    const QString status = thread->FStatus;
    // Reported from the event loop, not from inside the thread's end: the
    // question that FindUpdate leads to runs a loop of its own.
    QTimer::singleShot(0, this, [this, reached, newer, configFile, status] {
        // After Shutdown a queued report is dropped, so no signal follows it.
        if (m_threads->IsShutDown())
            return;
        if (!newer.isEmpty()) {
            // NewerVersions sorts from oldest to newest, so the last entry is the newest version.
            m_updateFileName = newer.last();
            m_configFileName = configFile;
            Q_EMIT FindUpdate(m_updateFileName, m_configFileName);
        } else if (!status.trimmed().isEmpty()) {
            Q_EMIT GetStatus(status);
        }
        Q_EMIT CheckFinished(reached);
    });
}
