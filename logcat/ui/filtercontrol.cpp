/*
 * Edits a tree of filter criteria, m_criteria, as nested widget rows: each group shows a menu
 * button, its AND/OR token and a caption with its children indented below, and each condition
 * shows remove, column and operator tokens plus a value editor or a list button. A path of child
 * indexes from the root names each row. Each edit changes m_criteria through its own method, which
 * then calls Rebuild to throw the widget tree away, build a new one, record every row's widgets in
 * m_rows and restore focus, and Edited to emit Changed. Because a rebuild makes old widgets and
 * paths stale, every handler keeps the m_generation it was built in and does nothing once that has
 * moved on.
 */
#include "logcat/ui/filtercontrol.h"

#include "shell/contrast.h"

#include "shell/localizer.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

constexpr int Indent = 18;
// The operator menu offers every operator up to and including this one.
constexpr FilterOperator LastOperator = FilterOperator::InList;

// The localizer's texts without their mnemonic, for tooltips.
QString PlainText(const char* id)
{
    return TLocalizer::Text(id).remove(QStringLiteral("(&")).remove(QLatin1Char('&')).remove(QLatin1Char(')'));
}

// Unlike the custom filter form's rule, InList is left out too: its values are a list edited
// through a button, not in a line edit.
bool TakesValue(FilterOperator op)
{
    return op != FilterOperator::Blank && op != FilterOperator::NotBlank && op != FilterOperator::InList;
}

// Each value is cut to 60 characters and joined by ", "; joining stops once the text is past 200
// characters, and the whole is cut to 200 and wrapped in parentheses, so the values a and b give
// "(a, b)".
QString ListPreview(const QStringList& values)
{
    QString text;
    for (const QString& value : values) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += FilterValuePreview(value, 60);
        if (text.size() > 200)
            break;
    }
    return QLatin1Char('(') + FilterValuePreview(text, 200) + QLatin1Char(')');
}

// ApplyStyleSheet replaces each %name with a color; the rules match widgets by their filterRole
// property or by the object names the control sets.
const char* StyleSheet = R"(
#FilterContent { background: %background; }
#FilterGroupBody { border-left: 1px dotted %border; }
#FilterFooter { background: %footer; border-top: 1px solid %border; }
#FilterFooter QLabel { color: %footerText; }
QToolButton[filterRole] {
    border: 1px solid transparent; border-radius: 2px; padding: 1px 3px; background: transparent;
}
QToolButton[filterRole]:hover { background: %hover; border-color: %hoverBorder; }
QToolButton[filterRole]:focus { border: 1px dotted %focus; }
QToolButton[filterRole="join"] { color: %join; font-weight: bold; }
QToolButton[filterRole="column"] { color: %column; }
QToolButton[filterRole="operator"] { color: %op; }
QToolButton[filterRole="list"] { color: %list; }
QToolButton[filterRole="menu"], QToolButton[filterRole="remove"], QToolButton[filterRole="add"] {
    color: %glyph;
}
QLineEdit[filterRole="value"] {
    color: %value; background: transparent; border: 1px solid transparent; padding: 0px 2px;
}
QLineEdit[filterRole="value"]:hover { border-color: %hoverBorder; }
QLineEdit[filterRole="value"]:focus { border-color: %focus; background: %background; }
QLabel[filterRole="root"] { font-weight: bold; color: %caption; }
QLabel[filterRole="caption"] { color: %caption; }
)";

} // namespace

