#pragma once

#include <QString>

#include <functional>

// What the package window needs from whoever opens it. Main thread only.
class IPackageListHost
{
public:
    using TUninstallDone = std::function<void(bool success)>;

    virtual ~IPackageListHost() = default;
    // The settings' AdbPath: empty, or a folder ending with the separator.
    virtual QString AdbPath() const = 0;
    // The serial whose packages are listed, read once when the window opens:
    // the window lists and removes on that device only.
    virtual QString SelectedDevice() const = 0;
    // How the window's title and question name a device: "Pixel_7 (emulator-5554)".
    virtual QString DeviceLabel(const QString& serial) const { return serial; }
    // The check box "시스템 패키지 제외": read at the first show, written when the window goes.
    virtual bool ExcludeSystemPackage() const = 0;
    virtual void SetExcludeSystemPackage(bool on) = 0;
    // Starts uninstalling `name` from `serial` without blocking; `done` runs on the main
    // thread with whether the bridge reported success. Returns false, and
    // never calls `done`, when nothing was started: a name that is no valid
    // package name (the user is told), or another device command still runs.
    virtual bool UnInstallPackage(const QString& name, const QString& serial, TUninstallDone done) = 0;
    // A self-closing, non-modal notice.
    virtual void ShowAlert(const QString& caption, const QString& text) = 0;
};
