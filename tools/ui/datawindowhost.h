#pragma once

#include <QPalette>
#include <QString>

// The inputs of the URL tab that are kept in the settings.
struct TUrlToolInputs
{
    QString delimiter1;
    QString delimiter2;
    QString join;
    bool keepDelimiter = true;
    bool urlDecode = false;
    bool urlEncode = true;
    bool perValue = false; // "값 단위 인코딩"
};

// What the data window and the browser pane need from the main window.
// Main thread only.
class IDataWindowHost
{
public:
    virtual ~IDataWindowHost() = default;
    // True while the window is being set up.
    virtual bool FormCreating() const = 0;
    virtual bool DataWindowVisible() const = 0;
    // Makes the data window pane visible and active.
    virtual void ShowDataWindow() = 0;
    // Makes the browser pane visible and active.
    virtual void ShowBrowserPane() = 0;
    // Copies the log table's selection to the clipboard as the table's copy
    // command does, with the table's painting suspended; returns the text
    // copied, empty when nothing is selected (the clipboard is then unchanged).
    virtual QString CopyTableSelection() = 0;
    // The settings' ThemeType, and the log table's colours under the current look.
    virtual QString ThemeType() const = 0;
    virtual QPalette TableLook() const = 0;
    // The settings behind the URL tab and the word-wrap box.
    virtual TUrlToolInputs UrlToolInputs() const = 0;
    virtual void SetUrlToolInputs(const TUrlToolInputs& inputs) = 0;
    virtual bool WordWrapChecked() const = 0;
    virtual void SetWordWrapChecked(bool on) = 0;
    // The source-editor area's height in pixels; 0 when never saved.
    virtual int SourceEditorHeight() const = 0;
    virtual void SetSourceEditorHeight(int pixels) = 0;
    // A self-closing, non-modal notice.
    virtual void ShowAlert(const QString& caption, const QString& text) = 0;
};
