#include "tools/ui/editview.h"

#include "shell/appfont.h"
#include "tools/ui/jsonlexer.h"

#include <Qsci/qscilexerxml.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTimer>

#include <mutex>

namespace {

constexpr int LineNumberMargin = 0;
// The styles a lexer may use; Scintilla's own (the default, line numbers and
// the like) are 32 to 39.
constexpr int LexerStyles = 128;
constexpr int FirstPredefinedStyle = 32;
constexpr int LastPredefinedStyle = 39;
constexpr int SymbolMargin = 1;
// How long typing pauses before the language is checked again.
constexpr int FollowDelay = 300;
// The visible-text checks read the document in pieces of this size, so that
// a long document's gap is not moved for a check.
constexpr long ScanChunk = 4096;

// The program's face at 12 pixels, in points: Scintilla sizes its styles by
// point size and would draw a pixel-sized font at its smallest.
QFont EditorFont(const QWidget* widget)
{
    QFont font = AppFont(12);
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(12.0 * 72.0 / std::max(1, widget->logicalDpiY()));
    return font;
}

const QString LongLineNoticeText =
    QStringLiteral("줄이 너무 길어 나누어 보여 줍니다. 편집할 수 없으며, 복사와 도구에는 원래 텍스트가 쓰입니다.");
const QString BigTextNoticeText =
    QStringLiteral("텍스트가 커서 자동 줄 바꿈을 하지 않습니다. 텍스트가 줄면 다시 줄을 바꿉니다.");

// The documents shown with their long lines broken, by Scintilla's document
// pointer, with the display lines that end in an inserted break. An entry
// holds a reference on its document, so that its key cannot come to name
// another document; it goes when the document gets other text, or when the
// last editor that shows it goes. A tool's document that no editor shows at
// that moment keeps its entry to the end of the process.
QHash<void*, std::vector<qint64>>& BrokenDocuments()
{
    static QHash<void*, std::vector<qint64>> documents;
    return documents;
}

QList<TEditView*>& LiveViews()
{
    static QList<TEditView*> views;
    return views;
}

// QScintilla's accessible editor counts the characters from the start of the
// document up to the caret at every caret move: a tenth of a second near the
// end of 50 MB. Without assistive technology running, an editor gets the
// plain widget's interface instead; with it, QScintilla's, which it needs.
QAccessibleInterface* EditorAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("TEditView") || QAccessible::isActive() || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

// A key that types into the text, or deletes from it.
bool EditsText(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        return !event->text().isEmpty() && event->text().at(0).isPrint();
    }
}

} // namespace

TEditView::TEditView(QWidget* parent) : QsciScintilla(parent)
{
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(EditorAccessible); });
    setUtf8(true);
    setFrameShape(QFrame::NoFrame);
    setTabWidth(4);
    setIndentationsUseTabs(true);
    setAutoIndent(true);
    setCaretLineVisible(true);
    setMarginType(LineNumberMargin, NumberMargin);
    setMarginLineNumbers(LineNumberMargin, true);
    setMarginWidth(SymbolMargin, 0);
    setFocusPolicy(Qt::StrongFocus);
    // Some room between the gutter and the text.
    SendScintilla(SCI_SETMARGINLEFT, 0, 4);
    // The horizontal scroll bar follows the longest line seen, instead of a
    // fixed width that shows it on every short text.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    m_font = EditorFont(this);
    setFont(m_font);

    m_colors = EditorColors(QStringLiteral("Theme"), palette());
    connect(this, &QsciScintilla::linesChanged, this, &TEditView::FitGutter);
    // Typing or deleting may take the text across the wrapping limit.
    connect(this, &QsciScintilla::textChanged, this, [this] { ApplyWrap(); });
    // A new edit after an undo leaves nothing to redo.
    connect(this, &QsciScintilla::textChanged, this, [this] {
        if (!m_keepHistory)
            m_redoTexts.clear();
    });
    ApplyLook();
    LiveViews().append(this);
}

