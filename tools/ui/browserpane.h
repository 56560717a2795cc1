#pragma once

#include "tools/ui/webview.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class IDataWindowHost;
class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QStackedLayout;
class TSourceEditors;

// The browser pane: back and forward, the address box, reload and clear, and
// the page's text into the active editor, over an embedded browser. The
// browser engine's module is loaded and the engine started the first time the
// pane is shown or asked to navigate, so that start-up does not pay for it.
// Main thread only; the host must outlive the pane.
class TBrowserPane : public QWidget, private IWebViewListener
{
    Q_OBJECT
public:
    TBrowserPane(IDataWindowHost* host, TSourceEditors* editors, QWidget* parent = nullptr);
    ~TBrowserPane() override;

    QAction* actWebBrowserBack = nullptr;
    QAction* actWebBrowserGoForward = nullptr;
    QAction* actReloadWebBrowser = nullptr;
    QAction* actClearWebBrowser = nullptr;
    QAction* actPasteSourceEditor = nullptr;
    QLineEdit* edtURL = nullptr;

    // The embedded browser's widget; null until the engine was started.
    QWidget* WebBrowser() const;
    // The page shown, empty before the engine was started.
    QUrl CurrentUrl() const;
    bool CanGoForward() const;
    bool IsLoading() const;
    // Why the engine could not run, in one line; empty while it works.
    QString Unavailable() const { return m_unavailable; }

    // Puts the address into the box and navigates to it as it is.
    void OpenAddress(const QString& address);
    // Navigates to the address; an empty one means a blank page.
    void Navigate(const QString& address);

    void actWebBrowserBackExecute();
    void actWebBrowserGoForwardExecute();
    void actReloadWebBrowserExecute();
    void actClearWebBrowserExecute();
    void actPasteSourceEditorExecute();
    void edtURLKeyPress();
    // Enter in the address box navigates; Ctrl+Enter runs its default button,
    // "초기화". True when the key was one of them, which then goes no further.
    bool edtURLKeyDown(const QKeyEvent& event);

Q_SIGNALS:
    // A navigation ended, well or not (for tests and the screenshot run).
    void NavigationFinished(bool ok);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    // Starts the engine and the view when they are not there yet; false when
    // the engine cannot run.
    bool EnsureBrowser();
    void WebLoadChanged(const TWebLoadResult& result) override;
    void WebUrlChanged(const QUrl& url) override;
    void WebRendererEnded(bool normal, int exitCode) override;
    void EngineFailed(const QString& reason);
    // "초기화" drawn as the address box's default button, in the pane's colours.
    void EmphasiseDefaultButton();

    IDataWindowHost* m_host;
    TSourceEditors* m_editors;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_placeholder = nullptr;
    IWebView* m_view = nullptr;
    QString m_unavailable;
    bool m_loadedOnce = false;
};
