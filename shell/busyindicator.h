#pragma once

#include <QTimer>
#include <QWidget>

// A small spinning ring of dots that says "working". Animates only while visible.
class TBusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit TBusyIndicator(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int DotCount = 8;

    QTimer m_timer;
    int m_step = 0;
};
