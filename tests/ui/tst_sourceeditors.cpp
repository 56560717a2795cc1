// The data window's editor tabs: pages and their numbers, the active editor,
// close rules, word wrap, colours, the editor commands and their enabling
// rules, and the log table's two pastes into the active editor.

#include "datawindowfixture.h"
#include "mainformfixture.h"

#include "app/application.h"
#include "logcat/recordstore.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtableview.h"
#include "shell/contrast.h"
#include "tools/ui/datawindow.h"
#include "tools/ui/editview.h"
#include "tools/ui/sourceeditors.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMimeData>
#include <QClipboard>
#include <QDesktopServices>
#include <QDockWidget>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

using namespace MainFormFixture;

namespace {

bool HasCloseButton(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    const auto side =
        QTabBar::ButtonPosition(bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
    return bar->tabButton(index, side) != nullptr;
}

// Opens the given number of editor pages the way start-up and Ctrl+N do.
void OpenPages(TSourceEditors& editors, int count)
{
    for (int i = 0; i < count; ++i)
        editors.actNewSourceEditor->trigger();
}

// One line of JSON records of about `size` characters, with Korean text and
// characters beyond the BMP, whose UTF-8 and UTF-16 lengths differ.
QString OneLongLine(qsizetype size)
{
    QString line = QStringLiteral("[");
    for (int i = 0; line.size() < size; ++i)
        line += QStringLiteral("{\"id\":%1,\"name\":\"값 %1 \U0001F600\",\"tags\":[\"a\",\"b\"]},").arg(i);
    line.back() = u']';
    return line;
}

// Receives what the external browser would open.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void Open(const QUrl& url) { opened << url; }
};

} // namespace

class TestSourceEditors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void startUpAndCtrlN();
    void closingPages();
    void pageNumbersStayUnique();
    void wordWrapFollowsTheActiveEditor();
    void colourSchemes_data();
    void colourSchemes();
    void languageFollowsText_data();
    void languageFollowsText();
    void webAddress_data();
    void webAddress();
    void browserCommandsNeedText_data();
    void browserCommandsNeedText();
    void externalBrowserGetsTheAddress();
    void singleLine_data();
    void singleLine();
    void popupCommands();
    void tableToEditor();
    void longLineShownBroken();
    void longLinePastedAndTypedOver();
    void wholeTextReplacementsUndo();
    void longTextNotWrapped();

private:
    QTemporaryDir m_tmp;
};

void TestSourceEditors::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_tmp.isValid());
    QVERIFY2(FakeAdbPresent(), "TESSAVIEW_FAKEADB_DIR must name the folder of the fake bridge (set by ctest)");
    QVERIFY(UseScenario(m_tmp.filePath(QStringLiteral("scenario.txt")), OneDevice));
}

