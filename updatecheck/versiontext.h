#pragma once

#include <QString>

// Version texts of the update check: up to four decimal numbers separated by
// dots ("1.2.0.0"). Pure functions, any thread.

// -1 when `a` is the newer version, 1 when `b` is, 0 when they are equal.
// Parts are compared left to right; blanks around a part are ignored, a
// missing part counts as 0, an empty text as 0.0.0.0, and a part that is not a
// number (or too large to hold) as 0.
int CompareVersionText(const QString& a, const QString& b);

// True when `text` is one to four dot-separated decimal numbers (blanks around
// each allowed). The update check only takes versions of this form.
bool IsVersionText(const QString& text);