TEditView::~TEditView()
{
    LiveViews().removeOne(this);
    // The last editor that shows a document lets it go. Another document may
    // be held by a tool that shows it again later, and stays.
    void* document = DocumentPointer();
    const bool shownElsewhere =
        std::any_of(LiveViews().cbegin(), LiveViews().cend(),
                    [document](const TEditView* view) { return view->DocumentPointer() == document; });
    if (!shownElsewhere && BrokenDocuments().remove(document))
        SendScintilla(SCI_RELEASEDOCUMENT, 0, document);
}

void* TEditView::DocumentPointer() const
{
    return SendScintillaPtrResult(SCI_GETDOCPOINTER);
}

const std::vector<qint64>* TEditView::BrokenLines() const
{
    const auto& documents = BrokenDocuments();
    const auto it = documents.constFind(DocumentPointer());
    return it == documents.cend() ? nullptr : &it.value();
}

QString TEditView::TextRange(long from, long to) const
{
    // QsciScintilla's readers stop at the first NUL; this one takes a length.
    if (to <= from)
        return QString();
    // Room for the NUL that Scintilla writes after the range is QByteArray's own.
    QByteArray bytes(to - from, Qt::Uninitialized);
    SendScintilla(SCI_GETTEXTRANGE, from, to, bytes.data());
    return QString::fromUtf8(bytes);
}

QString TEditView::text() const
{
    const QString shown = TextRange(0, SendScintilla(SCI_GETLENGTH));
    const std::vector<qint64>* broken = BrokenLines();
    return broken ? JoinBrokenLines(shown, 0, *broken) : shown;
}

void TEditView::setText(const QString& text)
{
    ForgetBrokenLines();
    if (LongestLineLength(text) <= LongLineLimit) {
        PutText(text);
    } else {
        TBrokenLines broken = BreakLongLines(text, LongLineLimit, LongLinePiece);
        // Known before the text arrives, so that readers woken by the change read the original.
        void* document = DocumentPointer();
        SendScintilla(SCI_ADDREFDOCUMENT, 0, document);
        BrokenDocuments().insert(document, std::move(broken.brokenLines));
        PutText(broken.display);
    }
    FollowBrokenLines();
}

void TEditView::PutText(const QString& text)
{
    // Scintilla's SCI_SETTEXT, behind QsciScintilla::setText, stops at the
    // first NUL; appending takes a length.
    const QByteArray bytes = text.toUtf8();
    const bool readOnly = isReadOnly();
    setReadOnly(false);
    ApplyWrap(bytes.size());
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setReadOnly(readOnly);
}

void TEditView::clear()
{
    // Scintilla's undo would bring back the broken display as plain text.
    if (m_longLinesShown) {
        ReplaceText(QString());
        return;
    }
    QsciScintilla::clear();
}

void TEditView::ForgetBrokenLines()
{
    void* document = DocumentPointer();
    if (BrokenDocuments().remove(document))
        SendScintilla(SCI_RELEASEDOCUMENT, 0, document);
}

void TEditView::FollowBrokenLines()
{
    void* document = DocumentPointer();
    const bool broken = BrokenDocuments().contains(document);
    for (TEditView* view : LiveViews()) {
        if (view->DocumentPointer() != document)
            continue;
        if (view->m_longLinesShown != broken) {
            view->m_longLinesShown = broken;
            view->setReadOnly(broken);
            view->ApplyWrap();
            // A lexer styles from the start up to the screen, and a string cut by a break confuses it.
            view->ApplyLexer();
            view->ApplyLook();
        }
        view->ShowNotice();
    }
}

// Wrapping lays out every line of the document at once, about 0.4 s for every
// megabyte: a long text, or one about to come (`upcomingBytes`), goes unwrapped.
void TEditView::ApplyWrap(qsizetype upcomingBytes)
{
    const qsizetype size = upcomingBytes >= 0 ? upcomingBytes : qsizetype(SendScintilla(SCI_GETLENGTH));
    const bool held = m_wordWrap && !m_longLinesShown && size > WrapLimit;
    const WrapMode mode = m_wordWrap && !m_longLinesShown && !held ? WrapWord : WrapNone;
    if (wrapMode() != mode)
        setWrapMode(mode);
    if (held != m_wrapHeld) {
        m_wrapHeld = held;
        ShowNotice();
    }
}