void TestSourceEditors::startUpAndCtrlN()
{
    const auto form = NewForm();
    TSourceEditors* editors = form->DataWindow()->SourceEditors();
    QTabWidget* tabs = editors->pcSource();
    // No editor before the first show; the log table then has nowhere to paste.
    QCOMPARE(tabs->count(), 0);
    QCOMPARE(form->ActiveEditView(), nullptr);

    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral(" 1 "));
    QCOMPARE(tabs->widget(0)->objectName(), QStringLiteral("TabSheet1"));
    QVERIFY(!HasCloseButton(tabs, 0));
    QVERIFY(editors->ActiveEditView());
    QVERIFY(form->ActiveEditView());
    QVERIFY(tabs->widget(0)->isAncestorOf(editors->ActiveEditView()));

    // Ctrl+N works wherever the focus is in the window.
    form->LogTable()->View()->setFocus();
    QTest::keyClick(form->LogTable()->View(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral(" 2 "));
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(HasCloseButton(tabs, 1));
    QVERIFY(tabs->widget(1)->isAncestorOf(editors->ActiveEditView()));

    // F9 puts the keyboard into the active editor, where Ctrl+N still opens a page.
    QTest::keyClick(form.get(), Qt::Key_F9);
    QVERIFY(form->DataPane()->isVisible());
    QTRY_VERIFY(editors->ActiveEditView()->hasFocus());
    QTest::keyClick(editors->ActiveEditView(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(2), QStringLiteral(" 3 "));
    QTRY_VERIFY(editors->ActiveEditView()->hasFocus());
    // Ctrl+W closes the page it is typed in; on the first page it does nothing.
    QTest::keyClick(editors->ActiveEditView(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 1);
    tabs->setCurrentIndex(0);
    QTRY_VERIFY(editors->ActiveEditView()->hasFocus());
    QTest::keyClick(editors->ActiveEditView(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(tabs->count(), 2);
    // Outside the editors the keys are not theirs.
    tabs->setCurrentIndex(1);
    form->LogTable()->View()->setFocus();
    QTest::keyClick(form->LogTable()->View(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(tabs->count(), 2);

    // The log table's paste reaches the editor that is active now.
    form->ActiveEditView()->SetTextAndHome(QStringLiteral("record text"));
    QCOMPARE(editors->ActiveEditView()->text(), QStringLiteral("record text"));
    tabs->setCurrentIndex(0);
    QVERIFY(editors->ActiveEditView()->text().isEmpty());
}

void TestSourceEditors::closingPages()
{
    TFakeDataWindowHost host;
    TSourceEditors editors(&host);
    QTabWidget* tabs = editors.pcSource();
    OpenPages(editors, 3);
    QSignalSpy changed(&editors, &TSourceEditors::ActiveEditViewChanged);

    // The first page stays, whatever asks to close it.
    QVERIFY(!editors.pcSourceCanCloseEx(0));
    QVERIFY(editors.pcSourceCanCloseEx(1));
    Q_EMIT tabs->tabCloseRequested(0);
    QCOMPARE(tabs->count(), 3);

    // Closing the active second page makes another page active, and the
    // active editor follows.
    tabs->setCurrentIndex(1);
    TEditView* closing = editors.ActiveEditView();
    QPointer<TEditView> gone(closing);
    changed.clear();
    Q_EMIT tabs->tabCloseRequested(1);
    QCOMPARE(tabs->count(), 2);
    QVERIFY(gone.isNull());
    QVERIFY(editors.ActiveEditView());
    QVERIFY(tabs->currentWidget()->isAncestorOf(editors.ActiveEditView()));
    QVERIFY(changed.count() >= 1);

    // Closing a page that is not active leaves the active editor alone.
    tabs->setCurrentIndex(0);
    TEditView* first = editors.ActiveEditView();
    Q_EMIT tabs->tabCloseRequested(1);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(editors.ActiveEditView(), first);
}

void TestSourceEditors::pageNumbersStayUnique()
{
    TFakeDataWindowHost host;
    TSourceEditors editors(&host);
    QTabWidget* tabs = editors.pcSource();
    OpenPages(editors, 3);
    // Closing " 2 " leaves two pages, so the count would name " 3 " again.
    editors.ClosePage(1);
    OpenPages(editors, 2);
    QStringList ids;
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) {
        ids << tabs->widget(i)->objectName();
        captions << tabs->tabText(i);
    }
    QCOMPARE(ids, (QStringList{"TabSheet1", "TabSheet3", "TabSheet4", "TabSheet5"}));
    QCOMPARE(captions, (QStringList{" 1 ", " 3 ", " 4 ", " 5 "}));
}

void TestSourceEditors::wordWrapFollowsTheActiveEditor()
{
    TFakeDataWindowHost host;
    host.wordWrap = true;
    TSourceEditors editors(&host);
    // The stored state reaches the template before any page exists, and new
    // pages take the template's state.
    editors.LoadSettings();
    QVERIFY(editors.EditView0()->WordWrap());
    OpenPages(editors, 2);
    TEditView* second = editors.ActiveEditView();
    QVERIFY(second->WordWrap());

    editors.chkWordWrap->setChecked(false);
    QVERIFY(!second->WordWrap());
    editors.pcSource()->setCurrentIndex(0);
    TEditView* first = editors.ActiveEditView();
    QVERIFY(first->WordWrap());
    QVERIFY(editors.chkWordWrap->isChecked());
    editors.pcSource()->setCurrentIndex(1);
    QVERIFY(!editors.chkWordWrap->isChecked());
    QVERIFY(first->WordWrap());

    editors.SaveSettings();
    QVERIFY(!host.wordWrap);
}

void TestSourceEditors::colourSchemes_data()
{
    QTest::addColumn<QString>("themeType");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("built-in look") << "Theme" << true;
    QTest::newRow("default skin") << "Office11" << false;
    QTest::newRow("skin") << "Skin" << false;
    QTest::newRow("case counts") << "theme" << false;
}

void TestSourceEditors::colourSchemes()
{
    QFETCH(QString, themeType);
    QFETCH(bool, fixed);
    TFakeDataWindowHost host;
    host.themeType = themeType;
    host.tableLook.setColor(QPalette::Text, QColor(0x10, 0x20, 0x30));
    host.tableLook.setColor(QPalette::Base, QColor(0xFE, 0xFD, 0xFC));
    host.tableLook.setColor(QPalette::AlternateBase, QColor(0xEE, 0xEE, 0xE0));
    host.tableLook.setColor(QPalette::Highlight, QColor(0x33, 0x66, 0x99));
    host.tableLook.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0x01));
    TSourceEditors editors(&host);
    OpenPages(editors, 1);
    TEditView* editor = editors.ActiveEditView();

    const TEditorColors c = editor->Colors();
    if (fixed) {
        QCOMPARE(c.currentLine, QColor(0xFA, 0xFF, 0xE6));
        QCOMPARE(c.selection, QColor(0x53, 0x6D, 0xA5));
        QCOMPARE(c.selectionText, QColor(Qt::white));
        QCOMPARE(c.gutter, QColor(0xF4, 0xF4, 0xF4));
        // The designed lavender, dark enough to read on the gutter's grey.
        QVERIFY(qAbs(c.gutterText.hue() - QColor(0x99, 0x99, 0xCC).hue()) <= 3);
        QVERIFY(Contrast::Ratio(c.gutterText, c.gutter) >= Contrast::TextRatio);
        QCOMPARE(c.background, QGuiApplication::palette().color(QPalette::Base));
    } else {
        QCOMPARE(c.text, QColor(0x10, 0x20, 0x30));
        QCOMPARE(c.background, QColor(0xFE, 0xFD, 0xFC));
        QCOMPARE(c.currentLine, QColor(0xEE, 0xEE, 0xE0));
        QCOMPARE(c.selection, QColor(0x33, 0x66, 0x99));
        QCOMPARE(c.selectionText, QColor(0xFF, 0xFF, 0x01));
        QCOMPARE(c.gutter, QColor(0xFE, 0xFD, 0xFC));
        QCOMPARE(c.gutterText, QColor(0x10, 0x20, 0x30));
    }
    // The editor itself draws with them, also after its language changed.
    editor->SetTextAndHome(QStringLiteral("{\"a\": 1}"));
    QCOMPARE(editor->Language(), EditLanguage::Json);
    auto bgr = [](const QColor& color) { return long(color.red() | color.green() << 8 | color.blue() << 16); };
    QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK), bgr(c.currentLine));
    QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, 0), bgr(c.background));
    QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_LINENUMBER),
             bgr(c.gutter));
    QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, QsciScintillaBase::STYLE_LINENUMBER),
             bgr(c.gutterText));
}

