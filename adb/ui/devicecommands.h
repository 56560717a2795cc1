#pragma once

#include "adb/devicelisting.h"
#include "adb/ui/packagelisthost.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IDeviceCommandsHost;
class IWaitCursor;
class QAction;
class QFileDialog;
class QTimer;
class QWidget;
class TMessageForm;
class TPackageListForm;
class TWorkerThreads;
struct TAdbCommand;

// The device commands of the ribbon: clear the device's log, install and
// reinstall an APK, and uninstall packages through the package window. Each
// acts on the device selected when it starts and names it in its notices
// ("Pixel_7 (emulator-5554): 앱이 설치 되었습니다."), so a wrong target shows.
// Each runs one bridge command through the command runner on a worker
// thread, so the window keeps painting; its output lines come to the main
// thread as they are printed (install fills the notice window live). One
// command at a time: while one runs, the four actions stay disabled. Results
// are notices under "명령실행", failures with the bridge's reason. Main
// thread only.
class TDeviceCommands : public QObject, public IPackageListHost
{
    Q_OBJECT
public:
    // Asks for the package file to install; returns its path, or "" when cancelled.
    using TApkFileChooser = std::function<QString(QWidget* parent)>;

    // `host` must outlive this object, or Shutdown() must have run before it goes.
    explicit TDeviceCommands(IDeviceCommandsHost* host, QObject* parent = nullptr);
    // Stops a running command, killing its bridge.
    ~TDeviceCommands() override;

    QAction* const actClearLogcat;
    QAction* const actInstallApk;
    QAction* const actReinstallApk;
    QAction* const actUninstallApk;

    // The notice window of the running install, or of the last failed one
    // while the user has not closed it; null otherwise.
    TMessageForm* MessageForm() const;
    // The package window while it is open, or null.
    TPackageListForm* PackageListForm() const;
    bool IsBusy() const { return m_busy; }

    // The device list's rule for the four actions; while a command runs they
    // stay off and take this state when it ends.
    void SetDeviceActionsEnabled(bool on);
    // The device list found no device: hides the install notice window. The
    // command goes on; its later lines still reach the hidden window.
    void CloseOpenWindows();
    // A listing was applied: the package window closes, with a notice, when
    // the device it lists is no longer listed ready.
    void DevicesListed(const TDeviceEntries& entries);
    // The window closes: a running command is stopped (its bridge killed),
    // the notice and package windows close, and nothing runs any more.
    void Shutdown();

    // Replaces dlgInstallApk (tests, the screenshot run).
    void SetApkFileChooser(TApkFileChooser chooser);
    // One time limit in seconds for every command in place of their own (tests).
    void SetTimeLimit(int seconds);
    // How long the notice window stays after install ends; 3000 ms unless changed (tests).
    void SetReadingPause(int ms);

    // IPackageListHost
    QString AdbPath() const override;
    QString SelectedDevice() const override;
    QString DeviceLabel(const QString& serial) const override;
    bool ExcludeSystemPackage() const override;
    void SetExcludeSystemPackage(bool on) override;
    bool UnInstallPackage(const QString& name, const QString& serial, TUninstallDone done) override;
    void ShowAlert(const QString& caption, const QString& text) override;

public Q_SLOTS:
    void actClearLogcatExecute();
    void actInstallApkExecute();
    void actReinstallApkExecute();
    void actUninstallApkExecute();

Q_SIGNALS:
    // A command has ended and the actions are back (after the notice window
    // of install has gone).
    void CommandFinished();

private:
    // What a worker's run of the runner came to.
    struct TRunResult
    {
        bool started = false;
        bool timedOut = false;
        quint32 exitCode = 0;
        QString error;      // the runner failed (a full buffer)
        QStringList output;
    };
    using TLinesHandler = std::function<void(const QStringList& lines)>;
    using TEndHandler = std::function<void(const TRunResult& result)>;

    // Runs `command` on a worker. Output lines reach `onLines` on the main
    // thread in order, a batch at a time; `onEnded` runs after the last batch.
    void RunOnWorker(const TAdbCommand& command, TLinesHandler onLines, TEndHandler onEnded);
    int TimeLimit(const TAdbCommand& command) const;

    void InstallApk(bool reinstall);
    void OnInstallApkNewLineCallback(const QString& line);
    void InstallEnded(const TRunResult& result, const QString& program, int timeLimit, const QString& label);
    // Why a command that printed no success line failed, for its notice.
    static QString RunFailure(const TRunResult& result, const QString& program, int timeLimit);
    void CloseMessageForm();
    void OnUnInstallPackageNewLineCallback(const QString& line);
    QString ChooseApkFileWithDialog(QWidget* parent);

    void SetBusy(bool on);
    void ApplyEnabled();
    void EndCommand();

    IDeviceCommandsHost* m_host;
    TWorkerThreads* m_workers;
    QTimer* m_readingPause;
    QPointer<QFileDialog> dlgInstallApk;
    QString m_lastApkFile;
    TApkFileChooser m_chooseApkFile;
    QPointer<TMessageForm> m_messageForm;
    QPointer<TPackageListForm> m_packageListForm;
    std::shared_ptr<IWaitCursor> m_waitCursor;
    int m_timeLimit = -1;
    bool m_devicesPresent = false;
    bool m_busy = false;
    bool m_shutDown = false;
    bool m_installSuccess = false;
    // "Pixel_7 (emulator-5554)" of the running install.
    QString m_installLabel;
    // The same for the running uninstall.
    QString m_uninstallLabel;
    // Whether the current uninstall saw its success line.
    bool FUninstallSuccess = false;
};
