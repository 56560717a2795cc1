#include "app/historypage.h"

#include "app/ribbonlook.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QVBoxLayout>

static void InitHistoryResource()
{
    Q_INIT_RESOURCE(history);
}

namespace {
// Version headings stand out, dates recede, the notes stay plain.
class THistoryHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        static const QRegularExpression version(QStringLiteral("^\\{[0-9.]+\\}\\s*$"));
        static const QRegularExpression date(QStringLiteral("^\\[[0-9-]+\\]\\s*$"));
        if (version.match(text).hasMatch()) {
            QTextCharFormat format;
            format.setForeground(QColor(0x25, 0x57, 0xA7));
            format.setFontWeight(QFont::Bold);
            setFormat(0, int(text.size()), format);
        } else if (date.match(text).hasMatch()) {
            QTextCharFormat format;
            format.setForeground(QColor(0x6B, 0x7B, 0x90));
            setFormat(0, int(text.size()), format);
        }
    }
};
} // namespace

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
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, RibbonLook::Text());
    m_editor->setPalette(palette);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #C5D5EA; }"));
    m_editor->document()->setDocumentMargin(8);
    new THistoryHighlighter(m_editor->document());
    m_editor->setPlainText(ReleaseNotes());
    layout->addWidget(m_editor);
}

QString THistoryPage::ReleaseNotes()
{
    static const bool registered = (InitHistoryResource(), true);
    Q_UNUSED(registered);
    QFile file(QStringLiteral(":/history/history.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
