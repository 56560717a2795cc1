// tessaview-cli: the core without the window, for scripts and checks.
//
//   tessaview-cli parse [--json] [--filter TEXT] [--criteria VALUE] [--sort COLUMN[:desc]]
//                       [--format NAME] [--crashes] [--stats] [FILE|-]
//   tessaview-cli convert [--filter TEXT] [--criteria VALUE] [--sort COLUMN[:desc]]
//                         [--format NAME] IN OUT
//   tessaview-cli devices [--adb-path DIR]
//   tessaview-cli capture [-s SERIAL] [--level L] [--adb-path DIR] [--json] [--reconnect]
//   tessaview-cli url-decode | url-encode | json-format | xml-format
//   tessaview-cli split [--d1 C] [--d2 C] [--no-keep] [--decode] | split --per-value
//   tessaview-cli join [--char C] [--no-encode] | join --per-value
//   tessaview-cli packages [-s SERIAL] [--all] [--filter TEXT] [--adb-path DIR]
//   tessaview-cli encipher-setting

#include "cli/commands.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The summary that --help prints first and that UsageError appends after every message; its lines
// repeat the usage strings in CommandHelps, so a changed option has to be edited in both places.
const char* const Usage =
    "Usage: tessaview-cli parse [--json] [--filter TEXT] [--criteria VALUE]\n"
    "                         [--sort COLUMN[:desc]] [--format NAME] [--crashes] [--stats] [FILE|-]\n"
    "       tessaview-cli convert [--filter TEXT] [--criteria VALUE]\n"
    "                         [--sort COLUMN[:desc]] [--format NAME] IN OUT\n"
    "       tessaview-cli devices [--adb-path DIR]\n"
    "       tessaview-cli capture [-s SERIAL] [--level L] [--adb-path DIR] [--json]\n"
    "                             [--reconnect]\n"
    "       tessaview-cli url-decode | url-encode | json-format | xml-format\n"
    "       tessaview-cli split [--d1 C] [--d2 C] [--no-keep] [--decode] | split --per-value\n"
    "       tessaview-cli join [--char C] [--no-encode] | join --per-value\n"
    "       tessaview-cli packages [-s SERIAL] [--all] [--filter TEXT] [--adb-path DIR]\n"
    "       tessaview-cli encipher-setting\n"
    "       tessaview-cli --help\n";

// Printed verbatim by PrintFullHelp, and together with ExitStatusHelp by PrintHelp when the
// command is parse.
const char* const ParseHelp =
    "parse: reads a logcat log (the output of `logcat -v` in any format, a saved\n"
    "log file or a bugreport's logs; FILE \"-\" or none reads standard input)\n"
    "and prints one record a line:\n"
    "recid, level, time, pid, app, tag, text, separated by TAB. TAB, CR, LF and\n"
    "backslash inside a value are written as \\t \\r \\n \\\\, every other control\n"
    "byte and DEL as \\xHH (ESC is \\x1b), and the C1 controls U+0080..U+009F as\n"
    "\\u0080..\\u009f; other bytes, UTF-8 text included, are copied as they are.\n"
    "Records left out by a filter leave a gap: the others keep their recid.\n"
    "\n"
    "  --json      one JSON object a line instead; control characters, DEL and the\n"
    "              C1 controls are escaped as \\uXXXX (or \\n, \\t and the like)\n"
    "  --filter TEXT\n"
    "              only the records whose text contains TEXT, ignoring case, as the\n"
    "              program's search box filters them ('%' stands for any run of\n"
    "              characters, '_' for one); recid keeps counting every record\n"
    "  --criteria VALUE\n"
    "              only the records that also pass the table's filter criteria,\n"
    "              given as the settings keep them (FilterString: \"Hex:\" and hex\n"
    "              digits); criteria saved switched off filter nothing, as in the\n"
    "              table\n"
    "  --sort COLUMN[:desc]\n"
    "              the table's order by a column: recid, level, time, pid, app, tag\n"
    "              or text, ascending, or descending with :desc; equal values keep\n"
    "              input order. Text compares by UTF-8 bytes, recid and pid as\n"
    "              numbers. Holds the whole input before printing.\n"
    "  --format NAME\n"
    "              the input's format: auto (detected from the first lines, the\n"
    "              default), time, threadtime, brief, process, tag, thread, raw,\n"
    "              long or bugreport; modifiers such as year, usec, epoch, uid and\n"
    "              colour codes are read in any of them\n"
    "  --crashes   only the crash starts (FATAL EXCEPTION, the first AndroidRuntime\n"
    "              error of a run, ANR in, Fatal signal, a tombstone's *** *** ***),\n"
    "              each with the records after it of the same pid, up to the next\n"
    "              record of another pid, 200 records a crash at most; not with\n"
    "              --sort\n"
    "  --stats     instead of the records, the memory the program's table takes\n"
    "              for them and its ratio to their text, as the status bar's tooltip\n"
    "              gives it: \"메모리 212 MB (텍스트의 0.31배)\"\n";

