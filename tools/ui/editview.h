#pragma once

#include "tools/longlines.h"
#include "tools/ui/editorcolors.h"
#include "tools/ui/lexerscheme.h"

#include <Qsci/qscidocument.h>
#include <Qsci/qsciscintilla.h>

#include <QMenu>
#include <QPointer>

#include <initializer_list>
#include <memory>
#include <vector>

class QLabel;
class QTimer;
class QsciLexer;

// A text editor of the data window: UTF-8 document, line-number gutter, tab
// width 4, current-line highlighting, auto-indent, scroll bars only when
// needed, the program's face at 12 pixels, and an optional popup menu that a
// right click opens after moving the caret there. Main thread only.
//
// Scintilla lays out a line in one piece, up to a second for every megabyte.
// A text with a line longer than LongLineLimit is therefore shown with its
// long lines broken into pieces of LongLinePiece characters, read-only and
// without highlighting or word wrap, under a notice. text(), copying and
// pasting work on the text as it was given. Setting or pasting other text,
// clearing, or typing over the whole text ends that state. Word wrap lays out
// the whole text at once: a text longer than WrapLimit goes unwrapped, under
// a notice, until it is short again.
class TEditView : public QsciScintilla
{
    Q_OBJECT
public:
    explicit TEditView(QWidget* parent = nullptr);
    ~TEditView() override;

    // See tools/longlines.h.
    static constexpr qsizetype LongLineLimit = ::LongLineLimit;
    static constexpr qsizetype LongLinePiece = ::LongLinePiece;
    // Past this many bytes the text is not word-wrapped, under a notice.
    static constexpr qsizetype WrapLimit = qsizetype(512) << 10;

    // Replaces the whole text and puts the caret at the start, as a new
    // document: nothing to undo.
    void SetTextAndHome(const QString& text);
    // Replaces the whole text as one step that undo() takes back, and puts the
    // caret at the start. A text shown broken (see above), or one that was,
    // is kept whole for undo and redo, the newest ones up to UndoTextLimit.
    void ReplaceText(const QString& text);
    void undo() override;
    void redo() override;
    // Whether undo() has something to take back.
    bool CanUndo() const;
    static constexpr qsizetype UndoTextLimit = qsizetype(64) << 20;
    // The whole text as it was given, also while long lines are shown broken.
    // Hides QsciScintilla::text() so that every reader of an editor gets it.
    using QsciScintilla::text;
    QString text() const;
    // True while the shown document has its long lines broken.
    bool ShowsLongLines() const { return m_longLinesShown; }
    // The notice over a document shown broken; null before the first.
    QLabel* LongLineNotice() const { return m_notice; }
    // True while word wrap is on but held back for the text's length.
    bool WrapHeldBack() const { return m_wrapHeld; }

    void setText(const QString& text) override;
    void clear() override;
    void paste() override;
    // The lines of the text, without their line ends; an empty text has one empty line.
    QStringList Lines() const;
    // True when the text holds a character with a code above 32. Reads only
    // as far as the first such character.
    bool HasVisibleText() const;

    // Shows another document; the language and the look carry over to it
    // (Scintilla keeps the lexer with the document, not with the view).
    void ShowDocument(const QsciDocument& document);

    void SetColors(const TEditorColors& colors);
    const TEditorColors& Colors() const { return m_colors; }

    void SetLanguage(EditLanguage language);
    EditLanguage Language() const { return m_language; }
    // When on, the language follows the text: JSON when its first visible
    // character is "{" or "[", XML when it is "<", plain otherwise.
    void SetLanguageFollowsText(bool on);

    bool WordWrap() const;
    void SetWordWrap(bool on);

    // Not owned; null gives no menu at all.
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    QMenu* PopupMenu() const { return m_popupMenu; }

    // Takes what a new source editor copies from the template: background,
    // font, gutter, word wrap and popup menu.
    void CopyViewFrom(const TEditView& other);

    // The language a text calls for, by its first visible character.
    static EditLanguage LanguageOf(const QString& text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;

private:
    // The whole text into the document, NULs and all, with no undo step.
    void PutText(const QString& text);
    // SetTextAndHome that keeps the whole texts kept for undo and redo.
    void SetTextKeepingHistory(const QString& text);
    static void KeepText(std::vector<QString>& texts, QString text);
    // The text of the document between two byte positions, as shown.
    QString TextRange(long from, long to) const;
    void* DocumentPointer() const;
    // The display lines of the shown document that end in an inserted break,
    // or null when it shows its text as it is.
    const std::vector<qint64>* BrokenLines() const;
    void ForgetBrokenLines();
    // Notice, read-only state, wrapping and highlighting follow the shown
    // document, in every editor that shows it.
    void FollowBrokenLines();
    void PlaceNotice();
    void ShowNotice();
    void ApplyWrap(qsizetype upcomingBytes = -1);
    bool SelectsAll() const;
    // Puts pasted or dropped text in place of the selection, when Scintilla
    // cannot: a line too long to lay out sets the whole text anew, shown
    // broken, and the broken display takes nothing but a paste over all of
    // it. False when Scintilla may insert the text as usual.
    bool TakeLongPaste(const QString& pasted);
    void ApplyLexer();
    void ApplyLook();
    void FitGutter();
    void FollowText();
    QChar FirstVisibleChar() const;

    TEditorColors m_colors;
    // Scintilla's own font; QWidget::font() stays the window's.
    QFont m_font;
    EditLanguage m_language = EditLanguage::Plain;
    QsciLexer* m_lexer = nullptr;
    QPointer<QMenu> m_popupMenu;
    QTimer* m_followTimer = nullptr;
    QLabel* m_notice = nullptr;
    bool m_wrapHeld = false; // word wrap is on but the text is too long for it
    bool m_gutter = true;
    int m_gutterDigits = 0;
    bool m_wordWrap = false;
    bool m_longLinesShown = false;
    // Whole texts before (and, after an undo, after) a replacement that
    // Scintilla's own history cannot hold, newest last. Scintilla's history
    // is always newer than they are: a replacement kept here empties it.
    std::vector<QString> m_undoTexts;
    std::vector<QString> m_redoTexts;
    bool m_keepHistory = false;
};

// Frees documents of a tool while the editors that showed them live: a
// document that no editor shows is released through some live editor, and
// there may be none left later. When the tool's page is gone already, the
// documents are left to the end of the process. Main thread only.
void ReleaseDocuments(const QWidget* page, std::initializer_list<std::unique_ptr<QsciDocument>*> documents);

// Suspends a widget's painting for a scope.
class TPaintFreeze
{
public:
    explicit TPaintFreeze(QWidget* widget);
    ~TPaintFreeze();
    TPaintFreeze(const TPaintFreeze&) = delete;
    TPaintFreeze& operator=(const TPaintFreeze&) = delete;

private:
    QPointer<QWidget> m_widget;
    bool m_wasEnabled;
};
