#pragma once

#include "logcat/logformat.h"

#include <QByteArrayView>
#include <QString>

// One logcat line cut into fields, without copying: every field is a view into
// the line given to ParseLogLine, except `time`, which is assembled from two
// words and held in `timeBuffer`. Values are already cut to their field width
// (in characters, never inside a UTF-8 sequence) and trimmed as the store keeps them.
struct TParsedLine
{
    bool separator = false;        // line began with '-': only `text` is set
    QByteArrayView level;
    QByteArrayView time;           // points into timeBuffer
    QByteArrayView pid;
    QByteArrayView tag;
    QByteArrayView text;           // TABs NOT yet replaced; see textHasTab
    bool textHasTab = false;       // text holds a TAB that the store turns into two spaces
                                   // (never set for a separator, which is kept as printed)
    int pidNumber = 0;             // pid read as a decimal integer, 0 when not a number
    bool hasPid = true;            // false: the line printed no pid, there is nothing to look up
    char timeBuffer[80];
};

// Parses one line of `logcat -v time` output (UTF-8, already trimmed right).
// Returns false for an empty line, which makes no record. Never fails otherwise:
// a line that fits no pattern still yields fields. Pure function, any thread.
bool ParseLogLine(QByteArrayView line, TParsedLine& out);

// Parses one record of a log in `format` (UTF-8, trimmed right): one line,
// or for Long the header line, LF and the message lines joined by LF. Time
// and Brief lines go through ParseLogLine, so a `-v time` log gives exactly
// the records it always did. A line that does not fit its format makes a
// record with only `text` (and no pid to look up); a line that begins with
// "--------- " is a separator in every format. Returns false for an empty
// record. Pure function, any thread; Auto and Bugreport read as Time.
bool ParseLogRecord(LogFormat format, QByteArrayView record, TParsedLine& out);

// Whether `line` has the shape of a line of `format` (for Long: of its header
// line). Time means a time-stamped `L/tag(pid): ` line, Brief one without a
// time; Raw fits every line. For format detection; pure, any thread.
bool LineFitsFormat(LogFormat format, QByteArrayView line);