const char* const ConvertHelp =
    "convert: loads the log file IN as the program's \"열기\" does, in any of\n"
    "the formats parse reads (detected, or named by --format as for parse), and\n"
    "writes its records to OUT as \"저장\" writes the table's rows: logcat's -v\n"
    "time lines with CR LF, in file order. --filter, --criteria and --sort cut\n"
    "the same slice as for parse. OUT is replaced only once it is written whole; \"-\"\n"
    "reads standard input or writes standard output.\n";

const char* const DevicesHelp =
    "devices: lists the connected devices as the program does (`adb devices`,\n"
    "10 s at most; a bridge still running then is ended when the tool exits)\n"
    "and prints one serial a line; no device prints nothing.\n"
    "\n"
    "  --adb-path DIR  the folder that holds adb (default: adb on the search path)\n";

const char* const CaptureHelp =
    "capture: captures a device's log live, as the program's Start does, and\n"
    "prints each record as parse does, with the name of the application that\n"
    "wrote it, as soon as it arrives. Runs until Ctrl+C (exit status 0), until\n"
    "the reader of its output goes away (`| head`: quietly, exit status 0), or\n"
    "until the capture ends by itself: \"device SERIAL went away\" on standard\n"
    "error and exit status 3. A line cut off by Ctrl+C is left out.\n"
    "\n"
    "  -s SERIAL       the device (default: the first one listed)\n"
    "  --level L       the minimum level: V D I W E F S (default V)\n"
    "  --adb-path DIR  the folder that holds adb (default: adb on the search path)\n"
    "  --json          one JSON object a line instead\n"
    "  --reconnect     when the device goes away, say so on standard error, wait\n"
    "                  up to 10 minutes for it (a listing every 2 s), say when it\n"
    "                  is back, go on from the time of the last record without\n"
    "                  printing it twice, and print a line\n"
    "                  \"--------- 연결 끊김 HH:MM:SS, 다시 연결 HH:MM:SS\" at the gap.\n"
    "                  When logcat ends while the device stays, start it again\n"
    "                  after 1, 2, 4, 8, 16 s (then every 30 s); after 5 starts in\n"
    "                  a row that bring no new record, or a wait that runs out,\n"
    "                  end with a line on standard error and exit status 3\n";

// A lead-in for the text tools: in the full help it comes before their own texts, while in a
// single command's help it follows them.
const char* const TextToolsHelp = "The text tools of the data window read standard input (UTF-8) and write\n"
                                  "standard output with LF line ends:\n";

const char* const UrlDecodeHelp = "url-decode: decodes %XX and %uXXXX escapes, line by line.\n";

const char* const UrlEncodeHelp = "url-encode: encodes each line as an absolute URL (protocol://host/...).\n";

const char* const SplitHelp =
    "split: cuts each line at two delimiter characters and prints the pieces,\n"
    "one a line.\n"
    "\n"
    "  --d1 C      the first delimiter (default ?); an empty or blank C is none\n"
    "  --d2 C      the second delimiter (default &)\n"
    "  --no-keep   leave the delimiters out of the pieces\n"
    "  --decode    URL-decode each piece\n"
    "  --per-value alone: the base up to and including \"?\" on the first line, then\n"
    "              one line per name=value piece of the query with its \"&\", name\n"
    "              and value decoded as a form (\"+\" is a space, %2B a plus), and the\n"
    "              #fragment as it is on a line of its own. Line breaks in a value\n"
    "              are shown as U+240D and U+240A.\n";

const char* const JoinHelp =
    "join: trims the lines, skips blank ones and joins the rest into one line,\n"
    "then URL-encodes it.\n"
    "\n"
    "  --char C    put C after every line that does not end with it already\n"
    "  --no-encode do not URL-encode the joined text\n"
    "  --per-value alone: lines as split --per-value writes them; the first line\n"
    "              and a last line that starts with \"#\" are kept as they are, and\n"
    "              each name and value is encoded on its own (every byte but\n"
    "              A-Z a-z 0-9 - . _ ~ as %XX, a space as %20); lines are not\n"
    "              trimmed. The query keeps its meaning: %2B, %26 and %23 stay\n"
    "              escaped, and nothing is encoded twice.\n";

