/*
 * Builds the device chooser as a scroll area whose inner widget stacks one radio button per entry
 * above a trailing stretch. A greyed label takes their place when the list is empty. SetEntries
 * rebuilds every button, then UpdateCaptions elides each caption to the room the style leaves, and
 * CheckMatching checks the button whose "value" property equals the edit value, which is kept on
 * its own. The m_updating flag, set around rebuilds and SetEditValue, stops ButtonToggled from
 * reporting checks the code made itself. Resizes and font or style changes redo the elision;
 * sizeHint keeps one width taken from a sample caption.
 */
#include "adb/ui/deviceradiogroup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// sizeHint makes the group this many rows tall; any further rows scroll.
constexpr int VisibleRows = 3;
constexpr int MarginX = 4;
constexpr int MarginY = 2;
// Side of the capture mark in pixels, also reserved in the width sizeHint computes.
constexpr int MarkSize = 10;
// The widest caption the group is sized for; longer ones are elided.
const char* const WidthSample = "Pixel_8_Pro · emulator-5554";

// Draws a filled circle inset 1 px on every side of a transparent square, so the 10 px mark holds
// an 8 px disc.
QIcon CaptureMark()
{
    QPixmap pixmap(MarkSize, MarkSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(150, 0, 0), 1));
    painter.setBrush(QColor(220, 30, 30));
    painter.drawEllipse(QRectF(1, 1, MarkSize - 2, MarkSize - 2));
    return QIcon(pixmap);
}

} // namespace

// m_inner starts without a parent; setWidget below makes the scroll area its owner.
TDeviceRadioGroup::TDeviceRadioGroup(QWidget* parent)
    : QScrollArea(parent), m_inner(new QWidget), m_layout(new QVBoxLayout(m_inner)),
      m_group(new QButtonGroup(this)), m_empty(new QLabel(QStringLiteral("디바이스 없음"), m_inner))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // Fixed horizontally, so the width comes from sizeHint and never from the captions.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Let the ribbon's own background show through.
    viewport()->setAutoFillBackground(false);
    m_layout->setContentsMargins(MarginX, MarginY, MarginX, MarginY);
    m_layout->setSpacing(0);
    m_empty->setObjectName(QStringLiteral("lblNoDevice"));
    m_empty->setEnabled(false);
    m_empty->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->addWidget(m_empty);
    // The stretch must stay the last layout item: SetEntries inserts buttons just before it, so
    // they pack at the top.
    m_layout->addStretch(1);
    setWidget(m_inner);
    // setWidget switches the inner widget's background on; switch it off again.
    m_inner->setAutoFillBackground(false);
    // Exclusive, so at most one device is checked; CheckMatching lifts this briefly to clear the
    // check.
    m_group->setExclusive(true);
    // The captions are elided to the width the items get.
    m_inner->installEventFilter(this);
    // Keeps the layout from narrowing the group below the sample caption's width.
    setMinimumWidth(sizeHint().width());
    connect(m_group, &QButtonGroup::buttonToggled, this, &TDeviceRadioGroup::ButtonToggled);
    // buttonClicked comes after the toggle, so by then ButtonToggled has stored the clicked
    // button's serial in m_editValue.
    connect(m_group, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton*) { Q_EMIT DeviceClicked(m_editValue); });
}

// Example: model "Pixel_7", serial "emulator-5554", state "offline" gives "Pixel_7 · emulator-5554
// (offline)"; a not-ready entry with an empty state shows "?".
QString TDeviceRadioGroup::ItemCaption(const TDeviceEntry& entry)
{
    QString caption =
        entry.model.isEmpty() ? entry.serial : entry.model + QStringLiteral(" · ") + entry.serial;
    if (!entry.Ready())
        caption += QStringLiteral(" (") + (entry.state.isEmpty() ? QStringLiteral("?") : entry.state) +
                   QLatin1Char(')');
    return caption;
}

