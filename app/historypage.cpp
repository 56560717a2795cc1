/*
 * Shows release notes read-only in a plain text editor, loaded from the program's compiled
 * resources, with a syntax highlighter that tints version lines and date lines. SetColors sets the
 * editor's palette from the editor colours, derives the two tints from them and reruns the
 * highlighter, which reads its public colour fields on each highlight pass.
 */
#include "app/historypage.h"

#include "shell/contrast.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QVBoxLayout>

// Q_INIT_RESOURCE sits in a plain function outside any namespace, as Qt requires for that macro;
// ReleaseNotes calls it once.
static void InitHistoryResource()
{
    Q_INIT_RESOURCE(history);
}

// Version headings stand out, dates recede, the notes stay plain.
class THistoryHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

    // Defaults until SetColors replaces them; public so SetColors can set them directly.
    QColor headingColor{0x25, 0x57, 0xA7};
    QColor dateColor{0x5B, 0x6A, 0x7E};

protected:
    void highlightBlock(const QString& text) override
    {
        // The whole line must be only the marker: "{1.2}" matches, "{1.2} fixes" stays plain;
        // trailing spaces are allowed.
        static const QRegularExpression version(QStringLiteral("^\\{[0-9.]+\\}\\s*$"));
        static const QRegularExpression date(QStringLiteral("^\\[[0-9-]+\\]\\s*$"));
        if (version.match(text).hasMatch()) {
            QTextCharFormat format;
            format.setForeground(headingColor);
            format.setFontWeight(QFont::Bold);
            setFormat(0, int(text.size()), format);
        } else if (date.match(text).hasMatch()) {
            QTextCharFormat format;
            format.setForeground(dateColor);
            setFormat(0, int(text.size()), format);
        }
    }
};

THistoryPage::THistoryPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("EditViewHistory"));
    m_editor->setReadOnly(true);
    m_editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont font;
    font.setFamilies(
        {QStringLiteral("NanumGothicCoding"), QStringLiteral("돋움체"), QStringLiteral("Monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    m_editor->setFont(font);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(mid); }"));
    m_editor->document()->setDocumentMargin(8);
    // The highlighter belongs to the document and is attached before setPlainText, so the notes
    // are formatted as they go in.
    m_highlighter = new THistoryHighlighter(m_editor->document());
    m_editor->setPlainText(ReleaseNotes());
    layout->addWidget(m_editor);
}

void THistoryPage::SetColors(const TEditorColors& colors)
{
    QPalette palette = m_editor->palette();
    // Only the active and inactive groups change; the disabled group keeps its colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, colors.background);
        palette.setColor(group, QPalette::Text, colors.text);
        palette.setColor(group, QPalette::Highlight, colors.selection);
        palette.setColor(group, QPalette::HighlightedText, colors.selectionText);
    }
    m_editor->setPalette(palette);
    // The designed blue and grey where they read; lighter ones on a dark page.
    const bool dark = Contrast::IsDark(colors.background);
    m_highlighter->headingColor =
        Contrast::Readable(dark ? QColor(0x7F, 0xC1, 0xFF) : QColor(0x25, 0x57, 0xA7), colors.background);
    m_highlighter->dateColor =
        Contrast::Readable(Contrast::Mix(colors.text, colors.background, 0.35), colors.background);
    // Blocks already formatted keep their old colours until the highlighter runs again.
    m_highlighter->rehighlight();
}

QColor THistoryPage::HeadingColor() const
{
    return m_highlighter->headingColor;
}

QColor THistoryPage::DateColor() const
{
    return m_highlighter->dateColor;
}

QString THistoryPage::ReleaseNotes()
{
    // A static local runs the resource registration only on the first call.
    static const bool registered = (InitHistoryResource(), true);
    Q_UNUSED(registered);
    QFile file(QStringLiteral(":/history/history.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