const char* const JsonFormatHelp = "json-format: the JSON from the first { or [ on, written readable.\n";

const char* const XmlFormatHelp =
    "xml-format: the XML from the first < on, written readable with references\n"
    "resolved.\n";

const char* const PackagesHelp =
    "packages: lists the packages installed on a device (`adb shell pm list\n"
    "packages`, 30 s at most) as the package window shows them, one name a line\n"
    "in the device's order, escaped as parse escapes a value.\n"
    "\n"
    "  -s SERIAL       the device (default: the first one listed)\n"
    "  --all           the system packages too (android, android.tts, com.android.*,\n"
    "                  com.google.*, com.samsung.*, com.sec.*, com.skt.*,\n"
    "                  com.sktelecom.*); without it they are left out\n"
    "  --filter TEXT   only the names that contain TEXT, letter case kept; % in it\n"
    "                  stands for any run of characters, _ for one\n"
    "  --adb-path DIR  the folder that holds adb (default: adb on the search path)\n";

const char* const EncipherSettingHelp =
    "encipher-setting: reads one value a line from standard input and prints each\n"
    "in the form the settings keep the update server's values (UpdateHost,\n"
    "UpdatePort, UpdateUserName, UpdatePassword, UpdateConfigURL,\n"
    "UpdateDownloadPath).\n";

// Appears only in the full help; no command's entry in CommandHelps carries it.
const char* const HelpHelp = "-h, --help: this help.\n";

// Attached to parse, convert, devices, capture and packages; the text tools and encipher-setting
// leave it out of their own help.
const char* const ExitStatusHelp = "Exit status: 0 done, 1 the bridge failed, a text tool refused its input\n"
                                   "or output could not be written, 2 usage error or unreadable input (for\n"
                                   "convert also an OUT that cannot be written), 3 a capture ended without\n"
                                   "being asked to.\n";

} // namespace

// Prints to standard error with the tool's name as a prefix and returns status unchanged, so a
// caller can write return CliError(...) in one step.
int CliError(const std::string& message, int status)
{
    std::fprintf(stderr, "tessaview-cli: %s\n", message.c_str());
    return status;
}

// Works like CliError but adds the whole Usage summary after the message and always returns
// CliExit::Usage, the status the exit help lists as 2.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "tessaview-cli: %s\n%s", message.c_str(), Usage);
    return CliExit::Usage;
}

// Recognises an option that takes one value, written either as "NAME VALUE" or as "NAME=VALUE"; on
// Taken, value holds the text and i points at the last argument used, so the caller's ++i moves
// past it.
OptionTaken TakeValueOption(const std::vector<std::string>& args, size_t& i, const std::string& name,
                            std::string& value)
{
    const std::string& a = args[i];
    if (a == name) {
        // NAME given as the last argument has no value to take, and value is left untouched.
        if (i + 1 >= args.size())
            return OptionTaken::MissingValue;
        // The next argument is taken whatever it looks like, so "--filter --json" filters for the
        // text "--json".
        value = args[++i];
        return OptionTaken::Taken;
    }
    // Only the first name.size()+1 characters are compared: with "--sort=time:desc" the prefix
    // "--sort=" matches and value becomes "time:desc", while "--sorted" fails both tests;
    // "--sort=" on its own yields an empty value and still counts as Taken.
    if (a.compare(0, name.size() + 1, name + "=") == 0) {
        value = a.substr(name.size() + 1);
        return OptionTaken::Taken;
    }
    // With i unchanged, the caller goes on to try its other options against the same argument.
    return OptionTaken::NotThisOption;
}

