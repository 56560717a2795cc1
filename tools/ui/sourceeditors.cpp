/*
 * Builds and runs the data window's area of source editors: a button row, a tab widget of editor
 * pages, and a hidden template editor whose look every new page copies. CreateActions must run
 * before BuildArea, which puts the actions on buttons, parents the popup menu to the area and
 * wires the tab signals. pcSourceChange keeps FActiveEditView, the focus proxy, the word-wrap box
 * and the textChanged forwarding in step with the current tab, and the commands act on
 * FActiveEditView. The host supplies theme, visibility, table copying and the stored word-wrap
 * state. The page at index 0 can never be closed.
 */
#include "tools/ui/sourceeditors.h"

#include "shell/command.h"
#include "shell/glyphs.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"
#include "tools/ui/browserpane.h"
#include "tools/ui/datawindowhost.h"
#include "tools/ui/editview.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr const char* PageGlyph = "editor";

// Codes up to 32 cover space and the C0 controls; isSpace and Other_Control add the other Unicode
// spaces and controls, such as DEL.
bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 32 || c.isSpace() || c.category() == QChar::Other_Control;
}

// Only the ends are cut and inner characters stay, so " \tab\n" gives "ab". An all-blank text
// gives an empty string, because the second loop stops at from.
QString TrimBlankAndControl(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && IsBlankOrControl(text.at(from)))
        ++from;
    while (to > from && IsBlankOrControl(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// When the action's tooltip is empty or only repeats its text, the text is set as the button's own
// tooltip, so hovering still names the command.
QToolButton* GlyphButton(QAction* action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(16, 16));
    if (action->toolTip().isEmpty() || action->toolTip() == action->text())
        button->setToolTip(action->text());
    return button;
}

} // namespace

// The actions come first because BuildArea puts them on buttons and gives their menu the area as
// parent.
TSourceEditors::TSourceEditors(IDataWindowHost* host, QObject* parent) : QObject(parent), m_host(host)
{
    CreateActions();
    m_widget = BuildArea();
}

// The area is deleted here only while nothing owns it. Once the host has placed it, its parent
// deletes it, and the QPointer is null if that has already happened.
TSourceEditors::~TSourceEditors()
{
    if (m_widget && !m_widget->parent())
        delete m_widget.data();
}

