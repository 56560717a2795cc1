// What the device prints for the package, device and process listings:
// package names are trimmed, whole pieces of a line, and never contain a CR;
// ready devices are some of the listed ones; a process line gives a pid word
// and a name of their character sets only, and a whole listing fills the
// name table with exactly the names it holds.
#include "fuzzcheck.h"

#include "adb/devicelisting.h"
#include "adb/packagelisting.h"
#include "logcat/appnamelisting.h"
#include "logcat/appnametable.h"

#include <QHash>

#include <algorithm>

namespace {

// The test is made on UTF-16 units, so only ASCII digits, letters and underscore pass; a non-ASCII
// letter fails.
bool InColumnSet(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

// Process names may also hold '.' and '/', on top of the column set.
bool InNameSet(QChar c)
{
    return InColumnSet(c) || c == u'.' || c == u'/';
}

// Parsing the whole listing must give the same names as feeding its lines one at a time into one
// list. Each name must be non-empty, trimmed and free of CR and LF. Names the validator accepts
// must not start with '-' and must hold only the column set plus '.'.
void CheckPackages(const QStringList& lines)
{
    const QStringList names = ParsePackageListing(lines);
    QStringList oneByOne;
    for (const QString& line : lines)
        ReadPackageListLine(line, oneByOne);
    FUZZ_CHECK(names == oneByOne);
    for (const QString& name : names) {
        FUZZ_CHECK(!name.isEmpty() && name == name.trimmed());
        FUZZ_CHECK(!name.contains(u'\r') && !name.contains(u'\n'));
        if (IsValidPackageName(name)) {
            FUZZ_CHECK(!name.startsWith(u'-'));
            for (const QChar c : name)
                FUZZ_CHECK(InColumnSet(c) || c == u'.');
        }
    }

    TPackageList list;
    list.Append(names);
    FUZZ_CHECK(list.Count() == names.size());
    // An empty filter without the user-only flag keeps every index. The user-only flag must keep
    // only packages that are not system packages, in ascending index order.
    const QList<qsizetype> all = list.Filter(TPackageFilter(QString(), false));
    FUZZ_CHECK(all.size() == names.size());
    const QList<qsizetype> user = list.Filter(TPackageFilter(QString(), true));
    for (const qsizetype i : user)
        FUZZ_CHECK(!IsSystemPackage(list.Name(i).toUtf8()));
    FUZZ_CHECK(std::is_sorted(user.begin(), user.end()));
}

// Ready serials must appear among the listed serials in the same order: each search starts just
// past the previous match. For example, serials [a, b, c] with ready [c, a] finds c at 2, then
// searches for a from 3, gets -1, and fails.
void CheckDevices(const QStringList& lines)
{
    const QStringList serials = ParseDeviceListing(lines);
    const QStringList ready = ReadyDevices(lines);
    FUZZ_CHECK(ready.size() <= serials.size());
    qsizetype from = 0;
    for (const QString& serial : ready) {
        from = serials.indexOf(serial, from);
        FUZZ_CHECK(from >= 0);
        ++from;
    }
    for (const QString& serial : serials)
        FUZZ_CHECK(serial == serial.trimmed() && !serial.contains(u'\t'));
}

void CheckProcesses(const QStringList& lines)
{
    for (const QString& line : lines) {
        const AppNameListing::TProcessLine fields = AppNameListing::ScanProcessLine(line);
        for (const QChar c : fields.pidWord)
            FUZZ_CHECK(InColumnSet(c));
        for (const QChar c : fields.name)
            FUZZ_CHECK(InNameSet(c));
    }

    TAppNameTable table;
    table.InitArrayAppList();
    const AppNameListing::TApplyResult result = AppNameListing::ApplyProcessListing(lines, table);
    FUZZ_CHECK(result.assigned >= 0 && result.assigned <= lines.size());
    FUZZ_CHECK(result.stoppedAt == -1 || (result.stoppedAt >= 1 && result.stoppedAt < lines.size()));
    // The listing stops only at a line whose pid word is empty or holds a non-digit.
    if (result.stoppedAt >= 0) {
        const QString word = AppNameListing::ScanProcessLine(lines[result.stoppedAt]).pidWord;
        FUZZ_CHECK(word.isEmpty() ||
                   !std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); }));
    }
    // The table holds, for each pid, the name on its last line before the stop.
    const qsizetype end = result.stoppedAt < 0 ? lines.size() : result.stoppedAt;
    QHash<int, QString> expected;
    int valid = 0;
    for (qsizetype i = 1; i < end; ++i) {
        if (lines[i].isEmpty())
            continue;
        const AppNameListing::TProcessLine fields = AppNameListing::ScanProcessLine(lines[i]);
        FUZZ_CHECK(!fields.pidWord.isEmpty());
        qint64 pid = 0;
        for (const QChar c : fields.pidWord) {
            FUZZ_CHECK(c.isDigit());
            // Clamping at PidCount keeps a long digit run from overflowing. Once pid reaches
            // PidCount it stays there, so the line is left out.
            pid = std::min<qint64>(pid * 10 + (c.unicode() - u'0'), TAppNameTable::PidCount);
        }
        if (pid < TAppNameTable::PidCount) {
            // insert overwrites, so the last line wins for a repeated pid. valid counts every
            // accepted line, so assigned counts lines, not distinct pids.
            expected.insert(int(pid), fields.name);
            ++valid;
        }
    }
    FUZZ_CHECK(result.assigned == valid);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        FUZZ_CHECK(table.IsAssigned(it.key()));
        FUZZ_CHECK(table.AppName(it.key()) == it.value().toUtf8());
    }
    // The count is only run, not checked. Drop then releases what InitArrayAppList set up.
    AppNameListing::CountListedProcesses(lines);
    table.Drop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzInput input(data, size);
    const uint8_t which = input.Byte();
    // The runner hands lines over cut at LF.
    const QStringList lines = QString::fromUtf8(input.Rest()).split(u'\n');
    switch (which % 3) {
    case 0:
        CheckPackages(lines);
        break;
    case 1:
        CheckDevices(lines);
        break;
    default:
        CheckProcesses(lines);
        break;
    }
    return 0;
}
