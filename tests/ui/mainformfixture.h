#pragma once

// Shared by the main-window tests: a main window that runs the fake bridge,
// scenario files for it, and a screen large enough for the designed window.

#include "adb/adbcommand.h"
#include "adb/ui/devicelist.h"
#include "adb/ui/deviceradiogroup.h"
#include "app/mainform.h"
#include "logcat/ui/capture.h"
#include "settings/config.h"
#include "fakeadbfixture.h"

#include <QByteArray>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace MainFormFixture {

// The offscreen screen is 800x600 unless told otherwise; the designed window
// needs more. Call before the application object exists.
inline void UseLargeOffscreenScreen()
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen"))
        return;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 1920, "height": 1200,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

// One device, "emulator-5554", for every device listing.
inline const QByteArray OneDevice = "[devices]\n"
                                    "out List of devices attached\\r\\n\n"
                                    "out emulator-5554\\tdevice\\r\\n\n"
                                    "out \\r\\n\n";

inline const QByteArray NoDevice = "[devices]\n"
                                   "out List of devices attached\\r\\n\\r\\n\n";

inline bool FakeAdbPresent()
{
    return TFakeBridge::Present();
}

// Writes the scenario and points the fake bridge at it (children inherit it).
inline bool UseScenario(const QString& path, const QByteArray& text)
{
    return TFakeBridge::UseScenarioFile(path, text);
}

// A main window that runs the fake bridge. Its captures end when the fake
// ends; waiting for the device to come back is switched off here (the
// reconnect tests switch it on).
inline std::unique_ptr<TMainForm> NewForm()
{
    auto form = std::make_unique<TMainForm>();
    form->Config()->AdbPath = TFakeBridge::AdbPath();
    form->Capture()->AutoReconnectAction()->setChecked(false);
    // The fake bridge prints listings, not the stream of device changes.
    form->DeviceList()->SetTrackingEnabled(false);
    return form;
}

// Shows the window, makes it active and replaces the start-up timer's listing
// by one run now.
inline bool ShowAndList(TMainForm& form)
{
    form.show();
    if (!QTest::qWaitForWindowActive(&form))
        return false;
    form.DeviceList()->tmrDeviceList->stop();
    QSignalSpy finished(form.DeviceList(), &TDeviceList::RefreshFinished);
    form.DeviceList()->actRefreshDevice->trigger();
    return finished.wait(5000);
}

// Number of `adb devices` runs the bridge's argument log holds.
inline int DeviceListings(const TFakeBridge& bridge)
{
    return int(bridge.ArgLogLines().count(R"(["devices","-l"])"));
}

} // namespace MainFormFixture