void TEditView::ShowNotice()
{
    const bool shown = m_longLinesShown || m_wrapHeld;
    if (shown && !m_notice) {
        m_notice = new QLabel(this);
        m_notice->setObjectName(QStringLiteral("LongLineNotice"));
        m_notice->setTextFormat(Qt::PlainText);
        // One line where there is room; a narrow editor shows all of it on more.
        m_notice->setWordWrap(true);
        ApplyLook();
    }
    if (!m_notice)
        return;
    if (shown)
        m_notice->setText(m_longLinesShown ? LongLineNoticeText : BigTextNoticeText);
    m_notice->setVisible(shown);
    PlaceNotice();
}

void TEditView::PlaceNotice()
{
    if (!m_notice)
        return;
    if (m_notice->isHidden()) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    // Over the text and its gutter; the scroll bar keeps its full height.
    const QRect area = contentsRect();
    const int width = std::max(1, viewport()->geometry().right() + 1 - area.left());
    const int height = m_notice->heightForWidth(width);
    m_notice->setGeometry(area.left(), area.top(), width, height);
    if (viewportMargins().top() != height)
        setViewportMargins(0, height, 0, 0);
}

void TEditView::resizeEvent(QResizeEvent* event)
{
    QsciScintilla::resizeEvent(event);
    PlaceNotice();
}

bool TEditView::SelectsAll() const
{
    return SendScintilla(SCI_GETSELECTIONSTART) == 0 &&
           SendScintilla(SCI_GETSELECTIONEND) == SendScintilla(SCI_GETLENGTH);
}

void TEditView::paste()
{
    if (!TakeLongPaste(QGuiApplication::clipboard()->text()))
        QsciScintilla::paste();
}

void TEditView::mousePressEvent(QMouseEvent* event)
{
    // The middle button pastes the X11 selection.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        const QPoint at = event->position().toPoint();
        SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_POSITIONFROMPOINT, at.x(), at.y()));
        if (TakeLongPaste(clipboard->text(QClipboard::Selection))) {
            event->accept();
            return;
        }
    }
    QsciScintilla::mousePressEvent(event);
}

void TEditView::dropEvent(QDropEvent* event)
{
    // Text dragged in from elsewhere; the broken display refuses it as read-only.
    if (!m_longLinesShown && event->source() != this && event->mimeData()->hasText()) {
        const QPoint at = event->position().toPoint();
        SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_POSITIONFROMPOINT, at.x(), at.y()));
        if (TakeLongPaste(event->mimeData()->text())) {
            event->acceptProposedAction();
            return;
        }
    }
    QsciScintilla::dropEvent(event);
}

bool TEditView::TakeLongPaste(const QString& pasted)
{
    if (m_longLinesShown) {
        // The broken display takes no edit; a paste over all of it is new text.
        if (SelectsAll() && !pasted.isEmpty())
            ReplaceText(pasted);
        return true;
    }
    const long from = SendScintilla(SCI_GETSELECTIONSTART);
    const long to = SendScintilla(SCI_GETSELECTIONEND);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(from));
    const long lineLength = SendScintilla(SCI_LINELENGTH, static_cast<unsigned long>(line));
    const long total = SendScintilla(SCI_GETLENGTH);
    if (LongestLineLength(pasted) + lineLength <= LongLineLimit) {
        ApplyWrap(total - (to - from) + pasted.size());
        return false;
    }
    // A line too long to lay out: the whole text is set anew, and shown broken.
    ReplaceText(TextRange(0, from) + pasted + TextRange(to, total));
    return true;
}

void TEditView::keyPressEvent(QKeyEvent* event)
{
    // Scintilla undoes on its own keys, past the whole texts kept here.
    const QKeyCombination key = event->keyCombination();
    if (event->matches(QKeySequence::Undo)) {
        undo();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Redo) || key == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
        key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
        redo();
        event->accept();
        return;
    }
    // Scintilla pastes on its own keys, past the check for long lines.
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    if (m_longLinesShown && SelectsAll() && event->matches(QKeySequence::Cut)) {
        copy();
        clear();
        event->accept();
        return;
    }
    if (m_longLinesShown && SelectsAll() && EditsText(event)) {
        clear();
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
            event->accept();
            return;
        }
    }
    QsciScintilla::keyPressEvent(event);
}

