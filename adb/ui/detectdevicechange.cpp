#include "adb/ui/detectdevicechange.h"

#include "adb/ui/devicechangetarget.h"
#include "shell/errorreport.h"

#include <QString>

#include <cstring>
#include <exception>

namespace {

constexpr quintptr DbtDeviceArrival = 0x8000;
constexpr quintptr DbtDeviceRemoveComplete = 0x8004;

} // namespace

void TDetectDeviceChange::DispatchTo(IDeviceChangeTarget* target, EDeviceChange change)
{
    if (change == EDeviceChange::Other || !target)
        return;
    // Called from a window procedure or a socket notifier: nothing may escape.
    try {
        if (change == EDeviceChange::Arrival)
            target->RefreshDetectDevice();
        else
            target->RefreshDeviceOnce();
    } catch (const std::exception& error) {
        ReportEscapedError(QString::fromUtf8(error.what()));
    } catch (...) {
        ReportEscapedError(UnknownErrorText());
    }
}

EDeviceChange TDetectDeviceChange::FromDeviceBroadcast(quintptr eventCode)
{
    switch (eventCode) {
    case DbtDeviceArrival:
        return EDeviceChange::Arrival;
    case DbtDeviceRemoveComplete:
        return EDeviceChange::Removal;
    default:
        return EDeviceChange::Other;
    }
}

EDeviceChange TDetectDeviceChange::FromUdevAction(const char* action)
{
    if (!action)
        return EDeviceChange::Other;
    if (std::strcmp(action, "add") == 0)
        return EDeviceChange::Arrival;
    if (std::strcmp(action, "remove") == 0)
        return EDeviceChange::Removal;
    return EDeviceChange::Other;
}
