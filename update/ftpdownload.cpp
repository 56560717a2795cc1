#include "update/ftpdownload.h"

#include <QFile>
#include <QTcpSocket>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TTransfer
{
    QFile* file = nullptr;
    qint64 written = 0;
    qint64 limit = 0;
    const std::function<bool()>* abort = nullptr;
    bool tooLarge = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<TTransfer*>(user);
    const qint64 n = qint64(size * count);
    if (t->written + n > t->limit) {
        t->tooLarge = true;
        return 0;
    }
    if (t->file->write(data, n) != n)
        return 0;
    t->written += n;
    return size_t(n);
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* abort = static_cast<const std::function<bool()>*>(user);
    return (*abort && (*abort)()) ? 1 : 0;
}

QByteArray ServerUrl(const QString& host, int port, const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(host);
    url.setPort(port);
    // Relative to the login folder: "ftp://host/a/b" names a/b under it.
    url.setPath(QStringLiteral("/") + path);
    return url.toEncoded();
}

// Options every handle shares: FTP only, no redirects, bounded time.
void CommonOptions(CURL* curl, const TdmFtpDownload& d, const std::function<bool()>* abort)
{
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(d.ConnectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(d.TransferTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, d.TransferTimeoutMs / 1000)));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, abort);
}

} // namespace

TdmFtpDownload::TdmFtpDownload()
{
    InitCurlOnce();
}

TdmFtpDownload::~TdmFtpDownload()
{
    Disconnect();
}

bool TdmFtpDownload::Connect()
{
    m_connected = false;
    if (Host.isEmpty() || Port <= 0 || Port > 65535)
        return false;
    // A plain TCP connection: a server that accepts and then says nothing
    // still counts as reachable; the transfer's own time limit covers it.
    QTcpSocket socket;
    socket.connectToHost(Host, quint16(Port));
    m_connected = socket.waitForConnected(ConnectTimeoutMs);
    socket.abort();
    return m_connected;
}

DownloadResult TdmFtpDownload::Download(const QString& serverFileName, const QString& clientFileName)
{
    if (Host.isEmpty() || Port <= 0 || Port > 65535)
        return DownloadResult::drDisconnection;
    QFile file(clientFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return DownloadResult::drDownloadError;
    CURL* curl = curl_easy_init();
    if (!curl) {
        file.remove();
        return DownloadResult::drDownloadError;
    }
    TTransfer transfer{&file, 0, MaxFileSize, &AbortRequested, false};
    CommonOptions(curl, *this, &AbortRequested);
    const QByteArray url = ServerUrl(Host, Port, serverFileName);
    const QByteArray user = UserName.toUtf8();
    const QByteArray password = Password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    if (!Passive)
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxFileSize));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    file.close();

    DownloadResult result = DownloadResult::drDownloadError;
    switch (rc) {
    case CURLE_OK:
        result = DownloadResult::drDownloaded;
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        result = DownloadResult::drNoFileList;
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_LOGIN_DENIED:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
        result = DownloadResult::drDisconnection;
        break;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_OPERATION_TIMEDOUT:
        result = DownloadResult::drAbort;
        break;
    default:
        result = DownloadResult::drDownloadError;
        break;
    }
    if (result != DownloadResult::drDownloaded)
        file.remove();
    return result;
}

void TdmFtpDownload::Disconnect()
{
    m_connected = false;
}
