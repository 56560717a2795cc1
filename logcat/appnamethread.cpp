/*
 * Runs one device listing on its own thread: it captures `ps` output as trimmed, non-empty lines,
 * runs `ps -A` when too few processes are named, and hands the chosen listing to the host on the
 * main thread. StrList is a member so the host can read it for the length of the blocking
 * hand-over.
 */
#include "logcat/appnamethread.h"

#include "adb/commandrunner.h"
#include "logcat/appnamelisting.h"
#include "base/text.h"

TAppNameThread::TAppNameThread(IAppNameThreadHost* mainForm, const QString& adbPath,
                               const QString& deviceName, QObject* parent)
    : THandOverThread(parent), FMainForm(mainForm), m_adbPath(adbPath), FDeviceName(deviceName)
{
}

TAppNameThread::~TAppNameThread()
{
    DetachAndWait();
}

bool TAppNameThread::RunListing(bool all, QStringList& list)
{
    list.clear();
    const TAdbCommand cmd = all ? AdbCommands::ListAllProcesses(m_adbPath, FDeviceName)
                                : AdbCommands::ListProcesses(m_adbPath, FDeviceName);
    quint32 exitCode = 0;
    try {
        // exitCode is not looked at: any output read is scanned, whatever `ps` returned.
        return DSiExecuteAndCapture(cmd, list, exitCode, [&list](const QString& line, int&) {
                   const QString trimmed = Trim(line);
                   if (!trimmed.isEmpty())
                       list.append(trimmed);
               }) != 0;
    } catch (...) {
        // Output over the runner's limit: what was read so far is still a
        // listing worth scanning.
        return true;
    }
}

void TAppNameThread::run()
{
    if (!RunListing(false, StrList) || isInterruptionRequested())
        return;
    // The `ps -A` listing replaces the first only when it names more processes, e.g. 250 against
    // 3.
    if (AppNameListing::CountListedProcesses(StrList) < MinProcesses) {
        QStringList all;
        if (RunListing(true, all) && !isInterruptionRequested() &&
            AppNameListing::CountListedProcesses(all) > AppNameListing::CountListedProcesses(StrList))
            StrList = std::move(all);
    }
    // Checked again after the second listing, so an interruption during it hands nothing over.
    if (isInterruptionRequested())
        return;
    HandOver([this] { FMainForm->UpdateApplicationName(StrList); });
}
