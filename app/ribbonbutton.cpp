/*
 * Draws, sizes and builds the screen tip for one ribbon button bound to a QAction. The constructor
 * and SyncFromAction copy the action's state onto the button, and actionEvent runs SyncFromAction
 * again whenever that action changes. sizeHint and paintEvent both work from CaptionLines, so the
 * size the button asks for and the text it draws agree. For split buttons, MenuPartRect marks the
 * part that opens the menu and the mouse events keep m_mouseOverMenuPart in step with it. The
 * menu's show and hide signals set m_menuOpen, which paintEvent reads to choose each part's face.
 */
#include "app/ribbonbutton.h"

#include "app/ribbonlook.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int LargePad = 5; // left and right of a large button's content
constexpr int LargeMinWidth = 40;
constexpr int ArrowWidth = 9;  // a drop arrow with its gap
constexpr int SmallGlyphX = 3; // glyph offset in a small button
constexpr int SmallTextGap = 4;
constexpr int SmallRightPad = 6;
constexpr int SplitArrowPart = 12; // width of the menu part of a small split button

// A caption this narrow never wraps: the glyph is about as wide.
constexpr int NoWrapWidth = RibbonLook::LargeGlyph + 14;

// Strips mnemonic markers so an action's text can be compared with its tooltip. Each doubled
// ampersand is first parked as a \x01 placeholder, then single ampersands are dropped, then the
// placeholder turns back into one literal ampersand. Example: "Save && &Close" becomes "Save &
// Close".
QString WithoutMnemonics(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

// Escapes first, so angle brackets in a hint show as text. CRLF pairs are replaced before lone LFs
// so that each pair gives one break, not two.
QString HtmlLines(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}
} // namespace

