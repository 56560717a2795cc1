/*
 * Draws a ring of DotCount dots in which the brightest dot moves on one place every 90 ms while
 * the widget is shown. showEvent and hideEvent start and stop the timer, and each tick only
 * advances m_step and schedules a repaint.
 */
#include "shell/busyindicator.h"

#include <QPainter>

#include <cmath>

TBusyIndicator::TBusyIndicator(QWidget* parent) : QWidget(parent)
{
    // sizeHint is 16 by 16, so the widget is fixed at that size. Mouse events pass through to
    // whatever lies beneath it.
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(90);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % DotCount;
        update();
    });
}

void TBusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const qreal side = qMin(width(), height());
    const qreal radius = side * 0.36;
    const qreal dot = side * 0.11;
    QColor colour = palette().color(QPalette::Highlight);
    for (int i = 0; i < DotCount; ++i) {
        // The head of the ring is the current step; dots behind it fade out.
        const int age = (m_step - i + DotCount) % DotCount;
        colour.setAlphaF(1.0 - age * 0.11);
        painter.setBrush(colour);
        // Starting at −π/2 puts dot 0 at the top; with y pointing down, rising indices run
        // clockwise.
        const qreal angle = 2 * M_PI * i / DotCount - M_PI / 2;
        const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        painter.drawEllipse(at, dot, dot);
    }
}

void TBusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void TBusyIndicator::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}
