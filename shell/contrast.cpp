/*
 * Computes sRGB relative luminance and contrast ratios, and moves a colour towards white or black
 * until it reaches a wanted ratio against a background.
 */
#include "shell/contrast.h"

#include <algorithm>
#include <cmath>

namespace Contrast {

namespace {

double Linear(double channel)
{
    // The sRGB transfer curve: small channel values are scaled linearly and larger ones follow the
    // 2.4 power. For example, 0.5 gives about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double Luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double Ratio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Putting the larger luminance on top makes the ratio symmetric and at least 1; white against
    // black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDark(const QColor& background)
{
    // The threshold is on luminance, not lightness: mid grey #808080 has a luminance of about
    // 0.216, so it counts as dark.
    return Luminance(background) < 0.5;
}

bool IsDark(const QPalette& palette)
{
    return IsDark(palette.color(QPalette::Active, QPalette::Base));
}

QColor Mix(const QColor& a, const QColor& b, double share)
{
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    // A share of 0 gives a and 1 gives b. The result is opaque, because the alpha channels are not
    // carried over.
    return QColor::fromRgbF(float(x.redF() + (y.redF() - x.redF()) * share),
                            float(x.greenF() + (y.greenF() - x.greenF()) * share),
                            float(x.blueF() + (y.blueF() - x.blueF()) * share));
}

QColor Readable(const QColor& wanted, const QColor& background, double ratio)
{
    // Invalid colours come back unchanged, without any measuring.
    if (!wanted.isValid() || !background.isValid() || Ratio(wanted, background) >= ratio)
        return wanted;
    // Towards white or black, whichever stands further from the background:
    // the hue fades only as far as it must. The end itself is the last resort.
    const QColor end =
        Ratio(Qt::white, background) >= Ratio(Qt::black, background) ? QColor(Qt::white) : QColor(Qt::black);
    // Twenty steps of 5 percent each. The first mix that reaches the ratio is returned, so the
    // colour moves no further than this resolution requires; step 20 is the end colour itself.
    for (int step = 1; step <= 20; ++step) {
        const QColor candidate = Mix(wanted, end, step / 20.0);
        if (Ratio(candidate, background) >= ratio)
            return candidate;
    }
    // Reached only when even the pure end colour misses the ratio. Example: a ratio of 7 against a
    // background of luminance 0.18, where white reaches about 4.57 and black 4.6.
    return end;
}

} // namespace Contrast
