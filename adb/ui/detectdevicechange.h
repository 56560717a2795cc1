#pragma once

#include <QObject>

#include <memory>

class IDeviceChangeTarget;

enum class DeviceChange
{
    Arrival,
    Removal,
    Other,
};

// Listens for USB devices coming and going and tells the device list. On
// Windows a hidden top-level window receives the system's device-change
// broadcast; on Linux a udev monitor on usb/usb_device is read through a
// socket notifier. Where the platform offers no notices (a container without
// netlink) the listener stays quiet and the program works without it.
// Main thread only; `target` must outlive the listener.
class TDetectDeviceChange : public QObject
{
    Q_OBJECT
public:
    explicit TDetectDeviceChange(IDeviceChangeTarget* target, QObject* parent = nullptr);
    ~TDetectDeviceChange() override;

    // The platform's notices reach this listener.
    bool IsListening() const;

    // Hands one event to the listener's target (see DispatchTo).
    void Dispatch(DeviceChange change) { DispatchTo(m_target, change); }

    // Arrival → RefreshDetectDevice, removal → one refresh, anything else is
    // ignored. An error the target raises goes to the application's error
    // display and ends there, so the caller stays in service.
    static void DispatchTo(IDeviceChangeTarget* target, DeviceChange change);

    // The event of a WM_DEVICECHANGE code (DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE).
    static DeviceChange FromDeviceBroadcast(quintptr eventCode);
    // The event of a udev action ("add", "remove"); null gives Other.
    static DeviceChange FromUdevAction(const char* action);

private:
    struct TPlatform;

    IDeviceChangeTarget* m_target;
    std::unique_ptr<TPlatform> m_platform;
};
