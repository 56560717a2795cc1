// tessaview-cli: the core without the window, for scripts and checks.
//
//   tessaview-cli parse [--json] [FILE|-]
//   tessaview-cli devices [--adb-path DIR]
//   tessaview-cli capture [-s SERIAL] [--level L] [--adb-path DIR] [--json]
//   tessaview-cli url-decode | url-encode | json-format | xml-format
//   tessaview-cli split [--d1 C] [--d2 C] [--no-keep] [--decode]
//   tessaview-cli join [--char C] [--no-encode]

#include "cli/commands.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const Usage = "Usage: tessaview-cli parse [--json] [FILE|-]\n"
                          "       tessaview-cli devices [--adb-path DIR]\n"
                          "       tessaview-cli capture [-s SERIAL] [--level L] [--adb-path DIR] [--json]\n"
                          "       tessaview-cli url-decode | url-encode | json-format | xml-format\n"
                          "       tessaview-cli split [--d1 C] [--d2 C] [--no-keep] [--decode]\n"
                          "       tessaview-cli join [--char C] [--no-encode]\n"
                          "       tessaview-cli --help\n";

const char* const Help = "parse: reads a logcat log (the output of `logcat -v time` or a saved log file;\n"
                         "FILE \"-\" or none reads standard input) and prints one record a line:\n"
                         "recid, level, time, pid, app, tag, text, separated by TAB. TAB, CR, LF and\n"
                         "backslash inside a value are written as \\t \\r \\n \\\\, every other control\n"
                         "byte and DEL as \\xHH (ESC is \\x1b), and the C1 controls U+0080..U+009F as\n"
                         "\\u0080..\\u009f; other bytes, UTF-8 text included, are copied as they are.\n"
                         "\n"
                         "  --json      one JSON object a line instead; control characters, DEL and the\n"
                         "              C1 controls are escaped as \\uXXXX (or \\n, \\t and the like)\n"
                         "\n"
                         "devices: lists the connected devices as the program does (`adb devices`,\n"
                         "10 s at most; a bridge still running then is ended when the tool exits)\n"
                         "and prints one serial a line; no device prints nothing.\n"
                         "\n"
                         "  --adb-path DIR  the folder that holds adb (default: adb on the search path)\n"
                         "\n"
                         "capture: captures a device's log live, as the program's Start does, and\n"
                         "prints each record as parse does, with the name of the application that\n"
                         "wrote it, as soon as it arrives. Runs until the bridge ends or Ctrl+C.\n"
                         "\n"
                         "  -s SERIAL       the device (default: the first one listed)\n"
                         "  --level L       the minimum level: V D I W E F S (default V)\n"
                         "  --adb-path DIR  the folder that holds adb (default: adb on the search path)\n"
                         "  --json          one JSON object a line instead\n"
                         "\n"
                         "The text tools of the data window read standard input (UTF-8) and write\n"
                         "standard output with LF line ends:\n"
                         "\n"
                         "url-decode: decodes %XX and %uXXXX escapes, line by line.\n"
                         "url-encode: encodes each line as an absolute URL (protocol://host/...).\n"
                         "split: cuts each line at two delimiter characters and prints the pieces,\n"
                         "one a line.\n"
                         "\n"
                         "  --d1 C      the first delimiter (default ?); an empty or blank C is none\n"
                         "  --d2 C      the second delimiter (default &)\n"
                         "  --no-keep   leave the delimiters out of the pieces\n"
                         "  --decode    URL-decode each piece\n"
                         "\n"
                         "join: trims the lines, skips blank ones and joins the rest into one line,\n"
                         "then URL-encodes it.\n"
                         "\n"
                         "  --char C    put C after every line that does not end with it already\n"
                         "  --no-encode do not URL-encode the joined text\n"
                         "\n"
                         "json-format: the JSON from the first { or [ on, written readable.\n"
                         "xml-format: the XML from the first < on, written readable with references\n"
                         "resolved.\n"
                         "\n"
                         "-h, --help: this help.\n"
                         "\n"
                         "Exit status: 0 done, 1 the bridge failed, a text tool refused its input\n"
                         "or output could not be written, 2 usage error or unreadable input.\n";

} // namespace

int CliError(const std::string& message, int status)
{
    std::fprintf(stderr, "tessaview-cli: %s\n", message.c_str());
    return status;
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "tessaview-cli: %s\n%s", message.c_str(), Usage);
    return CliExit::Usage;
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--")
            break;
        if (a == "-h" || a == "--help") {
            std::fputs(Usage, stdout);
            std::fputs("\n", stdout);
            std::fputs(Help, stdout);
            return CliExit::Done;
        }
    }
    if (args.empty())
        return UsageError("no command given");
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "parse")
        return RunParseCommand(args);
    if (command == "devices")
        return RunDevicesCommand(TCliProcess{argc, argv}, args);
    if (command == "capture")
        return RunCaptureCommand(TCliProcess{argc, argv}, args);
    if (command == "url-decode")
        return RunUrlDecodeCommand(args);
    if (command == "url-encode")
        return RunUrlEncodeCommand(args);
    if (command == "split")
        return RunSplitCommand(args);
    if (command == "join")
        return RunJoinCommand(args);
    if (command == "json-format")
        return RunJsonFormatCommand(args);
    if (command == "xml-format")
        return RunXmlFormatCommand(args);
    return UsageError("unknown command '" + command + "'");
}