QMimeData* TEditView::toMimeData(const QByteArray& text, bool rectangular) const
{
    const std::vector<qint64>* broken = BrokenLines();
    const long from = SendScintilla(SCI_GETSELECTIONSTART);
    const long to = SendScintilla(SCI_GETSELECTIONEND);
    // Only the one selection is mapped back; anything else goes as shown.
    if (!broken || rectangular || text.size() != to - from)
        return QsciScintilla::toMimeData(text, rectangular);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(from));
    return QsciScintilla::toMimeData(JoinBrokenLines(QString::fromUtf8(text), line, *broken).toUtf8(), false);
}

void TEditView::SetTextAndHome(const QString& text)
{
    m_undoTexts.clear();
    m_redoTexts.clear();
    SetTextKeepingHistory(text);
}

void TEditView::ReplaceText(const QString& text)
{
    if (m_longLinesShown || LongestLineLength(text) > LongLineLimit) {
        KeepText(m_undoTexts, this->text());
        m_redoTexts.clear();
        SetTextKeepingHistory(text);
        return;
    }
    TPaintFreeze freeze(this);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    const QByteArray bytes = text.toUtf8();
    const bool readOnly = isReadOnly();
    setReadOnly(false);
    ApplyWrap(bytes.size());
    m_redoTexts.clear();
    {
        const QScopedValueRollback keep(m_keepHistory, true);
        beginUndoAction();
        SendScintilla(SCI_CLEARALL);
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
        endUndoAction();
    }
    setReadOnly(readOnly);
    setCursorPosition(0, 0);
    SendScintilla(SCI_SCROLLCARET);
    if (m_followTimer) {
        m_followTimer->stop();
        FollowText();
    }
}

bool TEditView::CanUndo() const
{
    return isUndoAvailable() || !m_undoTexts.empty();
}

void TEditView::undo()
{
    if (isUndoAvailable()) {
        const QScopedValueRollback keep(m_keepHistory, true);
        QsciScintilla::undo();
        return;
    }
    if (m_undoTexts.empty())
        return;
    QString previous = std::move(m_undoTexts.back());
    m_undoTexts.pop_back();
    KeepText(m_redoTexts, text());
    SetTextKeepingHistory(previous);
}

void TEditView::redo()
{
    if (isRedoAvailable()) {
        const QScopedValueRollback keep(m_keepHistory, true);
        QsciScintilla::redo();
        return;
    }
    if (m_redoTexts.empty())
        return;
    QString next = std::move(m_redoTexts.back());
    m_redoTexts.pop_back();
    KeepText(m_undoTexts, text());
    SetTextKeepingHistory(next);
}

void TEditView::KeepText(std::vector<QString>& texts, QString text)
{
    texts.push_back(std::move(text));
    // The newest text always stays; older ones go past the limit.
    qsizetype total = 0;
    for (const QString& kept : texts)
        total += kept.size() * qsizetype(sizeof(QChar));
    while (texts.size() > 1 && total > UndoTextLimit) {
        total -= texts.front().size() * qsizetype(sizeof(QChar));
        texts.erase(texts.begin());
    }
}

void TEditView::SetTextKeepingHistory(const QString& text)
{
    const QScopedValueRollback keep(m_keepHistory, true);
    TPaintFreeze freeze(this);
    // The horizontal scroll bar measures the new text from scratch.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    setText(text);
    setCursorPosition(0, 0);
    SendScintilla(SCI_SCROLLCARET);
    if (m_followTimer) {
        m_followTimer->stop();
        FollowText();
    }
}

QStringList TEditView::Lines() const
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text().split(lineEnd);
}

QChar TEditView::FirstVisibleChar() const
{
    const long total = SendScintilla(SCI_GETLENGTH);
    // Copied out a piece at a time: a pointer that comes back as a long is
    // cut short where long has 32 bits (64-bit Windows).
    unsigned char bytes[ScanChunk + 1];
    for (long start = 0; start < total; start += ScanChunk) {
        const long count = std::min(ScanChunk, total - start);
        SendScintilla(SCI_GETTEXTRANGE, start, start + count, reinterpret_cast<char*>(bytes));
        for (long i = 0; i < count; ++i)
            if (bytes[i] > 32)
                // Only ASCII characters are asked about; any other byte starts some other character.
                return bytes[i] < 0x80 ? QChar(bytes[i]) : QChar(0xFFFD);
    }
    return QChar();
}

