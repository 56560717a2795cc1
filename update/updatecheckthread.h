#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

// One run of the update check on its own thread, with a copy of the settings.
// It fetches the version document into the download folder, reads it,
// deletes it, and leaves its findings in public fields that the owner reads
// on the main thread after the thread has ended. Polls isInterruptionRequested().
class TdmUpdateCheckThread : public QThread
{
    Q_OBJECT
public:
    explicit TdmUpdateCheckThread(QObject* parent = nullptr) : QThread(parent) {}

    // Inputs, set before start().
    bool FProbeFirst = false;
    bool FFtp = true;
    QString FHost;
    int FPort = 21;
    bool FPassive = true;
    QString FUsername;
    QString FPassword;
    bool FGotoSite = true;
    QString FConfigURL;
    QString FDownloadPath;
    QString FDownloadBaseFolder;
    QString FAppVersion;
    int FConnectTimeoutMs = 5000;
    int FTransferTimeoutMs = 30000;

    // Findings, read after the thread has ended.
    bool FReached = false;
    QStringList FNewerVersions;
    QString FStatus;
    QString FConfigFileName;

protected:
    void run() override;

private:
    QString FetchDocument();
};
