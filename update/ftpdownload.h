#pragma once

#include <QString>

#include <functional>

// Result of one download, under the names the update check knows them by.
enum class DownloadResult
{
    drNoFileList,    // the document is not on the server
    drDisconnection, // no connection, or the login was refused
    drDownloaded,
    drDownloadError,
    drAbort, // stopped by the abort test, or the time limit ran out
};

// Fetches one file from an FTP server over libcurl, passive by default;
// libcurl is loaded on the first download (a download without it fails).
// Credentials go to libcurl as options, never into a URL or a message.
// One object per worker thread; nothing here touches the main thread.
class TdmFtpDownload
{
public:
    TdmFtpDownload();
    ~TdmFtpDownload();
    TdmFtpDownload(const TdmFtpDownload&) = delete;
    TdmFtpDownload& operator=(const TdmFtpDownload&) = delete;

    QString Host;
    int Port = 21;
    bool Passive = true;
    QString UserName;
    QString Password;
    int ConnectTimeoutMs = 5000;
    int TransferTimeoutMs = 30000;
    qint64 MaxFileSize = 16 * 1024 * 1024;
    // Polled while a transfer runs; true stops it with drAbort.
    std::function<bool()> AbortRequested;

    // A TCP connection to Host:Port within ConnectTimeoutMs; sends nothing.
    // Worker thread: it blocks for up to that long.
    bool Connect();
    // Downloads `serverFileName` (a path relative to the login folder) into
    // `clientFileName`, which is replaced. A failed transfer leaves no file.
    DownloadResult Download(const QString& serverFileName, const QString& clientFileName);
    void Disconnect();

private:
    bool m_connected = false;
};