bool TEditView::HasVisibleText() const
{
    return !FirstVisibleChar().isNull();
}

void TEditView::ShowDocument(const QsciDocument& document)
{
    setDocument(document);
    m_longLinesShown = BrokenLines() != nullptr;
    ApplyWrap();
    ApplyLexer();
    ApplyLook();
    FollowBrokenLines();
}

void TEditView::ApplyLexer()
{
    QsciLexer* shown = m_longLinesShown ? nullptr : m_lexer;
    // Scintilla keeps the lexer with the document: a plain editor that shares
    // a document (a tool's hidden reader) must leave the other view's alone.
    if (!shown && !lexer())
        return;
    setLexer(shown);
    // Without a lexer Scintilla falls back to the application's font.
    if (!shown)
        setFont(m_font);
}

void TEditView::SetColors(const TEditorColors& colors)
{
    m_colors = colors;
    ApplyLook();
}

EditLanguage TEditView::LanguageOf(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() <= 32)
            continue;
        if (c == QLatin1Char('{') || c == QLatin1Char('['))
            return EditLanguage::Json;
        if (c == QLatin1Char('<'))
            return EditLanguage::Xml;
        return EditLanguage::Plain;
    }
    return EditLanguage::Plain;
}

void TEditView::SetLanguage(EditLanguage language)
{
    if (language == m_language)
        return;
    m_language = language;
    QsciLexer* old = m_lexer;
    switch (language) {
    case EditLanguage::Plain:
        m_lexer = nullptr;
        break;
    case EditLanguage::Json:
        m_lexer = new TJsonLexer(TJsonLexer::Dialect::Source, this);
        break;
    case EditLanguage::ReadableJson:
        m_lexer = new TJsonLexer(TJsonLexer::Dialect::Readable, this);
        break;
    case EditLanguage::Xml: {
        auto* xml = new QsciLexerXML(this);
        // A payload is data: a <script> or <?php in it is text like any other.
        xml->setScriptsStyled(false);
        m_lexer = xml;
        break;
    }
    }
    if (m_lexer)
        m_lexer->setDefaultFont(m_font);
    ApplyLexer();
    delete old;
    ApplyLook();
}

void TEditView::SetLanguageFollowsText(bool on)
{
    if (!on) {
        delete m_followTimer;
        m_followTimer = nullptr;
        return;
    }
    if (m_followTimer)
        return;
    m_followTimer = new QTimer(this);
    m_followTimer->setSingleShot(true);
    m_followTimer->setInterval(FollowDelay);
    connect(m_followTimer, &QTimer::timeout, this, &TEditView::FollowText);
    connect(this, &QsciScintilla::textChanged, m_followTimer, qOverload<>(&QTimer::start));
    FollowText();
}

void TEditView::FollowText()
{
    // A long line that was deleted leaves no scroll bar behind.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    const QChar first = FirstVisibleChar();
    if (first == QLatin1Char('{') || first == QLatin1Char('['))
        SetLanguage(EditLanguage::Json);
    else if (first == QLatin1Char('<'))
        SetLanguage(EditLanguage::Xml);
    else
        SetLanguage(EditLanguage::Plain);
}

bool TEditView::WordWrap() const
{
    return m_wordWrap;
}

void TEditView::SetWordWrap(bool on)
{
    m_wordWrap = on;
    // Kept for later while the document is shown broken or is too long.
    ApplyWrap();
}

void TEditView::CopyViewFrom(const TEditView& other)
{
    TEditorColors colors = m_colors;
    colors.background = other.m_colors.background;
    colors.text = other.m_colors.text;
    colors.gutter = other.m_colors.gutter;
    colors.gutterText = other.m_colors.gutterText;
    m_font = other.m_font;
    setFont(m_font);
    if (m_lexer)
        m_lexer->setDefaultFont(m_font);
    m_gutter = other.m_gutter;
    m_gutterDigits = 0;
    SetWordWrap(other.WordWrap());
    m_popupMenu = other.m_popupMenu;
    SetColors(colors);
}

