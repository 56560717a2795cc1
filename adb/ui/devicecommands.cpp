/*
 * Runs the window's device commands (clearing the log, installing or reinstalling an APK,
 * uninstalling a package) as adb children on worker threads, with the host supplying the device,
 * the bridge path, labels and alerts. RunOnWorker is the shared path: the worker runs the command
 * through DSiExecuteAndCapture, hands output lines over through a TLineRelay, and the end handler
 * gets the result after the remaining lines. m_busy is set when a command starts and cleared by
 * EndCommand or a cancelled file choice, so only one command runs at a time and the actions stay
 * disabled meanwhile. m_shutDown keeps any later command from starting.
 */
#include "adb/ui/devicecommands.h"

#include "adb/adbcommand.h"
#include "adb/commandoutput.h"
#include "adb/commandrunner.h"
#include "adb/packagelisting.h"
#include "adb/ui/devicecommandshost.h"
#include "adb/ui/messageform.h"
#include "adb/ui/packagelistform.h"
#include "base/workerthreads.h"
#include "shell/alertmanager.h"
#include "shell/command.h"
#include "shell/infoboxform.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

// The default of m_readingPause; SetReadingPause replaces it.
constexpr int ReadingPauseMs = 3000;

const QString CommandCaption = QStringLiteral("명령실행");
// Between the command line and the sentence: LF CR, twice.
const QString Separator = QStringLiteral("\n\r\n\r");

// Output lines on their way from a worker to the main thread. The worker
// posts one delivery when the first line of a batch arrives; the main thread
// takes every line gathered by then, so a flood of lines costs a few
// deliveries, not one event each.
struct TLineRelay
{
    QMutex lock;
    QStringList pending; // guarded by lock
    bool posted = false; // guarded by lock

    // Worker side: true when the caller must post a delivery.
    bool Add(const QString& line)
    {
        QMutexLocker locker(&lock);
        pending.append(line);
        // posted goes true with the first line; later lines only append until Take clears it.
        // Three lines added before the main thread runs give one post and one Take of three lines.
        return !std::exchange(posted, true);
    }

    // Main thread side.
    QStringList Take()
    {
        QMutexLocker locker(&lock);
        // posted is cleared under the lock, so a line added after this Take posts a new delivery
        // and is never left behind.
        posted = false;
        return std::exchange(pending, {});
    }
};

} // namespace

// The file chooser defaults to the dialog; SetApkFileChooser can replace it.
TDeviceCommands::TDeviceCommands(IDeviceCommandsHost* host, QObject* parent)
    : QObject(parent),
      actClearLogcat(CreateCommand(this, "actClearLogcat", QStringLiteral("로그제거"),
                                   QStringLiteral("디바이스의 로그를 제거합니다."), "clear-logcat")),
      actInstallApk(CreateCommand(this, "actInstallApk", QStringLiteral("앱설치"), QStringLiteral("앱설치"), "install")),
      actReinstallApk(
          CreateCommand(this, "actReinstallApk", QStringLiteral("앱 재설치"), QStringLiteral("앱 재설치"), "reinstall")),
      actUninstallApk(
          CreateCommand(this, "actUninstallApk", QStringLiteral("앱제거"), QStringLiteral("앱제거"), "uninstall")),
      m_host(host), m_workers(new TWorkerThreads(this)), m_readingPause(new QTimer(this)),
      m_chooseApkFile([this](QWidget* parent) { return ChooseApkFileWithDialog(parent); })
{
    connect(actClearLogcat, &QAction::triggered, this, &TDeviceCommands::actClearLogcatExecute);
    connect(actInstallApk, &QAction::triggered, this, &TDeviceCommands::actInstallApkExecute);
    connect(actReinstallApk, &QAction::triggered, this, &TDeviceCommands::actReinstallApkExecute);
    connect(actUninstallApk, &QAction::triggered, this, &TDeviceCommands::actUninstallApkExecute);

    m_readingPause->setSingleShot(true);
    m_readingPause->setInterval(ReadingPauseMs);
    // After a successful install, the command ends only here, when the reading pause is over and
    // the notice window goes.
    connect(m_readingPause, &QTimer::timeout, this, [this] {
        CloseMessageForm();
        EndCommand();
    });
    ApplyEnabled();
}

TDeviceCommands::~TDeviceCommands()
{
    Shutdown();
}

TMessageForm* TDeviceCommands::MessageForm() const
{
    return m_messageForm;
}

TPackageListForm* TDeviceCommands::PackageListForm() const
{
    return m_packageListForm;
}

void TDeviceCommands::SetDeviceActionsEnabled(bool on)
{
    m_devicesPresent = on;
    ApplyEnabled();
}

