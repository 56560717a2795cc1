/*
 * Builds a backstage view: a fixed-width column of checkable navigation entries beside a stack of
 * pages under a caption label, all below a thin accent band. AddPage ties four records to one
 * index: the stacked widget's page, m_captions, m_visible and the button group's id for the entry.
 * A click on an entry reaches SetCurrentPage through the group's idClicked, which checks the
 * entry, sets the heading and switches the page. NavigationWidth sets the navigation widget's
 * fixed width and also tells paintEvent how wide to draw the column, so it is recomputed whenever
 * entries or fonts change.
 */
#include "app/backstage.h"

#include "app/ribbonlook.h"
#include "shell/contrast.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The layout's top margin and the painted band share this height, so pages start just below the
// band.
constexpr int AccentBand = 3; // the blue band along the top edge
constexpr int NavTextIndent = 22;

// Grows a font by a pixel count; a point-sized font gains 0.75 point per pixel, the ratio at 96
// dots per inch, so adding 2 pixels turns a 9-point font into 10.5 points.
QFont Enlarged(QFont font, int pixels)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + pixels);
    else
        font.setPointSizeF(font.pointSizeF() + pixels * 0.75);
    return font;
}

// One entry of the navigation column.
class TBackstageNavButton : public QAbstractButton
{
public:
    TBackstageNavButton(const QString& caption, QWidget* parent) : QAbstractButton(parent)
    {
        setText(caption);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The caption plus the indent on both sides, and 18 pixels above the font's height: a caption
    // 60 pixels wide asks for 104 pixels, though NavigationWidth never goes below 140.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 2 * NavTextIndent, fm.height() + 18};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0, 0, -1, 0);
        if (isChecked()) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, RibbonLook::AccentTop());
            g.setColorAt(1, RibbonLook::AccentBottom());
            p.fillRect(r, g);
            // a notch pointing at the page it shows
            const qreal mid = r.center().y();
            QPainterPath notch;
            // A triangle 14 pixels tall, its base on the entry's right edge and its tip 7 pixels
            // to the left, centred on the entry.
            notch.moveTo(r.right() + 1, mid - 7);
            notch.lineTo(r.right() - 6, mid);
            notch.lineTo(r.right() + 1, mid + 7);
            notch.closeSubpath();
            p.fillPath(notch, Qt::white);
        } else if (underMouse() || hasFocus()) {
            // Hovered or focused entries that are not checked get the light face, inset 2 pixels
            // on the left and 3 on the right.
            RibbonLook::PaintFace(p, rect().adjusted(2, 0, -3, 0), RibbonLook::Face::HotLight);
        }
        p.setFont(font());
        // A checked entry sits on the accent gradient, so its text takes CheckedTextColor rather
        // than the ordinary text colour.
        p.setPen(isChecked() ? TBackstage::CheckedTextColor() : RibbonLook::Text());
        p.drawText(rect().adjusted(NavTextIndent, 0, -8, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};
} // namespace

TBackstage::TBackstage(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, AccentBand, 0, 0);
    row->setSpacing(0);

    auto* navigation = new QWidget(this);
    m_navigation = new QVBoxLayout(navigation);
    m_navigation->setContentsMargins(0, 14, 0, 14);
    m_navigation->setSpacing(2);
    // The stretch stays last; AddPage inserts each entry just before it, so entries stack from the
    // top.
    m_navigation->addStretch(1);
    row->addWidget(navigation);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(30, 16, 30, 24);
    column->setSpacing(14);
    m_heading = new QLabel(content);
    m_heading->setObjectName(QStringLiteral("BackstageHeading"));
    column->addWidget(m_heading);
    m_pages = new QStackedWidget(content);
    column->addWidget(m_pages, 1);
    row->addWidget(content, 1);

    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);
    // Button ids equal page indexes, so the clicked id goes straight to SetCurrentPage.
    connect(m_buttons, &QButtonGroup::idClicked, this, &TBackstage::SetCurrentPage);
    UpdateFonts();
    ApplyColors();
}

void TBackstage::ApplyColors()
{
    // In the heading's own style sheet: an application style sheet polishes a
    // widget with the palette it had before, when it is first shown.
    m_heading->setStyleSheet(QStringLiteral("color: %1;").arg(RibbonLook::Text().name()));
    update();
    for (QAbstractButton* button : m_buttons->buttons())
        button->update();
}

QColor TBackstage::CheckedTextColor()
{
    // White, passed through Contrast::Readable against the colour halfway between the two accent
    // colours.
    return Contrast::Readable(Qt::white,
                              Contrast::Mix(RibbonLook::AccentTop(), RibbonLook::AccentBottom(), 0.5));
}

