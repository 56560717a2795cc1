/*
 * Performs one update check on a worker thread: an optional TCP probe, an FTP fetch of the version
 * document into a local file, a read of that file for newer versions, then deletion of the file.
 * FetchDocument checks both paths before any transfer and returns the local file only after a
 * complete download. run turns that file into the public findings.
 */
#include "update/updatecheckthread.h"

#include "update/ftpdownload.h"
#include "updatecheck/downloadplan.h"
#include "updatecheck/versiondocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void TdmUpdateCheckThread::run()
{
    if (!FFtp || FHost.isEmpty())
        return;
    if (FProbeFirst) {
        TdmFtpDownload probe;
        probe.Host = FHost;
        probe.Port = FPort;
        probe.ConnectTimeoutMs = FConnectTimeoutMs;
        if (!probe.Connect())
            return;
        // A successful probe alone counts as reaching the server, even if the fetch fails later.
        FReached = true;
    }
    if (isInterruptionRequested())
        return;
    const QString fileName = FetchDocument();
    if (fileName.isEmpty())
        return;
    FReached = true;
    FConfigFileName = fileName;
    // This program only reports a newer version (GotoSite); the component's
    // self-update path is not taken.
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        const TVersionDocument doc = ReadVersionDocument(file);
        file.close();
        // FStatus is set only when nothing newer is listed.
        FNewerVersions = NewerVersions(doc, FAppVersion);
        if (FNewerVersions.isEmpty())
            FStatus = doc.status;
    }
    QFile::remove(fileName);
}

QString TdmUpdateCheckThread::FetchDocument()
{
    const QString serverPath = SafeDocumentPath(FConfigURL);
    const QString localFile = DownloadFileName(FDownloadPath, FConfigURL, FDownloadBaseFolder);
    if (serverPath.isEmpty() || localFile.isEmpty())
        return {};
    if (!QDir().mkpath(QFileInfo(localFile).absolutePath()))
        return {};
    // A stale copy that cannot be removed ends the check, so an earlier document is never read as
    // this one.
    if (QFileInfo::exists(localFile) && !QFile::remove(localFile))
        return {};
    TdmFtpDownload ftp;
    ftp.Host = FHost;
    ftp.Port = FPort;
    ftp.Passive = FPassive;
    ftp.UserName = FUsername;
    ftp.Password = FPassword;
    ftp.ConnectTimeoutMs = FConnectTimeoutMs;
    ftp.TransferTimeoutMs = FTransferTimeoutMs;
    // An interruption request on this thread stops the transfer with drAbort.
    ftp.AbortRequested = [this] { return isInterruptionRequested(); };
    const DownloadResult result = ftp.Download(serverPath, localFile);
    ftp.Disconnect();
    return result == DownloadResult::drDownloaded ? localFile : QString();
}
