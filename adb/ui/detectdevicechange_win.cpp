#include "adb/ui/detectdevicechange.h"

#include <windows.h>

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

    ~TPlatform()
    {
        if (FWindowHandle)
            DestroyWindow(FWindowHandle);
    }
};

TDetectDeviceChange::TDetectDeviceChange(IDeviceChangeTarget* target, QObject* parent)
    : QObject(parent), FTarget(target), FPlatform(std::make_unique<TPlatform>())
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterListenerClass(instance)) {
        qWarning("Device change notices are off: window class not registered (%lu)", GetLastError());
        return;
    }
    // A hidden top-level window, never shown: the system broadcasts device
    // changes to top-level windows only (a message-only window gets none).
    FPlatform->FWindowHandle = CreateWindowExW(0, ListenerClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                               nullptr, instance, nullptr);
    if (!FPlatform->FWindowHandle) {
        qWarning("Device change notices are off: window not created (%lu)", GetLastError());
        return;
    }
    SetWindowLongPtrW(FPlatform->FWindowHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TDetectDeviceChange::~TDetectDeviceChange()
{
    // No message may reach a listener that is going away.
    if (FPlatform->FWindowHandle)
        SetWindowLongPtrW(FPlatform->FWindowHandle, GWLP_USERDATA, 0);
}

bool TDetectDeviceChange::IsListening() const
{
    return FPlatform->FWindowHandle != nullptr;
}