void TDeviceCommands::ApplyEnabled()
{
    // All four actions share one state: devices present, no command running and not shut down.
    const bool on = m_devicesPresent && !m_busy && !m_shutDown;
    for (QAction* action : {actClearLogcat, actInstallApk, actReinstallApk, actUninstallApk})
        SetCommandEnabled(action, on);
}

void TDeviceCommands::SetBusy(bool on)
{
    m_busy = on;
    ApplyEnabled();
}

void TDeviceCommands::EndCommand()
{
    SetBusy(false);
    // CommandFinished comes after the actions are enabled again.
    Q_EMIT CommandFinished();
}

void TDeviceCommands::CloseOpenWindows()
{
    if (m_messageForm)
        m_messageForm->close();
}

void TDeviceCommands::Shutdown()
{
    // Runs once only; the destructor calls it again after an explicit call.
    if (m_shutDown)
        return;
    // Set first, so an end handler or a dialog return that still runs afterwards sees it and
    // starts nothing.
    m_shutDown = true;
    m_readingPause->stop();
    m_waitCursor.reset();
    m_workers->Shutdown();
    // reject ends the exec loop in actUninstallApkExecute, which then deletes the window.
    if (m_packageListForm)
        m_packageListForm->reject();
    CloseMessageForm();
    ApplyEnabled();
}

void TDeviceCommands::SetApkFileChooser(TApkFileChooser chooser)
{
    m_chooseApkFile = std::move(chooser);
}

void TDeviceCommands::SetTimeLimit(int seconds)
{
    m_timeLimit = seconds;
}

void TDeviceCommands::SetReadingPause(int ms)
{
    m_readingPause->setInterval(ms);
}

int TDeviceCommands::TimeLimit(const TAdbCommand& command) const
{
    // m_timeLimit when positive, else the command's own timeout in seconds (30000 ms gives 30).
    return m_timeLimit > 0 ? m_timeLimit : command.timeoutMs / 1000;
}

void TDeviceCommands::RunOnWorker(const TAdbCommand& command, TLinesHandler onLines, TEndHandler onEnded)
{
    // Relay and result are shared by the worker, the line callback and the end handler, so they
    // live as long as the last of them.
    auto relay = std::make_shared<TLineRelay>();
    auto result = std::make_shared<TRunResult>();
    const int limit = TimeLimit(command);
    TNewLineCallback callback;
    // Without onLines no callback goes to the runner, and the lines only gather in result->output.
    if (onLines) {
        // Runs on the worker; the delivery runs on the main thread, after every
        // earlier one. It goes by the application, which outlives a worker
        // that was cut loose, and finds out there whether this object still is.
        const QPointer<TDeviceCommands> self(this);
        callback = [self, relay, onLines](const QString& line, int&) {
            if (relay->Add(line))
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, relay, onLines] {
                        if (self)
                            onLines(relay->Take());
                    },
                    Qt::QueuedConnection);
        };
    }
    // The lambda holds copies of command, limit and callback and writes only into *result, so the
    // worker touches no member of this object.
    QThread* worker = QThread::create([command, limit, callback, result] {
        quint32 exitCode = 0;
        try {
            result->started = DSiExecuteAndCapture(command.program, command.arguments, result->output,
                                                   AdbCommands::WorkingFolder(), exitCode, limit, callback) != 0;
            // A started run that returns StillActiveExitCode was ended by the time limit.
            result->timedOut = result->started && exitCode == StillActiveExitCode;
            result->exitCode = exitCode;
        } catch (const std::exception& error) {
            // Nothing may escape a thread function; the main thread reports it.
            result->started = true;
            // Partial output is dropped, so the handler sees only the error.
            result->output.clear();
            result->error = QString::fromUtf8(error.what());
        }
    });
    worker->setObjectName(QStringLiteral("DeviceCommand"));
    m_workers->Start(worker, [relay, onLines, onEnded, result] {
        // Lines still gathered when the worker ended come before the end.
        if (onLines) {
            // This picks up lines whose queued delivery has not run yet; that delivery later finds
            // the relay empty and passes an empty list, which the handlers' loops skip.
            const QStringList rest = relay->Take();
            if (!rest.isEmpty())
                onLines(rest);
        }
        onEnded(*result);
    });
}