namespace {

// One command's usage and help, for `tessaview-cli COMMAND --help`.
struct TCommandHelp
{
    // Compared exactly with the first argument when that argument is followed by -h or --help.
    const char* name;
    // Printed first, with no blank line before it.
    const char* usage;
    // Printed in order, each part after a blank line.
    std::vector<const char*> help;
};

// A function-local static, built on the first call; PrintHelp stops at the first exact name, so a
// name that appeared twice would show only its first entry.
const std::vector<TCommandHelp>& CommandHelps()
{
    static const std::vector<TCommandHelp> helps = {
        {"parse",
         "Usage: tessaview-cli parse [--json] [--filter TEXT] [--criteria VALUE]\n"
         "                         [--sort COLUMN[:desc]] [--format NAME] [--crashes] [--stats] [FILE|-]\n",
         {ParseHelp, ExitStatusHelp}},
        {"convert",
         "Usage: tessaview-cli convert [--filter TEXT] [--criteria VALUE]\n"
         "                         [--sort COLUMN[:desc]] [--format NAME] IN OUT\n",
         {ConvertHelp, ExitStatusHelp}},
        {"devices", "Usage: tessaview-cli devices [--adb-path DIR]\n", {DevicesHelp, ExitStatusHelp}},
        {"capture",
         "Usage: tessaview-cli capture [-s SERIAL] [--level L] [--adb-path DIR] [--json]\n"
         "                             [--reconnect]\n",
         {CaptureHelp, ExitStatusHelp}},
        {"url-decode", "Usage: tessaview-cli url-decode\n", {UrlDecodeHelp, TextToolsHelp}},
        {"url-encode", "Usage: tessaview-cli url-encode\n", {UrlEncodeHelp, TextToolsHelp}},
        {"split",
         "Usage: tessaview-cli split [--d1 C] [--d2 C] [--no-keep] [--decode] | split --per-value\n",
         {SplitHelp, TextToolsHelp}},
        {"join",
         "Usage: tessaview-cli join [--char C] [--no-encode] | join --per-value\n",
         {JoinHelp, TextToolsHelp}},
        {"json-format", "Usage: tessaview-cli json-format\n", {JsonFormatHelp, TextToolsHelp}},
        {"xml-format", "Usage: tessaview-cli xml-format\n", {XmlFormatHelp, TextToolsHelp}},
        {"packages",
         "Usage: tessaview-cli packages [-s SERIAL] [--all] [--filter TEXT] [--adb-path DIR]\n",
         {PackagesHelp, ExitStatusHelp}},
        {"encipher-setting", "Usage: tessaview-cli encipher-setting\n", {EncipherSettingHelp}},
    };
    return helps;
}

// Prints Usage and then every help text in a fixed order, each after a blank line; PrintHelp also
// falls back to this.
void PrintFullHelp()
{
    std::fputs(Usage, stdout);
    // A new help constant has to be added to this list to appear in the full help.
    for (const char* part : {ParseHelp, ConvertHelp, DevicesHelp, CaptureHelp, TextToolsHelp, UrlDecodeHelp,
                             UrlEncodeHelp, SplitHelp, JoinHelp, JsonFormatHelp, XmlFormatHelp, PackagesHelp,
                             EncipherSettingHelp, HelpHelp, ExitStatusHelp}) {
        std::fputs("\n", stdout);
        std::fputs(part, stdout);
    }
}

// The help of `command`, or the whole help for an unknown command.
void PrintHelp(const std::string& command)
{
    // A linear search by exact name; a first argument with no entry, such as a misspelled command,
    // gets the full help and no error.
    for (const TCommandHelp& h : CommandHelps()) {
        if (command == h.name) {
            std::fputs(h.usage, stdout);
            for (const char* part : h.help) {
                std::fputs("\n", stdout);
                std::fputs(part, stdout);
            }
            return;
        }
    }
    PrintFullHelp();
}

} // namespace

// Help is handled first, then the first argument selects a command, and that command's exit status
// is returned as it is.
int main(int argc, char** argv)
{
    // args leaves out the program name; argc and argv are still passed unchanged to the commands
    // that create a QCoreApplication.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Every argument before a "--" is scanned, option values included, so "parse --filter -h"
    // prints help instead of filtering; a -h after "--" is left to the command.
    for (const std::string& a : args) {
        if (a == "--")
            break;
        if (a == "-h" || a == "--help") {
            // `COMMAND --help` is that command's help; `--help` alone, all of it.
            const bool forCommand = !args.empty() && args.front() != a && args.front()[0] != '-';
            if (forCommand)
                PrintHelp(args.front());
            else
                PrintFullHelp();
            // Help always exits with Done, even when the other arguments would have been rejected.
            return CliExit::Done;
        }
    }
    // With no arguments at all, the usage summary goes to standard error and the usage status is
    // returned.
    if (args.empty())
        return UsageError("no command given");
    const std::string command = args.front();
    // Each command receives only its own arguments, with the command name removed.
    args.erase(args.begin());
    if (command == "parse")
        return RunParseCommand(args);
    if (command == "convert")
        return RunConvertCommand(args);
    // devices, capture and packages also receive argc and argv, for the QCoreApplication each
    // creates after checking its own arguments.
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
    if (command == "packages")
        return RunPackagesCommand(TCliProcess{argc, argv}, args);
    if (command == "encipher-setting")
        return RunEncipherSettingCommand(args);
    // Reached for any other first word, including an option such as "--json" written before the
    // command.
    return UsageError("unknown command '" + command + "'");
}
