#include "adb/ui/detectdevicechange.h"

#include "adb/ui/devicechangetarget.h"
#include "app/application.h"

#include <QCoreApplication>
#include <QString>

#include <cstring>
#include <exception>

namespace {

constexpr quintptr DbtDeviceArrival = 0x8000;
constexpr quintptr DbtDeviceRemoveComplete = 0x8004;

void ReportListenerError(const QString& message)
{
    if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance()))
        app->ReportError(message);
    else
        qWarning("Device change: %s", qUtf8Printable(message));
}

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
        ReportListenerError(QString::fromUtf8(error.what()));
    } catch (...) {
        ReportListenerError(QStringLiteral("알 수 없는 오류가 발생하였습니다."));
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