void TDeviceRadioGroup::SetEntries(const TDeviceEntries& entries)
{
    // Every check made during the rebuild must not count as the user's choice; painting is held
    // until the end.
    m_updating = true;
    setUpdatesEnabled(false);
    // The focus stays in the group when the focused item goes with the others.
    const bool hadFocus = m_inner->isAncestorOf(QApplication::focusWidget());
    for (QRadioButton* button : std::as_const(m_buttons)) {
        m_group->removeButton(button);
        delete button;
    }
    m_buttons.clear();
    m_entries = entries;
    const QIcon mark = CaptureMark();
    for (const TDeviceEntry& entry : entries) {
        auto* button = new QRadioButton(m_inner);
        // Buttons are found by this property in CheckMatching, ButtonToggled, IsItemEnabled and
        // SetCapturingSerial.
        button->setProperty("value", entry.serial);
        // A not-ready device stays listed but cannot be clicked.
        button->setEnabled(entry.Ready());
        if (!m_capturingSerial.isEmpty() && entry.serial == m_capturingSerial)
            button->setIcon(mark);
        m_group->addButton(button);
        // Index count() - 1 puts the button just above the stretch.
        m_layout->insertWidget(m_layout->count() - 1, button);
        m_buttons.append(button);
    }
    m_empty->setVisible(entries.isEmpty());
    UpdateCaptions();
    // The edit value outlives the rebuild: if the selected device is gone, no button is checked,
    // yet EditValue still returns it.
    CheckMatching();
    // Focus goes back to the checked button, or to the first one when none is checked.
    if (hadFocus && !m_buttons.isEmpty()) {
        QRadioButton* checked = qobject_cast<QRadioButton*>(m_group->checkedButton());
        (checked ? checked : m_buttons.first())->setFocus();
    }
    setUpdatesEnabled(true);
    m_updating = false;
}

void TDeviceRadioGroup::SetItems(const QStringList& serials)
{
    TDeviceEntries entries;
    for (const QString& serial : serials)
        entries.append(TDeviceEntry{serial, QStringLiteral("device"), QString()});
    SetEntries(entries);
}

QStringList TDeviceRadioGroup::Items() const
{
    QStringList items;
    for (const TDeviceEntry& entry : m_entries)
        items.append(entry.serial);
    return items;
}

// Buttons and m_entries are built together, so this also counts entries.
int TDeviceRadioGroup::Count() const
{
    return int(m_buttons.size());
}

QString TDeviceRadioGroup::Caption(const QString& serial) const
{
    for (const TDeviceEntry& entry : m_entries)
        if (entry.serial == serial)
            return ItemCaption(entry);
    return QString();
}

// An unlisted serial reports false.
bool TDeviceRadioGroup::IsItemEnabled(const QString& serial) const
{
    for (const QRadioButton* button : m_buttons)
        if (button->property("value").toString() == serial)
            return button->isEnabled();
    return false;
}

QString TDeviceRadioGroup::EmptyText() const
{
    return m_empty->text();
}

bool TDeviceRadioGroup::IsEmptyTextShown() const
{
    // isHidden, not isVisible, so the answer holds before the chooser itself is shown.
    return !m_empty->isHidden();
}

// The value is stored even when no button matches. m_updating silences ButtonToggled, so
// EditValueChanged fires once, and only when the value differs.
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

void TDeviceRadioGroup::SetCapturingSerial(const QString& serial)
{
    // For an unchanged serial it returns early. Otherwise every icon is reset and only the
    // matching button gets the mark; captions are redone because the icon takes text room and the
    // tip changes.
    if (serial == m_capturingSerial)
        return;
    m_capturingSerial = serial;
    const QIcon mark = CaptureMark();
    for (QRadioButton* button : std::as_const(m_buttons))
        button->setIcon(!serial.isEmpty() && button->property("value").toString() == serial ? mark : QIcon());
    UpdateCaptions();
}

// With duplicate serials only the first match is checked. It is scrolled into view unless it has
// the focus, which would mean the user is moving through the items.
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
        // An exclusive group ignores unchecking its checked button, so exclusivity is off for this
        // one call.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

