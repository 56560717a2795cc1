#pragma once

#include <QString>

class QWidget;

// What the device commands need from the window that hosts them. Main thread only.
class IDeviceCommandsHost
{
public:
    virtual ~IDeviceCommandsHost() = default;
    // The settings' AdbPath: empty, or a folder ending with the separator.
    virtual QString AdbPath() const = 0;
    // The serial commands go to: the one selected in the device list while it
    // is ready ("" when none).
    virtual QString SelectedDevice() const = 0;
    // How notices name a device: "Pixel_7 (emulator-5554)", or the serial alone.
    virtual QString DeviceLabel(const QString& serial) const = 0;
    // The settings' ExcludeSystemPackage: the package window's check box.
    virtual bool ExcludeSystemPackage() const = 0;
    virtual void SetExcludeSystemPackage(bool on) = 0;
    // A self-closing, non-modal notice.
    virtual void ShowAlert(const QString& caption, const QString& text) = 0;
    // Owner of the dialogs, the notice window, the package window and the info box.
    virtual QWidget* DialogParent() = 0;
};