void TestSourceEditors::languageFollowsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("language");
    QTest::newRow("object") << "  \r\n{\"a\":[1]}" << int(EditLanguage::Json);
    QTest::newRow("array") << "[1,2]" << int(EditLanguage::Json);
    QTest::newRow("xml") << "\t<a x='1'/>" << int(EditLanguage::Xml);
    QTest::newRow("log line") << "resp={\"k\":1}" << int(EditLanguage::Plain);
    QTest::newRow("blank") << " \n " << int(EditLanguage::Plain);
    QTest::newRow("korean") << "가{" << int(EditLanguage::Plain);
}

void TestSourceEditors::languageFollowsText()
{
    QFETCH(QString, text);
    QFETCH(int, language);
    TFakeDataWindowHost host;
    TSourceEditors editors(&host);
    OpenPages(editors, 1);
    TEditView* editor = editors.ActiveEditView();
    editor->SetTextAndHome(text);
    QCOMPARE(int(editor->Language()), language);
    QCOMPARE(int(TEditView::LanguageOf(text)), language);
    // Typed text is followed after a pause.
    editor->SetTextAndHome(QStringLiteral("plain"));
    editor->selectAll();
    editor->replaceSelectedText(text);
    QTRY_COMPARE(int(editor->Language()), language);
}

