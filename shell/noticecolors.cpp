/*
 * Picks the notice colours from the application palette. A window colour lighter than the midpoint
 * keeps a fixed light set. Anything darker derives the whole set from the palette's window,
 * highlight, mid and text colours, so a notice matches a dark skin.
 */
#include "shell/noticecolors.h"

#include "shell/contrast.h"

#include <QApplication>
#include <QPalette>

TNoticeColors TNoticeColors::Current()
{
    const QPalette palette = QApplication::palette();
    // lightness() runs 0..255, so a window of lightness 129 takes the fixed light set, and one of
    // exactly 128 takes the palette-derived dark set.
    if (palette.color(QPalette::Window).lightness() > 128) {
        return {false,
                QColor(0xFB, 0xFC, 0xFE),
                QColor(0x4A, 0x7D, 0xC0),
                QColor(0x8F, 0xA3, 0xBF),
                QColor(0x1F, 0x3F, 0x66),
                QColor(0x26, 0x26, 0x26),
                QColor(0x5A, 0x6B, 0x80),
                QColor(0xDC, 0xE4, 0xEE),
                QColor(0xC5, 0xD2, 0xE2)};
    }
    const QColor window = palette.color(QPalette::Window);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor text = palette.color(QPalette::WindowText);
    QColor muted = text;
    muted.setAlpha(170);
    const QColor background = window.lighter(115);
    return {true,
            background,
            highlight,
            palette.color(QPalette::Mid),
            Contrast::Readable(highlight.lighter(140), background),
            text,
            muted,
            window.lighter(150),
            window.lighter(175)};
}
