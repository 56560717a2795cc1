/*
 * Builds one alert notice window and runs its life. The constructor sets the colours and places an
 * image, a bold caption row with menu and close buttons, and the wrapped text in a grid. It sets
 * the text label's width from the widest line within fixed bounds, and the layout then fixes the
 * window to that size. A single-shot timer closes the window: showEvent starts it, entering with
 * the mouse stops it, and leaving restarts it with the full display time. closeEvent stops the
 * timer and emits closed only when the close was accepted.
 */
#include "shell/alertwindow.h"

#include "shell/appfont.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace {

constexpr int FontPixels = 13;
constexpr int TextRightPadding = 10;

// "\n\r" (and other CR/LF mixes) in a message means one line break on screen.
QString DisplayText(QString text)
{
    // Order matters: the two-character pairs must become single line feeds before lone carriage
    // returns are converted; otherwise "a\r\nb" would turn into "a\n\nb", two breaks instead of
    // one.
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int WidestLine(const QFontMetrics& metrics, const QString& text)
{
    // Splits only on line feeds, so it depends on DisplayText having removed carriage returns
    // first; an empty text measures 0.
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

QToolButton* CaptionButton(QWidget* parent, const QString& glyph, const QString& tip)
{
    // A flat 20 by 20 button with no focus policy, so clicking it never gives the notice keyboard
    // focus, in line with the window's own no-focus flags.
    auto* button = new QToolButton(parent);
    button->setText(glyph);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(20, 20);
    return button;
}

} // namespace

TAlertWindow::TAlertWindow(const QString& caption, const QString& text, const QPixmap& image, int displayTime)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_caption(caption), m_text(text), m_displayTime(displayTime)
{
    setObjectName(QStringLiteral("AlertWindow"));
    // The window frees itself on close, so holders must track it with a QPointer. It appears
    // without taking activation from the window in use, and closing it does not count towards
    // quitting the application.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(AppFont(FontPixels));
    // The colours are read once here, so a notice keeps the ones in force when it was built, for
    // both the style sheet and paintEvent.
    m_colors = TNoticeColors::Current();
    // HexArgb writes #AARRGGBB, so any transparency in a notice colour survives into the style
    // sheet.
    const auto css = [](const QColor& c) { return c.name(QColor::HexArgb); };
    setStyleSheet(
        QStringLiteral("QLabel#AlertCaption { color: %1; }"
                       "QLabel#AlertText { color: %2; }"
                       "QToolButton { border: none; border-radius: 3px; color: %3; font-size: 14px; padding: 0; }"
                       "QToolButton:hover { background: %4; color: %1; }"
                       "QToolButton:pressed { background: %5; }"
                       "QToolButton::menu-indicator { image: none; width: 0; }")
            .arg(css(m_colors.caption), css(m_colors.text), css(m_colors.muted), css(m_colors.hover),
                 css(m_colors.pressed)));

    auto* imageLabel = new QLabel(this);
    imageLabel->setPixmap(image);
    imageLabel->setFixedSize(ImageSize, ImageSize);
    imageLabel->setAlignment(Qt::AlignCenter);

    QFont captionFont = font();
    captionFont.setBold(true);
    auto* captionLabel = new QLabel(caption, this);
    captionLabel->setObjectName(QStringLiteral("AlertCaption"));
    captionLabel->setFont(captionFont);
    captionLabel->setWordWrap(true);
    // Plain text, so a caption containing tag-like characters is shown literally and not parsed as
    // rich text.
    captionLabel->setTextFormat(Qt::PlainText);

    // Only the label gets the normalised text; m_text keeps the message as passed, which is what
    // Text() returns.
    const QString shown = DisplayText(text);
    auto* textLabel = new QLabel(shown, this);
    textLabel->setObjectName(QStringLiteral("AlertText"));
    // Style sheets stop font propagation, so the labels get theirs explicitly.
    textLabel->setFont(font());
    textLabel->setWordWrap(true);
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The same padding is added to the label's fixed width below, so the text wraps at the bounded
    // width and still keeps this gap from the right edge.
    textLabel->setContentsMargins(0, 0, TextRightPadding, 0);

    m_menuButton = CaptionButton(this, QStringLiteral("▾"), QStringLiteral("메뉴"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_menuButton);
    // The menu's only action and the close button both go through close(), so either way ends in
    // closeEvent and the closed signal.
    menu->addAction(QStringLiteral("닫기"), this, &QWidget::close);
    m_menuButton->setMenu(menu);
    m_closeButton = CaptionButton(this, QStringLiteral("×"), QStringLiteral("닫기"));
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::close);

    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(2);
    captionRow->addWidget(captionLabel, 1, Qt::AlignVCenter);
    captionRow->addWidget(m_menuButton, 0, Qt::AlignTop);
    captionRow->addWidget(m_closeButton, 0, Qt::AlignTop);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 8, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(5);
    grid->addWidget(imageLabel, 0, 0, 2, 1, Qt::AlignTop);
    grid->addLayout(captionRow, 0, 1);
    grid->addWidget(textLabel, 1, 1);
    // With a fixed-size constraint the layout pins the window to its size hint, so the window
    // follows the label widths set below and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The window fits its text: as wide as the longest line (or the caption with
    // its buttons), wrapped beyond a readable maximum.
    const int buttons = m_menuButton->width() + m_closeButton->width() + 2 * captionRow->spacing();
    // Worked example: a longest line of 100 px and a caption of 60 px plus 44 px of buttons (20 +
    // 20 + 2 × 2) give 104; 104 + 2 is raised to MinTextWidth 160, and the padding makes the label
    // 170 px wide. A 500 px line is cut to 360 and wraps.
    const int wanted = qMax(WidestLine(textLabel->fontMetrics(), shown),
                            QFontMetrics(captionFont).horizontalAdvance(caption) + buttons);
    textLabel->setFixedWidth(qBound(MinTextWidth, wanted + 2, MaxTextWidth) + TextRightPadding);
    // Applies the fixed width at once, so the window has its final size as soon as it is
    // constructed, before it is ever shown.
    adjustSize();

    // Single-shot, so one timeout closes the window. It is started only on show and on mouse
    // leave, so the countdown never runs before the window is visible.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::close);
}

void TAlertWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A notice that appears under a resting mouse starts no countdown; leaveEvent starts it once
    // the mouse moves away.
    if (!underMouse())
        m_timer.start(m_displayTime);
}

