#pragma once

// Shared by the device-list and device-change tests: a window stand-in that
// records what the device feature asks of it, and fake bridge scripts.

#include "adb/ui/devicelisthost.h"
#include "settings/config.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace DeviceListFixture {

class FakeHost : public IDeviceListHost
{
public:
    TConfig config;
    QWidget parent;
    bool capturing = false;
    QList<bool> deviceActionCalls;
    QList<bool> commandCalls;
    QList<bool> startCalls;
    int clearExecuteCalls = 0;
    int closeWindowCalls = 0;
    QList<QStringList> alerts;

    // Sums every recorded call except commandCalls; for example, two action calls, one alert and
    // one window close give 4.
    int Calls() const
    {
        return int(deviceActionCalls.size() + startCalls.size() + alerts.size()) + clearExecuteCalls +
               closeWindowCalls;
    }

    QString AdbPath() const override { return config.AdbPath; }
    void SetAdbPath(const QString& folder) override { config.AdbPath = folder; }
    bool IsCapturing() const override { return capturing; }
    void SetDeviceActionsEnabled(bool on) override { deviceActionCalls.append(on); }
    void SetDeviceCommandsEnabled(bool on) override { commandCalls.append(on); }
    void SetStartEnabled(bool on) override { startCalls.append(on); }
    void ClearExecuteDeviceName() override { ++clearExecuteCalls; }
    void CloseOpenWindows() override { ++closeWindowCalls; }
    void ShowAlert(const QString& caption, const QString& text) override { alerts.append({caption, text}); }
    QWidget* DialogParent() override { return &parent; }
};

// Fake bridge scripts (see tests/fakeadb/README.md).
inline const QByteArray TwoDevices = "out List of devices attached\\r\\n\n"
                                     "out emulator-5554\\tdevice\\r\\n\n"
                                     "out R58M12345\\toffline\\r\\n\n"
                                     "out \\r\\n\n";
// Lists the same two serials as TwoDevices, but both in device state and without the trailing
// blank output line.
inline const QByteArray TwoReady = "out List of devices attached\\r\\n\n"
                                   "out emulator-5554\\tdevice\\r\\n\n"
                                   "out R58M12345\\tdevice\\r\\n\n";
// Lists a single ready serial.
inline const QByteArray OneReady = "out List of devices attached\\r\\n\n"
                                   "out emulator-5554\\tdevice\\r\\n\n";
// Prints the header and a blank line but no device.
inline const QByteArray HeaderOnly = "out List of devices attached\\r\\n\\r\\n\n";

} // namespace DeviceListFixture
