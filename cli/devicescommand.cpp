// tessaview-cli devices: the device listing exactly as the program runs it,
// one serial a line.

#include "adb/adbcommand.h"
#include "adb/devicelisting.h"
#include "cli/commands.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void PrintLine(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

QString AdbUnrunnableMessage()
{
    return QStringLiteral(
               "%1를 실행할 수 없습니다. %1를 지정해 주세요. (use --adb-path DIR to name the folder of %1)")
        .arg(AdbCommands::ProgramFileName());
}

int RunDevicesCommand(TCliProcess process, const std::vector<std::string>& args)
{
    std::string adbPath;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--adb-path") {
            if (i + 1 >= args.size())
                return UsageError("--adb-path needs a folder");
            adbPath = args[++i];
        } else if (a.rfind("--adb-path=", 0) == 0) {
            adbPath = a.substr(std::string("--adb-path=").size());
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else {
            return UsageError("unexpected argument '" + a + "'");
        }
    }

    // The working folder is the program's own folder, as in the window.
    QCoreApplication app(process.argc, process.argv);
    const TDeviceListing listing = RunDeviceListing(QString::fromLocal8Bit(adbPath.c_str()));
    if (!listing.error.isEmpty())
        return CliError(listing.error.toLocal8Bit().toStdString(), CliExit::Failure);
    if (listing.BridgeUnrunnable())
        return CliError(AdbUnrunnableMessage().toLocal8Bit().toStdString(), CliExit::Failure);
    for (const QString& serial : listing.serials)
        PrintLine(stdout, serial);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return CliError("cannot write output", CliExit::Failure);
    return CliExit::Done;
}