void TSourceEditors::CreateActions()
{
    actNewSourceEditor = CreateCommand(this, "actNewSourceEditor", QStringLiteral("새 에디터"), {}, "new-editor",
                                       QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(actNewSourceEditor, &QAction::triggered, this, &TSourceEditors::actNewSourceEditorExecute);

    actClearSource = CreateCommand(this, "actClearSource", QStringLiteral("내용 삭제"));
    connect(actClearSource, &QAction::triggered, this, &TSourceEditors::actClearSourceExecute);
    actSourceEditorPaste = CreateCommand(this, "actSourceEditorPaste", QStringLiteral("붙여넣기"));
    connect(actSourceEditorPaste, &QAction::triggered, this, &TSourceEditors::actSourceEditorPasteExecute);
    actSourceEditorDeleteAndPaste =
        CreateCommand(this, "actSourceEditorDeleteAndPaste", QStringLiteral("내용 삭제 후 붙여넣기"));
    connect(actSourceEditorDeleteAndPaste, &QAction::triggered, this,
            &TSourceEditors::actSourceEditorDeleteAndPasteExecute);

    actOpenWeb = CreateCommand(this, "actOpenWeb", QStringLiteral("외장 브라우저로 보기"), {}, "web-external");
    connect(actOpenWeb, &QAction::triggered, this, &TSourceEditors::actOpenWebExecute);
    actOpenInnerWeb = CreateCommand(this, "actOpenInnerWeb", QStringLiteral("내장 브라우저로 보기"), {}, "browser");
    connect(actOpenInnerWeb, &QAction::triggered, this, &TSourceEditors::actOpenInnerWebExecute);

    actCopyTableViewToSourceEditor =
        CreateCommand(this, "actCopyTableViewToSourceEditor", QStringLiteral("에디터의 붙여넣기"));
    connect(actCopyTableViewToSourceEditor, &QAction::triggered, this,
            &TSourceEditors::actCopyTableViewToSourceEditorExecute);
    actCopyTableViewToSourceEditor_SingleLine = CreateCommand(
        this, "actCopyTableViewToSourceEditor_SingleLine", QStringLiteral("에디터의 싱글라인으로 붙여넣기"));
    connect(actCopyTableViewToSourceEditor_SingleLine, &QAction::triggered, this,
            &TSourceEditors::actCopyTableViewToSourceEditor_SingleLineExecute);

    m_closeEditor = CreateCommand(this, "CloseSourceEditor", QStringLiteral("에디터 닫기"),
                                  QStringLiteral("현재 에디터 탭을 닫습니다."), nullptr,
                                  QKeySequence(Qt::CTRL | Qt::Key_W));
    // Only where the editors are: elsewhere in the window the keys are not theirs.
    m_closeEditor->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Closes whatever page is current; ClosePage refuses index 0, and it refuses the -1 that
    // currentIndex gives when there are no pages.
    connect(m_closeEditor, &QAction::triggered, this, [this] { ClosePage(m_pcSource->currentIndex()); });

    // Created without a parent; BuildArea makes the area its parent.
    pmSourceEditor = new QMenu;
    pmSourceEditor->setObjectName(QStringLiteral("pmSourceEditor"));
    pmSourceEditor->addAction(actClearSource);
    pmSourceEditor->addSeparator();
    pmSourceEditor->addAction(actSourceEditorPaste);
    pmSourceEditor->addAction(actSourceEditorDeleteAndPaste);
    pmSourceEditor->addSeparator();
    pmSourceEditor->addAction(actOpenWeb);
    pmSourceEditor->addAction(actOpenInnerWeb);
    // The web commands are rechecked before the menu opens and whenever the active text changes,
    // so they are enabled only while there is visible text.
    connect(pmSourceEditor, &QMenu::aboutToShow, this, &TSourceEditors::actOpenWebUpdate);
    connect(this, &TSourceEditors::ActiveTextChanged, this, &TSourceEditors::actOpenWebUpdate);
    // Sets their first state; with no active editor yet, both start disabled.
    actOpenWebUpdate();
}

QWidget* TSourceEditors::BuildArea()
{
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("dxLayoutGroupSourceHeight"));
    // The menu lives as long as the area that shows it.
    pmSourceEditor->setParent(area, pmSourceEditor->windowFlags());
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 2, 4, 0);
    row->setSpacing(2);
    row->addWidget(GlyphButton(actNewSourceEditor, area));
    auto* separator = new QFrame(area);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setFixedHeight(18);
    row->addWidget(separator);
    row->addWidget(GlyphButton(actOpenWeb, area));
    row->addWidget(GlyphButton(actOpenInnerWeb, area));
    row->addStretch(1);
    chkWordWrap = new QCheckBox(QStringLiteral("자동 줄 바꿈"), area);
    chkWordWrap->setObjectName(QStringLiteral("chkWordWrap"));
    chkWordWrap->setToolTip(QStringLiteral("문자열이 너무 긴경우 줄바꿈해서 보여줍니다."));
    connect(chkWordWrap, &QCheckBox::toggled, this, &TSourceEditors::chkWordWrapPropertiesChange);
    row->addWidget(chkWordWrap);
    layout->addLayout(row);

    m_pcSource = new QTabWidget(area);
    m_pcSource->setObjectName(QStringLiteral("pcSource"));
    m_pcSource->setDocumentMode(true);
    m_pcSource->setTabsClosable(true);
    m_pcSource->setUsesScrollButtons(true);
    m_pcSource->setIconSize(QSize(16, 16));
    // Captions are never elided; the scroll buttons and the list in the corner reach the tabs that
    // do not fit.
    m_pcSource->tabBar()->setElideMode(Qt::ElideNone);
    // The list is filled afresh each time it opens, so it names the pages open at that moment and
    // checks the current one.
    auto* list = new QToolButton(m_pcSource);
    list->setObjectName(QStringLiteral("pcSourceTabList"));
    list->setArrowType(Qt::DownArrow);
    list->setAutoRaise(true);
    list->setPopupMode(QToolButton::InstantPopup);
    list->setToolTip(QStringLiteral("탭 목록"));
    auto* listMenu = new QMenu(list);
    list->setMenu(listMenu);
    connect(listMenu, &QMenu::aboutToShow, this, [this, listMenu] { FillTabList(listMenu); });
    m_pcSource->setCornerWidget(list, Qt::TopRightCorner);
    // Added to the area so that, with its WidgetWithChildrenShortcut context, Ctrl+W fires only
    // while focus is inside the area.
    area->addAction(m_closeEditor);
    connect(m_pcSource, &QTabWidget::currentChanged, this, &TSourceEditors::pcSourceChange);
    connect(m_pcSource, &QTabWidget::tabCloseRequested, this, &TSourceEditors::ClosePage);
    layout->addWidget(m_pcSource, 1);

    // The template editor is not a page: it is never shown, only copied.
    m_editView0 = new TEditView(area);
    m_editView0->setObjectName(QStringLiteral("EditView0"));
    // New pages copy their popup menu from the template through CopyViewFrom, so every editor
    // opens this menu.
    m_editView0->SetPopupMenu(pmSourceEditor);
    m_editView0->hide();
    return area;
}

