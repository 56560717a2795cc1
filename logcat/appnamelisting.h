#pragma once

#include <QString>
#include <QStringList>

class TAppNameTable;

// Reading a device's process listing (`adb shell ps`, toolbox or toybox
// form) into the name table. Pure functions; any thread for the scans, the
// table's thread for ApplyProcessListing.
namespace AppNameListing {

// What ApplyProcessListing did.
struct TApplyResult
{
    int assigned = 0;   // entries set
    int stoppedAt = -1; // index of the line whose pid was not a number, or -1
};

// Fills `table` from the lines of a listing (`UpdateApplicationName`): the
// first line (the column header) and empty lines are skipped; every other
// line gives a pid (second word) and a process name (ninth word). A line whose
// pid is not a decimal number ends the update there (entries set before stay);
// a pid outside the table is skipped. O(total length).
TApplyResult ApplyProcessListing(const QStringList& lines, TAppNameTable& table);

// Splits one listing line: eight words of 0-9 A-Z a-z '_' (USER, PID, PPID,
// VSIZE, RSS, WCHAN, PC/ADDR, state), then a ninth of '.' '/' '_' 0-9 A-Z a-z
// (the process name; a ':' process suffix is cut off). Before each word the
// characters outside its set are skipped; at the end of the line a word is
// empty. Characters above 255 are in no set.
struct TProcessLine
{
    QString pidWord;
    QString name;
};
TProcessLine ScanProcessLine(const QString& line);

// Processes a listing names: its non-empty lines after the header.
int CountListedProcesses(const QStringList& lines);

} // namespace AppNameListing