void TestSourceEditors::webAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::newRow("no scheme") << "example.com/a?b=1" << "http://example.com/a?b=1";
    QTest::newRow("http") << "http://example.com" << "http://example.com";
    QTest::newRow("https") << "https://example.com" << "https://example.com";
    QTest::newRow("capital scheme") << "HTTP://example.com" << "http://HTTP://example.com";
    QTest::newRow("http inside") << "www.httpbin.org" << "www.httpbin.org";
    QTest::newRow("blanks and breaks") << " \r\n\texample.com \r\n" << "http://example.com";
    QTest::newRow("control characters") << "\x01" "example.com\x7f" << "http://example.com";
}

void TestSourceEditors::webAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QCOMPARE(TSourceEditors::WebAddress(text), address);
}

void TestSourceEditors::browserCommandsNeedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces and breaks") << "  \r\n \t\n" << false;
    QTest::newRow("address") << "example.com" << true;
    QTest::newRow("address after blank lines") << "\n\n  example.com" << true;
}

void TestSourceEditors::browserCommandsNeedText()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    TFakeDataWindowHost host;
    TSourceEditors editors(&host);
    // Without an editor there is nothing to open.
    QVERIFY(!editors.actOpenWeb->isEnabled());
    OpenPages(editors, 2);
    editors.ActiveEditView()->SetTextAndHome(text);
    QCOMPARE(editors.actOpenWeb->isEnabled(), enabled);
    QCOMPARE(editors.actOpenInnerWeb->isEnabled(), enabled);
    // The rule follows the editor that becomes active.
    editors.pcSource()->setCurrentIndex(0);
    QVERIFY(!editors.actOpenWeb->isEnabled());
    editors.pcSource()->setCurrentIndex(1);
    QCOMPARE(editors.actOpenWeb->isEnabled(), enabled);
}

void TestSourceEditors::externalBrowserGetsTheAddress()
{
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &sink, "Open");
    const auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); });
    TFakeDataWindowHost host;
    TSourceEditors editors(&host);
    OpenPages(editors, 1);
    editors.ActiveEditView()->SetTextAndHome(QStringLiteral("  example.com/path?q=1\r\n"));
    editors.actOpenWeb->trigger();
    QCOMPARE(sink.opened, QList<QUrl>{QUrl(QStringLiteral("http://example.com/path?q=1"))});
}

void TestSourceEditors::singleLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("three rows") << " 1\tI\t a \r\n2\tW\tb  \r\n 3\tE\tc" << "1\tI\t a2\tW\tb3\tE\tc";
    QTest::newRow("one row stays untrimmed") << "  1\tI\ta  " << "  1\tI\ta  ";
    QTest::newRow("trailing line end") << "a\r\nb\r\n" << "ab";
    QTest::newRow("LF and CR") << "a\nb\rc" << "abc";
    QTest::newRow("blank rows vanish") << "a\r\n   \r\nb" << "ab";
    QTest::newRow("empty") << "" << "";
}

void TestSourceEditors::singleLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(TSourceEditors::SingleLine(text), line);
}

