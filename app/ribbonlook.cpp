/*
 * Holds the ribbon's one colour set, the sizes derived from a font's metrics, and helpers that
 * paint faces, the strip, pages, separators and drop arrows. The colour set is a function-local
 * static: SetColors replaces it, and the getters and painters read it at call time, so a new set
 * shows at each widget's next repaint. The size functions build on one another, from buttons to
 * the content row, then the group with its caption, then the page around it. Painters that change
 * pen, brush or render hints save and restore the painter, so the caller's state survives.
 */
#include "app/ribbonlook.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace RibbonLook {
namespace {
TRibbonColors& Current()
{
    // Built on first use; SetColors assigns into this same object.
    static TRibbonColors colors;
    return colors;
}
} // namespace

void SetColors(const TRibbonColors& colors)
{
    Current() = colors;
}

const TRibbonColors& Colors()
{
    return Current();
}

QColor Text()
{
    // Each getter returns a copy of the current colour.
    return Current().text;
}
QColor DisabledText()
{
    return Current().disabledText;
}
QColor GroupCaption()
{
    return Current().groupCaption;
}
QColor Border()
{
    return Current().border;
}
QColor AccentTop()
{
    return Current().accentTop;
}
QColor AccentBottom()
{
    return Current().accentBottom;
}

int TabStripHeight(const QFontMetrics& fm)
{
    return fm.height() + 11;
}

int SmallButtonHeight(const QFontMetrics& fm)
{
    // Never less than 22 px, however small the font.
    return std::max(22, fm.height() + 8);
}

int LargeButtonHeight(const QFontMetrics& fm)
{
    // glyph, then room for a caption of two lines
    return 3 + LargeGlyph + 3 + 2 * fm.lineSpacing() + 2;
}

int ContentHeight(const QFontMetrics& fm)
{
    // A column of three small buttons has to fit beside a large button. Example: with LargeGlyph
    // taken as 32, height 16 and lineSpacing 16, large is 3 + 32 + 3 + 32 + 2 = 72, small is
    // max(22, 24) = 24, so the content is 72.
    return std::max(LargeButtonHeight(fm), 3 * SmallButtonHeight(fm));
}

int GroupCaptionHeight(const QFontMetrics& fm)
{
    return fm.height() + 5;
}

int GroupHeight(const QFontMetrics& fm)
{
    // Continuing the example: the caption is 21, so the group is 3 + 72 + 1 + 21 = 97 and the page
    // is 101.
    return 3 + ContentHeight(fm) + 1 + GroupCaptionHeight(fm);
}

int PageHeight(const QFontMetrics& fm)
{
    // Leaves 2 px above and 2 px below the groups.
    return GroupHeight(fm) + 2 + 2;
}

namespace {
struct FaceColors
{
    QColor border, inner, top, middle, bottom;
};

// A face in the look's own colour: a soft vertical gradient around it.
FaceColors Tinted(const QColor& c, bool light)
{
    // The light variant blends each channel halfway to white; for example, (0.2, 0.4, 0.6) becomes
    // (0.6, 0.7, 0.8).
    const QColor base = light ? QColor::fromRgbF(c.redF() * 0.5f + 0.5f, c.greenF() * 0.5f + 0.5f,
                                                 c.blueF() * 0.5f + 0.5f)
                              : c;
    // Gives a darker border and lighter inner and top tones around the base, so the face has a
    // gradient.
    return {base.darker(135), base.lighter(110), base.lighter(106), base, base.darker(104)};
}

FaceColors ColorsOf(Face face)
{
    const TRibbonColors& look = Current();
    // A valid colour in the set overrides the built-in face for that state.
    switch (face) {
    case Face::Hot:
        if (look.hot.isValid())
            return Tinted(look.hot, false);
        break;
    case Face::HotLight:
        if (look.hot.isValid())
            return Tinted(look.hot, true);
        break;
    case Face::Pressed:
        if (look.pressed.isValid())
            return Tinted(look.pressed, false);
        break;
    case Face::Checked:
        if (look.checked.isValid())
            return Tinted(look.checked, false);
        break;
    case Face::CheckedHot:
        // CheckedHot needs a valid checked colour, and it takes the hot colour when one is set.
        if (look.checked.isValid())
            return Tinted(look.hot.isValid() ? look.hot : look.checked, false);
        break;
    }
    // Built-in colours, used when the set gives no valid colour for the face.
    switch (face) {
    case Face::Hot:
        return {{0xDD, 0xBF, 0x6A},
                {0xFF, 0xFD, 0xF2},
                {0xFF, 0xFB, 0xE4},
                {0xFF, 0xEF, 0xB5},
                {0xFF, 0xE2, 0x8C}};
    case Face::HotLight:
        return {{0xE8, 0xD3, 0x98},
                {0xFF, 0xFE, 0xF8},
                {0xFF, 0xFD, 0xF3},
                {0xFF, 0xF7, 0xDC},
                {0xFF, 0xF1, 0xC6}};
    case Face::Pressed:
        return {{0xC2, 0x9B, 0x46},
                {0xF5, 0xD3, 0x8A},
                {0xF8, 0xCF, 0x7C},
                {0xF7, 0xBE, 0x58},
                {0xFB, 0xD6, 0x86}};
    case Face::Checked:
        return {{0xCF, 0xAA, 0x5E},
                {0xFF, 0xF1, 0xCC},
                {0xFF, 0xE8, 0xAE},
                {0xFF, 0xD8, 0x80},
                {0xFF, 0xE5, 0xA0}};
    case Face::CheckedHot:
        return {{0xC2, 0x9B, 0x46},
                {0xFF, 0xEA, 0xB8},
                {0xFF, 0xDC, 0x8E},
                {0xFF, 0xC8, 0x5C},
                {0xFF, 0xDA, 0x8A}};
    }
    // Reached only for a value outside the enum; Hot returns above, so this recursion ends.
    return ColorsOf(Face::Hot);
}
} // namespace

