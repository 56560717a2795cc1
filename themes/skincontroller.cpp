/*
 * Decides the application's look from one of three sources, in priority order: a skin when skins
 * are in use (the loaded user skin or the built-in Blue), the native style the program started
 * with, or one of four fixed looks chosen by kind. RibbonColors, StyleName, StyleSheet and
 * ChosenPalette each follow that same order. Palette and TablePalette pass the chosen palette
 * through MakeReadable so every text role stands out from its background. Apply then sets style,
 * palette and style sheet on the application, in that order. The starting style and palette are
 * captured once in function statics, so every controller sees the program's original look.
 */
#include "themes/skincontroller.h"

#include "themes/skinfile.h"

#include "shell/contrast.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace {

// The fallback style: used when the application has no style yet at start, and when a skin names a
// style this Qt build does not offer.
const QString SkinStyle = QStringLiteral("Fusion");

struct TLook
{
    const char* style; // Qt style the look is drawn with
    // Palette colours fed to LookPalette; disabledText goes only to the Disabled group of the
    // three text roles.
    QColor window, windowText, base, alternateBase, button, highlight, highlightedText, disabledText;
    // Returned by StyleSheet as the whole application sheet; an empty string removes any earlier
    // sheet.
    const char* styleSheet;
    TRibbonColors ribbon;
};

// Builds ribbon colours positionally, so every look's thirteen unnamed arguments must follow this
// parameter order exactly.
TRibbonColors Ribbon(QColor text, QColor caption, QColor border, QColor accentTop, QColor accentBottom,
                     QColor stripTop, QColor stripBottom, QColor pageTop, QColor pageBottom, QColor separator,
                     QColor hot, QColor pressed, QColor checked)
{
    TRibbonColors r;
    r.text = text;
    // Disabled text is derived, not given: each channel is 40% of the text channel plus a
    // bluish-grey offset. For example, black text (0,0,0) gives about (84,89,97) and white gives
    // about (186,191,199).
    r.disabledText = QColor::fromRgbF(text.redF() * 0.4f + 0.33f, text.greenF() * 0.4f + 0.35f,
                                      text.blueF() * 0.4f + 0.38f);
    r.groupCaption = caption;
    r.border = border;
    r.accentTop = accentTop;
    r.accentBottom = accentBottom;
    r.stripTop = stripTop;
    r.stripBottom = stripBottom;
    r.pageTop = pageTop;
    r.pageBottom = pageBottom;
    r.separator = separator;
    r.hot = hot;
    r.pressed = pressed;
    r.checked = checked;
    return r;
}

