/*
 * Keeps the device list: a refresh runs the bridge's one-shot device listing on a worker thread,
 * and after the first good listing the tracker's stream reports each change. Both kinds of listing
 * go through ApplyListing, which fills the radio group, picks the selection, names models and
 * enables the host's actions. A device notice starts arrival attempts that refresh again until
 * something is listed, the bridge proves unrunnable or six attempts pass. When the bridge cannot
 * run, the user is asked for its program and its folder becomes the host's AdbPath. Shutdown stops
 * timers, stream and workers, and later callbacks return early.
 */
#include "adb/ui/devicelist.h"

#include "adb/adbcommand.h"
#include "adb/devicelisting.h"
#include "adb/devicetracker.h"
#include "adb/ui/devicelisthost.h"
#include "adb/ui/deviceradiogroup.h"
#include "base/workerthreads.h"
#include "shell/alertmanager.h"
#include "shell/command.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// ArrivalRefreshDone stops retrying once this many attempts found nothing.
constexpr int ArrivalAttemptsMax = 6;

const char* const AdbErrorCaption = "adb.exe 실행오류";
const char* const AdbErrorText = "adb.exe를 실행할 수 없습니다. adb.exe를 지정해 주세요.";

// Default for m_chooseAdbProgram: a modal dialog, filtered to the program's file name and opened
// in AdbDialogFolder, that returns the chosen path or "" when cancelled.
QString ChooseAdbProgramWithDialog(QWidget* parent)
{
    const QString program = AdbCommands::ProgramFileName();
    QFileDialog dialog(parent, QString::fromUtf8("adb.exe를 선택해 주세요."), TDeviceList::AdbDialogFolder(),
                       program + QStringLiteral(" (") + program + QLatin1Char(')'));
    dialog.setObjectName(QStringLiteral("dlgOpen"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
#ifdef Q_OS_WIN
    // A name typed without an extension still means the .exe.
    dialog.setDefaultSuffix(QStringLiteral("exe"));
#endif
    dialog.selectFile(program);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives "" if nothing was selected.
    return dialog.selectedFiles().value(0);
}

} // namespace

TDeviceList::TDeviceList(IDeviceListHost* host, QObject* parent)
    : QObject(parent),
      actRefreshDevice(CreateCommand(this, "actRefreshDevice", QStringLiteral("디바이스 갱신"),
                                     QStringLiteral("디바이스 리스트를 갱신합니다."), "refresh",
                                     QKeySequence(Qt::Key_F3))),
      tmrDeviceList(new QTimer(this)), m_host(host), m_deviceChooser(new TDeviceRadioGroup),
      m_arrivalTimer(new QTimer(this)), m_workers(new TWorkerThreads(this)),
      m_chooseAdbProgram(ChooseAdbProgramWithDialog),
      m_tracker(new TDeviceTracker([host] { return host->AdbPath(); }, this))
{
    connect(m_tracker, &TDeviceTracker::ListingChanged, this, &TDeviceList::StreamListing);
    actRefreshDevice->setProperty("glyphOnly", true);
    connect(actRefreshDevice, &QAction::triggered, this, &TDeviceList::actRefreshDeviceExecute);

    m_deviceChooser->setObjectName(QStringLiteral("cxBarDeviceList"));
    m_deviceChooser->setToolTip(QString::fromUtf8("연결된 디바이스 리스트입니다."));
    connect(m_deviceChooser, &TDeviceRadioGroup::DeviceClicked, this, [this](const QString&) {
        // The user's choice beats a wish from the command line.
        m_wantedSerial.clear();
        UpdateActions();
    });

    tmrDeviceList->setObjectName(QStringLiteral("tmrDeviceList"));
    // One refresh a second after StartTimer, or after LocateAdb has stored a new path; it does not
    // repeat.
    tmrDeviceList->setSingleShot(true);
    tmrDeviceList->setInterval(1000);
    connect(tmrDeviceList, &QTimer::timeout, this, &TDeviceList::tmrDeviceListTimer);

    m_arrivalTimer->setSingleShot(true);
    m_arrivalTimer->setInterval(1000);
    connect(m_arrivalTimer, &QTimer::timeout, this, &TDeviceList::ArrivalAttempt);
    // Each finished refresh ends a pending arrival attempt.
    connect(this, &TDeviceList::RefreshFinished, this, &TDeviceList::ArrivalRefreshDone);
}

TDeviceList::~TDeviceList()
{
    // Stopped before the members go, because the workers' end callbacks use this object.
    m_workers->Shutdown();
    // Still ours when it never went onto a ribbon.
    if (m_deviceChooser && !m_deviceChooser->parent())
        delete m_deviceChooser.data();
}

QString TDeviceList::AdbDialogFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Program Files\\Android\\android-sdk\\platform-tools");
#else
    // Android Studio's default SDK first, then Debian's packaged SDK.
    const QString home = QDir::homePath();
    for (const QString& folder : {home + QStringLiteral("/Android/Sdk/platform-tools"),
                                  QStringLiteral("/usr/lib/android-sdk/platform-tools")})
        if (QFileInfo(folder).isDir())
            return folder;
    // Neither SDK folder exists: the dialog opens at home.
    return home;
#endif
}

