#pragma once

#include <QString>

// Where a text from the log table goes: the data window's active editor.
class ITextTarget
{
public:
    virtual ~ITextTarget() = default;
    // Replaces the whole text and puts the caret at the start.
    virtual void SetTextAndHome(const QString& text) = 0;
};

// What the log table needs from the main window. Main thread only.
class ILogTableHost
{
public:
    virtual ~ILogTableHost() = default;
    // True while the window is being set up; handlers that must not act then return at once.
    virtual bool FormCreating() const = 0;
    // True while a capture thread exists.
    virtual bool IsCapturing() const = 0;
    // Makes the data-window pane visible and active.
    virtual void ShowDataWindow() = 0;
    // The data window's active editor, or nullptr when there is none.
    virtual ITextTarget* ActiveEditView() = 0;
};
