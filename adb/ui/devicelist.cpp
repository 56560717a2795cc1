#include "adb/ui/devicelist.h"

#include "adb/adbcommand.h"
#include "adb/devicelisting.h"
#include "adb/ui/devicelisthost.h"
#include "adb/ui/deviceradiogroup.h"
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

#include <exception>
#include <utility>

namespace {

constexpr int ArrivalAttemptsMax = 6;
// The runner notices a stop request within one 100 ms poll and kills its
// child, waiting 1 s at most for it to end; this is only a guard against a
// worker that hangs somewhere else.
constexpr int WorkerStopWaitMs = 5000;

const char* const AdbErrorCaption = "adb.exe 실행오류";
const char* const AdbErrorText = "adb.exe를 실행할 수 없습니다. adb.exe를 지정해 주세요.";

QString ChooseAdbProgramWithDialog(QWidget* parent)
{
    const QString program = AdbCommands::ProgramFileName();
    QFileDialog dialog(parent, QString::fromUtf8("adb.exe를 선택해 주세요."), TDeviceList::AdbDialogFolder(),
                       program + QStringLiteral(" (") + program + QLatin1Char(')'));
    dialog.setObjectName(QStringLiteral("dlgOpen"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
#ifdef Q_OS_WIN
    dialog.setDefaultSuffix(QStringLiteral("exe"));
#endif
    dialog.selectFile(program);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

TDeviceList::TDeviceList(IDeviceListHost* host, QObject* parent)
    : QObject(parent),
      actRefreshDevice(CreateCommand(this, "actRefreshDevice", QStringLiteral("디바이스 갱신"),
                                     QStringLiteral("디바이스 리스트를 갱신합니다."), "refresh",
                                     QKeySequence(Qt::Key_F3))),
      tmrDeviceList(new QTimer(this)), FHost(host), FDeviceChooser(new TDeviceRadioGroup),
      FArrivalTimer(new QTimer(this)), FChooseAdbProgram(ChooseAdbProgramWithDialog)
{
    actRefreshDevice->setProperty("glyphOnly", true);
    connect(actRefreshDevice, &QAction::triggered, this, &TDeviceList::actRefreshDeviceExecute);

    FDeviceChooser->setObjectName(QStringLiteral("cxBarDeviceList"));
    FDeviceChooser->setToolTip(QString::fromUtf8("연결된 디바이스 리스트입니다."));

    tmrDeviceList->setObjectName(QStringLiteral("tmrDeviceList"));
    tmrDeviceList->setSingleShot(true);
    tmrDeviceList->setInterval(1000);
    connect(tmrDeviceList, &QTimer::timeout, this, &TDeviceList::tmrDeviceListTimer);

    FArrivalTimer->setSingleShot(true);
    FArrivalTimer->setInterval(1000);
    connect(FArrivalTimer, &QTimer::timeout, this, &TDeviceList::ArrivalAttempt);
    connect(this, &TDeviceList::RefreshFinished, this, &TDeviceList::ArrivalRefreshDone);
}

TDeviceList::~TDeviceList()
{
    StopWorker();
    // Still ours when it never went onto a ribbon.
    if (FDeviceChooser && !FDeviceChooser->parent())
        delete FDeviceChooser.data();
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
    return home;
#endif
}

QString TDeviceList::EditValue() const
{
    return FDeviceChooser ? FDeviceChooser->EditValue() : QString();
}

QString TDeviceList::GetExecuteDeviceName(const QString& executeDeviceName) const
{
    return executeDeviceName.isEmpty() ? EditValue() : executeDeviceName;
}

void TDeviceList::StartTimer()
{
    if (!FShutDown)
        tmrDeviceList->start();
}

void TDeviceList::Shutdown()
{
    FShutDown = true;
    tmrDeviceList->stop();
    FArrivalTimer->stop();
    FArrivalWaiting = false;
    actRefreshDevice->setEnabled(false);
    if (FWorker) {
        StopWorker();
        FWaitCursor.reset();
        FRefreshing = false;
    }
}

void TDeviceList::SetAdbProgramChooser(TAdbProgramChooser chooser)
{
    FChooseAdbProgram = std::move(chooser);
}

void TDeviceList::SetListingTimeLimit(int seconds)
{
    FListingTimeLimit = seconds;
}

void TDeviceList::SetArrivalRetryInterval(int ms)
{
    FArrivalTimer->setInterval(ms);
}

void TDeviceList::tmrDeviceListTimer()
{
    TRACE_SCOPE("tmrDeviceListTimer");
    tmrDeviceList->stop();
    actRefreshDevice->trigger();
}

void TDeviceList::actRefreshDeviceExecute()
{
    TRACE_SCOPE("actRefreshDeviceExecute");
    if (FRefreshing || FShutDown)
        return;
    FRefreshing = true;
    actRefreshDevice->setEnabled(false);
    FWaitCursor = TWaitCursor::Show();

    const QString adbPath = FHost->AdbPath();
    const int timeLimit = FListingTimeLimit;
    // Written by the worker, read here once its finished signal arrives.
    auto result = std::make_shared<TDeviceListing>();
    const quint64 listingId = ++FListingId;
    FWorker = QThread::create([adbPath, timeLimit, result] {
        try {
            *result = RunDeviceListing(adbPath, timeLimit);
        } catch (const std::exception& error) {
            // Nothing may escape a thread function; report it like a runner error.
            *result = TDeviceListing();
            result->started = true;
            result->error = QString::fromUtf8(error.what());
        }
    });
    FWorker->setObjectName(QStringLiteral("DeviceListing"));
    connect(FWorker, &QThread::finished, this,
            [this, listingId, result] { ListingDone(listingId, *result); });
    FWorker->start();
}

void TDeviceList::ListingDone(quint64 listingId, const TDeviceListing& listing)
{
    // A listing that Shutdown stopped has nothing more to say.
    if (listingId != FListingId || !FWorker)
        return;
    QThread* worker = std::exchange(FWorker, nullptr);
    worker->wait();
    delete worker;
    FinishListing(listing);
}

void TDeviceList::StopWorker()
{
    if (!FWorker)
        return;
    QThread* worker = std::exchange(FWorker, nullptr);
    ++FListingId;
    worker->disconnect(this);
    worker->requestInterruption();
    if (worker->wait(WorkerStopWaitMs)) {
        delete worker;
        return;
    }
    qWarning("Device listing did not stop in time; it is left to end by itself");
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
}

void TDeviceList::FinishListing(const TDeviceListing& listing)
{
    FWaitCursor.reset();
    // The file dialog and the notice run events; the window may close meanwhile.
    const QPointer<TDeviceList> self(this);
    FAskedForAdb = listing.error.isEmpty() && (!listing.started || listing.BridgeUnrunnable());
    try {
        if (!listing.error.isEmpty())
            FHost->ShowAlert(QString::fromUtf8("오류"), TAlertManager::ErrorText(listing.error));
        else if (!listing.started || listing.BridgeUnrunnable())
            LocateAdb();
        else
            ApplyListing(listing.serials);
    } catch (...) {
        // The refresh ends cleanly before the error goes on to the error display.
        if (self)
            EndRefresh();
        throw;
    }
    if (self)
        EndRefresh();
}

void TDeviceList::EndRefresh()
{
    FRefreshing = false;
    actRefreshDevice->setEnabled(!FShutDown);
    Q_EMIT RefreshFinished();
}

void TDeviceList::LocateAdb()
{
    FHost->ShowAlert(QString::fromUtf8(AdbErrorCaption), QString::fromUtf8(AdbErrorText));
    FHost->SetStartEnabled(false);
    const QPointer<TDeviceList> self(this);
    const QString chosen = FChooseAdbProgram ? FChooseAdbProgram(FHost->DialogParent()) : QString();
    if (!self || FShutDown || chosen.isEmpty())
        return;
    // The folder only: the program's own name is always appended to it.
    const QString folder = QDir::toNativeSeparators(QFileInfo(chosen).absolutePath());
    FHost->SetAdbPath(folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator());
    tmrDeviceList->start();
}

void TDeviceList::ApplyListing(const QStringList& serials)
{
    if (FDeviceChooser) {
        FDeviceChooser->SetItems(serials);
        if (!serials.isEmpty())
            FDeviceChooser->SetEditValue(serials.first());
    }
    // A running capture owns the actions and its serial until it ends.
    if (FHost->IsCapturing())
        return;
    if (!serials.isEmpty()) {
        FHost->SetDeviceActionsEnabled(true);
    } else {
        FHost->SetDeviceActionsEnabled(false);
        FHost->ClearExecuteDeviceName();
        FHost->CloseOpenWindows();
    }
}

void TDeviceList::RefreshDetectDevice()
{
    TRACE_SCOPE("RefreshDetectDevice");
    if (FShutDown)
        return;
    FArrivalAttempts = 0;
    FArrivalTimer->stop();
    if (!FArrivalWaiting)
        ArrivalAttempt();
}

void TDeviceList::RefreshDeviceOnce()
{
    actRefreshDevice->trigger();
}

void TDeviceList::ArrivalAttempt()
{
    if (FShutDown)
        return;
    ++FArrivalAttempts;
    FArrivalWaiting = true;
    // A refresh that already runs counts as this attempt.
    if (!FRefreshing)
        actRefreshDevice->trigger();
    if (!FRefreshing && FArrivalWaiting) {
        // Nothing started (the action is off for another reason): look at the list as it is.
        ArrivalRefreshDone();
    }
}

void TDeviceList::ArrivalRefreshDone()
{
    if (!FArrivalWaiting)
        return;
    FArrivalWaiting = false;
    const bool found = FDeviceChooser && FDeviceChooser->Count() > 0;
    // Without a bridge that runs, another try would only ask for it again;
    // the user's choice (or the next notice) brings the next listing.
    if (found || FAskedForAdb || FArrivalAttempts >= ArrivalAttemptsMax) {
        FArrivalAttempts = 0;
        return;
    }
    FArrivalTimer->start();
}