void TestSourceEditors::popupCommands()
{
    TFakeDataWindowHost host;
    TSourceEditors editors(&host);
    OpenPages(editors, 1);
    TEditView* editor = editors.ActiveEditView();
    QCOMPARE(editor->PopupMenu(), editors.pmSourceEditor);
    QStringList items;
    for (QAction* item : editors.pmSourceEditor->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(items, (QStringList{"내용 삭제", "-", "붙여넣기", "내용 삭제 후 붙여넣기", "-", "외장 브라우저로 보기",
                                 "내장 브라우저로 보기"}));

    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    editor->SetTextAndHome(QStringLiteral("old\r\ntext"));
    editor->setCursorPosition(1, 4);
    editors.actSourceEditorPaste->trigger();
    QCOMPARE(editor->text(), QStringLiteral("old\r\ntextpasted"));
    editors.actSourceEditorDeleteAndPaste->trigger();
    QCOMPARE(editor->text(), QStringLiteral("pasted"));
    int line = -1;
    int index = -1;
    editor->getCursorPosition(&line, &index);
    QCOMPARE(QPoint(index, line), QPoint(0, 0));
    editors.actClearSource->trigger();
    QVERIFY(editor->text().isEmpty());
}

void TestSourceEditors::tableToEditor()
{
    const auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    TSourceEditors* editors = form->DataWindow()->SourceEditors();
    TLogTable* table = form->LogTable();

    // Both pastes sit in the table's menu, enabled only when it holds records.
    const QList<QAction*> menu = table->TableViewMenu()->actions();
    QVERIFY(menu.contains(editors->actCopyTableViewToSourceEditor));
    QVERIFY(menu.contains(editors->actCopyTableViewToSourceEditor_SingleLine));
    table->pmTableViewPopup();
    QVERIFY(!editors->actCopyTableViewToSourceEditor->isEnabled());
    QVERIFY(!editors->actCopyTableViewToSourceEditor_SingleLine->isEnabled());

    form->Store()->CreateFieldList();
    for (const char* line : {"01-15 13:45:01.123 I/First(  101): one  ", "01-15 13:45:02.123 W/Second(  102): two",
                             "01-15 13:45:03.123 E/Third(  103): three"})
        QVERIFY(form->Store()->AppendLogLine(line));
    table->pmTableViewPopup();
    QVERIFY(editors->actCopyTableViewToSourceEditor->isEnabled());
    QVERIFY(editors->actCopyTableViewToSourceEditor_SingleLine->isEnabled());

    table->View()->selectAll();
    const QString rows = table->SelectionText();
    QCOMPARE(rows.count(QStringLiteral("\r\n")), 2);
    QVERIFY(!form->DataPane()->isVisible());
    editors->actCopyTableViewToSourceEditor->trigger();
    // The pane opens, the clipboard holds the rows, the editor shows them from the top.
    QVERIFY(form->DataPane()->isVisible());
    QCOMPARE(QGuiApplication::clipboard()->text(), rows);
    TEditView* editor = editors->ActiveEditView();
    QCOMPARE(editor->text(), rows);
    QCOMPARE(editor->lines(), 3);

    editors->actCopyTableViewToSourceEditor_SingleLine->trigger();
    QCOMPARE(editor->lines(), 1);
    QCOMPARE(editor->text(), TSourceEditors::SingleLine(rows));
    QCOMPARE(editor->text().count(u'\t'), rows.count(u'\t'));
    // Each paste is one step for undo.
    editor->undo();
    QCOMPARE(editor->text(), rows);

    // Nothing selected: the editor keeps its text instead of taking an old clipboard.
    table->View()->clearSelection();
    QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
    const QString before = editor->text();
    editors->actCopyTableViewToSourceEditor->trigger();
    QCOMPARE(editor->text(), before);
}

void TestSourceEditors::longLineShownBroken()
{
    TFakeDataWindowHost host;
    host.wordWrap = true;
    TSourceEditors editors(&host);
    editors.LoadSettings();
    OpenPages(editors, 1);
    TEditView* editor = editors.ActiveEditView();
    editor->resize(600, 300);
    // ASCII up to past the first break, so that bytes and characters count alike there.
    const QString text =
        u'[' + QStringLiteral("\"ascii\",").repeated(100) + OneLongLine(3 * 1024 * 1024).mid(1);

    editor->SetTextAndHome(text);
    QVERIFY(editor->ShowsLongLines());
    // The display is short pieces, read-only, plain and unwrapped, under the notice.
    QCOMPARE(editor->lines(), int((text.size() + TEditView::LongLinePiece - 1) / TEditView::LongLinePiece));
    QCOMPARE(editor->text(0), text.left(TEditView::LongLinePiece) + u'\n');
    QVERIFY(editor->isReadOnly());
    QCOMPARE(editor->wrapMode(), QsciScintilla::WrapNone);
    QVERIFY(editor->WordWrap());
    QVERIFY(editors.chkWordWrap->isChecked());
    QCOMPARE(editor->Language(), EditLanguage::Json);
    QCOMPARE(editor->lexer(), nullptr);
    QVERIFY(editor->LongLineNotice());
    QVERIFY(!editor->LongLineNotice()->isHidden());
    QVERIFY(editor->LongLineNotice()->text().contains(QStringLiteral("편집할 수 없으며")));

    // Every reader gets the text as it was given.
    QCOMPARE(editor->text(), text);
    QCOMPARE(editor->Lines(), QStringList{text});
    QVERIFY(editors.actOpenWeb->isEnabled());
    QCOMPARE(TSourceEditors::WebAddress(editor->text()), QStringLiteral("http://") + text);

    // Copying leaves the display's breaks out: all of it, and a part across a break.
    editor->selectAll();
    editor->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    const long piece = TEditView::LongLinePiece;
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, piece - 5, piece + 1 + 5);
    editor->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(piece - 5, 10));

    // Typing into part of it is refused.
    editor->setCursorPosition(0, 3);
    QTest::keyClick(editor, Qt::Key_X);
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(editor->text(), text);

    // New text ends the state: editing, highlighting and word wrap are back.
    editor->SetTextAndHome(QStringLiteral("{\"a\": 1}"));
    QVERIFY(!editor->ShowsLongLines());
    QVERIFY(!editor->isReadOnly());
    QVERIFY(editor->LongLineNotice()->isHidden());
    QCOMPARE(editor->wrapMode(), QsciScintilla::WrapWord);
    QVERIFY(editor->lexer());
    QCOMPARE(editor->text(), QStringLiteral("{\"a\": 1}"));
    // Undo cannot bring the display back as text.
    QVERIFY(!editor->isUndoAvailable());
    QTest::keyClick(editor, Qt::Key_X);
    QCOMPARE(editor->text(), QStringLiteral("x{\"a\": 1}"));

    // Clearing ends it too; a line at the limit is shown as it is.
    editor->SetTextAndHome(text);
    editors.actClearSource->trigger();
    QVERIFY(!editor->ShowsLongLines());
    QVERIFY(!editor->isReadOnly());
    QVERIFY(editor->text().isEmpty());
    editor->SetTextAndHome(QString(TEditView::LongLineLimit, u'a'));
    QVERIFY(!editor->ShowsLongLines());
    QCOMPARE(editor->lines(), 1);

    // Without assistive technology the editor's accessible is the plain
    // widget's, not QScintilla's, which counts characters at every caret move.
    QVERIFY(!QAccessible::isActive());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->textInterface(), nullptr);

    // A NUL does not end the text, shown as it is or broken.
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    editor->SetTextAndHome(withNul);
    QCOMPARE(editor->text(), withNul);
    editor->SetTextAndHome(withNul + text);
    QVERIFY(editor->ShowsLongLines());
    QCOMPARE(editor->text(), withNul + text);
}