TRibbonButton::TRibbonButton(QAction* action, Size size, QWidget* parent) : QToolButton(parent), m_size(size)
{
    setAutoRaise(true);
    setMouseTracking(true);
    // like any command bar: commands are reached by mouse and shortcut, and
    // a click must not pull the focus away from the editor or the table
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolButtonStyle(size == Size::Large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    const int glyph = size == Size::Large ? RibbonLook::LargeGlyph : RibbonLook::SmallGlyph;
    setIconSize(QSize(glyph, glyph));
    // setDefaultAction copies the action's text, icon and tooltip; SyncFromAction has to run after
    // it so that the screen tip replaces the plain tooltip.
    setDefaultAction(action);
    // A menu carried by the action makes the whole button open that menu.
    if (action) {
        if (auto* menu = action->menu<QMenu*>())
            SetDropDown(menu, DropDown::Menu);
    }
    SyncFromAction();
}

void TRibbonButton::SetCaptionShown(bool shown)
{
    if (m_captionShown == shown)
        return;
    m_captionShown = shown;
    updateGeometry();
    update();
}

void TRibbonButton::SetDropDown(QMenu* menu, DropDown mode)
{
    // A null menu forces None whatever mode was asked for, so m_menu is null exactly when the mode
    // is None.
    if (!menu)
        mode = DropDown::None;
    // Drops the handlers of the previous menu so that its signals no longer change this button's
    // m_menuOpen.
    if (m_menu)
        disconnect(m_menu, nullptr, this, nullptr);
    m_dropDown = mode;
    m_menu = mode == DropDown::None ? nullptr : menu;
    // A menu the action carries is opened through the action already.
    QMenu* actionMenu = defaultAction() ? defaultAction()->menu<QMenu*>() : nullptr;
    // QToolButton already opens the default action's own menu, so only a menu from elsewhere is
    // set on the button.
    if (m_menu != actionMenu)
        setMenu(m_menu);
    // With Split, MenuButtonPopup is set, but mousePressEvent decides which part opens the menu,
    // using MenuPartRect.
    setPopupMode(mode == DropDown::Menu ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
    // While the menu is up, paintEvent keeps the button looking pressed; these two handlers track
    // that state.
    if (m_menu) {
        connect(m_menu, &QMenu::aboutToShow, this, [this] {
            m_menuOpen = true;
            update();
        });
        connect(m_menu, &QMenu::aboutToHide, this, [this] {
            m_menuOpen = false;
            update();
        });
    }
    updateGeometry();
    update();
}

QString TRibbonButton::Caption() const
{
    // Uses iconText because QAction derives it from the text without mnemonic ampersands or a
    // trailing ellipsis when none is set.
    return defaultAction() ? defaultAction()->iconText().trimmed() : text().trimmed();
}

bool TRibbonButton::ShowsCaption() const
{
    // An empty caption gives a glyph-only button even while m_captionShown is true.
    return m_captionShown && !Caption().isEmpty();
}

QStringList TRibbonButton::CaptionLines() const
{
    if (!ShowsCaption())
        return {};
    const QString caption = Caption();
    if (m_size == Size::Small)
        return {caption};

    // Wrap at the space that gives the narrowest button, as long as that is
    // narrower than one line; the drop arrow follows the second line.
    const QFontMetrics fm(font());
    const int oneLine = fm.horizontalAdvance(caption);
    // A caption no wider than about the glyph would not narrow the button by wrapping, so it stays
    // on one line.
    if (oneLine <= NoWrapWidth)
        return {caption};
    const int arrow = HasArrow() ? ArrowWidth : 0;
    int best = oneLine;
    QStringList lines{caption};
    // Tries every space; Caption is trimmed, so no space sits at index 0, and the loop ends when
    // indexOf returns -1.
    for (qsizetype i = caption.indexOf(QLatin1Char(' ')); i > 0;
         i = caption.indexOf(QLatin1Char(' '), i + 1)) {
        const QString first = caption.left(i).trimmed();
        const QString second = caption.mid(i + 1).trimmed();
        if (first.isEmpty() || second.isEmpty())
            continue;
        // Example: "Insert Table" is 70 px wide and has an arrow. Splitting after "Insert" gives
        // max(35, 30 + 9) = 39, which is less than 70, so two lines are returned.
        const int width = std::max(fm.horizontalAdvance(first), fm.horizontalAdvance(second) + arrow);
        if (width < best) {
            best = width;
            lines = QStringList{first, second};
        }
    }
    return lines;
}

QString TRibbonButton::ScreenTip(const QAction* action)
{
    if (!action)
        return {};
    const QString caption = action->iconText().trimmed();
    QString hint = action->toolTip().trimmed();
    // Without a tooltip of its own an action reports its text as tooltip.
    if (hint == caption || hint == WithoutMnemonics(action->text()))
        hint.clear();
    const QString shortcut = action->shortcut().toString(QKeySequence::NativeText);

    // With no caption the tip is only the hint plus the shortcut, or the bare shortcut as plain
    // text, which may be empty.
    if (caption.isEmpty()) {
        if (hint.isEmpty())
            return shortcut;
        return QStringLiteral("<html>%1%2")
            .arg(HtmlLines(hint), shortcut.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(shortcut));
    }
    // Example: caption "Paste", default tooltip and shortcut Ctrl+V give <html><b>Paste
    // (Ctrl+V)</b> with no hint line.
    QString title = caption;
    if (!shortcut.isEmpty())
        title += QStringLiteral(" (%1)").arg(shortcut);
    QString html = QStringLiteral("<html><b>%1</b>").arg(title.toHtmlEscaped());
    if (!hint.isEmpty())
        html += QStringLiteral("<br>") + HtmlLines(hint);
    return html;
}

QSize TRibbonButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // Example: lines of 35 and 30 px with an arrow give max(LargeGlyph, 35, 39). Taking LargeGlyph
    // as 32, that is 39 + 2 * 5 = 49, which is above the 40 minimum.
    if (m_size == Size::Large) {
        const QStringList lines = CaptionLines();
        int width = RibbonLook::LargeGlyph;
        for (int i = 0; i < lines.size(); ++i) {
            const bool arrowAfter = HasArrow() && i == 1;
            width = std::max(width, fm.horizontalAdvance(lines[i]) + (arrowAfter ? ArrowWidth : 0));
        }
        // The height does not depend on the number of caption lines, so large buttons in a row
        // line up.
        return {std::max(LargeMinWidth, width + 2 * LargePad), RibbonLook::LargeButtonHeight(fm)};
    }
    const int height = RibbonLook::SmallButtonHeight(fm);
    // The menu part is 12 px for Split, the arrow with a 2 px margin for Menu, and 0 otherwise.
    const int arrow = m_dropDown == DropDown::Split ? SplitArrowPart : HasArrow() ? ArrowWidth + 2 : 0;
    // Glyph-only: a square of the button height, plus the arrow part.
    if (!ShowsCaption())
        return {height + arrow, height};
    return {SmallGlyphX + RibbonLook::SmallGlyph + SmallTextGap + fm.horizontalAdvance(Caption()) +
                SmallRightPad + arrow,
            height};
}

QSize TRibbonButton::minimumSizeHint() const
{
    // Equal to sizeHint, so layouts never squeeze the button below the width paintEvent assumes.
    return sizeHint();
}

QRect TRibbonButton::MenuPartRect() const
{
    // Other modes get an empty rect, which contains no point, so mouse moves keep
    // m_mouseOverMenuPart false.
    if (m_dropDown != DropDown::Split)
        return {};
    if (m_size == Size::Large) {
        // For a large button the menu part is the caption band, starting just below the glyph.
        const int top = 3 + RibbonLook::LargeGlyph + 2;
        return {0, top, width(), height() - top};
    }
    return {width() - SplitArrowPart, 0, SplitArrowPart, height()};
}

void TRibbonButton::paintEvent(QPaintEvent*)
{
    using RibbonLook::Face;
    QPainter p(this);
    const bool enabled = isEnabled();
    const bool hot = enabled && underMouse();
    const bool checked = isCheckable() && isChecked();
    const QRect all = rect();

    if (m_dropDown == DropDown::Split) {
        const QRect menuPart = MenuPartRect();
        QRect mainPart = all;
        if (m_size == Size::Large)
            mainPart.setBottom(menuPart.top());
        else
            mainPart.setRight(menuPart.left());
        // The part under the mouse gets Hot and the other gets HotLight; an open menu draws the
        // menu part pressed and the main part only lightly lit.
        const bool overMenu = m_mouseOverMenuPart;
        if (isDown())
            RibbonLook::PaintFace(p, mainPart, Face::Pressed);
        else if (checked)
            RibbonLook::PaintFace(p, mainPart, hot && !overMenu ? Face::CheckedHot : Face::Checked);
        else if (hot || m_menuOpen)
            RibbonLook::PaintFace(p, mainPart, hot && !overMenu && !m_menuOpen ? Face::Hot : Face::HotLight);
        if (m_menuOpen)
            RibbonLook::PaintFace(p, menuPart, Face::Pressed);
        else if (hot)
            RibbonLook::PaintFace(p, menuPart, overMenu ? Face::Hot : Face::HotLight);
    } else if (isDown() || m_menuOpen) {
        RibbonLook::PaintFace(p, all, Face::Pressed);
    } else if (checked) {
        RibbonLook::PaintFace(p, all, hot ? Face::CheckedHot : Face::Checked);
    } else if (hot) {
        RibbonLook::PaintFace(p, all, Face::Hot);
    }

    const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    const QIcon::State state = checked ? QIcon::On : QIcon::Off;
    const QColor textColor = enabled ? RibbonLook::Text() : RibbonLook::DisabledText();
    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(textColor);

    if (m_size == Size::Large) {
        const int glyph = RibbonLook::LargeGlyph;
        // Asking with devicePixelRatioF keeps the glyph sharp on high-DPI screens, and the
        // Disabled mode greys it along with the action.
        const QPixmap pm = icon().pixmap(QSize(glyph, glyph), devicePixelRatioF(), mode, state);
        p.drawPixmap(QRect((width() - glyph) / 2, 3, glyph, glyph), pm);

        const QStringList lines = CaptionLines();
        const int lineHeight = fm.lineSpacing();
        // Matches the layout LargeButtonHeight reserves: the glyph, then the caption lines.
        const int top = 3 + glyph + 3;
        if (!lines.isEmpty())
            p.drawText(QRect(0, top, width(), lineHeight),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, lines[0]);
        const QRect second(0, top + lineHeight, width(), lineHeight);
        const QString secondText = lines.size() > 1 ? lines[1] : QString();
        // The second line and the arrow are centred together: text width, a 3 px gap when there is
        // text, and 6 px for the arrow. Example: 30 px of text in a 49 px button gives total 39, x
        // 5 and an arrow centre at 41.
        if (HasArrow()) {
            const int textWidth = fm.horizontalAdvance(secondText);
            const int total = textWidth + (secondText.isEmpty() ? 0 : 3) + 6;
            const int x = (width() - total) / 2;
            if (!secondText.isEmpty())
                p.drawText(QRect(x, second.top(), textWidth, lineHeight), Qt::AlignLeft | Qt::AlignTop,
                           secondText);
            // Setting the centre half an x-height above the baseline lines the arrow up with
            // lowercase letters.
            RibbonLook::PaintDropArrow(
                p, QPointF(x + total - 3, second.top() + fm.ascent() - fm.xHeight() / 2.0 + 0.5), textColor);
        } else if (!secondText.isEmpty()) {
            p.drawText(second, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, secondText);
        }
        return;
    }

    const int glyph = RibbonLook::SmallGlyph;
    const int arrowPart = m_dropDown == DropDown::Split ? SplitArrowPart : HasArrow() ? ArrowWidth + 2 : 0;
    const QPixmap pm = icon().pixmap(QSize(glyph, glyph), devicePixelRatioF(), mode, state);
    // A glyph-only button centres its glyph in the width left of the arrow part.
    const int glyphX = ShowsCaption() ? SmallGlyphX : (width() - arrowPart - glyph) / 2;
    p.drawPixmap(QRect(glyphX, (height() - glyph) / 2, glyph, glyph), pm);
    if (ShowsCaption()) {
        const int x = SmallGlyphX + glyph + SmallTextGap;
        p.drawText(QRect(x, 0, width() - x - arrowPart, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Caption());
    }
    if (arrowPart > 0)
        RibbonLook::PaintDropArrow(p, QPointF(width() - arrowPart / 2.0 - 0.5, height() / 2.0), textColor);
}

void TRibbonButton::SyncFromAction()
{
    QAction* action = defaultAction();
    setToolTip(ScreenTip(action));
    // Changes visibility only when the hidden state disagrees with the action's.
    if (action && isHidden() == action->isVisible())
        setVisible(action->isVisible());
    // A new caption or shortcut can change the size the button needs.
    updateGeometry();
    update();
}

void TRibbonButton::actionEvent(QActionEvent* event)
{
    QToolButton::actionEvent(event);
    // The base handler re-applies the changed default action, which resets the tooltip, so the
    // screen tip and visibility are synced after it.
    if (event->type() == QEvent::ActionChanged && event->action() == defaultAction())
        SyncFromAction();
}

void TRibbonButton::mousePressEvent(QMouseEvent* event)
{
    if (m_dropDown != DropDown::Split) {
        QToolButton::mousePressEvent(event);
        return;
    }
    // A left press in the menu part opens the menu and returns, so the action is not pressed or
    // triggered.
    if (event->button() == Qt::LeftButton && MenuPartRect().contains(event->position().toPoint())) {
        showMenu();
        return;
    }
    // The menu part is ours to decide, not the style's.
    QAbstractButton::mousePressEvent(event);
}

void TRibbonButton::mouseMoveEvent(QMouseEvent* event)
{
    // Repaints only when the mouse crosses between the two parts, not on every move.
    const bool over = MenuPartRect().contains(event->position().toPoint());
    if (over != m_mouseOverMenuPart) {
        m_mouseOverMenuPart = over;
        update();
    }
    QToolButton::mouseMoveEvent(event);
}

void TRibbonButton::leaveEvent(QEvent* event)
{
    // The mouse is outside both parts now, so a later paint must not treat the menu part as under
    // it.
    m_mouseOverMenuPart = false;
    QToolButton::leaveEvent(event);
}

void TRibbonButton::changeEvent(QEvent* event)
{
    // Every size the button reports comes from the font's metrics.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QToolButton::changeEvent(event);
}
