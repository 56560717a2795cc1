#pragma once

#include "base/handoverthread.h"

#include <QString>
#include <QStringList>

// What the name thread calls on the main thread, through a blocking
// hand-over: the listing may be read without a lock for the length of the call.
class IAppNameThreadHost
{
public:
    virtual ~IAppNameThreadHost() = default;
    virtual void UpdateApplicationName(const QStringList& list) = 0;
};

// Reads the device's process listing (`adb -s SERIAL shell ps`, 10 s limit)
// through the command runner and hands it to the main thread once, then ends.
// When plain `ps` names fewer than MinProcesses processes (Android 8 and
// later list only the shell's own), `ps -A` is run too and its listing is
// handed over instead when it names more.
//
// Threads and ownership: as THandOverThread; the host is not owned and is
// called on the main thread only, never after Detach(). Stop: Detach() (or
// requestInterruption()); the runner kills the running `ps` and leaves its
// wait within 100 ms, and nothing is handed over.
class TAppNameThread : public THandOverThread
{
    Q_OBJECT
public:
    static constexpr int MinProcesses = 10;

    // `adbPath` is the settings' AdbPath; `deviceName` the serial (may be empty).
    TAppNameThread(IAppNameThreadHost* mainForm, const QString& adbPath, const QString& deviceName,
                   QObject* parent = nullptr);
    // Main thread. A thread still running is detached and waited for.
    ~TAppNameThread() override;

    QString DeviceName() const { return FDeviceName; }

protected:
    void run() override;

private:
    // Runs one listing command; false when the bridge could not be started.
    bool RunListing(bool all, QStringList& list);

    IAppNameThreadHost* FMainForm;
    QString m_adbPath;
    QString FDeviceName;
    QStringList StrList;
};
