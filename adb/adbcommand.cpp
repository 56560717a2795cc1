/*
 * Turns each bridge operation into a TAdbCommand: a program path built from the configured folder,
 * an argument list passed to the process as it stands, and a time limit in milliseconds, where 0
 * means none. CommandLine renders a command as text for display only, quoting just where needed.
 * The children's working folder is stored once at application start-up under a lock, and every
 * thread reads that cached copy afterwards.
 */
#include "adb/adbcommand.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

namespace {

// Limits in milliseconds; the runner rounds them up to whole seconds, so 10000 gives 10 s and 1500
// would give 2 s.
constexpr int DevicesTimeout = 10000;
constexpr int ClearLogTimeout = 5000;
constexpr int InstallTimeout = 30000;
constexpr int UninstallTimeout = 10000;
constexpr int PackagesTimeout = 30000;
constexpr int ProcessesTimeout = 10000;

// Quotes a value for the displayed command line when it holds a blank or a quote.
QString DisplayArg(const QString& arg, bool alwaysQuote = false)
{
    // An empty argument is quoted too, so it still shows on the line as a pair of quotes instead
    // of vanishing.
    const bool needs = alwaysQuote || arg.isEmpty() || arg.contains(QLatin1Char(' ')) ||
                       arg.contains(QLatin1Char('\t')) || arg.contains(QLatin1Char('"'));
    if (!needs)
        return arg;
    QString quoted = arg;
    // Each quote is escaped with a backslash before the outer quotes go on, so a"b shows as
    // "a\"b".
    quoted.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

TAdbCommand Make(const QString& adbPath, QStringList args, int timeoutMs)
{
    return TAdbCommand{AdbCommands::ProgramPath(adbPath), std::move(args), timeoutMs};
}

} // namespace

QString TAdbCommand::CommandLine() const
{
    // The program is always quoted, so a folder holding blanks still reads as one word.
    QString line = QLatin1Char('"') + program + QLatin1Char('"');
    // Only the package file of install is always quoted; it follows "install" or "-r".
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Example: for -s S install -r x.apk, x.apk is last, with -r before it and install before
        // that, so it is quoted even without blanks; uninstall's package name is not forced.
        const bool isPackageFile = i > 0 && i == arguments.size() - 1 &&
                                   (arguments[i - 1] == QLatin1String("install") ||
                                    (arguments[i - 1] == QLatin1String("-r") && i > 1 &&
                                     arguments[i - 2] == QLatin1String("install")));
        line += QLatin1Char(' ') + DisplayArg(arguments[i], isPackageFile);
    }
    return line;
}

namespace AdbCommands {

QString ProgramFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("adb.exe");
#else
    return QStringLiteral("adb");
#endif
}

QString ProgramPath(const QString& adbPath)
{
    // An empty AdbPath gives the bare file name, which QProcess then looks up on the search path.
    if (adbPath.isEmpty())
        return ProgramFileName();
    QString folder = adbPath;
    // Both the forward slash and the native separator count as an ending, so /opt/sdk becomes
    // /opt/sdk/adb and /opt/sdk/ gains no second slash.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + ProgramFileName();
}

TAdbCommand Logcat(const QString& adbPath, const QString& serial, const QString& levelLetter,
                   const QString& since)
{
    QStringList args{QStringLiteral("-s"), serial, QStringLiteral("logcat"), QStringLiteral("-v"),
                     QStringLiteral("time")};
    // -T and its time go in as two arguments before the filter, and are left out entirely when
    // since is empty.
    if (!since.isEmpty())
        args << QStringLiteral("-T") << since;
    // The filter applies the level to every tag: levelLetter E gives *:E.
    args << QStringLiteral("*:") + levelLetter;
    return Make(adbPath, args, 0);
}

TAdbCommand Devices(const QString& adbPath)
{
    return Make(adbPath, {QStringLiteral("devices"), QStringLiteral("-l")}, DevicesTimeout);
}

TAdbCommand TrackDevices(const QString& adbPath)
{
    return Make(adbPath, {QStringLiteral("track-devices"), QStringLiteral("-l")}, 0);
}

TAdbCommand ClearLog(const QString& adbPath, const QString& serial)
{
    return Make(adbPath, {QStringLiteral("-s"), serial, QStringLiteral("logcat"), QStringLiteral("-c")},
                ClearLogTimeout);
}

TAdbCommand Install(const QString& adbPath, const QString& serial, const QString& packageFile)
{
    return Make(adbPath, {QStringLiteral("-s"), serial, QStringLiteral("install"), packageFile},
                InstallTimeout);
}

TAdbCommand Reinstall(const QString& adbPath, const QString& serial, const QString& packageFile)
{
    return Make(adbPath,
                {QStringLiteral("-s"), serial, QStringLiteral("install"), QStringLiteral("-r"), packageFile},
                InstallTimeout);
}

TAdbCommand Uninstall(const QString& adbPath, const QString& serial, const QString& packageName)
{
    return Make(adbPath, {QStringLiteral("-s"), serial, QStringLiteral("uninstall"), packageName},
                UninstallTimeout);
}

TAdbCommand ListPackages(const QString& adbPath, const QString& serial)
{
    return Make(adbPath,
                {QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("pm"),
                 QStringLiteral("list"), QStringLiteral("packages")},
                PackagesTimeout);
}

TAdbCommand ListProcesses(const QString& adbPath, const QString& serial)
{
    return Make(adbPath, {QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("ps")},
                ProcessesTimeout);
}

TAdbCommand ListAllProcesses(const QString& adbPath, const QString& serial)
{
    return Make(
        adbPath,
        {QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("ps"), QStringLiteral("-A")},
        ProcessesTimeout);
}

namespace {

// QCoreApplication caches the program's path in statics it fills without a
// lock on first use, so the first call must not come from a worker: the
// folder is taken once on the application's thread as the application starts.
std::mutex g_folderLock;
QString g_workingFolder;
bool g_workingFolderKnown = false;

void KnowWorkingFolder()
{
    // Read before the lock is taken, so the application's own statics are filled outside it.
    const QString folder = QCoreApplication::applicationDirPath();
    const std::lock_guard lock(g_folderLock);
    g_workingFolder = folder;
    g_workingFolderKnown = true;
}

} // namespace

// Registers the call to run as the QCoreApplication is constructed, on the thread that constructs
// it.
Q_COREAPP_STARTUP_FUNCTION(KnowWorkingFolder)

QString WorkingFolder()
{
    {
        const std::lock_guard lock(g_folderLock);
        if (g_workingFolderKnown)
            return g_workingFolder;
    }
    // Until start-up has stored a folder, it is asked for directly when an application exists;
    // without one the result is empty, and the runner then leaves the child in the current folder.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QString();
}

} // namespace AdbCommands