QString TDeviceList::EditValue() const
{
    return m_deviceChooser ? m_deviceChooser->EditValue() : QString();
}

// The selection counts only while it is listed and Ready(); a selected but unready or vanished
// device gives "".
QString TDeviceList::TargetDevice() const
{
    const QString serial = EditValue();
    if (serial.isEmpty())
        return QString();
    for (const TDeviceEntry& entry : m_entries)
        if (entry.serial == serial)
            return entry.Ready() ? serial : QString();
    return QString();
}

QString TDeviceList::DeviceLabel(const QString& serial) const
{
    // m_models only grows, so a device that left the list is still named by its last known model.
    return ::DeviceLabel(serial, m_models.value(serial));
}

void TDeviceList::SelectWhenListed(const QString& serial)
{
    // If the serial is listed now it is selected at once; otherwise the first later listing that
    // has it selects it, unless the user clicks a device first.
    m_wantedSerial = serial;
    for (const TDeviceEntry& entry : std::as_const(m_entries)) {
        if (entry.serial == serial) {
            ApplyListing(m_entries);
            return;
        }
    }
}

void TDeviceList::SetCapturingSerial(const QString& serial)
{
    if (m_deviceChooser)
        m_deviceChooser->SetCapturingSerial(serial);
}

void TDeviceList::SetTrackingEnabled(bool on)
{
    m_trackingEnabled = on;
    // Turning tracking on only allows StartTracking, which runs after the next good listing.
    if (!on)
        m_tracker->Stop();
}

void TDeviceList::AdbPathChanged()
{
    m_tracker->Restart();
}

void TDeviceList::StartTracking()
{
    if (m_trackingEnabled && !m_shutDown)
        m_tracker->Start();
}

QString TDeviceList::GetExecuteDeviceName(const QString& executeDeviceName) const
{
    return executeDeviceName.isEmpty() ? EditValue() : executeDeviceName;
}

void TDeviceList::StartTimer()
{
    // Nothing is scheduled after Shutdown.
    if (!m_shutDown)
        tmrDeviceList->start();
}

void TDeviceList::Shutdown()
{
    // The flag comes first, so timers, stream signals and callbacks that arrive later return
    // early.
    m_shutDown = true;
    tmrDeviceList->stop();
    m_arrivalTimer->stop();
    m_arrivalWaiting = false;
    m_tracker->Stop();
    actRefreshDevice->setEnabled(false);
    // A listing still running is forgotten: its result is never applied, and the cursor and busy
    // flag are dropped here.
    if (m_worker) {
        m_worker = nullptr;
        m_waitCursor.reset();
        m_refreshing = false;
    }
    m_workers->Shutdown();
}

void TDeviceList::SetAdbProgramChooser(TAdbProgramChooser chooser)
{
    m_chooseAdbProgram = std::move(chooser);
}

void TDeviceList::SetListingTimeLimit(int seconds)
{
    m_listingTimeLimit = seconds;
}

void TDeviceList::SetArrivalRetryInterval(int ms)
{
    m_arrivalTimer->setInterval(ms);
}

void TDeviceList::tmrDeviceListTimer()
{
    TRACE_SCOPE("tmrDeviceListTimer");
    tmrDeviceList->stop();
    // Goes through the action: trigger() does nothing while the action is disabled, as it is
    // during a refresh or after Shutdown.
    actRefreshDevice->trigger();
}

