#pragma once

#include <QString>

class QWidget;
class TRecordStore;

// What the capture feature needs from the main window.
class ICaptureHost
{
public:
    virtual ~ICaptureHost() = default;
    // The settings' AdbPath: empty, or a folder ending with the separator.
    virtual QString AdbPath() const = 0;
    // The settings' minimum capture level, one of V D I W E F S.
    virtual QString CaptureLevel() const = 0;
    virtual void SetCaptureLevel(const QString& level) = 0;
    virtual TRecordStore* Store() = 0;
    // Serial selected in the device chooser; empty when no device is listed.
    virtual QString SelectedDevice() const = 0;
    // Asked before a capture of `serial` starts; false keeps everything as it
    // is (the user declined to drop the rows the table holds).
    virtual bool ConfirmCaptureStart(const QString& serial) = 0;
    // Brings the log table pane to the front.
    virtual void ActivateTablePane() = 0;
    // Recreates the pid-to-name table before a capture starts.
    virtual void InitArrayAppList() = 0;
    // Runs the device refresh command (after a capture ended).
    virtual void RefreshDevices() = 0;
    // Window that owns the loading notice.
    virtual QWidget* InfoBoxOwner() = 0;
    // The log table's calls, run inside the capture's hand-overs.
    virtual void TableView_BeginUpdate() = 0;
    virtual void TableView_EndUpdate() = 0;
    virtual void TableView_AutoScroll() = 0;
    // Switches autoscroll on if it is off.
    virtual void EnsureAutoScroll() = 0;
    // The settings' AutoReconnect: a capture that ends without Stop waits for
    // its device to come back.
    virtual bool AutoReconnect() const = 0;
    virtual void SetAutoReconnect(bool on) = 0;
    // A notice that needs no answer (an alert).
    virtual void ShowAlert(const QString& caption, const QString& text) = 0;
};
