#pragma once

#include <QColor>
#include <QPalette>

// Readability of text on a background, measured as the web's accessibility
// guidelines do: relative luminance of sRGB colours and the contrast ratio
// (L1 + 0.05) / (L2 + 0.05), from 1 (the same colour) to 21 (black on white).
// Pure functions; any thread.
namespace Contrast {

// What body text needs; large or incidental marks need less.
inline constexpr double TextRatio = 4.5;
inline constexpr double MarkRatio = 3.0;

// 0 for black to 1 for white. Alpha is ignored.
double Luminance(const QColor& color);
double Ratio(const QColor& a, const QColor& b);
// A background is dark when its luminance is below one half.
bool IsDark(const QColor& background);
// The palette's text background, Base, decides.
bool IsDark(const QPalette& palette);

// `wanted`, moved towards white or black (whichever stands further from the
// background) in small steps until it reaches `ratio` against `background`.
// A colour that reaches it already comes back unchanged, so designed colours
// stay as they are wherever they are readable.
QColor Readable(const QColor& wanted, const QColor& background, double ratio = TextRatio);

// `share` of the way from `a` to `b`, channel by channel.
QColor Mix(const QColor& a, const QColor& b, double share);

} // namespace Contrast