void TestSourceEditors::longLinePastedAndTypedOver()
{
    TFakeDataWindowHost host;
    TSourceEditors editors(&host);
    OpenPages(editors, 2);
    TEditView* editor = editors.ActiveEditView();
    const QString line = OneLongLine(TEditView::LongLineLimit * 5);

    // Ctrl+V of a long line into the middle of a text: the whole text is shown broken.
    editor->SetTextAndHome(QStringLiteral("ab\r\ncd"));
    editor->setCursorPosition(1, 1);
    QGuiApplication::clipboard()->setText(line);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(editor->ShowsLongLines());
    QCOMPARE(editor->text(), QStringLiteral("ab\r\nc") + line + u'd');

    // A paste into part of the broken display is refused; over all of it, it replaces the text.
    QGuiApplication::clipboard()->setText(QStringLiteral("short"));
    editors.actSourceEditorPaste->trigger();
    QCOMPARE(editor->text(), QStringLiteral("ab\r\nc") + line + u'd');
    editor->selectAll();
    editors.actSourceEditorPaste->trigger();
    QVERIFY(!editor->ShowsLongLines());
    QCOMPARE(editor->text(), QStringLiteral("short"));

    // Delete and paste, as the menu has it, takes a long line too.
    QGuiApplication::clipboard()->setText(line);
    editors.actSourceEditorDeleteAndPaste->trigger();
    QVERIFY(editor->ShowsLongLines());
    QCOMPARE(editor->text(), line);

    // Typing over the whole text starts a new one.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("new"));
    QVERIFY(!editor->ShowsLongLines());
    QVERIFY(editor->LongLineNotice()->isHidden());
    QCOMPARE(editor->text(), QStringLiteral("new"));
    editor->SetTextAndHome(line);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QVERIFY(!editor->ShowsLongLines());
    QVERIFY(editor->text().isEmpty());
    // Cutting all of it takes the text as it was given.
    editor->SetTextAndHome(line);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!editor->ShowsLongLines());
    QVERIFY(editor->text().isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), line);

    // Text dropped in from elsewhere, at the place it is dropped.
    editor->SetTextAndHome(QStringLiteral("xy"));
    auto* dragged = new QMimeData;
    dragged->setText(line);
    const QPoint between(int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, 1L)),
                         int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, 1L)) + 2);
    // Qt hands a drop to the widget that a drag entered.
    QDragEnterEvent enter(between, Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &enter);
    QDropEvent drop(QPointF(between), Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &drop);
    QVERIFY(editor->ShowsLongLines());
    QCOMPARE(editor->text(), u'x' + line + u'y');
    delete dragged;

    // The state belongs to the editor's own text: the other page edits as ever.
    editor->SetTextAndHome(line);
    editors.pcSource()->setCurrentIndex(0);
    TEditView* other = editors.ActiveEditView();
    QVERIFY(!other->ShowsLongLines());
    QVERIFY(!other->isReadOnly());
    // Closing the page lets its document go without harm.
    editors.ClosePage(1);
    QVERIFY(!other->ShowsLongLines());
}