// The four looks of kind 0 to 3: each a style, a palette and a few rules
// for the plain controls, so that they read as clearly different sets.
const TLook& Look(int kind)
{
    // Built once on the first call. The array index is the look kind, so the order Flat, Standard,
    // UltraFlat, Office11 must stay in step with the menu's captions.
    static const TLook looks[] = {
        // Flat: light grey surfaces, square single-line frames.
        {"Fusion", QColor(0xF3, 0xF3, 0xF3), QColor(0x20, 0x20, 0x20), Qt::white, QColor(0xF7, 0xF7, 0xF7),
         QColor(0xEC, 0xEC, 0xEC), QColor(0x4A, 0x90, 0xD9), Qt::white, QColor(0x9A, 0x9A, 0x9A),
         "QPushButton { border: 1px solid #b8b8b8; border-radius: 0; background: #f7f7f7; padding: 3px 12px; }"
         "QPushButton:hover { background: #e8f0fa; border-color: #4a90d9; }"
         "QPushButton:pressed { background: #d6e4f5; }"
         "QPushButton:default { border-color: #4a90d9; }",
         Ribbon(QColor(0x26, 0x26, 0x26), QColor(0x5A, 0x5A, 0x5A), QColor(0xC8, 0xC8, 0xC8),
                QColor(0x4A, 0x90, 0xD9), QColor(0x3A, 0x78, 0xBE), QColor(0xF3, 0xF3, 0xF3),
                QColor(0xEA, 0xEA, 0xEA), Qt::white, QColor(0xF3, 0xF3, 0xF3), QColor(0xD0, 0xD0, 0xD0),
                QColor(0xE5, 0xF1, 0xFB), QColor(0xCC, 0xE4, 0xF7), QColor(0xD5, 0xE8, 0xF8))},
        // Standard: the classic raised grey desktop.
        {"Windows", QColor(0xD4, 0xD0, 0xC8), Qt::black, Qt::white, QColor(0xF2, 0xF1, 0xEE),
         QColor(0xD4, 0xD0, 0xC8), QColor(0x0A, 0x24, 0x6A), Qt::white, QColor(0x80, 0x80, 0x80), "",
         Ribbon(Qt::black, QColor(0x40, 0x40, 0x40), QColor(0x80, 0x80, 0x80), QColor(0x0A, 0x24, 0x6A),
                QColor(0x3A, 0x6E, 0xA5), QColor(0xD4, 0xD0, 0xC8), QColor(0xC8, 0xC4, 0xBC),
                QColor(0xEC, 0xEA, 0xE6), QColor(0xD4, 0xD0, 0xC8), QColor(0x9A, 0x96, 0x8E),
                QColor(0xB6, 0xBD, 0xD2), QColor(0x85, 0x92, 0xB5), QColor(0xC8, 0xCC, 0xD8))},
        // UltraFlat: white surfaces, hairline frames, one accent colour.
        {"Fusion", QColor(0xFA, 0xFA, 0xFA), QColor(0x1E, 0x1E, 0x1E), Qt::white, QColor(0xF5, 0xF8, 0xFC),
         Qt::white, QColor(0x00, 0x78, 0xD7), Qt::white, QColor(0xA0, 0xA0, 0xA0),
         "QPushButton { border: 1px solid #d0d0d0; border-radius: 0; background: white; padding: 3px 12px; }"
         "QPushButton:hover { background: #e5f3ff; border-color: #0078d7; }"
         "QPushButton:pressed { background: #cce8ff; }"
         "QPushButton:default { border: 1px solid #0078d7; }"
         "QLineEdit { border: 1px solid #d0d0d0; border-radius: 0; padding: 2px; background: white; }"
         "QLineEdit:focus { border-color: #0078d7; }",
         Ribbon(QColor(0x1E, 0x1E, 0x1E), QColor(0x66, 0x66, 0x66), QColor(0xDA, 0xDA, 0xDA),
                QColor(0x00, 0x78, 0xD7), QColor(0x00, 0x63, 0xB1), Qt::white, Qt::white, Qt::white,
                QColor(0xFA, 0xFA, 0xFA), QColor(0xE1, 0xE1, 0xE1), QColor(0xE5, 0xF3, 0xFF),
                QColor(0xCC, 0xE8, 0xFF), QColor(0xCC, 0xE8, 0xFF))},
        // Office11: the blue gradients of the 2003 office suite, gold highlights.
        {"Fusion", QColor(0xD6, 0xE5, 0xFA), Qt::black, Qt::white, QColor(0xEE, 0xF4, 0xFE),
         QColor(0xDE, 0xEA, 0xFB), QColor(0x31, 0x6A, 0xC5), Qt::white, QColor(0x80, 0x8C, 0xA0), "",
         Ribbon(QColor(0x15, 0x42, 0x8B), QColor(0x15, 0x42, 0x8B), QColor(0x6A, 0x8C, 0xCB),
                QColor(0x4C, 0x7D, 0xD4), QColor(0x1E, 0x4F, 0xA2), QColor(0xE3, 0xEF, 0xFF),
                QColor(0xC4, 0xDA, 0xFA), QColor(0xF5, 0xF9, 0xFF), QColor(0xC3, 0xDA, 0xF9),
                QColor(0x9E, 0xBE, 0xF5), {}, {}, {})},
    };
    // Out-of-range kinds are clamped rather than rejected: 7 gives Office11 and -1 gives Flat.
    return looks[qBound(0, kind, 3)];
}

