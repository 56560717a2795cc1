#include "shell/infoboxform.h"

#include "shell/busyindicator.h"
#include "shell/noticecolors.h"
#include "shell/waitcursor.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QPointer<TInfoboxForm> currentBox;

// The box's own light design, or the dark palette's colours under a dark skin.
struct TBoxColors
{
    QColor background, edge, group, groupBorder, title, text;
};

TBoxColors BoxColors()
{
    const TNoticeColors notice = TNoticeColors::Current();
    if (!notice.dark)
        return {QColor(0xE9, 0xE9, 0xE9), QColor(0x9A, 0x9A, 0x9A), QColor(0xF3, 0xF3, 0xF3),
                QColor(0xC2, 0xC2, 0xC2), QColor(0x2B, 0x4F, 0x7A), QColor(0x20, 0x20, 0x20)};
    return {notice.background.darker(115), notice.border, notice.background, notice.border, notice.caption,
            notice.text};
}

} // namespace

TInfoboxForm::TInfoboxForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("InfoboxForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A loading notice must not take the keyboard from the window behind it (F6 stops the capture).
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    if (owner != nullptr)
        setFont(owner->font());
    setMinimumSize(130, 50);

    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("InfoboxGroup"));
    const TBoxColors colors = BoxColors();
    m_background = colors.background;
    m_edge = colors.edge;
    m_group->setStyleSheet(
        QStringLiteral("QGroupBox#InfoboxGroup { border: 1px solid %1; border-radius: 3px; margin-top: 7px;"
                       " background: %2; }"
                       "QGroupBox#InfoboxGroup::title { subcontrol-origin: margin; subcontrol-position: top left;"
                       " left: 8px; padding: 0 3px; color: %3; }")
            .arg(colors.groupBorder.name(), colors.group.name(), colors.title.name()));
    m_busy = new TBusyIndicator(m_group);
    m_label = new QLabel(m_group);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    QPalette text = m_label->palette();
    text.setColor(QPalette::WindowText, colors.text);
    m_label->setPalette(text);

    auto* inner = new QHBoxLayout(m_group);
    inner->setContentsMargins(8, 8, 8, 4);
    inner->setSpacing(6);
    inner->addWidget(m_busy, 0, Qt::AlignVCenter);
    inner->addWidget(m_label, 1);
    // Balances the indicator so the message stays centred in the box.
    inner->addSpacing(m_busy->sizeHint().width());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 3, 5, 5);
    outer->addWidget(m_group);

    ApplyFont();

    for (QWidget* handle : {static_cast<QWidget*>(m_group), static_cast<QWidget*>(m_label)})
        handle->installEventFilter(this);

    // First placed over the middle of the owner's window (or the screen); the
    // left edge is fixed again when it is shown.
    resize(MessageWidth(), ClientHeight);
    const QRect area = owner != nullptr ? owner->window()->geometry() : screen()->geometry();
    move(area.center() - QPoint(width() / 2, ClientHeight / 2));
}

TInfoboxForm::~TInfoboxForm() = default;

void TInfoboxForm::ApplyFont()
{
    // The group box's style sheet stops font propagation to its children, so the
    // box's font is handed down explicitly.
    m_group->setFont(font());
    m_label->setFont(font());
}

void TInfoboxForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_label != nullptr) {
        ApplyFont();
        if (isVisible())
            FitToMessage();
    }
}

QString TInfoboxForm::Caption() const
{
    return m_group->title();
}

void TInfoboxForm::SetCaption(const QString& caption)
{
    m_group->setTitle(caption);
}

QString TInfoboxForm::Msg() const
{
    return m_msg;
}

void TInfoboxForm::SetMsg(const QString& msg)
{
    if (msg == m_msg)
        return;
    m_msg = msg;
    m_label->setText(msg);
    if (isVisible())
        FitToMessage();
}

int TInfoboxForm::LabelPointSize() const
{
    const QFont font = m_label->font();
    if (font.pointSize() > 0)
        return font.pointSize();
    // A pixel-sized font counts at 96 pixels per inch, the density the box was
    // laid out for: 12 pixels are 9 points.
    if (font.pixelSize() > 0)
        return qRound(font.pixelSize() * 72.0 / 96.0);
    return 9;
}

int TInfoboxForm::MessageWidth() const
{
    return int(qMax<qsizetype>(1, m_msg.size())) * LabelPointSize() + WidthMargin;
}

void TInfoboxForm::FitToMessage()
{
    resize(MessageWidth(), height());
    const QRect area = screen()->geometry();
    move(area.x() + (area.width() - width()) / 2, y());
}

void TInfoboxForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FitToMessage();
}

void TInfoboxForm::closeEvent(QCloseEvent* event)
{
    if (currentBox == this)
        currentBox.clear();
    QWidget::closeEvent(event);
}

void TInfoboxForm::paintEvent(QPaintEvent*)
{
    // Frameless: a thin edge keeps the box apart from what lies behind it.
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setPen(m_edge);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TInfoboxForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // The window manager moves the window as if its title bar were dragged;
        // where it cannot (some platforms), the box follows the mouse itself.
        if (windowHandle() != nullptr && windowHandle()->startSystemMove())
            return true;
        m_dragging = true;
        m_dragOffset = mouse->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

TInfoboxForm* ShowInfoBox(QWidget* owner, const QString& caption, const QString& msg)
{
    CloseInfoBox();
    auto* box = new TInfoboxForm(owner);
    box->SetCaption(caption);
    box->SetMsg(msg);
    currentBox = box;
    box->show();
    ProcessPendingMessages();
    return currentBox.data();
}

void CloseInfoBox()
{
    if (TInfoboxForm* box = currentBox.data()) {
        currentBox.clear();
        delete box;
    }
}

TInfoboxForm* CurrentInfoBox()
{
    return currentBox.data();
}
