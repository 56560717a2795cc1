#include "adb/ui/devicelist.h"

#include "adb/adbcommand.h"
#include "adb/devicelisting.h"
#include "adb/ui/devicelisthost.h"
#include "adb/ui/deviceradiogroup.h"
#include "app/command.h"
#include "app/settings/config.h"
#include "app/trace.h"
#include "app/waitcursor.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>


namespace {

// More than this from `adb devices` is not a device listing.
constexpr qsizetype OutputLimit = 1024 * 1024;
constexpr int ArrivalAttemptsMax = 6;

const char* const AdbErrorCaption = "adb.exe 실행오류";
const char* const AdbErrorText = "adb.exe를 실행할 수 없습니다. adb.exe를 지정해 주세요.";

QString ChooseAdbProgramWithDialog(QWidget* parent)
{
#ifdef Q_OS_WIN
    const QString folder = QStringLiteral("C:\\Program Files\\Android\\android-sdk\\platform-tools");
#else
    const QString folder = QStringLiteral("/usr/lib/android-sdk/platform-tools");
#endif
    const QString program = AdbCommands::ProgramFileName();
    QFileDialog dialog(parent, QString::fromUtf8("adb.exe를 선택해 주세요."), folder,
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
    : QObject(parent), actRefreshDevice(CreateCommand(this, "actRefreshDevice", QStringLiteral("디바이스 갱신"),
                                     QStringLiteral("디바이스 리스트를 갱신합니다."), "refresh",
                                     QKeySequence(Qt::Key_F3))), tmrDeviceList(new QTimer(this)), FHost(host),
      FDeviceChooser(new TDeviceRadioGroup), FLimitTimer(new QTimer(this)), FArrivalTimer(new QTimer(this)),
      FChooseAdbProgram(ChooseAdbProgramWithDialog)
{
    actRefreshDevice->setProperty("glyphOnly", true);
    connect(actRefreshDevice, &QAction::triggered, this, &TDeviceList::actRefreshDeviceExecute);

    FDeviceChooser->setObjectName(QStringLiteral("cxBarDeviceList"));
    FDeviceChooser->setToolTip(QString::fromUtf8("연결된 디바이스 리스트입니다."));

    tmrDeviceList->setObjectName(QStringLiteral("tmrDeviceList"));
    tmrDeviceList->setSingleShot(true);
    tmrDeviceList->setInterval(1000);
    connect(tmrDeviceList, &QTimer::timeout, this, &TDeviceList::tmrDeviceListTimer);

    FLimitTimer->setSingleShot(true);
    FLimitTimer->setInterval(AdbCommands::Devices(QString()).timeoutMs);
    connect(FLimitTimer, &QTimer::timeout, this, &TDeviceList::ListingTimedOut);

    FArrivalTimer->setSingleShot(true);
    FArrivalTimer->setInterval(1000);
    connect(FArrivalTimer, &QTimer::timeout, this, &TDeviceList::ArrivalAttempt);
    connect(this, &TDeviceList::RefreshFinished, this, &TDeviceList::ArrivalRefreshDone);
}

TDeviceList::~TDeviceList()
{
    // The running listing and any stopped child not reaped yet.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
    }
    // Still ours when it never went onto a ribbon.
    if (FDeviceChooser && !FDeviceChooser->parent())
        delete FDeviceChooser.data();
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
    tmrDeviceList->start();
}

void TDeviceList::SetAdbProgramChooser(TAdbProgramChooser chooser)
{
    FChooseAdbProgram = std::move(chooser);
}

void TDeviceList::SetListingTimeLimit(int ms)
{
    FLimitTimer->setInterval(ms);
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
    if (FRefreshing)
        return;
    FRefreshing = true;
    actRefreshDevice->setEnabled(false);
    FWaitCursor = TWaitCursor::Show();
    FOutput.clear();

    const TAdbCommand command = AdbCommands::Devices(FHost->Config()->AdbPath);
    FProcess = new QProcess(this);
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    FProcess->setWorkingDirectory(AdbCommands::WorkingFolder());
    connect(FProcess, &QProcess::readyRead, this, &TDeviceList::ReadOutput);
    connect(FProcess, &QProcess::finished, this, &TDeviceList::ListingEnded);
    connect(FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start comes without a finished signal.
        if (error == QProcess::FailedToStart)
            ListingEnded();
    });
    FLimitTimer->start();
    FProcess->start(command.program, command.arguments, QIODevice::ReadOnly);
}

void TDeviceList::ReadOutput()
{
    if (!FProcess)
        return;
    FOutput += FProcess->readAll();
    if (FOutput.size() >= OutputLimit) {
        ReleaseProcess(true);
        FinishListing(QByteArray(), true);
    }
}

void TDeviceList::ListingEnded()
{
    if (!FProcess)
        return;
    FOutput += FProcess->readAll();
    const bool overflow = FOutput.size() >= OutputLimit;
    ReleaseProcess(false);
    FinishListing(FOutput, overflow);
}

void TDeviceList::ListingTimedOut()
{
    if (!FProcess)
        return;
    FOutput += FProcess->readAll();
    const bool overflow = FOutput.size() >= OutputLimit;
    // The lines so far are the answer. The child is stopped rather than left
    // running: each overrun would otherwise leave one more process and pipe
    // behind, and a server the client was starting runs on by itself.
    ReleaseProcess(true);
    FinishListing(FOutput, overflow);
}

void TDeviceList::ReleaseProcess(bool kill)
{
    FLimitTimer->stop();
    QProcess* process = FProcess;
    FProcess = nullptr;
    process->disconnect(this);
    if (kill && process->state() != QProcess::NotRunning) {
        // Deleted once it is reaped, so no zombie and no warning.
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->kill();
    } else {
        process->deleteLater();
    }
}

void TDeviceList::FinishListing(const QByteArray& output, bool overflow)
{
    FWaitCursor.reset();
    const QStringList lines = overflow ? QStringList() : SplitOutputLines(output);
    if (overflow) {
        FHost->ShowAlert(QString::fromUtf8("오류"),
                         QString::fromUtf8("다음과 같은 오류가 발생하였습니다.\n") +
                             QStringLiteral("adb devices: Buffer full!"));
    } else if (lines.isEmpty()) {
        // The file dialog runs its own event loop; the window may close meanwhile.
        const QPointer<TDeviceList> self(this);
        LocateAdb();
        if (!self)
            return;
    } else {
        ApplyListing(ParseDeviceListing(lines));
    }
    FRefreshing = false;
    actRefreshDevice->setEnabled(true);
    Q_EMIT RefreshFinished();
}

void TDeviceList::LocateAdb()
{
    FHost->ShowAlert(QString::fromUtf8(AdbErrorCaption), QString::fromUtf8(AdbErrorText));
    FHost->SetStartEnabled(false);
    const QString chosen = FChooseAdbProgram ? FChooseAdbProgram(FHost->DialogParent()) : QString();
    if (chosen.isEmpty())
        return;
    // The folder only: the program's own name is always appended to it.
    const QString folder = QDir::toNativeSeparators(QFileInfo(chosen).absolutePath());
    FHost->Config()->AdbPath = folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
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
    FArrivalAttempts = 0;
    FArrivalTimer->stop();
    if (!FArrivalWaiting)
        ArrivalAttempt();
}

void TDeviceList::ArrivalAttempt()
{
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
    if (found || FArrivalAttempts >= ArrivalAttemptsMax) {
        FArrivalAttempts = 0;
        return;
    }
    FArrivalTimer->start();
}