// Every command that replaces the whole text is one step for Ctrl+Z and
// Ctrl+Y, a text shown broken too, and typing before it stays undoable.
void TestSourceEditors::wholeTextReplacementsUndo()
{
    TFakeDataWindowHost host;
    TSourceEditors editors(&host);
    OpenPages(editors, 1);
    TEditView* editor = editors.ActiveEditView();
    const auto undo = [editor] { QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier); };
    const auto redo = [editor] { QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier); };

    editor->SetTextAndHome(QStringLiteral("a"));
    editor->setCursorPosition(0, 1);
    QTest::keyClicks(editor, QStringLiteral("b"));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted\r\nlines"));
    editors.actSourceEditorDeleteAndPaste->trigger();
    QCOMPARE(editor->text(), QStringLiteral("pasted\r\nlines"));
    undo();
    QCOMPARE(editor->text(), QStringLiteral("ab"));
    undo();
    QCOMPARE(editor->text(), QStringLiteral("a"));
    redo();
    redo();
    QCOMPARE(editor->text(), QStringLiteral("pasted\r\nlines"));
    editors.actClearSource->trigger();
    QVERIFY(editor->text().isEmpty());
    undo();
    QCOMPARE(editor->text(), QStringLiteral("pasted\r\nlines"));

    // A paste too long to lay out, undone and redone.
    const QString line = OneLongLine(TEditView::LongLineLimit * 3);
    editor->SetTextAndHome(QStringLiteral("ab\r\ncd"));
    editor->setCursorPosition(1, 1);
    QGuiApplication::clipboard()->setText(line);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(editor->ShowsLongLines());
    undo();
    QVERIFY(!editor->ShowsLongLines());
    QVERIFY(!editor->isReadOnly());
    QCOMPARE(editor->text(), QStringLiteral("ab\r\ncd"));
    undo();
    QCOMPARE(editor->text(), QStringLiteral("ab\r\ncd"));
    redo();
    QVERIFY(editor->ShowsLongLines());
    QCOMPARE(editor->text(), QStringLiteral("ab\r\nc") + line + u'd');

    // Cut all of a broken display: undo brings back the text as it was given,
    // not the display's pieces.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    QVERIFY(editor->text().isEmpty());
    undo();
    QVERIFY(editor->ShowsLongLines());
    QCOMPARE(editor->text(), QStringLiteral("ab\r\nc") + line + u'd');

    // A new edit after an undo leaves nothing to redo.
    undo();
    QCOMPARE(editor->text(), QStringLiteral("ab\r\ncd"));
    editor->setCursorPosition(0, 0);
    QTest::keyClicks(editor, QStringLiteral("x"));
    redo();
    QCOMPARE(editor->text(), QStringLiteral("xab\r\ncd"));
    // Setting a text starts anew.
    editor->SetTextAndHome(QStringLiteral("fresh"));
    QVERIFY(!editor->CanUndo());
}

