#include "adb/ui/detectdevicechange.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <atomic>

struct TDetectDeviceChange::TPlatform
{
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    QSocketNotifier* notifier = nullptr;

    ~TPlatform()
    {
        delete notifier;
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

namespace {

// Containers and sandboxes often have no udev; one line in the log is enough.
void WarnUnavailable(const char* what)
{
    static std::atomic_bool warned = false;
    if (!warned.exchange(true))
        qWarning("Device change notices are off: %s", what);
}

} // namespace

TDetectDeviceChange::TDetectDeviceChange(IDeviceChangeTarget* target, QObject* parent)
    : QObject(parent), m_target(target), m_platform(std::make_unique<TPlatform>())
{
    TPlatform& p = *m_platform;
    p.context = udev_new();
    if (!p.context) {
        WarnUnavailable("udev is not available");
        return;
    }
    // "udev" rather than "kernel": the event comes once udev has set the
    // device node up, so the bridge can already open it.
    p.monitor = udev_monitor_new_from_netlink(p.context, "udev");
    if (!p.monitor || udev_monitor_filter_add_match_subsystem_devtype(p.monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(p.monitor) < 0) {
        WarnUnavailable("the udev monitor cannot be created");
        if (p.monitor)
            udev_monitor_unref(p.monitor);
        p.monitor = nullptr;
        return;
    }
    const int fd = udev_monitor_get_fd(p.monitor);
    if (fd < 0) {
        WarnUnavailable("the udev monitor has no socket");
        return;
    }
    p.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(p.notifier, &QSocketNotifier::activated, this, [this] {
        // The socket is non-blocking: null when the message was not for us.
        udev_device* device = udev_monitor_receive_device(m_platform->monitor);
        if (!device)
            return;
        const DeviceChange change = FromUdevAction(udev_device_get_action(device));
        udev_device_unref(device);
        Dispatch(change);
    });
}

TDetectDeviceChange::~TDetectDeviceChange() = default;

bool TDetectDeviceChange::IsListening() const
{
    return m_platform->notifier != nullptr;
}