void TSourceEditors::FillTabList(QMenu* menu)
{
    menu->clear();
    for (int i = 0; i < m_pcSource->count(); ++i) {
        QAction* item = menu->addAction(m_pcSource->tabIcon(i), m_pcSource->tabText(i).trimmed());
        item->setCheckable(true);
        item->setChecked(i == m_pcSource->currentIndex());
        // Each entry keeps the index it had when filled; the count check skips an index that no
        // longer exists when the entry is picked.
        connect(item, &QAction::triggered, m_pcSource, [this, i] {
            if (i < m_pcSource->count())
                m_pcSource->setCurrentIndex(i);
        });
    }
}

// Returns the current page's editor and records it as active. With no page, or a page without an
// editor, it returns null and leaves FActiveEditView unchanged.
TEditView* TSourceEditors::GetActiveEditView()
{
    QWidget* page = m_pcSource->currentWidget();
    TEditView* editor = page ? page->findChild<TEditView*>() : nullptr;
    if (editor)
        FActiveEditView = editor;
    return editor;
}

QWidget* TSourceEditors::CreateTabSheet(const QString& caption, const QString& identifier, const char* glyph)
{
    auto* page = new QWidget;
    page->setObjectName(identifier);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The caption gets a space on each side; FillTabList trims it off again for the list.
    m_pcSource->addTab(page, TGlyphs::Icon(QString::fromLatin1(glyph)),
                       QLatin1Char(' ') + caption + QLatin1Char(' '));
    return page;
}

TEditView* TSourceEditors::CreateEditView(QWidget* page)
{
    auto* editor = new TEditView(page);
    // Editors are named after their page by cutting the length of "TabSheet" from the page's name,
    // so TabSheet3 gives EditView3.
    editor->setObjectName(QStringLiteral("EditView") + page->objectName().mid(int(qstrlen("TabSheet"))));
    page->layout()->addWidget(editor);
    return editor;
}