// Cuts to maxChars, turns control characters and DEL into spaces so the preview stays on one line,
// then marks a cut with an ellipsis. For example "ab\ncd" with maxChars 3 is cut to "ab\n",
// becomes "ab " and ends as "ab " plus the ellipsis.
QString FilterValuePreview(const QString& value, int maxChars)
{
    const bool cut = value.size() > maxChars;
    QString text = cut ? value.left(maxChars) : value;
    for (QChar& c : text)
        if (c.unicode() < 32 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    if (cut)
        text += QChar(0x2026);
    return text;
}

// All colors come from the palette's Active group; the hover, border and focus colors are fixed
// mixes of the background with the highlight or the text.
TFilterControl::TColors TFilterControl::Colors(const QPalette& palette)
{
    TColors c;
    c.background = palette.color(QPalette::Active, QPalette::Base);
    c.footer = palette.color(QPalette::Active, QPalette::AlternateBase);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    c.hover = Contrast::Mix(c.background, highlight, 0.14);
    c.hoverBorder = Contrast::Mix(c.background, highlight, 0.4);
    c.border = Contrast::Mix(c.background, text, 0.3);
    c.focus = Contrast::Mix(c.background, highlight, 0.8);
    // The designed tokens on white; lighter tints of the same hues on a dark page.
    const bool dark = Contrast::IsDark(c.background);
    c.join = dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB0, 0x00, 0x00);
    c.column = dark ? QColor(0x8F, 0xD4, 0x8F) : QColor(0x1A, 0x6E, 0x1A);
    c.op = dark ? QColor(0xD7, 0xA2, 0xF0) : QColor(0x7A, 0x1F, 0xA2);
    c.list = dark ? QColor(0x8F, 0xB8, 0xFF) : QColor(0x1F, 0x4F, 0xBF);
    c.glyph = Contrast::Mix(text, c.background, 0.25);
    c.value = c.list;
    c.caption = dark ? QColor(0xA9, 0xC0, 0xE0) : QColor(0x3E, 0x5F, 0x8A);
    c.footerText = Contrast::Mix(text, c.footer, 0.35);
    // A skin's own page may sit between light and dark: every token reads on
    // the page and on a hovered token, and the footer's text on the footer.
    for (QColor* token : {&c.join, &c.column, &c.op, &c.list, &c.glyph, &c.value, &c.caption}) {
        *token = Contrast::Readable(*token, c.background);
        *token = Contrast::Readable(*token, c.hover);
    }
    c.footerText = Contrast::Readable(c.footerText, c.footer);
    return c;
}

void TFilterControl::ApplyStyleSheet()
{
    const TColors c = Colors(palette());
    QString sheet = QString::fromLatin1(StyleSheet);
    // Longer names that begin with a shorter one come first: replacing "%footer" before
    // "%footerText" would leave a color followed by "Text", and likewise for "%hover" and
    // "%hoverBorder".
    const std::pair<const char*, QColor> names[] = {
        {"%background", c.background},
        {"%footerText", c.footerText},
        {"%footer", c.footer},
        {"%hoverBorder", c.hoverBorder},
        {"%hover", c.hover},
        {"%border", c.border},
        {"%focus", c.focus},
        {"%join", c.join},
        {"%column", c.column},
        {"%op", c.op},
        {"%list", c.list},
        {"%glyph", c.glyph},
        {"%value", c.value},
        {"%caption", c.caption},
    };
    for (const auto& [name, color] : names)
        sheet.replace(QLatin1String(name), color.name());
    // A style sheet of its own changes no palette of this widget, but the
    // check keeps a repeated change from polishing the rows again.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

// A palette change rebuilds the style sheet from the new palette.
void TFilterControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyStyleSheet();
}

