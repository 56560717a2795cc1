#include "adb/ui/detectdevicechange.h"

#include <windows.h>

#include <dbt.h>
#include <initguid.h>
#include <usbiodef.h>

namespace {

const wchar_t* const ListenerClassName = L"TessaviewDetectDeviceChange";

LRESULT CALLBACK ListenerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_DEVICECHANGE)
        return DefWindowProcW(window, message, wParam, lParam);
    // Set right after creation; messages before that have no listener yet.
    if (auto* listener = reinterpret_cast<TDetectDeviceChange*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        listener->Dispatch(TDetectDeviceChange::FromDeviceBroadcast(static_cast<quintptr>(wParam)));
    return 0;
}

bool RegisterListenerClass(HINSTANCE instance)
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, ListenerClassName, &existing))
        return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = ListenerWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = ListenerClassName;
    return RegisterClassExW(&windowClass) != 0;
}

} // namespace

struct TDetectDeviceChange::TPlatform
{
    HWND FWindowHandle = nullptr;
    HDEVNOTIFY m_usbNotify = nullptr;

    ~TPlatform()
    {
        if (m_usbNotify)
            UnregisterDeviceNotification(m_usbNotify);
        if (FWindowHandle)
            DestroyWindow(FWindowHandle);
    }
};

TDetectDeviceChange::TDetectDeviceChange(IDeviceChangeTarget* target, QObject* parent)
    : QObject(parent), m_target(target), m_platform(std::make_unique<TPlatform>())
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterListenerClass(instance)) {
        qWarning("Device change notices are off: window class not registered (%lu)", GetLastError());
        return;
    }
    // A hidden top-level window, never shown: the system broadcasts device
    // changes to top-level windows only (a message-only window gets none).
    m_platform->FWindowHandle = CreateWindowExW(0, ListenerClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                               nullptr, instance, nullptr);
    if (!m_platform->FWindowHandle) {
        qWarning("Device change notices are off: window not created (%lu)", GetLastError());
        return;
    }
    SetWindowLongPtrW(m_platform->FWindowHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    // The broadcast alone reports volumes and ports; an Android phone (a USB
    // device interface) reaches a plain window only when it asks for that class.
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_USB_DEVICE;
    m_platform->m_usbNotify =
        RegisterDeviceNotificationW(m_platform->FWindowHandle, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (!m_platform->m_usbNotify)
        qWarning("USB device notices are off: not registered (%lu)", GetLastError());
}

TDetectDeviceChange::~TDetectDeviceChange()
{
    // No message may reach a listener that is going away.
    if (m_platform->FWindowHandle)
        SetWindowLongPtrW(m_platform->FWindowHandle, GWLP_USERDATA, 0);
}

bool TDetectDeviceChange::IsListening() const
{
    return m_platform->FWindowHandle != nullptr;
}