void TSourceEditors::actNewSourceEditorExecute()
{
    TRACE_SCOPE("actNewSourceEditorExecute");
    // The template counts as a page, so the first editor is number 1. After a
    // page in the middle was closed the count can name a page still open;
    // then the next free number is taken.
    int n = m_pcSource->count() + 1;
    // A number is taken when an open page has that object name. Example: with pages 1, 2 and 3 and
    // page 2 closed, the count is 2, so n starts at 3; 3 is taken, and the new page becomes 4.
    auto taken = [this](int number) {
        const QString id = QStringLiteral("TabSheet%1").arg(number);
        for (int i = 0; i < m_pcSource->count(); ++i)
            if (m_pcSource->widget(i)->objectName() == id)
                return true;
        return false;
    };
    while (taken(n))
        ++n;

    // Adding the page may make it current on its own (the first one); the
    // page-change steps must then find its editor in place.
    const QSignalBlocker quiet(m_pcSource);
    QWidget* page = CreateTabSheet(QString::number(n), QStringLiteral("TabSheet%1").arg(n), PageGlyph);
    TEditView* editor = CreateEditView(page);
    editor->CopyViewFrom(*m_editView0);
    // Unlike the template, a page switches between JSON, XML and plain to follow its text.
    editor->SetLanguageFollowsText(true);
    const int index = m_pcSource->indexOf(page);
    // The page at index 0 can never close, so its close button is taken off the bar first and
    // deleted later.
    if (!pcSourceCanCloseEx(index)) {
        QTabBar* bar = m_pcSource->tabBar();
        const auto side = QTabBar::ButtonPosition(
            bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
        if (QWidget* close = bar->tabButton(index, side)) {
            bar->setTabButton(index, side, nullptr);
            close->deleteLater();
        }
    }
    // The tab widget's signals are blocked here, so currentChanged does not fire and the
    // page-change steps run by hand.
    m_pcSource->setCurrentIndex(index);
    pcSourceChange();
    FActiveEditView = editor;
}

void TSourceEditors::pcSourceChange()
{
    TRACE_SCOPE("pcSourceChange");
    // Clearing first lets GetActiveEditView's result, or null when the current page has no editor,
    // become the active editor; otherwise the old editor would stay active.
    TEditView* previous = FActiveEditView;
    FActiveEditView = nullptr;
    GetActiveEditView();
    // The textChanged forwarding moves only when the editor changes, so one editor's changes never
    // reach ActiveTextChanged twice.
    if (previous != FActiveEditView) {
        disconnect(m_activeText);
        if (FActiveEditView)
            m_activeText = connect(FActiveEditView, &TEditView::textChanged, this, &TSourceEditors::ActiveTextChanged);
    }
    // Focusing the area (the data window's command does) focuses the active editor.
    m_widget->setFocusProxy(FActiveEditView);
    if (TEditView* editor = FActiveEditView) {
        // Colours are applied on each page change, so a page picks up a theme or table look that
        // changed while it was hidden.
        editor->SetColors(EditorColors(m_host->ThemeType(), m_host->TableLook()));
        {
            // The box shows the editor's state; nothing to apply back.
            const QSignalBlocker quiet(chkWordWrap);
            chkWordWrap->setChecked(editor->WordWrap());
        }
        // Focus is not taken while the form is being created or while the data window is hidden.
        if (!m_host->FormCreating() && m_host->DataWindowVisible())
            editor->setFocus();
    }
    // The signals go last, once the active editor, the focus proxy and the word-wrap box are
    // already in place for their listeners.
    if (previous != FActiveEditView) {
        Q_EMIT ActiveEditViewChanged();
        Q_EMIT ActiveTextChanged();
    }
}

bool TSourceEditors::pcSourceCanCloseEx(int index) const
{
    // Refuses index 0 and anything outside the tab range, such as the -1 for no current page.
    return index > 0 && index < m_pcSource->count();
}

void TSourceEditors::ClosePage(int index)
{
    TRACE_SCOPE("ClosePage");
    if (!pcSourceCanCloseEx(index))
        return;
    QWidget* page = m_pcSource->widget(index);
    // Removing the page activates another one and runs the page-change steps.
    m_pcSource->removeTab(index);
    // If the active editor still lies inside the removed page, the page-change steps run again, so
    // nothing points into the page once it is deleted.
    if (page->isAncestorOf(FActiveEditView))
        pcSourceChange();
    // removeTab only takes the page out of the tab widget, so the page and its editor are deleted
    // here.
    delete page;
}

void TSourceEditors::actClearSourceExecute()
{
    TRACE_SCOPE("actClearSourceExecute");
    // Clearing goes through ReplaceText, so undo brings the text back.
    if (TEditView* editor = FActiveEditView)
        editor->ReplaceText(QString());
}

void TSourceEditors::actSourceEditorPasteExecute()
{
    TRACE_SCOPE("actSourceEditorPasteExecute");
    const auto wait = TWaitCursor::Show();
    if (TEditView* editor = FActiveEditView) {
        // The editor does not repaint until paste has put the new text in place.
        TPaintFreeze freeze(editor);
        editor->paste();
    }
}

void TSourceEditors::actSourceEditorDeleteAndPasteExecute()
{
    TRACE_SCOPE("actSourceEditorDeleteAndPasteExecute");
    const auto wait = TWaitCursor::Show();
    // One step for undo: the text goes and the clipboard's comes in its place.
    if (TEditView* editor = FActiveEditView)
        editor->ReplaceText(QGuiApplication::clipboard()->text());
}

QString TSourceEditors::WebAddress(const QString& editorText)
{
    QString address = TrimBlankAndControl(editorText);
    if (!address.contains(QLatin1String("http")))
        address.prepend(QLatin1String("http://"));
    return address;
}

QString TSourceEditors::SingleLine(const QString& text)
{
    // Any of the three line ends splits the text. Each piece is trimmed at both ends and the
    // pieces are joined with nothing between, so "a \r\n b" gives "ab". A one-line text comes back
    // as it is, untrimmed.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineEnd);
    if (lines.size() < 2)
        return text;
    QString line;
    for (const QString& piece : lines)
        line += TrimBlankAndControl(piece);
    return line;
}

void TSourceEditors::actOpenWebUpdate()
{
    // HasVisibleText stops at the first character above 32, so this stays cheap even on a long
    // text.
    const bool on = FActiveEditView && FActiveEditView->HasVisibleText();
    actOpenWeb->setEnabled(on);
    actOpenInnerWeb->setEnabled(on);
}

void TSourceEditors::actOpenWebExecute()
{
    TRACE_SCOPE("actOpenWebExecute");
    if (!FActiveEditView)
        return;
    // Whatever the shell makes of it; the result is not checked.
    QDesktopServices::openUrl(QUrl(WebAddress(FActiveEditView->text())));
}

void TSourceEditors::actOpenInnerWebExecute()
{
    TRACE_SCOPE("actOpenInnerWebExecute");
    // With no browser pane set, the command does nothing.
    if (!FActiveEditView || !m_browser)
        return;
    const QString address = WebAddress(FActiveEditView->text());
    m_host->ShowBrowserPane();
    m_browser->OpenAddress(address);
}

void TSourceEditors::actCopyTableViewToSourceEditorExecute()
{
    TRACE_SCOPE("actCopyTableViewToSourceEditorExecute");
    PasteTableSelection(false);
}

void TSourceEditors::actCopyTableViewToSourceEditor_SingleLineExecute()
{
    TRACE_SCOPE("actCopyTableViewToSourceEditor_SingleLineExecute");
    PasteTableSelection(true);
}

void TSourceEditors::PasteTableSelection(bool singleLine)
{
    const auto wait = TWaitCursor::Show();
    // The data window is made visible before its table selection is copied.
    if (!m_host->DataWindowVisible())
        m_host->ShowDataWindow();
    const QString text = m_host->CopyTableSelection();
    // Nothing selected: the editor keeps its text rather than take whatever
    // the clipboard held before.
    if (text.isEmpty())
        return;
    // One undo step; the single-line form joins the lines as SingleLine does.
    if (TEditView* editor = FActiveEditView)
        editor->ReplaceText(singleLine ? SingleLine(text) : text);
}

void TSourceEditors::chkWordWrapPropertiesChange()
{
    TRACE_SCOPE("chkWordWrapPropertiesChange");
    const auto wait = TWaitCursor::Show();
    // Waiting events are handled before the editor rewraps.
    ProcessPendingMessages();
    // With no page yet, the template takes the state, and later pages copy it through
    // CopyViewFrom.
    TEditView* editor = FActiveEditView ? FActiveEditView : m_editView0;
    editor->SetWordWrap(chkWordWrap->isChecked());
}

void TSourceEditors::LoadSettings()
{
    // Before any editor exists the box applies to the template, also when it
    // already shows the stored state.
    const bool on = m_host->WordWrapChecked();
    // setChecked emits toggled only on a change, so when the box already matches, the handler is
    // called directly.
    if (chkWordWrap->isChecked() != on)
        chkWordWrap->setChecked(on);
    else
        chkWordWrapPropertiesChange();
}

void TSourceEditors::SaveSettings()
{
    // Stores the box's state, which follows the active editor's wrap because pcSourceChange sets
    // it on each page change.
    m_host->SetWordWrapChecked(chkWordWrap->isChecked());
}
