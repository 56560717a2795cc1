#pragma once

#include <QColor>

// The colours of the small notice windows (alerts, the loading info box).
// Under a light look they keep their own designed light colours; under a dark
// skin they take the application's palette, so that a notice does not flash
// white over a dark window.
struct TNoticeColors
{
    bool dark = false; // taken from a dark palette
    QColor background;
    QColor accent; // the alert's left strip, the info box's caption
    QColor border;
    QColor caption; // the alert's caption
    QColor text;
    QColor muted; // the alert's buttons
    QColor hover; // a button under the mouse
    QColor pressed;

    // From the application's palette at the time of the call.
    static TNoticeColors Current();
};