void TDeviceList::actRefreshDeviceExecute()
{
    TRACE_SCOPE("actRefreshDeviceExecute");
    if (m_refreshing || m_shutDown)
        return;
    m_refreshing = true;
    // FinishListing compares this count to see whether the stream spoke while the worker ran.
    m_streamListingsAtRefresh = m_streamListings;
    actRefreshDevice->setEnabled(false);
    m_waitCursor = TWaitCursor::Show();

    const QString adbPath = m_host->AdbPath();
    // Copied so the worker touches neither the host nor this object.
    const int timeLimit = m_listingTimeLimit;
    // Written by the worker, read here once its finished signal arrives.
    auto result = std::make_shared<TDeviceListing>();
    QThread* worker = QThread::create([adbPath, timeLimit, result] {
        try {
            *result = RunDeviceListing(adbPath, timeLimit);
        } catch (const std::exception& error) {
            // Nothing may escape a thread function; report it like a runner error.
            *result = TDeviceListing();
            result->started = true;
            result->error = QString::fromUtf8(error.what());
        }
    });
    worker->setObjectName(QStringLiteral("DeviceListing"));
    m_worker = worker;
    m_workers->Start(worker, [this, result] {
        m_worker = nullptr;
        FinishListing(*result);
    });
}

void TDeviceList::FinishListing(const TDeviceListing& listing)
{
    m_waitCursor.reset();
    // The file dialog and the notice run events; the window may close meanwhile.
    const QPointer<TDeviceList> self(this);
    // True only when the bridge did not start or could not run without a runner error, the case
    // where LocateAdb asks the user; it stops arrival retries.
    m_askedForAdb = listing.error.isEmpty() && (!listing.started || listing.BridgeUnrunnable());
    try {
        // Order matters: runner error, then missing bridge, then newer stream data. Example: the
        // count was 3 at the start, one stream listing came in, 4 differs from 3, so the stream's
        // entries win over this older listing.
        if (!listing.error.isEmpty())
            m_host->ShowAlert(QString::fromUtf8("오류"), TAlertManager::ErrorText(listing.error));
        else if (!listing.started || listing.BridgeUnrunnable())
            LocateAdb();
        else if (m_streamListings != m_streamListingsAtRefresh)
            ApplyListing(m_streamEntries); // the stream spoke while this listing ran: it is newer
        else
            ApplyListing(listing.entries);
        // Ready devices come from the listing's lines even when the stream's entries were applied.
        if (self && listing.started && listing.error.isEmpty() && !listing.BridgeUnrunnable()) {
            Q_EMIT DevicesReady(ReadyDevices(listing.lines));
            // The bridge runs: from now on its own stream reports every change.
            StartTracking();
        }
    } catch (...) {
        // The refresh ends cleanly before the error goes on to the error display.
        if (self)
            EndRefresh();
        // The refresh is ended first so the action does not stay disabled and m_refreshing stuck.
        throw;
    }
    if (self)
        EndRefresh();
}

void TDeviceList::EndRefresh()
{
    m_refreshing = false;
    actRefreshDevice->setEnabled(!m_shutDown);
    Q_EMIT RefreshFinished();
}

void TDeviceList::LocateAdb()
{
    m_host->ShowAlert(QString::fromUtf8(AdbErrorCaption), QString::fromUtf8(AdbErrorText));
    // Start stays off until the user has chosen a bridge.
    m_host->SetStartEnabled(false);
    const QPointer<TDeviceList> self(this);
    const QString chosen = m_chooseAdbProgram ? m_chooseAdbProgram(m_host->DialogParent()) : QString();
    // Cancelled, window closed or shut down during the dialog: nothing changes.
    if (!self || m_shutDown || chosen.isEmpty())
        return;
    // The folder only: the program's own name is always appended to it.
    const QString folder = QDir::toNativeSeparators(QFileInfo(chosen).absolutePath());
    m_host->SetAdbPath(folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator());
    AdbPathChanged();
    // The tracker restarts on the new path and a fresh listing follows a second later.
    tmrDeviceList->start();
}