void TDeviceRadioGroup::ButtonToggled(QAbstractButton* button, bool checked)
{
    // Each toggle also reports the button being unchecked; only the newly checked one counts, and
    // only outside rebuilds.
    if (m_updating || !checked)
        return;
    const QString value = button->property("value").toString();
    if (value == m_editValue)
        return;
    m_editValue = value;
    Q_EMIT EditValueChanged(m_editValue);
}

void TDeviceRadioGroup::UpdateCaptions()
{
    // Buttons and entries are paired by index, since SetEntries creates them in the same order.
    const int available = ContentWidth();
    for (qsizetype i = 0; i < m_buttons.size() && i < m_entries.size(); ++i) {
        QRadioButton* button = m_buttons[i];
        const QString caption = ItemCaption(m_entries[i]);
        // The room the style leaves for the text beside the indicator (and the mark).
        QStyleOptionButton option;
        option.initFrom(button);
        // Before the first layout a button may be 0 px high, so the rect is at least one row tall.
        option.rect = QRect(0, 0, available, qMax(button->height(), RowHeight()));
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        option.text = caption;
        // Example: a 180 px contents rect leaves 176 px, or 156 px with a 16 px capture icon.
        // Middle elision keeps both the model's start and the serial's end, with at least 20 px.
        int room =
            button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width() - 4;
        if (!button->icon().isNull())
            room -= button->iconSize().width() + 4;
        button->setText(button->fontMetrics().elidedText(caption, Qt::ElideMiddle, qMax(room, 20)));
        // The tip always carries the whole caption, plus notes for the capture's device and for a
        // device that is not ready.
        QString tip = caption;
        if (m_entries[i].serial == m_capturingSerial && !m_capturingSerial.isEmpty())
            tip += QStringLiteral("\n캡처 중인 디바이스입니다.");
        if (!m_entries[i].Ready())
            tip += QStringLiteral("\n준비되지 않은 디바이스에는 명령을 보낼 수 없습니다.");
        button->setToolTip(tip);
    }
}

void TDeviceRadioGroup::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    UpdateCaptions();
}

void TDeviceRadioGroup::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        setMinimumWidth(sizeHint().width());
        updateGeometry();
        UpdateCaptions();
    }
}

bool TDeviceRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    // Deferred to the event loop so the captions are elided after the layout has settled the new
    // width.
    if (watched == m_inner && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &TDeviceRadioGroup::UpdateCaptions);
    return QScrollArea::eventFilter(watched, event);
}

int TDeviceRadioGroup::ContentWidth() const
{
    // Before the first layout the viewport has no size yet: the hint's width counts.
    int width = viewport()->width();
    // A width under 50 px counts as not yet laid out; the hint's width minus the scroll bar's
    // stands in.
    if (width < 50)
        width = sizeHint().width() - verticalScrollBar()->sizeHint().width();
    return width - 2 * MarginX;
}

int TDeviceRadioGroup::RowHeight() const
{
    if (!m_buttons.isEmpty())
        return m_buttons.first()->sizeHint().height();
    // With no buttons, a temporary parentless radio button captioned "X" gives the row height.
    return QRadioButton(QStringLiteral("X")).sizeHint().height();
}

QSize TDeviceRadioGroup::sizeHint() const
{
    // The same width whatever is listed, so the ribbon never jumps; room for
    // the indicator, the capture mark and the scroll bar is kept too.
    const int text = fontMetrics().horizontalAdvance(QString::fromUtf8(WidthSample));
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this) +
                          style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this);
    const int width =
        text + indicator + MarkSize + 12 + 2 * MarginX + verticalScrollBar()->sizeHint().width();
    return {width, VisibleRows * RowHeight() + 2 * MarginY};
}

QSize TDeviceRadioGroup::minimumSizeHint() const
{
    // At least one row stays visible.
    return {sizeHint().width(), RowHeight() + 2 * MarginY};
}
