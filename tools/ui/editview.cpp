#include "tools/ui/editview.h"

#include "shell/appfont.h"

#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerxml.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>

namespace {

constexpr int LineNumberMargin = 0;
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

} // namespace

TEditView::TEditView(QWidget* parent) : QsciScintilla(parent)
{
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
    ApplyLook();
}

TEditView::~TEditView() = default;

void TEditView::SetTextAndHome(const QString& text)
{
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
    auto* self = const_cast<TEditView*>(this);
    const long total = self->SendScintilla(SCI_GETLENGTH);
    for (long start = 0; start < total; start += ScanChunk) {
        const long count = std::min(ScanChunk, total - start);
        const auto* bytes = reinterpret_cast<const unsigned char*>(
            self->SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), count));
        if (!bytes)
            return QChar();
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
    if (m_lexer) {
        setLexer(m_lexer);
        ApplyLook();
    }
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
        m_lexer = new QsciLexerJSON(this);
        break;
    case EditLanguage::Xml:
        m_lexer = new QsciLexerXML(this);
        break;
    }
    if (m_lexer) {
        // The text view of a payload is read, not validated: no alarm colours.
        m_lexer->setDefaultFont(m_font);
        m_lexer->setFont(m_font, -1);
    }
    setLexer(m_lexer);
    delete old;
    // Without a lexer Scintilla falls back to the application's font.
    if (!m_lexer)
        setFont(m_font);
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
    return wrapMode() != WrapNone;
}

void TEditView::SetWordWrap(bool on)
{
    setWrapMode(on ? WrapWord : WrapNone);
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
    if (m_lexer) {
        m_lexer->setDefaultFont(m_font);
        m_lexer->setFont(m_font, -1);
    }
    m_gutter = other.m_gutter;
    m_gutterDigits = 0;
    SetWordWrap(other.WordWrap());
    m_popupMenu = other.m_popupMenu;
    SetColors(colors);
}

void TEditView::ApplyLook()
{
    const TEditorColors& c = m_colors;
    if (m_lexer) {
        m_lexer->setDefaultPaper(c.background);
        m_lexer->setDefaultColor(c.text);
        m_lexer->setPaper(c.background, -1);
        m_lexer->setColor(c.text, 0);
        for (int style = 0; style < 128; ++style)
            m_lexer->setEolFill(false, style);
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
