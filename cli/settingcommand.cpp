// tessaview-cli encipher-setting: the update server's values in the form the
// settings keep them, for an organisation that sets its own server.

#include "cli/commands.h"
#include "updatecheck/settingscipher.h"

#include <cstdio>
#include <string>

int RunEncipherSettingCommand(const std::vector<std::string>& args)
{
    if (!args.empty())
        return UsageError("encipher-setting takes no arguments; it reads the values from standard input");
    // One value a line from standard input, so that a password stays out of
    // the process list and the shell's history.
    std::string line;
    int c = 0;
    bool any = false;
    const auto flush = [&line]() -> bool {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const QString stored = EncipherSetting(QString::fromUtf8(line));
        const QByteArray out = stored.toLatin1() + '\n';
        line.clear();
        return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size());
    };
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n') {
            if (!flush())
                return CliError("cannot write the output", CliExit::Failure);
            any = false;
        } else {
            line.push_back(char(c));
        }
    }
    if (any && !flush())
        return CliError("cannot write the output", CliExit::Failure);
    return std::fflush(stdout) == 0 ? CliExit::Done : CliError("cannot write the output", CliExit::Failure);
}
