#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

class QWidget;

// What the table's filter feature needs from the main window: the settings it
// reads and writes, the window that dialogs centre on, and notices. Main
// thread only.
class ITableFilterHost
{
public:
    virtual ~ITableFilterHost() = default;
    // True while the window is being set up; handlers that must not act then return at once.
    virtual bool FormCreating() const = 0;
    // The settings' FilterString: empty, or "Hex:" and hex digits (ASCII).
    virtual QByteArray FilterString() const = 0;
    virtual void SetFilterString(const QByteArray& value) = 0;
    // The settings' FilterControl_Width and ShowFilterControl.
    virtual int FilterControlWidth() const = 0;
    virtual void SetFilterControlWidth(int width) = 0;
    virtual bool ShowFilterControl() const = 0;
    virtual void SetShowFilterControl(bool shown) = 0;
    // The window dialogs are centred on and owned by.
    virtual QWidget* DialogParent() = 0;
    // The ribbon's font, which the small dialogs take.
    virtual QFont RibbonFont() const = 0;
    // A self-closing, non-modal notice.
    virtual void ShowAlert(const QString& caption, const QString& text) = 0;
};