void TDeviceCommands::actClearLogcatExecute()
{
    TRACE_SCOPE("actClearLogcatExecute");
    // With a command running, after shutdown or with no device selected, the method returns
    // without any effect.
    const QString serial = SelectedDevice();
    if (m_busy || m_shutDown || serial.isEmpty())
        return;
    SetBusy(true);
    // The cursor is held until the end handler resets it.
    m_waitCursor = TWaitCursor::Show();
    const TAdbCommand command = AdbCommands::ClearLog(AdbPath(), serial);
    const QString label = m_host->DeviceLabel(serial);
    const int limit = TimeLimit(command);
    // label, program and limit are captured by value, so the handler reports with the values the
    // command started with.
    RunOnWorker(command, {}, [this, label, program = command.program, limit](const TRunResult& result) {
        m_waitCursor.reset();
        if (!result.error.isEmpty()) {
            m_host->ShowAlert(QStringLiteral("오류"), TAlertManager::ErrorText(result.error));
        } else {
            // Some devices print logcat's usage text as well: only the outcome is shown.
            QString failure = RunFailure(result, program, limit);
            // Output is judged only for a run that started and finished in time; otherwise
            // RunFailure's text stands.
            if (failure.isEmpty() && result.started && !result.timedOut)
                failure = ClearLogFailure(result.output, result.exitCode);
            if (failure.isEmpty())
                m_host->ShowAlert(CommandCaption, label + QStringLiteral(": 로그가 지워졌습니다."));
            else
                m_host->ShowAlert(CommandCaption, label + QStringLiteral(": 로그가 지워지지 않았습니다.") +
                                                      QStringLiteral("\n\r") + failure);
        }
        // EndCommand runs on every path, error or not.
        EndCommand();
    });
}

QString TDeviceCommands::RunFailure(const TRunResult& result, const QString& program, int timeLimit)
{
    // A bridge that would not start is named in native separators; a timeout gives the limit in
    // seconds, e.g. 30.
    if (!result.started)
        return QStringLiteral("실행할 수 없습니다: %1").arg(QDir::toNativeSeparators(program));
    if (result.timedOut)
        return QStringLiteral("%1초 안에 끝나지 않았습니다.").arg(timeLimit);
    // Empty means the run itself went through, and the output decides the rest.
    return QString();
}

void TDeviceCommands::actInstallApkExecute()
{
    TRACE_SCOPE("actInstallApkExecute");
    InstallApk(false);
}

void TDeviceCommands::actReinstallApkExecute()
{
    TRACE_SCOPE("actReinstallApkExecute");
    InstallApk(true);
}

