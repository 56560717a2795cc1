#pragma once

#include "themes/skin.h"

#include <QColor>
#include <QFontMetrics>
#include <QRectF>

class QPainter;

// Colours, metrics and face painting shared by the ribbon's widgets; the
// colours follow the chosen look (the light blue "2010" look by design).
// Every size is derived from the font so that the ribbon stays in proportion
// with whatever face the window uses. Main thread only.
namespace RibbonLook {
// The colours in use; the window sets them when the look changes and
// repaints the ribbon.
void SetColors(const TRibbonColors& colors);
const TRibbonColors& Colors();

// Palette.
QColor Text();
QColor DisabledText();
QColor GroupCaption();
QColor Border();
QColor AccentTop();    // application button and backstage selection, upper colour
QColor AccentBottom(); // and lower colour

// Metrics.
constexpr int LargeGlyph = 32;
constexpr int SmallGlyph = 16;
int TabStripHeight(const QFontMetrics& fm);
int SmallButtonHeight(const QFontMetrics& fm);
int LargeButtonHeight(const QFontMetrics& fm);
int ContentHeight(const QFontMetrics& fm); // the row of buttons inside a group
int GroupCaptionHeight(const QFontMetrics& fm);
int GroupHeight(const QFontMetrics& fm);
int PageHeight(const QFontMetrics& fm); // the page below the tabs, frame included

// Faces of a button part.
enum class Face
{
    Hot,      // under the mouse
    HotLight, // the other part of a split button under the mouse
    Pressed,  // pressed, or its menu is open
    Checked,  // a toggle that is on
    CheckedHot,
};
void PaintFace(QPainter& p, const QRectF& r, Face face);

// Background of the strip behind the tabs and of a ribbon page.
void PaintStripBackground(QPainter& p, const QRectF& r);
void PaintPage(QPainter& p, const QRectF& r);

// A vertical separator line, fading out at both ends.
void PaintSeparator(QPainter& p, qreal x, qreal top, qreal bottom);

// A small down arrow centred on c.
void PaintDropArrow(QPainter& p, const QPointF& c, const QColor& color);
} // namespace RibbonLook
