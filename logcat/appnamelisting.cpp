/*
 * Reads a device's process listing into the pid-to-name table. ScanProcessLine walks a line with
 * NextWord: eight words from the column set, keeping the second as the pid text, then one word
 * from the wider name set as the name. ApplyProcessListing skips the header and empty lines, reads
 * each pid with ReadPid and assigns its name. A pid that is no number stops the walk; one outside
 * the table is skipped.
 */
#include "logcat/appnamelisting.h"

#include "logcat/appnametable.h"

namespace AppNameListing {

namespace {

bool IsAlnum(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool InColumnSet(char16_t c)
{
    return IsAlnum(c) || c == u'_';
}

// '_' belongs to process names as much as to the columns: without it
// "system_server" would read as "system".
bool InNameSet(char16_t c)
{
    return IsAlnum(c) || c == u'_' || c == u'.' || c == u'/';
}

// Skips what is outside the set, then takes the longest run inside it.
template <typename InSet> QStringView NextWord(QStringView line, qsizetype& p, InSet inSet)
{
    const qsizetype n = line.size();
    while (p < n && !inSet(line[p].unicode()))
        ++p;
    const qsizetype start = p;
    while (p < n && inSet(line[p].unicode()))
        ++p;
    // Past the line's end start equals p, so the word is empty.
    return line.sliced(start, p - start);
}

enum class PidRead
{
    NotANumber,
    OutOfRange,
    Valid
};

PidRead ReadPid(QStringView word, int& pid)
{
    if (word.isEmpty())
        return PidRead::NotANumber;
    qint64 value = 0;
    bool tooLarge = false;
    for (const QChar ch : word) {
        const char16_t c = ch.unicode();
        if (c < u'0' || c > u'9')
            return PidRead::NotANumber;
        // Once the value reaches PidCount it stops growing, so a long digit run cannot overflow,
        // yet later characters are still checked: "99999999999x" is NotANumber, not OutOfRange.
        if (!tooLarge) {
            value = value * 10 + (c - u'0');
            tooLarge = value >= TAppNameTable::PidCount;
        }
    }
    if (tooLarge)
        return PidRead::OutOfRange;
    pid = int(value);
    return PidRead::Valid;
}

} // namespace

TProcessLine ScanProcessLine(const QString& line)
{
    TProcessLine result;
    qsizetype p = 0;
    // A line with fewer than two words gives an empty pidWord, which ReadPid reports as
    // NotANumber.
    for (int word = 1; word <= 8; ++word) {
        const QStringView w = NextWord(line, p, InColumnSet);
        if (word == 2)
            result.pidWord = w.toString();
    }
    result.name = NextWord(line, p, InNameSet).toString();
    return result;
}

TApplyResult ApplyProcessListing(const QStringList& lines, TAppNameTable& table)
{
    TApplyResult result;
    // Index 0 is the column header.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const TProcessLine fields = ScanProcessLine(lines[i]);
        int pid = 0;
        switch (ReadPid(fields.pidWord, pid)) {
        case PidRead::NotANumber:
            // An error line of adb, say: the rest is not a listing either.
            result.stoppedAt = int(i);
            return result;
        case PidRead::OutOfRange:
            continue;
        case PidRead::Valid:
            // Only entries Assign reports as set are counted.
            if (table.Assign(pid, fields.name.toUtf8()))
                ++result.assigned;
            break;
        }
    }
    return result;
}

int CountListedProcesses(const QStringList& lines)
{
    int count = 0;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty())
            ++count;
    return count;
}

} // namespace AppNameListing
