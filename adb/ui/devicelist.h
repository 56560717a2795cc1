#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class IDeviceListHost;
class QAction;
class QProcess;
class QTimer;
class QWidget;
class TDeviceRadioGroup;
class TWaitCursor;

// The device feature: the device chooser, its refresh action and start-up
// timer. A refresh runs `adb devices` asynchronously (the window keeps
// running while the bridge's server starts), lists the serials, selects the
// first one and switches the host's device actions on or off. Refreshes never
// overlap: the action stays disabled while one runs. Main thread only.
class TDeviceList : public QObject
{
    Q_OBJECT
public:
    // Asks the user for the bridge program; returns its path, or "" when cancelled.
    using TAdbProgramChooser = std::function<QString(QWidget* parent)>;

    // `host` must outlive this object. The chooser widget is created without a
    // parent; put it on the ribbon, which then owns it.
    explicit TDeviceList(IDeviceListHost* host, QObject* parent = nullptr);
    ~TDeviceList() override;

    // Glyph only on the ribbon (property "glyphOnly"), F3.
    QAction* const actRefreshDevice;
    // One-shot, 1000 ms: the first refresh after the window is shown.
    QTimer* const tmrDeviceList;
    // The device chooser; null once whoever owns it (the ribbon) deleted it.
    TDeviceRadioGroup* cxBarDeviceList() const { return FDeviceChooser; }

    // The selected serial; "" until a listing found a device.
    QString EditValue() const;
    // The serial a command for the capture's device uses: the capture's own
    // serial while it is set, else the selected one.
    QString GetExecuteDeviceName(const QString& executeDeviceName) const;
    bool IsRefreshing() const { return FRefreshing; }

    // Starts tmrDeviceList; the main window calls it at its first show.
    void StartTimer();

    // Replaces the file dialog of the adb-location step (tests).
    void SetAdbProgramChooser(TAdbProgramChooser chooser);
    // Time limit of one listing; the command's own limit unless changed (tests).
    void SetListingTimeLimit(int ms);
    // Pause between two arrival retries.
    void SetArrivalRetryInterval(int ms);

public Q_SLOTS:
    // The refresh. Does nothing while a refresh runs.
    void actRefreshDeviceExecute();
    void tmrDeviceListTimer();
    // A device arrived: list up to six times, one interval apart, until a
    // device shows up. A new call starts the count afresh.
    void RefreshDetectDevice();

Q_SIGNALS:
    // A refresh ended, on every path (also after the adb-location step).
    void RefreshFinished();

private:
    void ReadOutput();
    void ListingEnded();
    void ListingTimedOut();
    void FinishListing(const QByteArray& output, bool overflow);
    void LocateAdb();
    void ApplyListing(const QStringList& serials);
    void ReleaseProcess(bool kill);
    void ArrivalAttempt();
    void ArrivalRefreshDone();

    IDeviceListHost* FHost;
    QPointer<TDeviceRadioGroup> FDeviceChooser;
    QTimer* FLimitTimer;
    QTimer* FArrivalTimer;
    QProcess* FProcess = nullptr;
    QByteArray FOutput;
    std::shared_ptr<TWaitCursor> FWaitCursor;
    TAdbProgramChooser FChooseAdbProgram;
    bool FRefreshing = false;
    int FArrivalAttempts = 0;
    bool FArrivalWaiting = false;
};
