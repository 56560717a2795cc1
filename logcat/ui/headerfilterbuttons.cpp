/*
 * Puts a small funnel button at the right end of header sections and lists a column's values in a
 * popup for choosing a filter. THeaderFilterButtons keeps one button per logical section, as a
 * child of the header viewport. It follows the header's resizes, moves, scrolling, paints and
 * mouse moves, shows a button only where needed, and reports clicks through DropDownRequested.
 * TFilterValueList is a self-deleting popup with two fixed rows (All, Custom) and then the sorted
 * values, plus a search box for long lists; it closes before reporting through Chosen.
 */
#include "logcat/ui/headerfilterbuttons.h"

#include "logcat/ui/filtercontrol.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Values are listed on one line each and cut to this many characters.
constexpr int ListedChars = 120;
// At most this many rows are measured into the popup's height; longer lists scroll.
constexpr int VisibleRows = 18;

class THeaderFilterButton : public QToolButton
{
public:
    explicit THeaderFilterButton(QWidget* parent) : QToolButton(parent)
    {
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setAutoRaise(true);
    }

    void SetFiltered(bool filtered)
    {
        if (m_filtered == filtered)
            return;
        m_filtered = filtered;
        update();
    }
    bool Filtered() const { return m_filtered; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel, so the 1-pixel antialiased border lies on whole pixels instead of
        // blurring over two.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The rounded box is drawn only while pressed, hovered or filtered; otherwise only the
        // funnel shows.
        if (isDown() || underMouse() || m_filtered) {
            painter.setPen(QColor(m_filtered ? 0x5b8fd6 : 0x9db5d7));
            painter.setBrush(QColor(isDown() ? 0xc8daf2 : m_filtered ? 0xe3ecf8 : 0xeef3fa));
            painter.drawRoundedRect(area, 2, 2);
        }
        const QColor glyph = m_filtered ? QColor(0x1f, 0x5f, 0xbf) : QColor(0x5a, 0x6a, 0x80);
        // A funnel, unlike the sort mark's triangle beside it.
        const QPointF c = area.center();
        // Points around the centre: a top edge 8 pixels wide narrowing to a stem 2 pixels wide, 8
        // pixels tall in all.
        QPainterPath funnel;
        funnel.moveTo(c.x() - 4, c.y() - 4);
        funnel.lineTo(c.x() + 4, c.y() - 4);
        funnel.lineTo(c.x() + 1, c.y());
        funnel.lineTo(c.x() + 1, c.y() + 4);
        funnel.lineTo(c.x() - 1, c.y() + 3);
        funnel.lineTo(c.x() - 1, c.y());
        funnel.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(glyph);
        painter.drawPath(funnel);
    }

private:
    bool m_filtered = false;
};

} // namespace

THeaderFilterButtons::THeaderFilterButtons(QHeaderView* header)
    : QObject(header), m_header(header), m_viewport(header->viewport())
{
    connect(header, &QHeaderView::sectionResized, this, &THeaderFilterButtons::Relayout);
    connect(header, &QHeaderView::sectionMoved, this, &THeaderFilterButtons::Relayout);
    connect(header, &QHeaderView::geometriesChanged, this, &THeaderFilterButtons::Relayout);
    connect(header, &QHeaderView::sectionCountChanged, this, &THeaderFilterButtons::SyncButtons);
    // Horizontal scrolling moves sections within the viewport without resizing them, so it needs
    // its own relayout.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(header->parentWidget()))
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &THeaderFilterButtons::Relayout);
    // Paints follow every other change of the sections (a model reset, a
    // hidden column), so the buttons are put in place there as well.
    header->viewport()->installEventFilter(this);
    // Without mouse tracking, the viewport sends MouseMove only while a mouse button is held, and
    // hovering would show no button.
    header->viewport()->setMouseTracking(true);
    SyncButtons();
}

QToolButton* THeaderFilterButtons::Button(int section) const
{
    // Any section outside the button list, negative ones included, gives nullptr.
    return section >= 0 && size_t(section) < m_buttons.size() ? m_buttons[size_t(section)] : nullptr;
}

void THeaderFilterButtons::SetFiltered(const std::vector<bool>& filtered)
{
    // Sections beyond the end of filtered count as unfiltered; the relayout then shows or hides
    // each button by its new state.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        static_cast<THeaderFilterButton*>(m_buttons[i])->SetFiltered(i < filtered.size() && filtered[i]);
    Relayout();
}

bool THeaderFilterButtons::IsFiltered(int section) const
{
    const QToolButton* button = Button(section);
    return button && static_cast<const THeaderFilterButton*>(button)->Filtered();
}