int TBackstage::AddPage(const QString& caption, QWidget* page)
{
    const int index = m_pages->addWidget(page);
    m_captions << caption;
    m_visible << true;
    auto* button = new TBackstageNavButton(caption, m_navigation->parentWidget());
    button->setFont(Enlarged(font(), 1));
    m_buttons->addButton(button, index);
    // count() - 1 is the stretch's slot.
    m_navigation->insertWidget(m_navigation->count() - 1, button);
    // Redone for each entry, so the column widens to the widest caption.
    m_navigation->parentWidget()->setFixedWidth(NavigationWidth());
    // The new page becomes current when there is none yet or the current one is hidden; otherwise
    // the current page stays.
    if (CurrentPage() < 0 || !IsPageVisible(CurrentPage()))
        SetCurrentPage(index);
    return index;
}

int TBackstage::PageCount() const
{
    return m_pages->count();
}

QWidget* TBackstage::Page(int index) const
{
    return m_pages->widget(index);
}

QString TBackstage::PageCaption(int index) const
{
    return m_captions.value(index);
}

QAbstractButton* TBackstage::NavigationButton(int index) const
{
    return m_buttons->button(index);
}

void TBackstage::SetPageVisible(int index, bool visible)
{
    if (index < 0 || index >= m_visible.size())
        return;
    m_visible[index] = visible;
    m_buttons->button(index)->setVisible(visible);
    // When no page is left visible, the current page stays on the hidden one.
    if (!visible && index == CurrentPage()) {
        const auto first = std::find(m_visible.cbegin(), m_visible.cend(), true);
        if (first != m_visible.cend())
            SetCurrentPage(int(first - m_visible.cbegin()));
    }
}

bool TBackstage::IsPageVisible(int index) const
{
    // An index out of range reads as hidden.
    return m_visible.value(index, false);
}

void TBackstage::SetCurrentPage(int index)
{
    if (index < 0 || index >= m_pages->count())
        return;
    // The entry and heading are set before the equality test, so a repeated call for the current
    // page still brings them back in step; only a real change emits currentPageChanged.
    m_buttons->button(index)->setChecked(true);
    m_heading->setText(m_captions[index]);
    if (index == m_current)
        return;
    m_current = index;
    m_pages->setCurrentIndex(index);
    Q_EMIT currentPageChanged(index);
}

int TBackstage::CurrentPage() const
{
    return m_current;
}

int TBackstage::NavigationWidth() const
{
    // Floor for the column, even with short or no captions.
    int width = 140;
    for (QAbstractButton* button : m_buttons->buttons())
        width = std::max(width, button->sizeHint().width());
    return width;
}

void TBackstage::UpdateFonts()
{
    // The heading is eight pixels larger than the widget's font, at normal weight.
    QFont heading = Enlarged(font(), 8);
    heading.setWeight(QFont::Normal);
    m_heading->setFont(heading);
    for (QAbstractButton* button : m_buttons->buttons())
        button->setFont(Enlarged(font(), 1));
    // New fonts change the entries' size hints, so the column width is redone.
    m_navigation->parentWidget()->setFixedWidth(NavigationWidth());
}

void TBackstage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const TRibbonColors& look = RibbonLook::Colors();
    p.fillRect(rect(), look.pageTop);
    // The same width as the navigation widget's fixed width, so the painted column lines up with
    // the entries.
    const int nav = NavigationWidth();
    QLinearGradient column(0, 0, 0, height());
    column.setColorAt(0, look.stripTop);
    column.setColorAt(1, look.stripBottom);
    p.fillRect(QRect(0, 0, nav, height()), column);
    // A one-pixel border on the column's right, starting below the accent band.
    p.fillRect(QRect(nav, AccentBand, 1, height() - AccentBand), look.border);

    QLinearGradient band(0, 0, 0, AccentBand);
    band.setColorAt(0, RibbonLook::AccentTop());
    band.setColorAt(1, RibbonLook::AccentBottom());
    p.fillRect(QRect(0, 0, width(), AccentBand), band);

    // a rule under the page caption
    const QRect heading = m_heading->geometry().translated(m_heading->parentWidget()->pos());
    QLinearGradient rule(heading.left(), 0, width() - 30, 0);
    QColor ruleColor = look.separator;
    rule.setColorAt(0, ruleColor);
    ruleColor.setAlpha(0);
    rule.setColorAt(1, ruleColor);
    // One pixel tall, 7 pixels below the heading, fading from the separator colour to transparent
    // 30 pixels short of the right edge.
    p.fillRect(QRect(heading.left(), heading.bottom() + 7, width() - 30 - heading.left(), 1), rule);
}

void TBackstage::keyPressEvent(QKeyEvent* event)
{
    // Esc reaches here from any child that leaves it alone (the editors do).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT closeRequested();
        return;
    }
    // Every other key, and Esc with modifiers, goes to the base handler.
    QWidget::keyPressEvent(event);
}

void TBackstage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // UpdateFonts runs after the base handler has taken the new font.
    if (event->type() == QEvent::FontChange)
        UpdateFonts();
}
