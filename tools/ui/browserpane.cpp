/*
 * Runs the browser pane. The constructor builds the address bar and a stacked body that shows a
 * message label until EnsureBrowser loads the engine module and adds the view. The box, Enter,
 * reload and clear all go through Navigate, which starts the engine on demand. The engine reports
 * back through the IWebViewListener overrides, which emit NavigationFinished and raise alerts
 * through the host. Once EngineFailed has stored a reason, m_unavailable stays set and nothing
 * here tries to start the engine again.
 */
#include "tools/ui/browserpane.h"

#include "shell/alertmanager.h"
#include "shell/command.h"
#include "shell/glyphs.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"
#include "tools/ui/datawindowhost.h"
#include "tools/ui/editview.h"
#include "tools/ui/sourceeditors.h"
#include "tools/ui/webenginemodule.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {

// Chromium's net error for a load cut short by the next navigation.
constexpr int AbortedLoad = -3;

// The same message serves when no view exists and when the page script returns nothing.
const QString NoDocumentText = QStringLiteral("브라우저에 표시된 문서가 없습니다.");

// The page's text without markup; an XML document's root has no rendered text.
const QString PageTextScript =
    QStringLiteral("(function () { var e = document.documentElement; if (!e) return null;"
                   " return typeof e.innerText === 'string' ? e.innerText : e.textContent; })()");

// The glyph name is shared by the clear action and EmphasiseDefaultButton, which redraws it on a
// tile.
constexpr const char* ClearGlyph = "blank-page";

// A glyph on a tinted, outlined tile: the look of a default button among the
// plain glyph buttons of a box.
QIcon DefaultButtonIcon(const QIcon& glyph, const QPalette& palette)
{
    // Both sizes are drawn so the icon has a pixmap for 16- and 32-pixel requests. The pen grows
    // with the size, 1 at 16 and 2 at 32.
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap tile(size, size);
        tile.fill(Qt::transparent);
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette.color(QPalette::Highlight);
        fill.setAlpha(56);
        const qreal pen = size / 16.0;
        painter.setPen(QPen(palette.color(QPalette::Highlight), pen));
        painter.setBrush(fill);
        // The rectangle is inset by half a pen so that the stroke, which is centred on the edge,
        // stays inside the tile.
        const QRectF edge = QRectF(tile.rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        painter.drawRoundedRect(edge, 3 * pen, 3 * pen);
        // The glyph sits 2 pixels in on the 16 tile and 4 on the 32 tile, clear of the outline.
        const int inset = size / 8;
        glyph.paint(&painter, tile.rect().adjusted(inset, inset, -inset, -inset));
        // The painter is finished before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(tile);
    }
    return icon;
}

// Because the button takes the action as its default action, its text, icon, enabled state and
// triggering all follow that action.
QToolButton* TextButton(QAction* action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(16, 16));
    return button;
}

// Chromium refuses to start its sandbox as root; a root session (containers,
// build machines) still gets a working pane.
void AllowEngineAsRoot()
{
#ifdef Q_OS_LINUX
    // The variable is set only when the user has chosen no sandbox setting of their own. It must
    // be set before the engine starts, which is why EnsureBrowser calls this before loading the
    // module.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") &&
        !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

} // namespace

