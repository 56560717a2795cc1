/*
 * A one-row bar above the table, laid out left to right: a customise button, a check box and a
 * painted text that takes the rest of the width. SetCriteria pushes the criteria's switch and text
 * in. The panel forwards the button's click and the box's user clicks as its own signals and never
 * changes the criteria itself.
 */
#include "logcat/ui/filterpanel.h"

#include "shell/glyphs.h"
#include "shell/localizer.h"
#include "logcat/filtercriteria.h"
#include "logcat/ui/filtercontrol.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

// The criteria text, cut with an ellipsis to the width. Painted directly: the
// text may hold values of any length, which a label would lay out in full.
class TFilterPanelText : public QWidget
{
public:
    // Beyond this the width never shows more.
    static constexpr int MaxShownChars = 2000;

    explicit TFilterPanelText(TFilterPanel* panel) : QWidget(panel), m_panel(panel)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void SetText(const QString& text, bool active)
    {
        // Cut twice. The painted copy keeps up to MaxShownChars, so eliding it to the width stays
        // cheap, and the tooltip keeps up to 1000.
        m_text = FilterValuePreview(text, MaxShownChars);
        // When Filters() is false, the text is painted in the palette's disabled text colour.
        m_active = active;
        setToolTip(FilterValuePreview(text, 1000));
        update();
    }
    QString Text() const { return m_text; }

    // A small preferred width, so a long text never widens the panel; the Expanding policy and the
    // layout stretch of 1 give it the space left over.
    QSize sizeHint() const override { return {100, fontMetrics().height() + 4}; }
    QSize minimumSizeHint() const override { return {20, fontMetrics().height() + 4}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // From the palette, so that the text stays readable under every look.
        painter.setPen(palette().color(m_active ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QRect area = rect().adjusted(2, 0, -2, 0);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_text, Qt::ElideRight, area.width()));
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            Q_EMIT m_panel->CustomizeRequested();
    }

private:
    TFilterPanel* m_panel;
    QString m_text;
    bool m_active = false;
};

TFilterPanel::TFilterPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FilterPanel"));
    // Needed for the style sheet's background and border to paint on a plain QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#FilterPanel { background: palette(alternate-base); border-bottom: 1px solid palette(mid); }"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 2, 4, 2);
    layout->setSpacing(6);

    m_customize = new QToolButton(this);
    m_customize->setObjectName(QStringLiteral("btnFilterCustomize"));
    m_customize->setText(TLocalizer::Text("scxGridFilterCustomizeButtonCaption"));
    m_customize->setIcon(TGlyphs::Icon(QStringLiteral("filter")));
    m_customize->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_customize->setAutoRaise(true);
    connect(m_customize, &QToolButton::clicked, this, &TFilterPanel::CustomizeRequested);
    layout->addWidget(m_customize);

    m_active = new QCheckBox(this);
    m_active->setObjectName(QStringLiteral("chkFilterActive"));
    m_active->setToolTip(TLocalizer::Text("cxSFilterDialogUse"));
    // clicked, unlike toggled, comes only from the user, so the setChecked in SetCriteria does not
    // send ActiveToggled back to the owner.
    connect(m_active, &QCheckBox::clicked, this, &TFilterPanel::ActiveToggled);
    layout->addWidget(m_active);

    m_text = new TFilterPanelText(this);
    m_text->setObjectName(QStringLiteral("FilterText"));
    layout->addWidget(m_text, 1);

    // Starts with the text of empty criteria, so the row has its look before the owner sets any.
    SetCriteria(TFilterCriteria());
}

void TFilterPanel::SetCriteria(const TFilterCriteria& criteria)
{
    m_active->setChecked(criteria.active);
    m_text->SetText(criteria.Text(), criteria.Filters());
}

QString TFilterPanel::Text() const
{
    return m_text->Text();
}
