#pragma once

#include "adb/devicelisting.h"
#include "adb/ui/devicechangetarget.h"

#include <QHash>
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
class TDeviceTracker;
class IWaitCursor;
class TWorkerThreads;
struct TDeviceListing;

// The device feature: the device chooser, its refresh action, start-up timer
// and the live stream of device changes. A refresh runs `adb devices -l`
// through the command runner on a worker thread (the window keeps painting
// while the bridge's server starts); after the first one, `adb track-devices
// -l` (TDeviceTracker) hands every change over as it happens. Each listing
// keeps the user's selection while that device is listed; the first ready
// device is selected only when nothing was selected or the selected one is
// gone. The device actions are on while the selected device is ready.
// Refreshes never overlap: the action stays disabled while one runs. Main
// thread only.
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

    // The selected serial; "" until a listing found a device. It may name a
    // device that is no longer listed, or not ready.
    QString EditValue() const;
    // The serial commands go to: the selected one while it is listed and
    // ready, else "".
    QString TargetDevice() const;
    // How notices name a device: "Pixel_7 (emulator-5554)", or the serial
    // alone while its model is unknown. Models seen once are remembered.
    QString DeviceLabel(const QString& serial) const;
    // The last listing applied.
    const TDeviceEntries& Entries() const { return m_entries; }
    // Selects `serial` as soon as a listing holds it (`tessaview -s`); a
    // device the user chooses first wins.
    void SelectWhenListed(const QString& serial);
    QString WantedSerial() const { return m_wantedSerial; }
    // Marks the capture's device in the chooser ("" for none).
    void SetCapturingSerial(const QString& serial);
    // The stream of device changes (null once shut down).
    TDeviceTracker* Tracker() const { return m_tracker; }
    // Whether the stream starts after the first listing; on unless changed (tests).
    void SetTrackingEnabled(bool on);
    // The settings' AdbPath changed: the stream starts again with it.
    void AdbPathChanged();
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
    // A listing ran or the stream reported a change: the serials ready for
    // commands (state "device").
    void DevicesReady(const QStringList& serials);
    // A listing was applied to the chooser: every device listed.
    void ListingApplied(const TDeviceEntries& entries);

private:
    void FinishListing(const TDeviceListing& listing);
    void EndRefresh();
    void LocateAdb();
    void ApplyListing(const TDeviceEntries& entries);
    void StreamListing(const TDeviceEntries& entries);
    void UpdateActions();
    void StartTracking();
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
    TDeviceTracker* m_tracker;
    bool m_trackingEnabled = true;
    // Listings the stream delivered; a refresh that saw one arrive while it
    // ran applies the stream's (newer) listing instead of its own.
    quint64 m_streamListings = 0;
    quint64 m_streamListingsAtRefresh = 0;
    TDeviceEntries m_entries;
    TDeviceEntries m_streamEntries;
    QHash<QString, QString> m_models;
    QString m_wantedSerial;
};