void PaintFace(QPainter& p, const QRectF& r, Face face)
{
    const FaceColors c = ColorsOf(face);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel puts the 1 px antialiased border on pixel centres.
    const QRectF outer = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(outer.topLeft(), outer.bottomLeft());
    g.setColorAt(0.0, c.top);
    g.setColorAt(0.45, c.middle);
    g.setColorAt(1.0, c.bottom);
    p.setPen(c.border);
    p.setBrush(g);
    p.drawRoundedRect(outer, 2.5, 2.5);
    // a soft inner highlight makes the face read as raised glass
    p.setPen(QColor(c.inner.red(), c.inner.green(), c.inner.blue(), 170));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 1.5, 1.5);
    p.restore();
}

void PaintStripBackground(QPainter& p, const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, Current().stripTop);
    g.setColorAt(1.0, Current().stripBottom);
    p.fillRect(r, g);
}

void PaintPage(QPainter& p, const QRectF& r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(outer.topLeft(), outer.bottomLeft());
    const QColor top = Current().pageTop;
    const QColor bottom = Current().pageBottom;
    // Linear blend from top to bottom; with a white top and a black bottom, mix(0.3f) gives 70%
    // grey.
    const auto mix = [&](float t) {
        return QColor::fromRgbF(top.redF() + (bottom.redF() - top.redF()) * t,
                                top.greenF() + (bottom.greenF() - top.greenF()) * t,
                                top.blueF() + (bottom.blueF() - top.blueF()) * t);
    };
    g.setColorAt(0.0, top);
    g.setColorAt(0.55, mix(0.3f));
    g.setColorAt(0.8, mix(0.6f));
    g.setColorAt(1.0, bottom);
    p.setPen(Border());
    p.setBrush(g);
    p.drawRoundedRect(outer, 2.5, 2.5);
    QColor inner = top.lighter(115);
    // A light page gets a strong inner edge and a dark page a faint one, split at a lightness of
    // 128.
    inner.setAlpha(top.lightness() > 128 ? 200 : 60);
    p.setPen(inner);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 1.5, 1.5);
    p.restore();
}

void PaintSeparator(QPainter& p, qreal x, qreal top, qreal bottom)
{
    // Both columns fade to transparent over the first and last 15% of their height.
    QLinearGradient g(0, top, 0, bottom);
    const QColor line = Current().separator;
    QColor clear = line;
    clear.setAlpha(0);
    g.setColorAt(0.0, clear);
    g.setColorAt(0.15, line);
    g.setColorAt(0.85, line);
    g.setColorAt(1.0, clear);
    p.fillRect(QRectF(x, top, 1, bottom - top), g);
    QLinearGradient h(0, top, 0, bottom);
    // the light edge beside the line; faint on a dark page
    QColor white(255, 255, 255, Current().pageTop.lightness() > 128 ? 230 : 25);
    QColor whiteClear = white;
    whiteClear.setAlpha(0);
    h.setColorAt(0.0, whiteClear);
    h.setColorAt(0.15, white);
    h.setColorAt(0.85, white);
    h.setColorAt(1.0, whiteClear);
    p.fillRect(QRectF(x + 1, top, 1, bottom - top), h);
}

void PaintDropArrow(QPainter& p, const QPointF& c, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A downward triangle 6 px wide and 3 px tall, centred on c.
    path.moveTo(c.x() - 3, c.y() - 1.5);
    path.lineTo(c.x() + 3, c.y() - 1.5);
    path.lineTo(c.x(), c.y() + 1.5);
    path.closeSubpath();
    p.fillPath(path, color);
    p.restore();
}
} // namespace RibbonLook
