// The browser engine module: QWebEngineView behind IWebView. The program
// loads it with QPluginLoader when the browser pane first needs it; only this
// module links Qt WebEngine.

#include "tools/ui/webengine/webengineplugin.h"

#include <QLoggingCategory>
#include <QObject>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVariant>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

TWebLoadResult LoadResult(const QWebEngineLoadingInfo& info)
{
    TWebLoadResult result;
    result.url = info.url();
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        result.status = WebLoad::Started;
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        result.status = WebLoad::Succeeded;
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        result.status = WebLoad::Stopped;
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        result.status = WebLoad::Failed;
        result.httpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
        result.errorCode = info.errorCode();
        result.errorString = info.errorString();
        break;
    }
    return result;
}

class TWebEngineView final : public QWebEngineView, public IWebView
{
public:
    TWebEngineView(IWebViewListener* listener, QWidget* parent) : QWebEngineView(parent)
    {
        QWebEnginePage* view = page();
        connect(view, &QWebEnginePage::loadingChanged, this, [listener](const QWebEngineLoadingInfo& info) {
            listener->WebLoadChanged(LoadResult(info));
        });
        connect(view, &QWebEnginePage::renderProcessTerminated, this,
                [listener](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                    listener->WebRendererEnded(status == QWebEnginePage::NormalTerminationStatus, exitCode);
                });
        connect(this, &QWebEngineView::urlChanged, this,
                [listener](const QUrl& url) { listener->WebUrlChanged(url); });
    }

    QWidget* Widget() override { return this; }
    void Navigate(const QUrl& url) override { setUrl(url); }
    QUrl Address() const override { return url(); }
    void Back() override { back(); }
    void Forward() override { forward(); }
    bool CanGoBack() const override { return history()->canGoBack(); }
    bool CanGoForward() const override { return history()->canGoForward(); }
    bool IsLoading() const override { return page()->isLoading(); }

    void RunScript(const QString& script, const std::function<void(const QVariant&)>& done) override
    {
        page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, done);
    }
};

QLoggingCategory::CategoryFilter PreviousLogFilter = nullptr;

void QuietContextLog(QLoggingCategory* category)
{
    if (PreviousLogFilter)
        PreviousLogFilter(category);
    if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0)
        category->setEnabled(QtInfoMsg, false);
}

// Runs once, before the engine's first page. The engine's usual set-up is a
// global shared OpenGL context, made when the application object is, and
// only when Qt WebEngine is linked into the program: exactly what the program
// avoids. Without that context the engine would fail (Qt 6.4 crashes), so the
// pane renders in software instead: Qt Quick's software scene graph, and
// Chromium's software compositor (it leaves out GL when Qt Quick does not use
// it). That costs nothing at start, loads no OpenGL driver, and a page of text
// needs no more.
bool PrepareEngine()
{
    if (QOpenGLContext::globalShareContext())
        return true; // a host that shares GL contexts gets the engine's usual path
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Chromium still probes the window system's OpenGL when it starts, and on
    // X11 that loads the Mesa driver (some 50 MB with its LLVM) for nothing.
    // The program itself draws no OpenGL, so the X11 integration's OpenGL,
    // which is set up on first use, is switched off before that first use.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    // Qt 6.4's engine logs the shared context's format at start, at info level,
    // without asking whether there is one: quieted, it is never looked at.
    PreviousLogFilter = QLoggingCategory::installFilter(&QuietContextLog);
    return true;
}

} // namespace

IWebView* TWebEnginePlugin::CreateView(IWebViewListener* listener, QWidget* parent)
{
    static const bool prepared = PrepareEngine();
    Q_UNUSED(prepared);
    return new TWebEngineView(listener, parent);
}
