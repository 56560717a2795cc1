#include "adb/ui/deviceradiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int VisibleRows = 3;
constexpr int MarginX = 4;
constexpr int MarginY = 2;

} // namespace

TDeviceRadioGroup::TDeviceRadioGroup(QWidget* parent)
    : QScrollArea(parent), m_inner(new QWidget), m_layout(new QVBoxLayout(m_inner)),
      m_group(new QButtonGroup(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Let the ribbon's own background show through.
    viewport()->setAutoFillBackground(false);
    m_layout->setContentsMargins(MarginX, MarginY, MarginX, MarginY);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    setWidget(m_inner);
    // setWidget switches the inner widget's background on; switch it off again.
    m_inner->setAutoFillBackground(false);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::buttonToggled, this, &TDeviceRadioGroup::ButtonToggled);
    connect(m_group, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton*) { Q_EMIT DeviceClicked(m_editValue); });
}

void TDeviceRadioGroup::SetItems(const QStringList& serials)
{
    m_updating = true;
    setUpdatesEnabled(false);
    for (QRadioButton* button : std::as_const(m_buttons)) {
        m_group->removeButton(button);
        delete button;
    }
    m_buttons.clear();
    for (const QString& serial : serials) {
        auto* button = new QRadioButton(serial, m_inner);
        button->setProperty("value", serial);
        m_group->addButton(button);
        m_layout->insertWidget(m_layout->count() - 1, button);
        m_buttons.append(button);
    }
    CheckMatching();
    setUpdatesEnabled(true);
    m_updating = false;
    updateGeometry();
}

QStringList TDeviceRadioGroup::Items() const
{
    QStringList items;
    for (const QRadioButton* button : m_buttons)
        items.append(button->property("value").toString());
    return items;
}

int TDeviceRadioGroup::Count() const
{
    return int(m_buttons.size());
}

void TDeviceRadioGroup::SetEditValue(const QString& value)
{
    const bool changed = value != m_editValue;
    m_editValue = value;
    m_updating = true;
    CheckMatching();
    m_updating = false;
    if (changed)
        Q_EMIT EditValueChanged(m_editValue);
}

void TDeviceRadioGroup::CheckMatching()
{
    for (QRadioButton* button : std::as_const(m_buttons)) {
        if (button->property("value").toString() == m_editValue) {
            button->setChecked(true);
            if (!button->hasFocus())
                ensureWidgetVisible(button, 0, 0);
            return;
        }
    }
    // No item holds the value: show none checked, which an exclusive group refuses.
    if (QAbstractButton* checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

void TDeviceRadioGroup::ButtonToggled(QAbstractButton* button, bool checked)
{
    if (m_updating || !checked)
        return;
    const QString value = button->property("value").toString();
    if (value == m_editValue)
        return;
    m_editValue = value;
    Q_EMIT EditValueChanged(m_editValue);
}

int TDeviceRadioGroup::RowHeight() const
{
    if (!m_buttons.isEmpty())
        return m_buttons.first()->sizeHint().height();
    return QRadioButton(QStringLiteral("X")).sizeHint().height();
}

QSize TDeviceRadioGroup::sizeHint() const
{
    // Wide enough for a typical serial even while the list is empty.
    const QRadioButton sample(QStringLiteral("emulator-5554"));
    int width = qMax(sample.sizeHint().width(), m_inner->sizeHint().width() - 2 * MarginX) + 2 * MarginX;
    if (m_buttons.size() > VisibleRows)
        width += verticalScrollBar()->sizeHint().width();
    return {width, VisibleRows * RowHeight() + 2 * MarginY};
}

QSize TDeviceRadioGroup::minimumSizeHint() const
{
    return {sizeHint().width(), RowHeight() + 2 * MarginY};
}
