#include "tools/ui/noticeline.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

TNoticeLine::TNoticeLine(QStyle::StandardPixmap icon, QWidget* parent) : QWidget(parent), m_iconKind(icon)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(6);
    // The icon is looked up when a notice first shows: the style's first
    // standard icon searches the desktop's icon themes on disk, which start-up
    // need not wait for.
    m_icon = new QLabel(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("NoticeText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The line never asks for the width of a long message.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setMinimumWidth(1);
    m_label->installEventFilter(this);
    layout->addWidget(m_icon);
    layout->addWidget(m_label, 1);
    hide();
}

void TNoticeLine::SetNotice(const QString& text)
{
    m_text = text;
    // Line ends of a reader's message would cut the notice's line.
    QString oneLine = text;
    oneLine.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    m_label->setToolTip(oneLine);
    if (!text.isEmpty() && m_icon->pixmap().isNull())
        m_icon->setPixmap(style()->standardIcon(m_iconKind, nullptr, this).pixmap(16, 16));
    setVisible(!text.isEmpty());
    Elide();
}

void TNoticeLine::Elide()
{
    m_label->setText(
        m_label->fontMetrics().elidedText(m_label->toolTip(), Qt::ElideRight, std::max(1, m_label->width())));
}

bool TNoticeLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
                               event->type() == QEvent::StyleChange))
        Elide();
    return QWidget::eventFilter(watched, event);
}