TBrowserPane::TBrowserPane(IDataWindowHost* host, TSourceEditors* editors, QWidget* parent)
    : QWidget(parent), m_host(host), m_editors(editors)
{
    setObjectName(QStringLiteral("BrowserPane"));
    // The actions must exist first, because the buttons and the box's trailing actions below are
    // built from them and EmphasiseDefaultButton reads actClearWebBrowser.
    CreateActions();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BrowserBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(4);
    row->addWidget(TextButton(actWebBrowserBack, bar));
    row->addWidget(TextButton(actWebBrowserGoForward, bar));
    edtURL = new QLineEdit(bar);
    edtURL->setObjectName(QStringLiteral("edtURL"));
    // This lifts QLineEdit's default limit of 32767 characters, so long addresses are not cut.
    edtURL->setMaxLength(std::numeric_limits<int>::max());
    edtURL->setPlaceholderText(QStringLiteral("주소를 입력하세요."));
    edtURL->addAction(actReloadWebBrowser, QLineEdit::TrailingPosition);
    edtURL->addAction(actClearWebBrowser, QLineEdit::TrailingPosition);
    // The filter sends Enter and Ctrl+Enter to edtURLKeyDown.
    edtURL->installEventFilter(this);
    EmphasiseDefaultButton();
    row->addWidget(edtURL, 1);
    row->addWidget(TextButton(actPasteSourceEditor, bar));
    layout->addWidget(bar);

    auto* body = new QWidget(this);
    // The stack starts with only the placeholder; EnsureBrowser adds the view later, and
    // EngineFailed switches back.
    m_stack = new QStackedLayout(body);
    m_placeholder = new QLabel(body);
    m_placeholder->setObjectName(QStringLiteral("BrowserMessage"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setAutoFillBackground(true);
    m_placeholder->setBackgroundRole(QPalette::Base);
    // The quiet grey of hint texts, which every look keeps readable on the page.
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_stack->addWidget(m_placeholder);
    layout->addWidget(body, 1);
}

TBrowserPane::~TBrowserPane()
{
    // The view reports to this pane up to its end: it goes while the pane is whole.
    if (m_view)
        delete m_view->Widget();
}

QWidget* TBrowserPane::WebBrowser() const
{
    return m_view ? m_view->Widget() : nullptr;
}

QUrl TBrowserPane::CurrentUrl() const
{
    return m_view ? m_view->Address() : QUrl();
}

bool TBrowserPane::CanGoForward() const
{
    return m_view && m_view->CanGoForward();
}

bool TBrowserPane::IsLoading() const
{
    return m_view && m_view->IsLoading();
}

void TBrowserPane::CreateActions()
{
    actWebBrowserBack = CreateCommand(this, "actWebBrowserBack", QStringLiteral("뒤로"), {}, "back");
    connect(actWebBrowserBack, &QAction::triggered, this, &TBrowserPane::actWebBrowserBackExecute);
    actWebBrowserGoForward =
        CreateCommand(this, "actWebBrowserGoForward", QStringLiteral("앞으로"), {}, "forward");
    connect(actWebBrowserGoForward, &QAction::triggered, this, &TBrowserPane::actWebBrowserGoForwardExecute);
    actReloadWebBrowser = CreateCommand(this, "actReloadWebBrowser", QStringLiteral("다시읽기"),
                                        QStringLiteral("다시읽기"), "refresh");
    connect(actReloadWebBrowser, &QAction::triggered, this, &TBrowserPane::actReloadWebBrowserExecute);
    actClearWebBrowser = CreateCommand(this, "actClearWebBrowser", QStringLiteral("초기화"),
                                       QStringLiteral("초기화 (Ctrl+Enter)"), ClearGlyph);
    connect(actClearWebBrowser, &QAction::triggered, this, &TBrowserPane::actClearWebBrowserExecute);
    actPasteSourceEditor = CreateCommand(this, "actPasteSourceEditor",
                                         QStringLiteral("결과값 에디터에 붙여넣기"), {}, "paste-editor");
    connect(actPasteSourceEditor, &QAction::triggered, this, &TBrowserPane::actPasteSourceEditorExecute);
}

void TBrowserPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // No start is scheduled once the view exists or the engine has failed. Repeated shows before
    // that each schedule one, and EnsureBrowser returns at once on the repeats.
    if (!m_view && m_unavailable.isEmpty()) {
        // Let the pane paint first; the engine takes a moment to start.
        QTimer::singleShot(0, this, [this] {
            // If the pane was hidden again before the timer ran, the start waits for the next show
            // or navigation.
            if (isVisible())
                EnsureBrowser();
        });
    }
}

void TBrowserPane::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The icon is baked from pixmaps, so a palette change must redraw the tile in the new
    // highlight colour.
    if (event->type() == QEvent::PaletteChange)
        EmphasiseDefaultButton();
}