QPalette LookPalette(const TLook& look)
{
    // The two-colour constructor derives the remaining roles (light, dark, mid and so on) from the
    // button and window colours; the lines below then override the text, base and highlight roles.
    QPalette p(look.button, look.window);
    p.setColor(QPalette::WindowText, look.windowText);
    p.setColor(QPalette::Text, look.windowText);
    p.setColor(QPalette::ButtonText, look.windowText);
    p.setColor(QPalette::Base, look.base);
    p.setColor(QPalette::AlternateBase, look.alternateBase);
    p.setColor(QPalette::Highlight, look.highlight);
    p.setColor(QPalette::HighlightedText, look.highlightedText);
    // Tooltips use a fixed pale yellow with black text in every look.
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::ToolTipText, Qt::black);
    // Placeholder text is a blend of the text and base colours, so it reads as a softer shade of
    // the text.
    p.setColor(QPalette::PlaceholderText, Contrast::Mix(look.windowText, look.base, 0.4));
    // Only these three roles get a disabled colour; the other disabled roles keep what the
    // constructor derived.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, look.disabledText);
    return p;
}

// The style and palette the program started with, taken when the first
// controller is made: later ones must not take a look already applied.
const QString& StartStyleName()
{
    // Falls back to Fusion when the application has no style yet.
    static const QString name = QApplication::style() ? QApplication::style()->name() : SkinStyle;
    return name;
}

const QPalette& StartPalette()
{
    // Captured on the first call, before any Apply, so it stays the palette the program was built
    // with.
    static const QPalette palette = QApplication::palette();
    return palette;
}

// A colour with alpha as it shows over `background`.
QColor Over(const QColor& color, const QColor& background)
{
    // Opaque colours pass through unchanged. A translucent one is blended with the background by
    // its alpha, so the contrast check measures what is actually seen.
    return color.alpha() == 255 ? color : Contrast::Mix(background, color, color.alphaF());
}

// Every text role readable on its background, in both active groups: the
// designed colours wherever they read, a stronger shade where a look or a
// user's skin falls short. Hint texts are grey of the text colour.
void MakeReadable(QPalette& p)
{
    // Text is checked against Base and, last, against AlternateBase. The second check sees the
    // colour the first may already have strengthened, so alternating rows read too.
    static const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::Text, QPalette::Base},
        {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::Link, QPalette::Base},
        {QPalette::LinkVisited, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},
    };
    // The Disabled group is left as set, so disabled text keeps its faint colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto& [text, background] : pairs) {
            const QColor back = p.color(group, background);
            const QColor shown = Over(p.color(group, text), back);
            const QColor readable = Contrast::Readable(shown, back);
            // Only a changed colour is written back, so roles that already read keep their exact
            // designed value.
            if (readable != p.color(group, text))
                p.setColor(group, text, readable);
        }
    }
}

} // namespace

// m_appliedStyle starts as the native name, so a first Apply that keeps the native style creates
// no new style object. This relies on m_nativeStyleName being declared before it.
TSkinController::TSkinController(QObject* parent)
    : QObject(parent), m_blue(BuiltInBlueSkin()), m_nativeStyleName(StartStyleName()),
      m_designedPalette(StartPalette()), m_appliedStyle(m_nativeStyleName)
{
}

void TSkinController::SetKind(int kind)
{
    // Clamped to 0..3, so a bad saved kind still picks a look.
    m_kind = qBound(0, kind, LookCount - 1);
}

bool TSkinController::LoadUserSkin(const QString& fileName, const QString& name)
{
    // Loaded into a local so that a failed read leaves the previous user skin in place.
    TSkin skin;
    if (!SkinFile::LoadSkin(fileName, name, &skin))
        return false;
    m_userSkin = skin;
    // Loading does not switch to the skin; the caller also sets the skin name to UserSkinName.
    m_userSkinLoaded = true;
    return true;
}

const TSkin& TSkinController::CurrentSkin() const
{
    // Needs both a loaded user skin and the matching name; any other name, such as "Blue", gives
    // the built-in skin.
    return m_userSkinLoaded && m_skinName == UserSkinName ? m_userSkin : m_blue;
}

TRibbonColors TSkinController::RibbonColors() const
{
    // Skins take precedence over the native switch, which takes precedence over the kind.
    if (m_useSkins)
        return CurrentSkin().ribbon;
    if (m_nativeStyle)
        return TRibbonColors{};
    return Look(m_kind).ribbon;
}

TTableLook TSkinController::TableLook() const
{
    if (m_useSkins)
        return CurrentSkin().table;
    // The built-in looks keep the designed level colours on their own palette.
    TTableLook look;
    // The other table roles stay invalid, so TablePalette keeps the application's colours for
    // them.
    look.levels = m_blue.table.levels;
    return look;
}

