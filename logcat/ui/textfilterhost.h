#pragma once

#include <QString>

// What the search box above the log table needs from the main window. Main
// thread only.
class ITextFilterHost
{
public:
    virtual ~ITextFilterHost() = default;
    // Shows a notice that needs no answer (errors: caption "오류").
    virtual void ShowAlert(const QString& caption, const QString& text) = 0;
};
