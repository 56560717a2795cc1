#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QVariant;
class QWidget;

// The browser engine is a module of its own (tessaview_webengine), loaded the
// first time the browser pane needs it, so that the program does not map the
// engine's libraries at start. These interfaces are all that crosses from the
// program into the module: plain virtual calls, no signals, so that the module
// needs none of the program's symbols.

// How a navigation went, as the engine reports it.
enum class WebLoad
{
    Started,
    Succeeded,
    Stopped, // cut short by the user or by the next navigation
    Failed,
};

struct TWebLoadResult
{
    WebLoad status = WebLoad::Started;
    QUrl url;
    // For Failed: a server's error page (an HTTP status) or a network error.
    bool httpStatus = false;
    int errorCode = 0;
    QString errorString;
};

// What the view tells its owner. Called on the main thread, from the engine's
// events; the owner must outlive the view.
class IWebViewListener
{
public:
    virtual ~IWebViewListener() = default;
    virtual void WebLoadChanged(const TWebLoadResult& result) = 0;
    virtual void WebUrlChanged(const QUrl& url) = 0;
    // The page's renderer process ended; `normal` when it ended as asked.
    virtual void WebRendererEnded(bool normal, int exitCode) = 0;
};

// One embedded browser view. Its widget is created as a child of the parent
// given to IWebEngine::CreateView, which owns it; deleting the widget deletes
// the view. Main thread only.
class IWebView
{
public:
    virtual ~IWebView() = default;
    virtual QWidget* Widget() = 0;
    virtual void Navigate(const QUrl& url) = 0;
    virtual QUrl Address() const = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual bool IsLoading() const = 0;
    // Runs `script` in a world of its own beside the page's scripts; `done`
    // gets its result later, on the main thread, or never when the view goes first.
    virtual void RunScript(const QString& script, const std::function<void(const QVariant&)>& done) = 0;
};

// The module's entry: the plugin object that QPluginLoader returns.
class IWebEngine
{
public:
    virtual ~IWebEngine() = default;
    // A new view under `parent`, reporting to `listener`.
    virtual IWebView* CreateView(IWebViewListener* listener, QWidget* parent) = 0;
};

#define TESSAVIEW_WEBENGINE_IID "org.tessaview.WebEngine/1.0"
Q_DECLARE_INTERFACE(IWebEngine, TESSAVIEW_WEBENGINE_IID)
