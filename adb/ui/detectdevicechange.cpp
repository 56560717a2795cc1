/*
 * Turns platform device notices into DeviceChange values and hands them to the target. The Windows
 * and Linux listeners call FromDeviceBroadcast or FromUdevAction, then Dispatch, which goes
 * through DispatchTo.
 */
#include "adb/ui/detectdevicechange.h"

#include "adb/ui/devicechangetarget.h"
#include "shell/errorreport.h"

#include <QString>

#include <cstring>
#include <exception>

namespace {

// The WM_DEVICECHANGE wParam values DBT_DEVICEARRIVAL and DBT_DEVICEREMOVECOMPLETE, given here
// without the Windows header.
constexpr quintptr DbtDeviceArrival = 0x8000;
constexpr quintptr DbtDeviceRemoveComplete = 0x8004;

} // namespace

void TDetectDeviceChange::DispatchTo(IDeviceChangeTarget* target, DeviceChange change)
{
    // Other and a null target return before the try, so the target never sees them.
    if (change == DeviceChange::Other || !target)
        return;
    // Called from a window procedure or a socket notifier: nothing may escape.
    try {
        if (change == DeviceChange::Arrival)
            target->RefreshDetectDevice();
        else
            target->RefreshDeviceOnce();
    } catch (const std::exception& error) {
        ReportEscapedError(QString::fromUtf8(error.what()));
    } catch (...) {
        ReportEscapedError(UnknownErrorText());
    }
}

DeviceChange TDetectDeviceChange::FromDeviceBroadcast(quintptr eventCode)
{
    switch (eventCode) {
    case DbtDeviceArrival:
        return DeviceChange::Arrival;
    case DbtDeviceRemoveComplete:
        return DeviceChange::Removal;
    default:
        return DeviceChange::Other;
    }
}

DeviceChange TDetectDeviceChange::FromUdevAction(const char* action)
{
    if (!action)
        return DeviceChange::Other;
    // The comparison is exact and case-sensitive; "bind", "change" and the rest give Other.
    if (std::strcmp(action, "add") == 0)
        return DeviceChange::Arrival;
    if (std::strcmp(action, "remove") == 0)
        return DeviceChange::Removal;
    return DeviceChange::Other;
}