void TAlertWindow::closeEvent(QCloseEvent* event)
{
    m_timer.stop();
    QWidget::closeEvent(event);
    // Listeners hear closed only when the base class accepted the close, so a close refused
    // elsewhere does not report the window as gone.
    if (event->isAccepted())
        Q_EMIT closed(this);
}

void TAlertWindow::enterEvent(QEnterEvent* event)
{
    // Someone is reading it: keep it until the mouse leaves.
    m_timer.stop();
    QWidget::enterEvent(event);
}

void TAlertWindow::leaveEvent(QEvent* event)
{
    // Restarts with the full display time, not the remainder. The visibility check stops a leave
    // event that arrives after the window was hidden from starting a new countdown.
    if (isVisible())
        m_timer.start(m_displayTime);
    QWidget::leaveEvent(event);
}

void TAlertWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // One pixel smaller because drawRect with a one-pixel pen covers one pixel beyond the right
    // and bottom of the rectangle; without this, those border lines would fall outside the widget.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    // Painted in this order: background, then the strip, then the border last, so the strip does
    // not cover the left border line.
    painter.fillRect(rect(), m_colors.background);
    // An accent strip on the left edge, then a thin border all round.
    painter.fillRect(QRect(0, 0, 3, height()), m_colors.accent);
    painter.setPen(m_colors.border);
    painter.drawRect(frame);
}