QString TDeviceCommands::ChooseApkFileWithDialog(QWidget* parent)
{
    // One dialog for the life of the window: it opens where the last file was.
    if (!dlgInstallApk) {
        // Created on first use with the parent the caller passes.
        dlgInstallApk = new QFileDialog(parent, QStringLiteral("설치할 APK 파일을 선택하세요."));
        dlgInstallApk->setObjectName(QStringLiteral("dlgInstallApk"));
        dlgInstallApk->setNameFilter(QStringLiteral("APK files (*.apk)"));
        dlgInstallApk->setDefaultSuffix(QStringLiteral("apk"));
        dlgInstallApk->setAcceptMode(QFileDialog::AcceptOpen);
        dlgInstallApk->setFileMode(QFileDialog::ExistingFile);
    }
    // The last chosen file is selected again, so the dialog opens in its folder.
    if (!m_lastApkFile.isEmpty())
        dlgInstallApk->selectFile(m_lastApkFile);
    if (dlgInstallApk->exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string when nothing is selected, which InstallApk takes as a cancel.
    return dlgInstallApk->selectedFiles().value(0);
}

void TDeviceCommands::InstallApk(bool reinstall)
{
    const QString serial = SelectedDevice();
    if (m_busy || m_shutDown || serial.isEmpty())
        return;
    // Busy from here, so nothing else starts while the dialog is open.
    SetBusy(true);
    // The chooser may run a modal dialog with its own event loop, during which this object can be
    // destroyed; self tells whether it still exists.
    const QPointer<TDeviceCommands> self(this);
    const QString chosen = m_chooseApkFile ? m_chooseApkFile(m_host->DialogParent()) : QString();
    if (!self)
        return;
    // A cancelled choice or a shutdown during the dialog clears busy and returns without running
    // anything.
    if (chosen.isEmpty() || m_shutDown) {
        SetBusy(false);
        return;
    }
    // Stored as chosen, before conversion, for the next dialog.
    m_lastApkFile = chosen;
    const QString file = QDir::toNativeSeparators(chosen);
    const QString label = m_host->DeviceLabel(serial);
    // The window of an earlier failure goes; this command brings its own.
    CloseMessageForm();

    // The path stays one argument of the bridge whatever it holds.
    const TAdbCommand command = reinstall ? AdbCommands::Reinstall(AdbPath(), serial, file)
                                          : AdbCommands::Install(AdbPath(), serial, file);
    m_host->ShowAlert(CommandCaption, command.CommandLine() + Separator + label + QStringLiteral(": ") +
                                          (reinstall ? QStringLiteral("앱을 재설치 합니다.")
                                                     : QStringLiteral("앱을 설치 합니다.")));
    // Lets pending events run, such as painting the alert; the checks after each such call return
    // when this object went or shut down meanwhile.
    ProcessPendingMessages();
    if (!self || m_shutDown)
        return;

    // Reset before any line arrives; the line callback sets it and InstallEnded reads it.
    m_installSuccess = false;
    m_installLabel = label;
    // CloseMessageForm above cleared the member, so no earlier form is overwritten.
    m_messageForm = new TMessageForm(m_host->DialogParent());
    m_messageForm->SetPackageFile(file);
    m_messageForm->show();
    ProcessPendingMessages();
    if (!self || m_shutDown)
        return;

    const int limit = TimeLimit(command);
    RunOnWorker(
        command,
        [this](const QStringList& lines) {
            // Lines are handled in order; an empty batch does nothing.
            for (const QString& line : lines)
                OnInstallApkNewLineCallback(line);
        },
        [this, program = command.program, limit, label](const TRunResult& result) {
            InstallEnded(result, program, limit, label);
        });
}

void TDeviceCommands::OnInstallApkNewLineCallback(const QString& line)
{
    // The form is null once CloseMessageForm ran, and later lines then serve only the success
    // check.
    if (m_messageForm)
        m_messageForm->AppendLines(DisplayLines(line));
    // Every piece counts: a device that ends lines with a lone CR still reports success.
    for (const QString& piece : line.split(QLatin1Char('\r'))) {
        // Within one line only the first success piece counts; the loop breaks there.
        if (IsSuccessLine(piece)) {
            m_installSuccess = true;
            m_host->ShowAlert(CommandCaption, m_installLabel + QStringLiteral(": 앱이 설치 되었습니다."));
            break;
        }
    }
}

void TDeviceCommands::InstallEnded(const TRunResult& result, const QString& program, int timeLimit,
                                   const QString& label)
{
    // A runner error outranks any success seen in the lines.
    if (!result.error.isEmpty()) {
        // The notice window goes first, then the error is shown.
        CloseMessageForm();
        m_host->ShowAlert(QStringLiteral("오류"), TAlertManager::ErrorText(result.error));
        EndCommand();
        return;
    }
    // On success EndCommand waits for the reading pause, so busy lasts until the window goes.
    if (m_installSuccess) {
        if (m_messageForm)
            m_messageForm->SetOutcome(QStringLiteral("앱이 설치 되었습니다."), false);
        // The output stays readable for a moment before the window goes.
        m_readingPause->start();
        return;
    }
    // The reason comes from the run first (not started, timed out) and only then from the output;
    // an empty reason leaves the bare sentence.
    QString reason = RunFailure(result, program, timeLimit);
    if (reason.isEmpty())
        reason = FailureReason(result.output);
    QString text = QStringLiteral("앱이 설치 되지 않았습니다.");
    if (!reason.isEmpty())
        text += QStringLiteral("\n\r") + reason;
    m_host->ShowAlert(CommandCaption, label + QStringLiteral(": ") + text);
    // The window stays with the reason until the user closes it.
    if (m_messageForm) {
        m_messageForm->SetOutcome(reason.isEmpty() ? QStringLiteral("앱이 설치 되지 않았습니다.")
                                                   : QStringLiteral("앱이 설치 되지 않았습니다: ") + reason,
                                  true);
        // The window now deletes itself when the user closes it.
        m_messageForm->setAttribute(Qt::WA_DeleteOnClose);
    }
    EndCommand();
}

void TDeviceCommands::CloseMessageForm()
{
    if (!m_messageForm)
        return;
    // Closed, then deleted later, and the member cleared, so later line deliveries find no form.
    m_messageForm->close();
    m_messageForm->deleteLater();
    m_messageForm = nullptr;
}

void TDeviceCommands::actUninstallApkExecute()
{
    TRACE_SCOPE("actUninstallApkExecute");
    // Only one package window at a time; m_packageListForm is set while it is open.
    if (m_busy || m_shutDown || m_packageListForm)
        return;
    const QPointer<TDeviceCommands> self(this);
    QPointer<TPackageListForm> form = new TPackageListForm(this, m_host->DialogParent());
    m_packageListForm = form;
    // Destroyed when it closes, however showing it ended.
    try {
        // exec runs a nested loop, during which DevicesListed or Shutdown may reject the window.
        form->exec();
    } catch (...) {
        // On an exception the window is deleted and the exception passed on, so it does not stay
        // open.
        delete form.data();
        throw;
    }
    delete form.data();
    // The member is touched only when this object survived the nested loop.
    if (self)
        m_packageListForm = nullptr;
}

QString TDeviceCommands::AdbPath() const
{
    return m_host->AdbPath();
}

QString TDeviceCommands::SelectedDevice() const
{
    return m_host->SelectedDevice();
}

QString TDeviceCommands::DeviceLabel(const QString& serial) const
{
    return m_host->DeviceLabel(serial);
}

void TDeviceCommands::DevicesListed(const TDeviceEntries& entries)
{
    // Nothing to check without an open package window.
    if (!m_packageListForm || m_packageListForm->IsClosed())
        return;
    const QString serial = m_packageListForm->Serial();
    // The window's device must be listed in state "device"; offline or unauthorized counts as
    // gone.
    for (const TDeviceEntry& entry : entries)
        if (entry.serial == serial && entry.Ready())
            return;
    // Never falls back to another device: the window goes with its own.
    m_host->ShowAlert(CommandCaption, serial + QStringLiteral(" 연결이 끊겼습니다"));
    if (m_packageListForm)
        m_packageListForm->reject();
}

bool TDeviceCommands::ExcludeSystemPackage() const
{
    return m_host->ExcludeSystemPackage();
}

void TDeviceCommands::SetExcludeSystemPackage(bool on)
{
    m_host->SetExcludeSystemPackage(on);
}

void TDeviceCommands::ShowAlert(const QString& caption, const QString& text)
{
    m_host->ShowAlert(caption, text);
}

bool TDeviceCommands::UnInstallPackage(const QString& name, const QString& serial, TUninstallDone done)
{
    TRACE_SCOPE("UnInstallPackage");
    // Returns false, without calling done, when the command cannot start.
    if (m_busy || m_shutDown || serial.isEmpty())
        return false;
    if (!IsValidPackageName(name)) {
        // Passed on, such a name could be read as an option of the bridge or
        // of the device's package manager.
        m_host->ShowAlert(CommandCaption,
                          QStringLiteral("패키지 이름이 올바르지 않아 제거하지 않습니다.") + QStringLiteral("\n\r\"") +
                              name + QStringLiteral("\"\n\r") +
                              QStringLiteral("영문자, 숫자, '.', '_'만 쓸 수 있고 '-'로 시작할 수 없습니다."));
        return false;
    }
    SetBusy(true);
    // Reset before the run; the line callback sets it on the first success line.
    FUninstallSuccess = false;
    const QString label = m_host->DeviceLabel(serial);
    m_uninstallLabel = label;
    const TAdbCommand command = AdbCommands::Uninstall(AdbPath(), serial, name);
    const int limit = TimeLimit(command);
    // The info box stays until the end handler closes it, on every path.
    ShowInfoBox(m_host->DialogParent(), QStringLiteral("앱 제거 중..."), QStringLiteral("앱 제거 중 입니다."));
    RunOnWorker(
        command,
        [this](const QStringList& lines) {
            for (const QString& line : lines)
                OnUnInstallPackageNewLineCallback(line);
        },
        [this, done, label, program = command.program, limit](const TRunResult& result) {
            CloseInfoBox();
            if (!result.error.isEmpty()) {
                m_host->ShowAlert(QStringLiteral("오류"), TAlertManager::ErrorText(result.error));
            } else if (!FUninstallSuccess) {
                QString reason = RunFailure(result, program, limit);
                if (reason.isEmpty())
                    reason = FailureReason(result.output);
                QString text = label + QStringLiteral(": 앱이 제거 되지 않았습니다.");
                if (!reason.isEmpty())
                    text += QStringLiteral("\n\r") + reason;
                m_host->ShowAlert(CommandCaption, text);
            }
            // Success needs a success line and no runner error; done runs after EndCommand, so the
            // actions are enabled again by then.
            const bool success = FUninstallSuccess && result.error.isEmpty();
            EndCommand();
            if (done)
                done(success);
        });
    return true;
}

void TDeviceCommands::OnUnInstallPackageNewLineCallback(const QString& line)
{
    // After the first success line the rest are skipped, so the success alert shows only once.
    if (FUninstallSuccess)
        return;
    for (const QString& piece : line.split(QLatin1Char('\r'))) {
        if (IsSuccessLine(piece)) {
            FUninstallSuccess = true;
            m_host->ShowAlert(CommandCaption, m_uninstallLabel + QStringLiteral(": 앱이 제거 되었습니다."));
            return;
        }
    }
}
