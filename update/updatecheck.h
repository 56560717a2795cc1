#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;
class TWorkerThreads;

enum class ConnectionKind
{
    ctHttp,
    ctFtp,
};

// The update check: each Execute() fetches the version document on a worker
// thread (TdmUpdateCheckThread) and compares the versions it lists with
// LocalVersion; a newer one raises FindUpdate on the main thread. Failures
// (no connection, refused login, missing or malformed document) end silently.
// With AutoUpdateCheck on, a timer runs Execute() every AutoCheckDelay ms.
// Main thread only; the workers touch nothing of it and are cut loose, not
// waited for, when it is destroyed.
class TdmUpdateCheck : public QObject
{
    Q_OBJECT
public:
    explicit TdmUpdateCheck(QObject* parent = nullptr);
    ~TdmUpdateCheck() override;

    ConnectionKind ConnectType = ConnectionKind::ctHttp;
    QString Host;
    int Port = 80;
    bool Passive = false;
    QString UserName;
    QString Password;
    QString ConfigURL;
    QString DownloadPath;
    bool GotoSite = true;
    // The version this program compares against the document's.
    QString LocalVersion;
    // Where a relative DownloadPath counts from; the cache folder by default.
    QString DownloadBaseFolder;
    // Test a TCP connection to Host:Port first; no fetch when it fails.
    bool ProbeFirst = false;
    int ConnectTimeoutMs = 5000;
    int TransferTimeoutMs = 30000;

    bool AutoUpdateCheck() const { return m_autoUpdateCheck; }
    void SetAutoUpdateCheck(bool on);
    int AutoCheckDelay() const { return m_autoCheckDelay; }
    void SetAutoCheckDelay(int ms);
    QTimer* Timer() const { return m_timer; }

    // Starts one check with a copy of the current settings. Only FTP fetches:
    // the HTTP kind has nothing to fetch with and ends at once.
    void Execute();
    // Stops the repeat and cuts running checks loose without waiting: a check
    // stuck on a silent server ends by its own time limit. No signal follows.
    void Shutdown();
    // Checks started and not yet ended.
    int Running() const;
    // The update file and document named by the last FindUpdate.
    QString UpdateFileName() const { return m_updateFileName; }
    QString ConfigFileName() const { return m_configFileName; }

Q_SIGNALS:
    // A newer version was listed; `updateFile` is the newest one.
    void FindUpdate(const QString& updateFile, const QString& configFile);
    void GetStatus(const QString& status);
    // Every check ends with this, whatever its outcome; `reached` tells
    // whether the server was reached (the probe answered, or the fetch got through).
    void CheckFinished(bool reached);

private:
    void ThreadEnded(class TdmUpdateCheckThread* thread);

    bool m_autoUpdateCheck = false;
    int m_autoCheckDelay = 3600000;
    QTimer* m_timer = nullptr;
    TWorkerThreads* m_threads = nullptr;
    QString m_updateFileName;
    QString m_configFileName;
};
