#pragma once

#include "adb/ui/devicechangetarget.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class IDeviceListHost;
class QAction;
class QThread;
class QTimer;
class QWidget;
class TDeviceRadioGroup;
class IWaitCursor;
class TWorkerThreads;
struct TDeviceListing;

// The device feature: the device chooser, its refresh action and start-up
// timer. A refresh runs `adb devices` through the command runner on a worker
// thread (the window keeps painting while the bridge's server starts), then
// on the main thread lists the serials, selects the first one and switches
// the host's device actions on or off. Refreshes never overlap: the action
// stays disabled while one runs. Main thread only.
class TDeviceList : public QObject, public IDeviceChangeTarget
{
    Q_OBJECT
public:
    // Asks the user for the bridge program; returns its path, or "" when cancelled.
    using TAdbProgramChooser = std::function<QString(QWidget* parent)>;

    // `host` must outlive this object, or Shutdown() must have run before it
    // goes. The chooser widget is created without a parent; put it on the
    // ribbon, which then owns it.
    explicit TDeviceList(IDeviceListHost* host, QObject* parent = nullptr);
    // Stops a running listing, killing its bridge, and waits for its thread
    // (the runner leaves within 100 ms).
    ~TDeviceList() override;

    // Glyph only on the ribbon (property "glyphOnly"), F3.
    QAction* const actRefreshDevice;
    // One-shot, 1000 ms: the first refresh after the window is shown.
    QTimer* const tmrDeviceList;
    // The device chooser; null once whoever owns it (the ribbon) deleted it.
    TDeviceRadioGroup* cxBarDeviceList() const { return m_deviceChooser; }

    // The selected serial; "" until a listing found a device.
    QString EditValue() const;
    // The serial a command for the capture's device uses: the capture's own
    // serial while it is set, else the selected one.
    QString GetExecuteDeviceName(const QString& executeDeviceName) const;
    bool IsRefreshing() const { return m_refreshing; }

    // Where the adb-location step's file dialog starts.
    static QString AdbDialogFolder();

    // Starts tmrDeviceList; the main window calls it at its first show.
    void StartTimer();
    // The window closes: timers stop, a running listing is stopped (its
    // bridge killed) and its result dropped, and no refresh starts any more. Nothing calls the host
    // after this returns.
    void Shutdown();

    // Replaces the file dialog of the adb-location step (tests).
    void SetAdbProgramChooser(TAdbProgramChooser chooser);
    // Time limit of one listing in seconds; the command's own limit unless changed (tests).
    void SetListingTimeLimit(int seconds);
    // Pause between two arrival retries.
    void SetArrivalRetryInterval(int ms);

public Q_SLOTS:
    // The refresh. Does nothing while a refresh runs.
    void actRefreshDeviceExecute();
    void tmrDeviceListTimer();
    // A device arrived: list up to six times, one interval apart, until a
    // device shows up. A new call starts the count afresh.
    void RefreshDetectDevice() override;
    // A device went away: one refresh.
    void RefreshDeviceOnce() override;

Q_SIGNALS:
    // A refresh ended, on every path (also after the adb-location step) but
    // a listing that Shutdown stopped.
    void RefreshFinished();
    // A listing ran: the serials ready for commands (state "device").
    void DevicesReady(const QStringList& serials);

private:
    void FinishListing(const TDeviceListing& listing);
    void EndRefresh();
    void LocateAdb();
    void ApplyListing(const QStringList& serials);
    void ArrivalAttempt();
    void ArrivalRefreshDone();

    IDeviceListHost* m_host;
    QPointer<TDeviceRadioGroup> m_deviceChooser;
    QTimer* m_arrivalTimer;
    TWorkerThreads* m_workers;
    // The running listing's thread, owned by m_workers.
    QThread* m_worker = nullptr;
    int m_listingTimeLimit = -1;
    std::shared_ptr<IWaitCursor> m_waitCursor;
    TAdbProgramChooser m_chooseAdbProgram;
    bool m_refreshing = false;
    bool m_shutDown = false;
    int m_arrivalAttempts = 0;
    bool m_arrivalWaiting = false;
    // The last refresh found the bridge unrunnable and asked the user for it.
    bool m_askedForAdb = false;
};