// The style sheet is set before any child exists. Captions start as each field's LogFieldName
// until SetColumnCaptions replaces them. The footer's + button adds a condition to the root group,
// whose path is empty, and the closing Rebuild builds the first view of the present criteria.
TFilterControl::TFilterControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cxFilterControl"));
    ApplyStyleSheet();
    for (int i = 0; i < LogFieldCount; ++i)
        m_captions << QString::fromLatin1(LogFieldName(LogField(i)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll, 1);

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("FilterFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(4, 3, 4, 3);
    footerLayout->setSpacing(4);
    m_addButton = Token(QStringLiteral("+"), "add", footer);
    m_addButton->setObjectName(QStringLiteral("btnAddCondition"));
    m_addButton->setToolTip(PlainText("cxSFilterAddCondition"));
    connect(m_addButton, &QToolButton::clicked, this, [this] { AddCondition({}); });
    m_footer = new QLabel(TLocalizer::Text("cxSFilterFooterAddCondition"), footer);
    m_footer->setWordWrap(true);
    footerLayout->addWidget(m_addButton, 0, Qt::AlignTop);
    footerLayout->addWidget(m_footer, 1);
    layout->addWidget(footer);

    Rebuild();
}

// Takes only a list with exactly one caption per field, so ColumnCaption can index it by field;
// any other size changes nothing.
void TFilterControl::SetColumnCaptions(const QStringList& captions)
{
    if (captions.size() != LogFieldCount)
        return;
    m_captions = captions;
    Rebuild();
}

// Replaces the criteria and redraws them without calling Edited, so criteria set from outside emit
// no Changed.
void TFilterControl::SetCriteria(const TFilterCriteria& criteria)
{
    m_criteria = criteria;
    Rebuild();
}

// A field beyond the caption list gets an empty caption, "[]", from QList::value.
QString TFilterControl::ColumnCaption(LogField column) const
{
    return QLatin1Char('[') + m_captions.value(int(column)) + QLatin1Char(']');
}

// Walks the path from the root: an empty path is the root itself, and each index must name a group
// inside the one before it. For {1, 0} the root's item 1 must be a group and its item 0 a group
// too; an index out of range or naming a condition gives null.
TFilterGroup* TFilterControl::GroupAt(const TPath& path)
{
    TFilterGroup* group = &m_criteria.root;
    for (int index : path) {
        if (index < 0 || size_t(index) >= group->items.size())
            return nullptr;
        group = std::get_if<TFilterGroup>(&group->items[size_t(index)]);
        if (!group)
            return nullptr;
    }
    return group;
}

// The path minus its last index must lead to a group and the last index must name a condition
// there; the root's empty path gives null.
TFilterItem* TFilterControl::ItemAt(const TPath& path)
{
    if (path.empty())
        return nullptr;
    TFilterGroup* parent = GroupAt(TPath(path.begin(), path.end() - 1));
    const int index = path.back();
    if (!parent || index < 0 || size_t(index) >= parent->items.size())
        return nullptr;
    return std::get_if<TFilterItem>(&parent->items[size_t(index)]);
}

// A new condition compares the text column for equality with an empty value. Its path goes to
// Rebuild, so focus lands on the new row's value editor.
void TFilterControl::AddCondition(const TPath& group)
{
    TFilterGroup* target = GroupAt(group);
    if (!target)
        return;
    TFilterItem item;
    item.column = LogField::Text;
    item.op = FilterOperator::Equal;
    target->items.emplace_back(item);
    TPath added = group;
    added.push_back(int(target->items.size()) - 1);
    Rebuild(added);
    Edited();
}

// Focus goes to the new group's first condition, at the group's path plus its new index plus 0.
void TFilterControl::AddGroup(const TPath& group)
{
    TFilterGroup* target = GroupAt(group);
    if (!target)
        return;
    // A new group starts with one condition, ready to be filled in.
    TFilterGroup added;
    added.items.emplace_back(TFilterItem{});
    target->items.emplace_back(std::move(added));
    TPath first = group;
    first.push_back(int(target->items.size()) - 1);
    first.push_back(0);
    Rebuild(first);
    Edited();
}

// The root, with its empty path, cannot be removed. Later siblings move down one index, so paths
// held by old widgets no longer match; the rebuild retires them, and focus, when restored, goes to
// the parent group's menu button.
void TFilterControl::RemoveRow(const TPath& path)
{
    if (path.empty())
        return;
    const TPath parentPath(path.begin(), path.end() - 1);
    TFilterGroup* parent = GroupAt(parentPath);
    const int index = path.back();
    if (!parent || index < 0 || size_t(index) >= parent->items.size())
        return;
    parent->items.erase(parent->items.begin() + index);
    Rebuild(parentPath);
    Edited();
}

// On an already empty root it returns before Rebuild and Edited, so no Changed is emitted.
void TFilterControl::ClearAll()
{
    if (m_criteria.root.items.empty())
        return;
    m_criteria.root.items.clear();
    Rebuild();
    Edited();
}

// Choosing the join a group already has changes nothing and emits no Changed.
void TFilterControl::SetJoin(const TPath& group, FilterJoin join)
{
    TFilterGroup* target = GroupAt(group);
    if (!target || target->join == join)
        return;
    target->join = join;
    Rebuild(group);
    Edited();
}

void TFilterControl::SetColumn(const TPath& path, LogField column)
{
    TFilterItem* item = ItemAt(path);
    if (!item || item->column == column)
        return;
    item->column = column;
    Rebuild(path);
    Edited();
}

// Switching to InList with no list yet seeds the list with the present value: value "x" and no
// values give values {"x"}. The single value is kept, so switching back shows it again.
void TFilterControl::SetOperator(const TPath& path, FilterOperator op)
{
    TFilterItem* item = ItemAt(path);
    if (!item || item->op == op)
        return;
    if (op == FilterOperator::InList && item->values.isEmpty() && !item->value.isEmpty())
        item->values = QStringList{item->value};
    item->op = op;
    Rebuild(path);
    Edited();
}

// Runs on every keystroke of the value editor, so it does not rebuild: that would delete the
// editor being typed in. The editor's text is set only when it differs, so the user's own edit
// keeps its cursor, while a call from outside still shows the new value.
void TFilterControl::SetValue(const TPath& path, const QString& value)
{
    TFilterItem* item = ItemAt(path);
    if (!item)
        return;
    item->value = value;
    item->displayText = value;
    const auto row = m_rows.find(path);
    if (row != m_rows.end() && row->second.value && row->second.value->text() != value)
        row->second.value->setText(value);
    Edited();
}

void TFilterControl::SetValues(const TPath& path, const QStringList& values)
{
    TFilterItem* item = ItemAt(path);
    if (!item)
        return;
    item->values = values;
    Rebuild(path);
    Edited();
}

// Null for a group, for a condition without a line edit and for an unknown path.
QLineEdit* TFilterControl::ValueEditor(const TPath& item) const
{
    const auto row = m_rows.find(item);
    return row == m_rows.end() ? nullptr : row->second.value;
}

QToolButton* TFilterControl::GroupMenuButton(const TPath& group) const
{
    const auto row = m_rows.find(group);
    return row == m_rows.end() ? nullptr : row->second.menu;
}

// Every change a user makes to m_criteria ends here, so Changed is emitted once per change.
void TFilterControl::Edited()
{
    Q_EMIT Changed();
}

// Bumping the generation first makes every handler of the old widgets do nothing from now on.
// Focus is noted before the old content goes, and it is moved to the focus path's row only when
// the old content held it or a path was given; with an empty path that row is the root group's
// menu button.
void TFilterControl::Rebuild(const TPath& focus)
{
    ++m_generation;
    const bool hadFocus = m_content && m_content->isAncestorOf(QApplication::focusWidget());
    m_rows.clear();
    // The old rows may be the sender of the change that got us here: they go
    // when control returns to the event loop.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // The new content has no parent until setWidget hands it to the scroll area.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("FilterContent"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(BuildGroup(m_criteria.root, {}, m_content));
    layout->addStretch(1);
    m_scroll->setWidget(m_content);

    const auto row = m_rows.find(focus);
    if (hadFocus || !focus.empty()) {
        if (row != m_rows.end() && row->second.focus) {
            row->second.focus->setFocus();
            m_scroll->ensureWidgetVisible(row->second.focus);
        }
    }
}

// The filterRole property is what the style sheet selects on; strong focus lets Tab and a click
// reach each token, which then shows the dotted focus border.
QToolButton* TFilterControl::Token(const QString& text, const char* role, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setProperty("filterRole", QString::fromLatin1(role));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QMenu* TFilterControl::PopupMenu(QToolButton* button)
{
    // Shown without a nested event loop: a rebuild while it is open must not
    // delete the button under a running click handler. Filled by the caller
    // before the event loop shows it.
    auto* menu = new QMenu(button);
    // The menu deletes itself once closed; as the button's child it also goes if the button is
    // deleted first, and the timer, tied to the menu, then never fires.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(0, menu, [menu, button] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    return menu;
}

// Each action is wrapped so that it runs only if no rebuild happened between filling the menu and
// choosing from it. The root group gets Clear all, disabled while the root is empty, instead of
// Remove.
void TFilterControl::FillGroupMenu(QMenu* menu, const TPath& path)
{
    const quint64 generation = m_generation;
    auto guarded = [this, generation](auto f) {
        return [this, generation, f] {
            if (generation == m_generation)
                f();
        };
    };
    menu->addAction(TLocalizer::Text("cxSFilterAddCondition"), this, guarded([this, path] { AddCondition(path); }));
    menu->addAction(TLocalizer::Text("cxSFilterAddGroup"), this, guarded([this, path] { AddGroup(path); }));
    if (!path.empty())
        menu->addAction(TLocalizer::Text("cxSFilterRemoveRow"), this, guarded([this, path] { RemoveRow(path); }));
    if (path.empty()) {
        menu->addSeparator();
        QAction* clear = menu->addAction(TLocalizer::Text("cxSFilterClearAll"), this, guarded([this] { ClearAll(); }));
        clear->setEnabled(!m_criteria.root.items.empty());
    }
}

// Builds one group's header, registers it in m_rows under its path with the menu button as both
// focus widget and menu, then builds each child at the path plus its index, recursing into nested
// groups. A group without items gets no body.
QWidget* TFilterControl::BuildGroup(const TFilterGroup& group, const TPath& path, QWidget* parent)
{
    const quint64 generation = m_generation;
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    auto* header = new QWidget(box);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    QToolButton* menuButton = Token(QString(QChar(0x25BC)), "menu", header);
    menuButton->setToolTip(PlainText("cxSFilterAddCondition") + QStringLiteral(", ") +
                           PlainText("cxSFilterAddGroup") + QStringLiteral(", ") +
                           PlainText(path.empty() ? "cxSFilterClearAll" : "cxSFilterRemoveRow"));
    // The click checks the generation before opening the menu; the menu's own actions check it
    // again when chosen.
    connect(menuButton, &QToolButton::clicked, this, [this, generation, path, menuButton] {
        if (generation == m_generation)
            FillGroupMenu(PopupMenu(menuButton), path);
    });
    row->addWidget(menuButton);
    if (path.empty()) {
        auto* root = new QLabel(TLocalizer::Text("cxSFilterRootGroupCaption"), header);
        root->setTextFormat(Qt::PlainText);
        root->setProperty("filterRole", QStringLiteral("root"));
        row->addWidget(root);
    }
    QToolButton* join = Token(group.join == FilterJoin::And ? QStringLiteral("AND") : QStringLiteral("OR"), "join", header);
    join->setToolTip(QStringLiteral("AND / OR"));
    connect(join, &QToolButton::clicked, this, [this, generation, path, join] {
        if (generation != m_generation)
            return;
        QMenu* menu = PopupMenu(join);
        for (FilterJoin choice : {FilterJoin::And, FilterJoin::Or})
            menu->addAction(choice == FilterJoin::And ? QStringLiteral("AND") : QStringLiteral("OR"), this,
                            [this, generation, path, choice] {
                                if (generation == m_generation)
                                    SetJoin(path, choice);
                            });
    });
    row->addWidget(join);
    auto* caption = new QLabel(TLocalizer::Text("cxSFilterGroupCaption"), header);
    caption->setTextFormat(Qt::PlainText);
    caption->setProperty("filterRole", QStringLiteral("caption"));
    row->addWidget(caption);
    row->addStretch(1);
    layout->addWidget(header);
    m_rows[path] = TRow{menuButton, nullptr, menuButton};

    if (!group.items.empty()) {
        auto* body = new QWidget(box);
        body->setObjectName(QStringLiteral("FilterGroupBody"));
        body->setAttribute(Qt::WA_StyledBackground);
        auto* bodyLayout = new QVBoxLayout(body);
        // Together with the 6 of the layout around it the body starts Indent to the right, where
        // the style sheet draws its dotted left border.
        bodyLayout->setContentsMargins(Indent - 6, 0, 0, 2);
        bodyLayout->setSpacing(1);
        for (size_t i = 0; i < group.items.size(); ++i) {
            TPath child = path;
            child.push_back(int(i));
            if (const auto* item = std::get_if<TFilterItem>(&group.items[i]))
                bodyLayout->addWidget(BuildItem(*item, child, body));
            else
                bodyLayout->addWidget(BuildGroup(std::get<TFilterGroup>(group.items[i]), child, body));
        }
        auto* indented = new QHBoxLayout;
        indented->setContentsMargins(6, 0, 0, 0);
        indented->addWidget(body);
        layout->addLayout(indented);
    }
    return box;
}

// Builds one condition's row; what follows the operator token depends on the operator: a line edit
// for one that takes a value, a list button for InList, otherwise only stretch.
QWidget* TFilterControl::BuildItem(const TFilterItem& item, const TPath& path, QWidget* parent)
{
    const quint64 generation = m_generation;
    auto* rowWidget = new QWidget(parent);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    QToolButton* remove = Token(QString(QChar(0x00D7)), "remove", rowWidget);
    remove->setToolTip(PlainText("cxSFilterRemoveRow"));
    // Every click handler here captures the row's path and generation and acts only while the
    // generation is still current.
    connect(remove, &QToolButton::clicked, this, [this, generation, path] {
        if (generation == m_generation)
            RemoveRow(path);
    });
    row->addWidget(remove);

    QToolButton* column = Token(ColumnCaption(item.column), "column", rowWidget);
    connect(column, &QToolButton::clicked, this, [this, generation, path, column] {
        if (generation != m_generation)
            return;
        QMenu* menu = PopupMenu(column);
        for (int i = 0; i < LogFieldCount; ++i)
            menu->addAction(ColumnCaption(LogField(i)), this, [this, generation, path, i] {
                if (generation == m_generation)
                    SetColumn(path, LogField(i));
            });
    });
    row->addWidget(column);

    QToolButton* op = Token(FilterOperatorText(item.op), "operator", rowWidget);
    connect(op, &QToolButton::clicked, this, [this, generation, path, op] {
        if (generation != m_generation)
            return;
        QMenu* menu = PopupMenu(op);
        for (int i = 0; i <= int(LastOperator); ++i)
            menu->addAction(FilterOperatorText(FilterOperator(i)), this, [this, generation, path, i] {
                if (generation == m_generation)
                    SetOperator(path, FilterOperator(i));
            });
    });
    row->addWidget(op);

    QLineEdit* edit = nullptr;
    if (TakesValue(item.op)) {
        edit = new QLineEdit(rowWidget);
        edit->setProperty("filterRole", QStringLiteral("value"));
        // Raised from the QLineEdit default of 32767 characters so a long value is not truncated
        // when shown.
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->setPlaceholderText(TLocalizer::Text("cxSFilterControlNullString"));
        edit->setMinimumWidth(60);
        // Values longer than MaxEditableValue show a 200-character preview, read-only, with the
        // character count in the tooltip; no textEdited handler is connected, so the item's full
        // value is left as it is.
        if (item.value.size() > MaxEditableValue) {
            // A layout of a megabyte-long line would freeze the window.
            edit->setText(FilterValuePreview(item.value, 200));
            edit->setReadOnly(true);
            edit->setToolTip(QStringLiteral("값이 너무 길어 여기서 고칠 수 없습니다 (%1자).").arg(item.value.size()));
        } else {
            edit->setText(item.value);
            edit->setCursorPosition(0);
            connect(edit, &QLineEdit::textEdited, this, [this, generation, path](const QString& text) {
                if (generation == m_generation)
                    SetValue(path, text);
            });
        }
        // Enter in the value asks for the criteria to be applied, whether the editor is read-only
        // or not.
        connect(edit, &QLineEdit::returnPressed, this, [this, generation] {
            if (generation == m_generation)
                Q_EMIT ApplyRequested();
        });
        row->addWidget(edit, 1);
    } else if (item.op == FilterOperator::InList) {
        QToolButton* list = Token(item.values.isEmpty() ? TLocalizer::Text("cxSFilterControlNullString")
                                                        : ListPreview(item.values),
                                  "list", rowWidget);
        connect(list, &QToolButton::clicked, this, [this, generation, path] {
            // The list's dialog runs its own event loop: not inside the button's click.
            QTimer::singleShot(0, this, [this, generation, path] {
                if (generation == m_generation)
                    EditList(path);
            });
        });
        row->addWidget(list);
        row->addStretch(1);
    } else {
        row->addStretch(1);
    }
    // The row's focus widget is its value editor when it has one, otherwise the column token.
    m_rows[path] = TRow{edit ? static_cast<QWidget*>(edit) : column, edit, nullptr};
    return rowWidget;
}

// Shows the list one value per line in a modal dialog. The generation is read before it runs,
// since the control may rebuild while it is open; then the answer is dropped. Blank lines are
// removed: "a\n\nb\n" gives {"a", "b"}.
void TFilterControl::EditList(const TPath& path)
{
    const TFilterItem* item = ItemAt(path);
    if (!item)
        return;
    const quint64 generation = m_generation;
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(this, FilterOperatorText(FilterOperator::InList),
                                                        QStringLiteral("한 줄에 값 하나씩 입력하세요."),
                                                        item->values.join(QLatin1Char('\n')), &ok);
    if (!ok || generation != m_generation)
        return;
    QStringList values = text.split(QLatin1Char('\n'));
    values.removeAll(QString());
    SetValues(path, values);
}
