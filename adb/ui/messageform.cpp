/*
 * Builds the non-modal notice dialog: a selectable package-file label on top, a read-only wrapping
 * memo in a titled group that takes the spare height, and a hidden outcome line. Callers set the
 * package file, append output lines as they arrive, then set the outcome, which reveals that line.
 * The file label is elided again on every resize, and a show made by the program centres the
 * dialog over its owner's window.
 */
#include "adb/ui/messageform.h"

#include "shell/appfont.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>

TMessageForm::TMessageForm(QWidget* owner)
    : QDialog(owner), lblAPK(new QLabel(this)), mmMessage(new QPlainTextEdit), m_group(new QGroupBox(this)),
      m_outcome(new QLabel(this))
{
    setObjectName(QStringLiteral("MessageForm"));
    setWindowTitle(QStringLiteral("안내창"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    // Without an owner the dialog falls back to AppFont(12).
    setFont(owner ? owner->font() : AppFont(12));
    resize(ClientWidth, ClientHeight);

    lblAPK->setObjectName(QStringLiteral("lblAPK"));
    lblAPK->setTextFormat(Qt::PlainText);
    lblAPK->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_group->setObjectName(QStringLiteral("grpProgress"));
    m_group->setTitle(QStringLiteral("진행상황"));
    mmMessage->setObjectName(QStringLiteral("mmMessage"));
    mmMessage->setParent(m_group);
    mmMessage->setReadOnly(true);
    // A failure's reason is often one long line: it wraps rather than hide past the edge.
    mmMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmMessage->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mmMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mmMessage->setFont(AppFont(12));

    auto* groupLayout = new QVBoxLayout(m_group);
    groupLayout->setContentsMargins(8, 6, 8, 8);
    groupLayout->addWidget(mmMessage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(lblAPK);
    layout->addWidget(m_group, 1);

    m_outcome->setObjectName(QStringLiteral("lblOutcome"));
    m_outcome->setTextFormat(Qt::PlainText);
    m_outcome->setWordWrap(true);
    m_outcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_outcome->hide();
    layout->addWidget(m_outcome);
}

void TMessageForm::SetOutcome(const QString& text, bool failed)
{
    m_outcome->setText(text);
    m_outcome->setStyleSheet(failed ? QStringLiteral("color: rgb(200, 0, 0); font-weight: bold;")
                                    : QStringLiteral("font-weight: bold;"));
    m_outcome->show();
    // The line under the output takes room of its own rather than squeeze the window's bottom.
    if (layout() && height() < layout()->sizeHint().height())
        resize(width(), layout()->sizeHint().height());
}

QString TMessageForm::Outcome() const
{
    // "" until SetOutcome has shown the line.
    return m_outcome->isHidden() ? QString() : m_outcome->text();
}

void TMessageForm::SetPackageFile(const QString& path)
{
    m_packageFile = path;
    lblAPK->setToolTip(path);
    ElidePackageFile();
}

void TMessageForm::AppendLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QScrollBar* bar = mmMessage->verticalScrollBar();
    // Checked before the insert, because new text raises the maximum.
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(mmMessage->document());
    cursor.movePosition(QTextCursor::End);
    const QString text = lines.join(QLatin1Char('\n'));
    // A newline goes only between old and new text. Example: an empty memo given "a","b" holds
    // "a\nb"; a later "c" makes it "a\nb\nc".
    cursor.insertText(mmMessage->document()->isEmpty() ? text : QLatin1Char('\n') + text);
    // Follows the output unless the user scrolled up to read.
    if (atEnd)
        bar->setValue(bar->maximum());
}

QStringList TMessageForm::Lines() const
{
    const QString text = mmMessage->toPlainText();
    // An empty memo gives an empty list, not a list holding one empty string.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TMessageForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows the system causes, such as restoring a minimized window, skip the centring, so a
    // window the user moved stays put.
    if (event->spontaneous())
        return;
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        // Centred on the owner's top-level frame, not on the owner widget itself.
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

void TMessageForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ElidePackageFile();
}

void TMessageForm::ElidePackageFile()
{
    // Leaves 20 px of slack and never elides below 40 px.
    const int width = qMax(40, contentsRect().width() - 20);
    lblAPK->setText(lblAPK->fontMetrics().elidedText(m_packageFile, Qt::ElideMiddle, width));
}