QPalette TSkinController::TablePalette() const
{
    const TTableLook look = TableLook();
    // Every role set, so that the table keeps none of a former look's colours
    // by inheritance.
    const QPalette application = Palette();
    QPalette table;
    // Copies every group and role explicitly rather than relying on what the new palette would
    // inherit.
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            table.setColor(QPalette::ColorGroup(group), QPalette::ColorRole(role),
                           application.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)));
    // An invalid colour leaves the application's role in place. A valid one goes to Active and
    // Inactive only, so disabled rows keep the application's disabled colours.
    const auto setRole = [&table](QPalette::ColorRole role, const QColor& color) {
        if (color.isValid())
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                table.setColor(group, role, color);
    };
    setRole(QPalette::Base, look.base);
    setRole(QPalette::Text, look.text);
    setRole(QPalette::AlternateBase, look.alternateBase);
    setRole(QPalette::Highlight, look.highlight);
    setRole(QPalette::HighlightedText, look.highlightedText);
    // Runs after the table roles are set, so a skin's table text is made readable on its own table
    // base.
    MakeReadable(table);
    return table;
}

QString TSkinController::StyleName() const
{
    if (m_useSkins) {
        const QString& style = CurrentSkin().style;
        // An empty style, or "native" in any letter case, maps to the starting style.
        if (style.isEmpty() || style.compare(u"native", Qt::CaseInsensitive) == 0)
            return m_nativeStyleName;
        // A style this Qt build does not offer falls back to Fusion.
        return QStyleFactory::keys().contains(style, Qt::CaseInsensitive) ? style : SkinStyle;
    }
    if (m_nativeStyle)
        return m_nativeStyleName;
    return QString::fromLatin1(Look(m_kind).style);
}

QPalette TSkinController::Palette() const
{
    QPalette p = ChosenPalette();
    MakeReadable(p);
    return p;
}

QPalette TSkinController::ChosenPalette() const
{
    if (m_useSkins) {
        const TSkin& skin = CurrentSkin();
        // Starts from the designed palette, so roles the skin leaves out keep their designed
        // colour.
        QPalette p = m_designedPalette;
        // setColor without a group writes every group, including Disabled.
        for (auto it = skin.palette.begin(); it != skin.palette.end(); ++it)
            p.setColor(it.key(), it.value());
        // Disabled entries come after the general ones so they override the Disabled group the
        // loop above just wrote.
        for (auto it = skin.disabledPalette.begin(); it != skin.disabledPalette.end(); ++it)
            p.setColor(QPalette::Disabled, it.key(), it.value());
        return p;
    }
    if (m_nativeStyle) {
        // A throwaway style instance made only to read its standard palette; unique_ptr deletes
        // it.
        const std::unique_ptr<QStyle> style(QStyleFactory::create(m_nativeStyleName));
        // If the style cannot be created, the designed palette is used.
        return style ? style->standardPalette() : m_designedPalette;
    }
    return LookPalette(Look(m_kind));
}

QString TSkinController::StyleSheet() const
{
    if (m_useSkins)
        return CurrentSkin().styleSheet;
    if (m_nativeStyle)
        return {};
    return QString::fromLatin1(Look(m_kind).styleSheet);
}

void TSkinController::Apply()
{
    // Without a QApplication, for instance in a console run, nothing is applied.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    const QString style = StyleName();
    // The case-insensitive compare avoids replacing a style with the same one, e.g. "fusion"
    // against "Fusion".
    if (style.compare(m_appliedStyle, Qt::CaseInsensitive) != 0) {
        // If creation fails, the old style stays and m_appliedStyle keeps its old name, so the
        // next Apply tries again.
        if (QStyle* s = QStyleFactory::create(style)) {
            // QApplication takes ownership of the style object.
            QApplication::setStyle(s);
            m_appliedStyle = style;
        }
    }
    // Set after the style, because changing the style can reset the application palette.
    QApplication::setPalette(Palette());
    // The style sheet goes last, on top of style and palette; an empty sheet removes the previous
    // one.
    app->setStyleSheet(StyleSheet());
}