bool THeaderFilterButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (m_viewport && watched == m_viewport.get()) {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::Resize:
            Relayout();
            break;
        case QEvent::MouseMove:
            // The logical index under the mouse is -1 over empty header space, which hides the
            // hover button just as the Leave case does.
            SetHoverSection(m_header->logicalIndexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Leave:
            // Moving onto a button is no leave; only leaving the header is.
            SetHoverSection(-1);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void THeaderFilterButtons::SetHoverSection(int section)
{
    if (section == m_hoverSection)
        return;
    m_hoverSection = section;
    Relayout();
}

void THeaderFilterButtons::SyncButtons()
{
    if (!m_header)
        return;
    // A negative count is taken as zero. Buttons are removed and added only at the end, so button
    // i always belongs to logical section i, and each click lambda keeps its index.
    const size_t count = size_t(std::max(0, m_header->count()));
    while (m_buttons.size() > count) {
        delete m_buttons.back();
        m_buttons.pop_back();
    }
    while (m_buttons.size() < count) {
        const int section = int(m_buttons.size());
        auto* button = new THeaderFilterButton(m_header->viewport());
        button->setObjectName(QStringLiteral("btnFilterDropDown%1").arg(section));
        connect(button, &QToolButton::clicked, this, [this, section] { Q_EMIT DropDownRequested(section); });
        m_buttons.push_back(button);
    }
    Relayout();
}

void THeaderFilterButtons::Relayout()
{
    if (!m_header)
        return;
    const int height = m_header->viewport()->height();
    // At most 16 pixels high and 2 pixels clear of each edge. A 24-pixel viewport gives 16, placed
    // at y 4; a 10-pixel one gives 6, below the 8 needed, so every button is hidden.
    const int buttonHeight = std::min(height - 4, 16);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        QToolButton* button = m_buttons[i];
        const int section = int(i);
        const int size = m_header->sectionSize(section);
        // A section too narrow for its caption and a button keeps its caption.
        if (m_header->isSectionHidden(section) || size < 3 * ButtonWidth || buttonHeight < 8) {
            button->hide();
            continue;
        }
        const bool filtered = static_cast<THeaderFilterButton*>(button)->Filtered();
        // Shown only over the hovered section, while filtered, or while held down.
        if (section != m_hoverSection && !filtered && !button->isDown()) {
            button->hide();
            continue;
        }
        // Right-aligned inside the section, and pulled further left by SortMarkRoom on the sorted
        // section, so the sort mark stays uncovered.
        int x = m_header->sectionViewportPosition(section) + size - ButtonRoom;
        if (m_header->sortIndicatorSection() == section)
            x -= SortMarkRoom;
        const QRect place(x, (height - buttonHeight) / 2, ButtonWidth, buttonHeight);
        // Geometry and visibility change only when they differ, so a relayout run from every paint
        // leaves unchanged buttons untouched.
        if (button->geometry() != place)
            button->setGeometry(place);
        if (button->isHidden())
            button->show();
    }
}

namespace {

// Digits only: pids, ids.
bool IsNumber(const QString& value)
{
    // At most 18 digits, so toLongLong in ListedBefore never overflows.
    return !value.isEmpty() && value.size() <= 18 &&
           std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Case-insensitive, numbers by value before other text; ties by case.
bool ListedBefore(const QString& a, const QString& b)
{
    // Numbers come first, by value: "9" before "10", both before "abc". Equal values such as "7"
    // and "007" fall through to the text order, where "007" comes first.
    const bool na = IsNumber(a), nb = IsNumber(b);
    if (na != nb)
        return na;
    if (na && a.toLongLong() != b.toLongLong())
        return a.toLongLong() < b.toLongLong();
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Case only breaks ties: "ABC" and "abc" compare equal without case, and then "ABC" goes first
    // by code unit.
    return c != 0 ? c < 0 : a < b;
}

} // namespace

TFilterValueList::TFilterValueList(const QStringList& values, QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("FilterValueList"));
    // The popup deletes itself once closed, so each opening needs a new list.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setStyleSheet(
        QStringLiteral("#FilterValueList { border: 1px solid palette(mid); background: palette(base); }"
                       "#FilterValueList QListWidget::item { padding: 0px 6px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    // Lists of SearchFrom values or fewer get no search box; Search, eventFilter and Popup then
    // work on the list alone.
    if (values.size() > SearchFrom) {
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("FilterValueSearch"));
        m_search->setPlaceholderText(QStringLiteral("검색"));
        m_search->setClearButtonEnabled(true);
        m_search->installEventFilter(this);
        layout->addWidget(m_search);
        connect(m_search, &QLineEdit::textChanged, this, &TFilterValueList::Search);
    }
    m_list = new QListWidget(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_list);

    // One height for every row, every time the list opens, whatever the
    // style has polished by then.
    const QSize rowSize(0, RowHeight());
    // The All and Custom rows come first and carry only a Choice in UserRole. Values also carry
    // the full text in UserRole + 1, which searching, SetCurrentValue and ItemChosen read instead
    // of the cut caption.
    auto* all = new QListWidgetItem(QStringLiteral("(모두)"), m_list);
    all->setData(Qt::UserRole, int(Choice::All));
    auto* custom = new QListWidgetItem(QStringLiteral("(사용자 정의...)"), m_list);
    custom->setData(Qt::UserRole, int(Choice::Custom));
    for (QListWidgetItem* item : {all, custom}) {
        item->setForeground(palette().color(QPalette::Link));
        item->setSizeHint(rowSize);
    }
    QStringList sorted = values;
    std::stable_sort(sorted.begin(), sorted.end(), ListedBefore);
    for (const QString& value : std::as_const(sorted)) {
        auto* item = new QListWidgetItem(
            value.isEmpty() ? QStringLiteral("''") : FilterValuePreview(value, ListedChars), m_list);
        item->setData(Qt::UserRole, int(Choice::Value));
        item->setData(Qt::UserRole + 1, value);
        item->setSizeHint(rowSize);
        // A tooltip only where the caption was cut.
        if (value.size() > ListedChars)
            item->setToolTip(FilterValuePreview(value, 1000));
    }
    m_list->setCurrentRow(0);
    connect(m_list, &QListWidget::itemClicked, this, &TFilterValueList::ItemChosen);
    connect(m_list, &QListWidget::itemActivated, this, &TFilterValueList::ItemChosen);
}

int TFilterValueList::RowHeight() const
{
    // Six pixels above the font's height. Popup uses the same figure to size the frame, so the
    // measured rows match the drawn ones.
    return QFontMetrics(font()).height() + 6;
}

void TFilterValueList::Search(const QString& text)
{
    const QString needle = text.trimmed();
    for (int row = FirstValueRow; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        // Matches the full value, not its cut caption, ignoring case; an empty or blank search
        // shows every value. The All and Custom rows are never hidden.
        item->setHidden(!needle.isEmpty() &&
                        !item->data(Qt::UserRole + 1).toString().contains(needle, Qt::CaseInsensitive));
    }
    const int first = FirstShownValueRow();
    m_list->setCurrentRow(first >= 0 ? first : 0);
}

int TFilterValueList::FirstShownValueRow() const
{
    for (int row = FirstValueRow; row < m_list->count(); ++row)
        if (!m_list->item(row)->isHidden())
            return row;
    return -1;
}

bool TFilterValueList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter with an empty search takes the current row, which the arrow keys may have
            // moved. With text, it takes the first value still shown, and with none shown it does
            // nothing. Enter is consumed either way.
            if (m_search->text().trimmed().isEmpty())
                ItemChosen(m_list->currentItem());
            else if (const int row = FirstShownValueRow(); row >= 0)
                Choose(row);
            return true;
        }
        if (key == Qt::Key_Down || key == Qt::Key_PageDown) {
            // Down and Page Down hand focus to the list, whose own keys then move the current row.
            m_list->setFocus();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TFilterValueList::SetCurrentValue(const QString& value)
{
    for (int row = FirstValueRow; row < m_list->count(); ++row) {
        // Exact match on the full value; the first match wins, and without one the current row
        // stays as it was.
        if (m_list->item(row)->data(Qt::UserRole + 1).toString() == value) {
            m_list->setCurrentRow(row);
            m_list->scrollToItem(m_list->item(row), QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}

void TFilterValueList::Choose(int row)
{
    if (QListWidgetItem* item = m_list->item(row))
        ItemChosen(item);
}

void TFilterValueList::ItemChosen(QListWidgetItem* item)
{
    if (!item)
        return;
    const auto choice = Choice(item->data(Qt::UserRole).toInt());
    const QString value = item->data(Qt::UserRole + 1).toString();
    // Closed first: what the choice starts (a dialog, a new filter) must not
    // run under an open popup.
    close();
    // The deletion that close starts under WA_DeleteOnClose is deferred, so this emit still runs
    // on a live object.
    Q_EMIT Chosen(choice, value);
}

void TFilterValueList::Popup(const QPoint& anchor, int width)
{
    ensurePolished();
    m_list->ensurePolished();
    const int rows = std::min(m_list->count(), VisibleRows);
    // As wide as the section, wider for longer values up to a limit.
    const int listWidth = std::max({width, 180, std::min(m_list->sizeHintForColumn(0) + 24, 420)});
    // With a 14-pixel font, 5 values and the two fixed rows: 7 × 20 + 2 × (1 + 1) = 144.
    int height = rows * RowHeight() + 2 * (layout()->contentsMargins().top() + 1);
    if (m_search)
        height += m_search->sizeHint().height() + layout()->spacing();
    QRect frame(anchor, QSize(listWidth, height));
    if (const QScreen* screen = QGuiApplication::screenAt(anchor)) {
        const QRect avail = screen->availableGeometry();
        // Clamped to the screen's right edge first, and a frame running off the bottom opens above
        // the anchor instead. The left clamp comes last, so on a screen narrower than the frame
        // its left edge stays visible.
        if (frame.right() > avail.right())
            frame.moveRight(avail.right());
        if (frame.bottom() > avail.bottom())
            frame.moveBottom(anchor.y() - 1);
        if (frame.left() < avail.left())
            frame.moveLeft(avail.left());
    }
    setGeometry(frame);
    show();
    // Focus goes to the search box when there is one, so typing filters at once.
    if (m_search)
        m_search->setFocus();
    else
        m_list->setFocus();
}
