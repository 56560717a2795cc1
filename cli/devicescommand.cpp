// tessaview-cli devices: the device listing exactly as the program runs it,
// one serial a line.

#include "adb/adbcommand.h"
#include "adb/commandrunner.h"
#include "adb/devicelisting.h"
#include "cli/commands.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void PrintLine(FILE* stream, const QString& text)
{
    // Encodes the text in the local 8-bit encoding and writes it with its newline in one fwrite;
    // the result is not checked here, because RunDevicesCommand checks fflush and ferror on stdout
    // once every serial has been written.
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Every %1 is filled with the adb program file name that AdbCommands::ProgramFileName gives, and
// the message points the user at --adb-path.
QString AdbUnrunnableMessage()
{
    return QStringLiteral(
               "%1를 실행할 수 없습니다. %1를 지정해 주세요. (use --adb-path DIR to name the folder of %1)")
        .arg(AdbCommands::ProgramFileName());
}

} // namespace

// Both devices and packages use this, so each accepts "--adb-path DIR" and "--adb-path=DIR" in the
// same way.
OptionTaken TakeAdbPathOption(const std::vector<std::string>& args, size_t& i, std::string& adbPath)
{
    return TakeValueOption(args, i, "--adb-path", adbPath);
}

bool ListDevices(const QString& adbPath, TDeviceListing& listing, int& status)
{
    // The working folder is the program's own folder, as in the window.
    listing = RunDeviceListing(adbPath);
    // A listing error takes precedence over the unrunnable-bridge case; when neither applies,
    // failure stays empty and status keeps the value the caller set.
    const QString failure = !listing.error.isEmpty()     ? listing.error
                            : listing.BridgeUnrunnable() ? AdbUnrunnableMessage()
                                                         : QString();
    if (failure.isEmpty())
        return true;
    status = CliError(failure.toLocal8Bit().toStdString(), CliExit::Failure);
    return false;
}

bool ChooseDevice(const TDeviceListing& listing, const std::string& serialArg, QString& serial, int& status)
{
    // An empty serialArg means no device was asked for, so the first non-empty listed serial is
    // used: a listing of "", "abc" picks "abc".
    serial = QString::fromLocal8Bit(serialArg.c_str());
    if (serial.isEmpty()) {
        for (const QString& listed : listing.serials) {
            if (!listed.isEmpty()) {
                serial = listed;
                break;
            }
        }
        if (serial.isEmpty()) {
            status = CliError("no device is connected", CliExit::Failure);
            return false;
        }
    } else if (!listing.serials.contains(serial)) {
        // A serial that was named but is not among the listed ones fails here, before any command
        // targets it; the message quotes it as it was typed.
        status = CliError("device '" + serialArg + "' is not connected", CliExit::Failure);
        return false;
    }
    return true;
}

int RunDevicesCommand(TCliProcess process, const std::vector<std::string>& args)
{
    std::string adbPath;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // TakeAdbPathOption may move i past the folder, but a still refers to the option itself;
        // Taken continues the loop with the next argument.
        switch (TakeAdbPathOption(args, i, adbPath)) {
        case OptionTaken::Taken:
            continue;
        case OptionTaken::MissingValue:
            return UsageError("--adb-path needs a folder");
        case OptionTaken::NotThisOption:
            break;
        }
        // Any other argument ends parsing with an error; a lone "-" is reported as an unexpected
        // argument, not as an option.
        if (a.size() > 1 && a[0] == '-')
            return UsageError("unknown option '" + a + "'");
        return UsageError("unexpected argument '" + a + "'");
    }

    // The application is created only after the arguments have passed; the guard declared after it
    // is destroyed first, so KillLeftChildren runs while the application still exists.
    QCoreApplication app(process.argc, process.argv);
    // A bridge left running at a time limit must not outlive the tool, on any way out.
    const auto killLeftChildren = qScopeGuard(KillLeftChildren);
    TDeviceListing listing;
    int status = CliExit::Done;
    if (!ListDevices(QString::fromLocal8Bit(adbPath.c_str()), listing, status))
        return status;
    for (const QString& serial : listing.serials)
        PrintLine(stdout, serial);
    // fflush pushes out the buffered serials, and ferror also catches a write that failed earlier;
    // with no device connected the output is empty and the command still returns Done.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return CliError("cannot write output", CliExit::Failure);
    return CliExit::Done;
}