void TBrowserPane::EmphasiseDefaultButton()
{
    actClearWebBrowser->setIcon(DefaultButtonIcon(TGlyphs::Icon(QString::fromLatin1(ClearGlyph)), palette()));
}

bool TBrowserPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edtURL)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Enter, with Ctrl or not, belongs to the box, not to a window shortcut.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key to the box as a KeyPress rather than
        // fire a window shortcut; that KeyPress is handled below.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    // Returning true keeps the line edit from also handling the Enter key it consumed.
    if (event->type() == QEvent::KeyPress && edtURLKeyDown(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TBrowserPane::edtURLKeyDown(const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return false;
    // Any combination that includes Ctrl, Ctrl+Shift+Enter for example, counts as Ctrl+Enter.
    if (event.modifiers() & Qt::ControlModifier)
        actClearWebBrowser->trigger();
    else
        edtURLKeyPress();
    return true;
}

bool TBrowserPane::EnsureBrowser()
{
    if (m_view)
        return true;
    // A failure is final: no later call retries the load.
    if (!m_unavailable.isEmpty())
        return false;
    TRACE_SCOPE("EnsureBrowser");
    // The cursor object is kept in a named local so that it lasts until the function returns.
    const auto wait = TWaitCursor::Show();
    AllowEngineAsRoot();
    const TWebEngineModule::TResult module = TWebEngineModule::Load();
    if (!module.engine) {
        EngineFailed(QStringLiteral("내장 브라우저를 불러올 수 없습니다: ") + module.error);
        return false;
    }
    m_view = module.engine->CreateView(this, this);
    QWidget* view = m_view->Widget();
    view->setObjectName(QStringLiteral("WebBrowser"));
    m_stack->addWidget(view);
    // From here a non-null m_view is what every accessor and action checks.
    m_stack->setCurrentWidget(view);
    return true;
}

void TBrowserPane::WebRendererEnded(bool normal, int exitCode)
{
    if (normal)
        return;
    // A crash before any load has ended is taken as the engine being unable to run, which disables
    // the pane. After a load has ended, a crash only raises an alert and the view stays.
    if (!m_loadedOnce) {
        EngineFailed(QStringLiteral("내장 브라우저를 시작할 수 없습니다 (종료 코드 %1).").arg(exitCode));
        return;
    }
    m_host->ShowAlert(QStringLiteral("오류"),
                      TAlertManager::ErrorText(QStringLiteral("브라우저가 비정상 종료되었습니다.")));
    Q_EMIT NavigationFinished(false);
}

// The box is not updated while it has focus, so the user's typing is not overwritten.
void TBrowserPane::WebUrlChanged(const QUrl& url)
{
    // Links followed in the page show their address; a blank page keeps the box as it is.
    if (url.isValid() && url.scheme() != QLatin1String("about") && !edtURL->hasFocus())
        edtURL->setText(url.toString());
}

void TBrowserPane::EngineFailed(const QString& reason)
{
    // The reason is stored first so that EnsureBrowser, reached from any later call, returns false
    // at once.
    m_unavailable = reason;
    m_placeholder->setText(reason);
    m_stack->setCurrentWidget(m_placeholder);
    if (m_view) {
        QWidget* view = m_view->Widget();
        // m_view is cleared before the widget is deleted from the event loop, so no accessor or
        // action reaches the view in between.
        m_view = nullptr;
        view->hide();
        view->deleteLater();
    }
    Q_EMIT NavigationFinished(false);
}

void TBrowserPane::WebLoadChanged(const TWebLoadResult& result)
{
    switch (result.status) {
    case WebLoad::Started:
        return;
    case WebLoad::Succeeded:
        m_loadedOnce = true;
        Q_EMIT NavigationFinished(true);
        return;
    // A stop counts as a load that ended, for WebRendererEnded, but not as a success.
    case WebLoad::Stopped:
        m_loadedOnce = true;
        Q_EMIT NavigationFinished(false);
        return;
    case WebLoad::Failed:
        break;
    }
    // Only the Failed case reaches this point.
    m_loadedOnce = true;
    // A server's error page is a page like any other, and a load replaced by
    // the next one is no error.
    if (result.httpStatus) {
        Q_EMIT NavigationFinished(true);
        return;
    }
    // An aborted load gets no alert, but it still ends with a false NavigationFinished.
    if (result.errorCode != AbortedLoad)
        m_host->ShowAlert(QStringLiteral("오류"),
                          TAlertManager::ErrorText(result.errorString + QStringLiteral(" (") +
                                                   result.url.toString() + QLatin1Char(')')));
    Q_EMIT NavigationFinished(false);
}

void TBrowserPane::OpenAddress(const QString& address)
{
    TRACE_SCOPE("OpenAddress");
    edtURL->setText(address);
    Navigate(address);
}

void TBrowserPane::Navigate(const QString& address)
{
    if (!EnsureBrowser())
        return;
    // Whitespace alone gives a blank page. Other text goes through QUrl::fromUserInput, so a bare
    // host name gets http and a local path becomes a file URL.
    const QUrl url =
        address.trimmed().isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromUserInput(address);
    if (!url.isValid()) {
        m_host->ShowAlert(QStringLiteral("오류"),
                          TAlertManager::ErrorText(QStringLiteral("주소가 올바르지 않습니다: ") + address));
        return;
    }
    m_view->Navigate(url);
}

void TBrowserPane::edtURLKeyPress()
{
    TRACE_SCOPE("edtURLKeyPress");
    Navigate(edtURL->text());
}

void TBrowserPane::actReloadWebBrowserExecute()
{
    TRACE_SCOPE("actReloadWebBrowserExecute");
    // Reload runs the box's text again rather than reloading the view, so an edited address is
    // what loads.
    Navigate(edtURL->text());
}

void TBrowserPane::actClearWebBrowserExecute()
{
    TRACE_SCOPE("actClearWebBrowserExecute");
    // The box is emptied first, so the blank page's address change leaves it empty.
    edtURL->clear();
    Navigate(QString());
}

void TBrowserPane::actWebBrowserBackExecute()
{
    TRACE_SCOPE("actWebBrowserBackExecute");
    // Without history there is nowhere to go, and nothing to say.
    if (m_view)
        m_view->Back();
}

void TBrowserPane::actWebBrowserGoForwardExecute()
{
    TRACE_SCOPE("actWebBrowserGoForwardExecute");
    if (m_view)
        m_view->Forward();
}

void TBrowserPane::actPasteSourceEditorExecute()
{
    TRACE_SCOPE("actPasteSourceEditorExecute");
    // With no active editor there is nowhere to paste, and nothing is said.
    TEditView* editor = m_editors ? m_editors->ActiveEditView() : nullptr;
    if (!editor)
        return;
    if (!m_view) {
        m_host->ShowAlert(QStringLiteral("오류"), TAlertManager::ErrorText(NoDocumentText));
        return;
    }
    // The text comes back later; the editor or the pane may be gone by then.
    QPointer<TEditView> target(editor);
    QPointer<TBrowserPane> self(this);
    // The result arrives later through the callback, after this function has returned.
    m_view->RunScript(PageTextScript, [self, target](const QVariant& result) {
        if (!self)
            return;
        // The script yields null when the document has no root element, as with a blank page.
        if (result.isNull() || !result.isValid()) {
            self->m_host->ShowAlert(QStringLiteral("오류"), TAlertManager::ErrorText(NoDocumentText));
            return;
        }
        // A page's text can be megabytes: a second's work.
        const auto wait = TWaitCursor::Show();
        if (target)
            target->ReplaceText(result.toString());
    });
}
