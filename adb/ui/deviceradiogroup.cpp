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
    : QScrollArea(parent), FInner(new QWidget), FLayout(new QVBoxLayout(FInner)),
      FGroup(new QButtonGroup(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Let the ribbon's own background show through.
    viewport()->setAutoFillBackground(false);
    FLayout->setContentsMargins(MarginX, MarginY, MarginX, MarginY);
    FLayout->setSpacing(0);
    FLayout->addStretch(1);
    setWidget(FInner);
    // setWidget switches the inner widget's background on; switch it off again.
    FInner->setAutoFillBackground(false);
    FGroup->setExclusive(true);
    connect(FGroup, &QButtonGroup::buttonToggled, this, &TDeviceRadioGroup::ButtonToggled);
}

void TDeviceRadioGroup::SetItems(const QStringList& serials)
{
    FUpdating = true;
    setUpdatesEnabled(false);
    for (QRadioButton* button : std::as_const(FButtons)) {
        FGroup->removeButton(button);
        delete button;
    }
    FButtons.clear();
    for (const QString& serial : serials) {
        auto* button = new QRadioButton(serial, FInner);
        button->setProperty("value", serial);
        FGroup->addButton(button);
        FLayout->insertWidget(FLayout->count() - 1, button);
        FButtons.append(button);
    }
    CheckMatching();
    setUpdatesEnabled(true);
    FUpdating = false;
    updateGeometry();
}

QStringList TDeviceRadioGroup::Items() const
{
    QStringList items;
    for (const QRadioButton* button : FButtons)
        items.append(button->property("value").toString());
    return items;
}

int TDeviceRadioGroup::Count() const
{
    return int(FButtons.size());
}

void TDeviceRadioGroup::SetEditValue(const QString& value)
{
    const bool changed = value != FEditValue;
    FEditValue = value;
    FUpdating = true;
    CheckMatching();
    FUpdating = false;
    if (changed)
        Q_EMIT EditValueChanged(FEditValue);
}

void TDeviceRadioGroup::CheckMatching()
{
    for (QRadioButton* button : std::as_const(FButtons)) {
        if (button->property("value").toString() == FEditValue) {
            button->setChecked(true);
            if (!button->hasFocus())
                ensureWidgetVisible(button, 0, 0);
            return;
        }
    }
    // No item holds the value: show none checked, which an exclusive group refuses.
    if (QAbstractButton* checked = FGroup->checkedButton()) {
        FGroup->setExclusive(false);
        checked->setChecked(false);
        FGroup->setExclusive(true);
    }
}

void TDeviceRadioGroup::ButtonToggled(QAbstractButton* button, bool checked)
{
    if (FUpdating || !checked)
        return;
    const QString value = button->property("value").toString();
    if (value == FEditValue)
        return;
    FEditValue = value;
    Q_EMIT EditValueChanged(FEditValue);
}

int TDeviceRadioGroup::RowHeight() const
{
    if (!FButtons.isEmpty())
        return FButtons.first()->sizeHint().height();
    return QRadioButton(QStringLiteral("X")).sizeHint().height();
}

QSize TDeviceRadioGroup::sizeHint() const
{
    // Wide enough for a typical serial even while the list is empty.
    const QRadioButton sample(QStringLiteral("emulator-5554"));
    int width = qMax(sample.sizeHint().width(), FInner->sizeHint().width() - 2 * MarginX) + 2 * MarginX;
    if (FButtons.size() > VisibleRows)
        width += verticalScrollBar()->sizeHint().width();
    return {width, VisibleRows * RowHeight() + 2 * MarginY};
}

QSize TDeviceRadioGroup::minimumSizeHint() const
{
    return {sizeHint().width(), RowHeight() + 2 * MarginY};
}
