#include "shell/busyindicator.h"

#include <QPainter>

#include <cmath>

TBusyIndicator::TBusyIndicator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FTimer.setInterval(90);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        FStep = (FStep + 1) % DotCount;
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
        const int age = (FStep - i + DotCount) % DotCount;
        colour.setAlphaF(1.0 - age * 0.11);
        painter.setBrush(colour);
        const qreal angle = 2 * M_PI * i / DotCount - M_PI / 2;
        const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        painter.drawEllipse(at, dot, dot);
    }
}

void TBusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FTimer.start();
}

void TBusyIndicator::hideEvent(QHideEvent* event)
{
    FTimer.stop();
    QWidget::hideEvent(event);
}
