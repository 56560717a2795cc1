// tessaview-cli packages: the package window's list without the window. The
// same listing and the same filter run; the names come out in the device's
// order, one a line.

#include "adb/commandrunner.h"
#include "adb/devicelisting.h"
#include "adb/packagelisting.h"
#include "cli/commands.h"
#include "cli/recordprinter.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

int RunPackagesCommand(TCliProcess process, const std::vector<std::string>& args)
{
    std::string serialArg;
    std::string filterArg;
    std::string adbPathArg;
    bool all = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it; it returns false when
        // the option is the last argument, and unlike TakeValueOption it has no "=" form.
        auto value = [&](std::string& target) {
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        // An empty serial is refused as well, since ChooseDevice would read an empty one as a
        // request for the first listed device.
        if (a == "-s" || a == "--serial") {
            if (!value(serialArg) || serialArg.empty())
                return UsageError(a + " needs a device serial");
        } else if (const OptionTaken filter = TakeValueOption(args, i, "--filter", filterArg);
                   filter != OptionTaken::NotThisOption) {
            // "--filter=" with nothing after it counts as Taken and leaves the filter text empty.
            if (filter == OptionTaken::MissingValue)
                return UsageError("--filter needs a text");
        } else if (a == "--all") {
            all = true;
        } else if (const OptionTaken taken = TakeAdbPathOption(args, i, adbPathArg);
                   taken != OptionTaken::NotThisOption) {
            if (taken == OptionTaken::MissingValue)
                return UsageError("--adb-path needs a folder");
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else {
            return UsageError("unexpected argument '" + a + "'");
        }
    }

    // Created only after the arguments have passed; the guard below is destroyed first, so
    // KillLeftChildren runs while the application still exists.
    QCoreApplication app(process.argc, process.argv);
    // A bridge left running at a time limit must not outlive the tool, on any way out.
    const auto killLeftChildren = qScopeGuard(KillLeftChildren);
    const QString adbPath = QString::fromLocal8Bit(adbPathArg.c_str());

    TDeviceListing devices;
    int status = CliExit::Done;
    // The device listing runs first so that the serial can be checked or chosen; on failure the
    // reason has already been printed and its status is returned.
    if (!ListDevices(adbPath, devices, status))
        return status;
    QString serial;
    if (!ChooseDevice(devices, serialArg, serial, status))
        return status;

    // listing.error is checked before started, so an error reported by the listing takes
    // precedence over the runner's last error.
    const TPackageListing listing = RunPackageListing(adbPath, serial);
    if (!listing.error.isEmpty())
        return CliError(listing.error.toLocal8Bit().toStdString(), CliExit::Failure);
    if (!listing.started)
        return CliError("adb could not be run: " + LastRunnerError().toLocal8Bit().toStdString(),
                        CliExit::Failure);

    TPackageList packages;
    packages.Append(listing.names);
    // The second argument is true unless --all was given, which the help ties to leaving out the
    // system packages; Filter yields indices in the device's order.
    const TPackageFilter filter(QString::fromLocal8Bit(filterArg.c_str()), !all);
    TOutput out(stdout);
    for (const qsizetype index : packages.Filter(filter))
        PrintValueLine(packages.Name(index).toUtf8(), out);
    // Flush reports a write that failed while flushing, and ferror catches one that failed
    // earlier.
    if (!out.Flush() || std::ferror(stdout))
        return CliError("cannot write output", CliExit::Failure);
    // A listing that timed out still exits with Done; the warning goes to standard error after the
    // names, so piped output holds only names.
    if (listing.timedOut)
        std::fputs(
            "tessaview-cli: the package listing did not end in 30 s; the names printed so far are shown\n",
            stderr);
    return CliExit::Done;
}