void TDeviceList::StreamListing(const TDeviceEntries& entries)
{
    if (m_shutDown)
        return;
    ++m_streamListings;
    m_streamEntries = entries;
    const QPointer<TDeviceList> self(this);
    // ApplyListing calls into the host, which may close the window; the signal is skipped then.
    ApplyListing(entries);
    if (!self)
        return;
    QStringList ready;
    for (const TDeviceEntry& entry : entries)
        if (entry.Ready())
            ready.append(entry.serial);
    Q_EMIT DevicesReady(ready);
}

void TDeviceList::ApplyListing(const TDeviceEntries& entries)
{
    m_entries = entries;
    for (const TDeviceEntry& entry : entries)
        if (!entry.model.isEmpty())
            m_models.insert(entry.serial, entry.model);
    const auto listed = [&entries](const QString& serial) {
        return std::any_of(entries.begin(), entries.end(),
                           [&serial](const TDeviceEntry& e) { return e.serial == serial; });
    };
    if (m_deviceChooser) {
        m_deviceChooser->SetEntries(entries);
        QString selected = m_deviceChooser->EditValue();
        // A wish is used, then cleared, once it is listed; otherwise a still listed selection
        // stays. Example: "A" vanished and the entries are B offline and C ready, so C is chosen;
        // with no ready entry the selection stays as it was.
        if (!m_wantedSerial.isEmpty() && listed(m_wantedSerial)) {
            selected = std::exchange(m_wantedSerial, QString());
        } else if (selected.isEmpty() || !listed(selected)) {
            // Only a device the user could have chosen: a ready one.
            for (const TDeviceEntry& entry : entries) {
                if (entry.Ready()) {
                    selected = entry.serial;
                    break;
                }
            }
        }
        m_deviceChooser->SetEditValue(selected);
    }
    UpdateActions();
    // A running capture owns its serial until it ends.
    if (entries.isEmpty() && !m_host->IsCapturing()) {
        m_host->ClearExecuteDeviceName();
        m_host->CloseOpenWindows();
    }
    Q_EMIT ListingApplied(entries);
}

void TDeviceList::UpdateActions()
{
    const bool ready = !TargetDevice().isEmpty();
    // A running capture owns Start until it ends.
    if (m_host->IsCapturing())
        m_host->SetDeviceCommandsEnabled(ready);
    else
        m_host->SetDeviceActionsEnabled(ready);
}

void TDeviceList::RefreshDetectDevice()
{
    TRACE_SCOPE("RefreshDetectDevice");
    if (m_shutDown)
        return;
    // The stream reports the change by itself; a notice only revives it.
    if (m_tracker->IsActive()) {
        m_tracker->Nudge();
        return;
    }
    // A wait already pending is ended by its running refresh, and the retries go on from a count
    // of zero.
    m_arrivalAttempts = 0;
    m_arrivalTimer->stop();
    if (!m_arrivalWaiting)
        ArrivalAttempt();
}

// One refresh without arrival retries; with a live stream it is only nudged.
void TDeviceList::RefreshDeviceOnce()
{
    if (m_tracker->IsActive()) {
        m_tracker->Nudge();
        return;
    }
    actRefreshDevice->trigger();
}

void TDeviceList::ArrivalAttempt()
{
    if (m_shutDown)
        return;
    ++m_arrivalAttempts;
    m_arrivalWaiting = true;
    // A refresh that already runs counts as this attempt.
    if (!m_refreshing)
        actRefreshDevice->trigger();
    // No refresh runs and the wait is still open: the trigger was ignored, so the list is judged
    // as it stands.
    if (!m_refreshing && m_arrivalWaiting) {
        // Nothing started (the action is off for another reason): look at the list as it is.
        ArrivalRefreshDone();
    }
}

void TDeviceList::ArrivalRefreshDone()
{
    if (!m_arrivalWaiting)
        return;
    m_arrivalWaiting = false;
    // Any listed entry ends the retries, ready or not.
    const bool found = m_deviceChooser && m_deviceChooser->Count() > 0;
    // Without a bridge that runs, another try would only ask for it again;
    // the user's choice (or the next notice) brings the next listing.
    if (found || m_askedForAdb || m_arrivalAttempts >= ArrivalAttemptsMax) {
        m_arrivalAttempts = 0;
        return;
    }
    m_arrivalTimer->start();
}
