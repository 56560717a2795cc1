#include "logcat/ui/checkcombobox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyledItemDelegate>

namespace {

constexpr int MaxItems = 62; // bits of a qint64 value that are safe to shift
constexpr int ArrowArea = 11;
constexpr int TextIndent = 3;
// The ribbon's light frame, and its accent while the box is in use.
const QColor Border(0x9D, 0xB5, 0xD7);
const QColor HotBorder(0x3D, 0x79, 0xCC);
const QColor HotArrowBack(0xE3, 0xEE, 0xFB);

// Items with a check box and some air around the description. (The
// menu-like delegate of some styles draws no check boxes.)
class TCheckItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(12, 6);
    }
};

// Drops the list below the box, as a drop-down list does, instead of laying
// it over the box where the styles that open lists like menus put it.
class TDropDownStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TCheckComboBox::TCheckComboBox(QWidget* parent) : QComboBox(parent)
{
    auto* style = new TDropDownStyle;
    style->setParent(this);
    setStyle(style);
    setItemDelegate(new TCheckItemDelegate(this));
}

void TCheckComboBox::AddCheckItem(const QString& shortName, const QString& description)
{
    if (count() >= MaxItems)
        return;
    auto* items = qobject_cast<QStandardItemModel*>(model());
    Q_ASSERT(items);
    auto* item = new QStandardItem(description);
    // Not user-checkable: ticks change only through SetChecked, so the list
    // view cannot toggle an item behind the edit value's back.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    items->appendRow(item);
    m_shortNames << shortName;
    SyncMarks();
    update();
}

void TCheckComboBox::ClearItems()
{
    clear();
    m_shortNames.clear();
    update();
}

std::optional<qint64> TCheckComboBox::ValueBits(const QString& value)
{
    bool ok = false;
    const qint64 bits = value.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return bits;
}

void TCheckComboBox::SetEditValue(const QString& value)
{
    const bool changed = value != m_editValue;
    m_editValue = value;
    SyncMarks();
    update();
    if (changed)
        Q_EMIT EditValueChanged(m_editValue);
}

bool TCheckComboBox::IsChecked(int index) const
{
    if (index < 0 || index >= count())
        return false;
    const std::optional<qint64> bits = ValueBits(m_editValue);
    return bits && ((*bits >> index) & 1) != 0;
}

void TCheckComboBox::SetChecked(int index, bool checked)
{
    if (index < 0 || index >= count())
        return;
    qint64 bits = 0;
    for (int i = 0; i < count(); ++i) {
        const bool on = i == index ? checked : IsChecked(i);
        if (on)
            bits |= qint64(1) << i;
    }
    SetEditValue(QString::number(bits));
}

QString TCheckComboBox::DisplayText() const
{
    QStringList ticked;
    for (int i = 0; i < count(); ++i)
        if (IsChecked(i))
            ticked << m_shortNames.value(i);
    return ticked.join(QLatin1Char(','));
}

void TCheckComboBox::SyncMarks()
{
    for (int i = 0; i < count(); ++i)
        setItemData(i, IsChecked(i) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TCheckComboBox::Toggle(int row)
{
    SetChecked(row, !IsChecked(row));
}

void TCheckComboBox::showPopup()
{
    if (count() == 0)
        return;
    QAbstractItemView* list = view();
    if (!m_filtersInstalled) {
        // The list's container closes the list on a click or Space; these
        // filters run before it and tick the item instead.
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
        if (QWidget* container = list->parentWidget())
            container->installEventFilter(this);
        m_filtersInstalled = true;
    }
    // The box is narrow; the list is as wide as its descriptions.
    const int scrollBar = list->verticalScrollBar()->isVisible() ? list->verticalScrollBar()->width() : 0;
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + scrollBar + 8);
    m_pressInList = false;
    m_popupOpen = true;
    QComboBox::showPopup();
}

bool TCheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    QAbstractItemView* list = view();
    if (watched == list->parentWidget() && event->type() == QEvent::Hide) {
        if (m_popupOpen) {
            m_popupOpen = false;
            update();
            Q_EMIT CloseUp();
        }
    } else if (watched == list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_pressInList = true;
            break;
        case QEvent::MouseButtonRelease: {
            // The release of the click that opened the list may land on an
            // item; only a click made in the list ticks.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = list->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && m_pressInList && index.isValid()) {
                m_pressInList = false;
                Toggle(index.row());
                return true;
            }
            if (index.isValid())
                return true; // keep the list open
            break;
        }
        default:
            break;
        }
    } else if (watched == list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && list->currentIndex().isValid()) {
            Toggle(list->currentIndex().row());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TCheckComboBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool hot = isEnabled() && (underMouse() || hasFocus() || m_popupOpen);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillRect(rect(), palette().color(isEnabled() ? QPalette::Base : QPalette::Window));
    painter.setPen(hot ? HotBorder : Border);
    painter.drawRect(frame);

    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    const QRect arrowArea(width() - ArrowArea - 1, 1, ArrowArea, height() - 2);
    if (hot)
        painter.fillRect(arrowArea, HotArrowBack);
    const QPointF centre = QRectF(arrowArea).center();
    QPainterPath arrow;
    arrow.moveTo(centre.x() - 3, centre.y() - 1.5);
    arrow.lineTo(centre.x() + 3, centre.y() - 1.5);
    arrow.lineTo(centre.x(), centre.y() + 1.5);
    arrow.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(arrow, ink);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const QRect field(TextIndent, 0, arrowArea.left() - TextIndent, height());
    painter.setPen(ink);
    painter.drawText(field, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(DisplayText(), Qt::ElideRight, field.width()));
}

void TCheckComboBox::enterEvent(QEnterEvent* event)
{
    QComboBox::enterEvent(event);
    update();
}

void TCheckComboBox::leaveEvent(QEvent* event)
{
    QComboBox::leaveEvent(event);
    update();
}
