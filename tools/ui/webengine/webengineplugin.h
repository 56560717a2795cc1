#pragma once

#include "tools/ui/webview.h"

#include <QObject>

// The browser engine module's plugin object: makes QWebEngineView-based views.
class TWebEnginePlugin : public QObject, public IWebEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TESSAVIEW_WEBENGINE_IID)
    Q_INTERFACES(IWebEngine)
public:
    IWebView* CreateView(IWebViewListener* listener, QWidget* parent) override;
};
