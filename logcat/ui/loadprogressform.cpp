/*
 * Builds the frameless, always-on-top load notice: a captioned group with the file's name, a
 * 0..100 progress bar and a cancel button. Both the button and Esc emit CancelClicked. SetProgress
 * switches the bar to a busy state with a megabyte count when the percent is negative. Each show
 * resizes the notice, centres it on its owner and focuses the button.
 */
#include "logcat/ui/loadprogressform.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TLoadProgressForm::TLoadProgressForm(QWidget* owner, const QString& caption, const QString& fileName)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LoadProgressForm"));
    // Closing the notice deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The look's own window colour, so that its text colour stays readable on it.
    setAutoFillBackground(true);
    if (owner)
        setFont(owner->font());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* group = new QGroupBox(caption, this);
    outer->addWidget(group);
    auto* inner = new QVBoxLayout(group);
    inner->setSpacing(6);

    m_label = new QLabel(group);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMinimumWidth(320);
    // A long path keeps its end, where the file's name is.
    m_label->setText(m_label->fontMetrics().elidedText(fileName, Qt::ElideMiddle, 420));
    m_label->setToolTip(fileName);
    inner->addWidget(m_label);

    auto* row = new QHBoxLayout;
    m_bar = new QProgressBar(group);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setFormat(QStringLiteral("%p%"));
    row->addWidget(m_bar, 1);
    m_cancel = new QPushButton(QStringLiteral("취소"), group);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(m_cancel);
    inner->addLayout(row);

    connect(m_cancel, &QPushButton::clicked, this, &TLoadProgressForm::CancelClicked);
}

void TLoadProgressForm::SetProgress(int percent, qint64 bytes)
{
    m_percent = percent;
    // A 0..0 range makes the bar run without an end. Whole megabytes are shown: 5,500,000 bytes /
    // 1,048,576 gives "5 MB".
    if (percent < 0) {
        m_bar->setRange(0, 0);
        m_bar->setFormat(QStringLiteral("%1 MB").arg(bytes / (1024 * 1024)));
    } else {
        m_bar->setRange(0, 100);
        m_bar->setValue(percent);
    }
}

void TLoadProgressForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Sized first so that rect() is final when centring.
    adjustSize();
    if (const QWidget* owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        // The owner's frame centre minus our own centre gives the top-left corner.
        move(frame.center() - rect().center());
    }
    // Esc cancels once the notice has the keyboard.
    m_cancel->setFocus();
}

void TLoadProgressForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc only emits the signal and does not close the window itself; other keys go to the
        // base class.
        Q_EMIT CancelClicked();
        return;
    }
    QWidget::keyPressEvent(event);
}
