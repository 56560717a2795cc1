#include "update/ftpdownload.h"

#include <QFile>
#include <QLibrary>
#include <QTcpSocket>
#include <QUrl>

// The functions are called through pointers, which the header's type-checking
// macros would stand in the way of.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <mutex>

namespace {

// libcurl and the TLS, LDAP and SSH libraries it links weigh some 25 ms and
// several megabytes at every start, for a check that runs later, on a worker,
// and only where a server is configured: the program does not link it, and
// loads it the first time a download is made.
struct TCurlApi
{
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
};

// The library, loaded and initialised once; null when it cannot be loaded.
// Any thread.
const TCurlApi* Curl()
{
    static TCurlApi api;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef Q_OS_WIN
        QLibrary library(QStringLiteral("libcurl"));
#else
        QLibrary library(QStringLiteral("curl"), 4);
#endif
        if (!library.load()) {
            qWarning("libcurl cannot be loaded: %s", qUtf8Printable(library.errorString()));
            return;
        }
        api.globalInit = reinterpret_cast<decltype(api.globalInit)>(library.resolve("curl_global_init"));
        api.easyInit = reinterpret_cast<decltype(api.easyInit)>(library.resolve("curl_easy_init"));
        api.easySetopt = reinterpret_cast<decltype(api.easySetopt)>(library.resolve("curl_easy_setopt"));
        api.easyPerform = reinterpret_cast<decltype(api.easyPerform)>(library.resolve("curl_easy_perform"));
        api.easyCleanup = reinterpret_cast<decltype(api.easyCleanup)>(library.resolve("curl_easy_cleanup"));
        loaded = api.globalInit && api.easyInit && api.easySetopt && api.easyPerform && api.easyCleanup &&
                 api.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        // The library stays loaded to the end: nothing unloads it.
    });
    return loaded ? &api : nullptr;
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
void CommonOptions(const TCurlApi& api, CURL* curl, const TdmFtpDownload& d,
                   const std::function<bool()>* abort)
{
    api.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    api.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(d.ConnectTimeoutMs));
    api.easySetopt(curl, CURLOPT_TIMEOUT_MS, long(d.TransferTimeoutMs));
    api.easySetopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, d.TransferTimeoutMs / 1000)));
    api.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    api.easySetopt(curl, CURLOPT_XFERINFODATA, abort);
}

} // namespace

TdmFtpDownload::TdmFtpDownload() = default;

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
    const TCurlApi* api = Curl();
    if (!api)
        return DownloadResult::drDownloadError;
    QFile file(clientFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return DownloadResult::drDownloadError;
    CURL* curl = api->easyInit();
    if (!curl) {
        file.remove();
        return DownloadResult::drDownloadError;
    }
    TTransfer transfer{&file, 0, MaxFileSize, &AbortRequested, false};
    CommonOptions(*api, curl, *this, &AbortRequested);
    const QByteArray url = ServerUrl(Host, Port, serverFileName);
    const QByteArray user = UserName.toUtf8();
    const QByteArray password = Password.toUtf8();
    api->easySetopt(curl, CURLOPT_URL, url.constData());
    if (!user.isEmpty()) {
        api->easySetopt(curl, CURLOPT_USERNAME, user.constData());
        api->easySetopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    if (!Passive)
        api->easySetopt(curl, CURLOPT_FTPPORT, "-");
    api->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxFileSize));
    api->easySetopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    api->easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    const CURLcode rc = api->easyPerform(curl);
    api->easyCleanup(curl);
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
