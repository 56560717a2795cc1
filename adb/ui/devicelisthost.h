#pragma once

#include <QString>

class QWidget;

// What the device feature needs from the window that hosts it. Main thread only.
class IDeviceListHost
{
public:
    virtual ~IDeviceListHost() = default;
    // The settings' AdbPath: empty, or a folder ending with the separator.
    virtual QString AdbPath() const = 0;
    // Stores the folder the user chose for the bridge program.
    virtual void SetAdbPath(const QString& folder) = 0;
    // A log capture runs (the capture thread is set).
    virtual bool IsCapturing() const = 0;
    // Start, clear log, install, reinstall and uninstall, together.
    virtual void SetDeviceActionsEnabled(bool on) = 0;
    // Clear log, install, reinstall and uninstall, while a capture owns Start.
    virtual void SetDeviceCommandsEnabled(bool on) = 0;
    // Start alone: switched off when the bridge cannot be run.
    virtual void SetStartEnabled(bool on) = 0;
    virtual void ClearExecuteDeviceName() = 0;
    // Closes the install notice window when it is open.
    virtual void CloseOpenWindows() = 0;
    // A self-closing, non-modal notice.
    virtual void ShowAlert(const QString& caption, const QString& text) = 0;
    virtual QWidget* DialogParent() = 0;
};