void TEditView::ApplyLook()
{
    const TEditorColors& c = m_colors;
    if (QsciLexer* shown = lexer()) {
        // Every style, named by the lexer or not, in the one font and on the
        // editor's background: a payload is read, not validated, so no style
        // has alarm colours or a size of its own.
        shown->setDefaultPaper(c.background);
        shown->setDefaultColor(c.text);
        shown->setDefaultFont(m_font);
        QColor colors[LexerStyles];
        for (int style = 0; style < LexerStyles; ++style) {
            if (style >= FirstPredefinedStyle && style <= LastPredefinedStyle)
                continue;
            // Each change restyles the view: only what differs is set.
            if (shown->font(style) != m_font)
                shown->setFont(m_font, style);
            if (shown->paper(style) != c.background)
                shown->setPaper(c.background, style);
            if (shown->eolFill(style))
                shown->setEolFill(false, style);
            colors[style] = c.text;
        }
        for (const TStyleColor& entry : LexerColors(m_language, c))
            colors[entry.style] = entry.color;
        for (int style = 0; style < LexerStyles; ++style)
            if (colors[style].isValid() && shown->color(style) != colors[style])
                shown->setColor(colors[style], style);
    } else {
        setPaper(c.background);
        setColor(c.text);
    }
    setCaretForegroundColor(c.text);
    setCaretLineBackgroundColor(c.currentLine);
    setSelectionBackgroundColor(c.selection);
    setSelectionForegroundColor(c.selectionText);
    setMarginsBackgroundColor(c.gutter);
    setMarginsForegroundColor(c.gutterText);
    setMarginsFont(m_font);
    if (m_notice) {
        // A band tinted with the selection colour, readable under light and dark looks.
        const auto mix = [](const QColor& a, const QColor& b, double share) {
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * share,
                                    a.greenF() + (b.greenF() - a.greenF()) * share,
                                    a.blueF() + (b.blueF() - a.blueF()) * share);
        };
        m_notice->setStyleSheet(
            QStringLiteral("QLabel#LongLineNotice { background: %1; color: %2; border-bottom: 1px solid %3;"
                           " padding: 3px 8px; }")
                .arg(mix(c.background, c.selection, 0.16).name(), c.text.name(),
                     mix(c.background, c.selection, 0.5).name()));
        m_notice->setFont(AppFont(12));
        PlaceNotice();
    }
    m_gutterDigits = 0;
    FitGutter();
}

void TEditView::FitGutter()
{
    if (!m_gutter) {
        setMarginWidth(LineNumberMargin, 0);
        return;
    }
    int digits = 1;
    for (int n = lines(); n >= 10; n /= 10)
        ++digits;
    digits = std::max(digits, 2);
    if (digits == m_gutterDigits)
        return;
    m_gutterDigits = digits;
    // One digit more than needed leaves room on both sides of the numbers.
    setMarginWidth(LineNumberMargin, QString(digits + 1, QLatin1Char('9')));
}

void TEditView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_popupMenu) {
        event->accept();
        return;
    }
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A right click moves the caret, unless it lands in the selection
        // that the menu's commands may work on.
        const long position = SendScintilla(SCI_POSITIONFROMPOINTCLOSE, event->pos().x(), event->pos().y());
        const long from = SendScintilla(SCI_GETSELECTIONSTART);
        const long to = SendScintilla(SCI_GETSELECTIONEND);
        if (position >= 0 && (from == to || position < from || position > to)) {
            SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(position));
        }
    }
    m_popupMenu->exec(event->globalPos());
    event->accept();
}

void ReleaseDocuments(const QWidget* page, std::initializer_list<std::unique_ptr<QsciDocument>*> documents)
{
    for (std::unique_ptr<QsciDocument>* document : documents) {
        if (page)
            document->reset();
        else
            (void)document->release();
    }
}

TPaintFreeze::TPaintFreeze(QWidget* widget) : m_widget(widget), m_wasEnabled(widget && widget->updatesEnabled())
{
    if (m_widget)
        m_widget->setUpdatesEnabled(false);
}

TPaintFreeze::~TPaintFreeze()
{
    if (m_widget)
        m_widget->setUpdatesEnabled(m_wasEnabled);
}
