#pragma once

#include "logcat/filtercriteria.h"
#include "logcat/logformat.h"
#include "logcat/tablerows.h"

#include <QString>

#include <cstdio>

#include <string>
#include <vector>

// The commands of tessaview-cli. Each takes the arguments after its command
// word and returns the exit status.

namespace CliExit {
constexpr int Done = 0;
constexpr int Failure = 1;      // the bridge failed, or output could not be written
constexpr int Usage = 2;        // usage error (or, for parse, unreadable input)
constexpr int CaptureEnded = 3; // a capture ended without being asked to (device gone, logcat ended)
} // namespace CliExit

// The process's own argc/argv, for commands that need a QCoreApplication.
struct TCliProcess
{
    int& argc;
    char** argv;
};

// Prints "tessaview-cli: MESSAGE" and the usage to stderr; returns CliExit::Usage.
int UsageError(const std::string& message);
// Prints "tessaview-cli: MESSAGE" to stderr; returns `status`.
int CliError(const std::string& message, int status);

// Takes `NAME VALUE` or `NAME=VALUE` at args[i] (moving i past a separate
// value). NotThisOption leaves everything alone; MissingValue means the value
// is missing.
enum class OptionTaken
{
    NotThisOption,
    Taken,
    MissingValue,
};
OptionTaken TakeValueOption(const std::vector<std::string>& args, size_t& i, const std::string& name,
                            std::string& value);
// TakeValueOption for `--adb-path DIR`.
OptionTaken TakeAdbPathOption(const std::vector<std::string>& args, size_t& i, std::string& adbPath);

struct TDeviceListing;
// Runs the device listing exactly as the program does. When the bridge fails
// (a runner error, or it cannot be run at all) prints why to stderr and
// returns false with `status` set.
bool ListDevices(const QString& adbPath, TDeviceListing& listing, int& status);
// The device a command acts on: `serialArg` when the listing holds it, else
// the first device listed. Without one prints why and returns false with
// `status` set.
bool ChooseDevice(const TDeviceListing& listing, const std::string& serialArg, QString& serial, int& status);

// Opens a file for reading in binary mode (a path in the local encoding).
FILE* OpenInput(const std::string& path);
// `--sort COLUMN[:asc|:desc]`: false for an unknown column.
bool ParseSort(const std::string& text, TTableRows::TSort& sort);
// `--criteria VALUE` as the settings keep FilterString. Returns the exit
// status of a bad value, after saying why, or 0.
int ParseCriteria(const std::string& text, TFilterCriteria& criteria);

class TRecordStore;

// What parse and convert read of a log: its format, the search box's text
// filter, the filter criteria and the sort.
struct TSliceOptions
{
    LogFormat input = LogFormat::Auto;
    QString filter; // the search box's text
    TFilterCriteria criteria;
    TTableRows::TSort sort;
};
// Takes --format, --filter, --criteria or --sort at args[i]. Returns -1 when
// args[i] is none of them, else 0, or the exit status of a bad value after
// saying why.
int TakeSliceOption(const std::vector<std::string>& args, size_t& i, TSliceOptions& slice);
// Sets up `store` (empty) and `rows` to show the slice as the table would.
void ApplySlice(const TSliceOptions& slice, TRecordStore& store, TTableRows& rows);

int RunParseCommand(const std::vector<std::string>& args);
int RunConvertCommand(const std::vector<std::string>& args);
int RunDevicesCommand(TCliProcess process, const std::vector<std::string>& args);
int RunCaptureCommand(TCliProcess process, const std::vector<std::string>& args);
int RunUrlDecodeCommand(const std::vector<std::string>& args);
int RunUrlEncodeCommand(const std::vector<std::string>& args);
int RunSplitCommand(const std::vector<std::string>& args);
int RunJoinCommand(const std::vector<std::string>& args);
int RunJsonFormatCommand(const std::vector<std::string>& args);
int RunXmlFormatCommand(const std::vector<std::string>& args);
int RunPackagesCommand(TCliProcess process, const std::vector<std::string>& args);
int RunEncipherSettingCommand(const std::vector<std::string>& args);
