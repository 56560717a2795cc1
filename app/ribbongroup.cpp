/*
 * Lays out one ribbon group as a horizontal row of items between two stretches and paints its
 * caption and the separator at its right edge. The row's margins and the group's fixed height come
 * from RibbonLook for the current font, and they are redone on a font change. sizeHint also widens
 * the group to fit its caption. Small buttons go into stacked column widgets, and the ones with
 * captions are kept in m_captioned so that SetCompact can hide their captions and show them again.
 */
#include "app/ribbongroup.h"

#include "app/ribbonlook.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace {
constexpr int SideMargin = 4;
constexpr int SeparatorArea = 4; // room at the right edge for the line between groups
constexpr int CaptionPad = 16;   // the caption never touches the separators

// The thin line between items of one group.
class TGroupSeparator : public QWidget
{
public:
    explicit TGroupSeparator(QWidget* parent) : QWidget(parent)
    {
        // Expanding vertically lets the line take the full height of the row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {6, 10}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        RibbonLook::PaintSeparator(p, 2, 2, height() - 2);
    }
};
} // namespace

TRibbonGroup::TRibbonGroup(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(2);
    // Items go between the two equal stretches, so when the caption makes the group wider than its
    // items, the items stay centred.
    m_row->addStretch(1);
    m_row->addStretch(1);
    UpdateMargins();
}

int TRibbonGroup::ContentHeight(const QFontMetrics& fm)
{
    return RibbonLook::ContentHeight(fm);
}

void TRibbonGroup::UpdateMargins()
{
    const QFontMetrics fm(font());
    // A top margin of 3 and a bottom margin of 1 plus the caption height match GroupHeight's
    // terms, so the row gets exactly ContentHeight; the right margin keeps items clear of the
    // separator.
    m_row->setContentsMargins(SideMargin, 3, SideMargin + SeparatorArea,
                              1 + RibbonLook::GroupCaptionHeight(fm));
    setFixedHeight(RibbonLook::GroupHeight(fm));
}

void TRibbonGroup::AddItem(QWidget* item, Qt::Alignment alignment)
{
    // count() - 1 is the trailing stretch, so each item lands after the ones before it.
    m_row->insertWidget(m_row->count() - 1, item, 0, alignment);
    updateGeometry();
}

TRibbonButton* TRibbonGroup::AddLargeButton(QAction* action)
{
    auto* button = new TRibbonButton(action, TRibbonButton::Size::Large, this);
    AddItem(button);
    return button;
}

TRibbonButton* TRibbonGroup::AddLargeButton(QAction* action, QMenu* dropDown, TRibbonButton::DropDown mode)
{
    TRibbonButton* button = AddLargeButton(action);
    button->SetDropDown(dropDown, mode);
    return button;
}

QList<TRibbonButton*> TRibbonGroup::AddSmallButtons(const QList<QAction*>& actions, bool showCaptions)
{
    QList<TRibbonButton*> buttons;
    QWidget* column = nullptr;
    QVBoxLayout* rows = nullptr;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // Example: five actions give two columns, the first with three items and the second with
        // two.
        if (i % 3 == 0) {
            column = new QWidget(this);
            rows = new QVBoxLayout(column);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            AddItem(column);
        }
        QAction* action = actions[i];
        if (auto* widgetAction = qobject_cast<QWidgetAction*>(action)) {
            // A QWidgetAction that yields no widget gets an ordinary button; a widget takes a
            // place in the column but is not returned.
            if (QWidget* widget = widgetAction->requestWidget(column)) {
                // a default widget comes hidden until someone places it
                widget->setVisible(widgetAction->isVisible());
                rows->addWidget(widget, 0, Qt::AlignLeft);
                continue;
            }
        }
        auto* button = new TRibbonButton(action, TRibbonButton::Size::Small, column);
        // A group that is already compact hides the caption, but the button is still recorded so
        // that leaving compact shows it.
        button->SetCaptionShown(showCaptions && !m_compact);
        if (showCaptions)
            m_captioned << button;
        rows->addWidget(button, 0, Qt::AlignLeft);
        buttons << button;
    }
    // Only the last column can be short, and its stretch keeps its items at the top; an empty list
    // makes no column.
    if (rows)
        rows->addStretch(1);
    return buttons;
}

void TRibbonGroup::SetCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    for (TRibbonButton* button : std::as_const(m_captioned)) {
        button->SetCaptionShown(!compact);
        // The layouts above keep the column's old size until told.
        if (QWidget* column = button->parentWidget()) {
            if (column->layout())
                column->layout()->invalidate();
            column->updateGeometry();
        }
    }
    m_row->invalidate();
    updateGeometry();
}

void TRibbonGroup::AddWidget(QWidget* widget)
{
    widget->setParent(this);
    AddItem(widget);
}

void TRibbonGroup::AddSeparator()
{
    AddItem(new TGroupSeparator(this), {});
}

QSize TRibbonGroup::sizeHint() const
{
    const QFontMetrics fm(font());
    QSize size = QWidget::sizeHint();
    // Example: a caption 60 px wide needs at least 60 + 16 + 4 = 80 px.
    size.setWidth(std::max(size.width(), fm.horizontalAdvance(m_caption) + CaptionPad + SeparatorArea));
    size.setHeight(RibbonLook::GroupHeight(fm));
    return size;
}

QSize TRibbonGroup::minimumSizeHint() const
{
    return sizeHint();
}

void TRibbonGroup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    const int captionHeight = RibbonLook::GroupCaptionHeight(fm);
    // The caption sits in the bottom band, left of the separator area.
    const QRect captionRect(0, height() - captionHeight, width() - SeparatorArea, captionHeight - 2);
    p.setFont(font());
    p.setPen(RibbonLook::GroupCaption());
    p.drawText(captionRect, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    RibbonLook::PaintSeparator(p, width() - SeparatorArea + 1, 3, height() - 3);
}

void TRibbonGroup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        UpdateMargins();
    QWidget::changeEvent(event);
}