// Word wrap lays out a whole text at once: a text past the limit, set or
// pasted, goes unwrapped under a notice, and wraps again once it is short.
void TestSourceEditors::longTextNotWrapped()
{
    TFakeDataWindowHost host;
    host.wordWrap = true;
    TSourceEditors editors(&host);
    editors.LoadSettings();
    OpenPages(editors, 1);
    TEditView* editor = editors.ActiveEditView();
    const QString row = QStringLiteral("  \"key\": \"a value that a JSON text holds\",\n");
    const QString longText = row.repeated(int(TEditView::WrapLimit / row.size()) + 10);

    editor->SetTextAndHome(QStringLiteral("short"));
    QCOMPARE(editor->wrapMode(), QsciScintilla::WrapWord);
    QVERIFY(!editor->WrapHeldBack());

    editor->SetTextAndHome(longText);
    QCOMPARE(editor->wrapMode(), QsciScintilla::WrapNone);
    QVERIFY(editor->WrapHeldBack());
    QVERIFY(!editor->ShowsLongLines());
    QVERIFY(!editor->isReadOnly());
    QVERIFY(editors.chkWordWrap->isChecked());
    QVERIFY(editor->LongLineNotice() && !editor->LongLineNotice()->isHidden());
    QVERIFY(editor->LongLineNotice()->text().contains(QStringLiteral("자동 줄 바꿈")));
    QCOMPARE(editor->text(), longText);

    // Deleting most of it wraps again; a paste that makes it long again does not.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(editor->wrapMode(), QsciScintilla::WrapWord);
    QVERIFY(!editor->WrapHeldBack());
    QVERIFY(editor->LongLineNotice()->isHidden());
    QGuiApplication::clipboard()->setText(longText);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), longText);
    QCOMPARE(editor->wrapMode(), QsciScintilla::WrapNone);
    QVERIFY(editor->WrapHeldBack());

    // Switching word wrap off and on keeps to the rule.
    editors.chkWordWrap->click();
    QVERIFY(!editor->WrapHeldBack());
    QVERIFY(editor->LongLineNotice()->isHidden());
    editors.chkWordWrap->click();
    QVERIFY(editor->WrapHeldBack());
    QCOMPARE(editor->wrapMode(), QsciScintilla::WrapNone);
}

int main(int argc, char** argv)
{
    MainFormFixture::UseLargeOffscreenScreen();
    TApplication app(argc, argv);
    TestSourceEditors test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sourceeditors.moc"
