#pragma once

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
    char timeBuffer[80];
};

// Parses one line of `logcat -v time` output (UTF-8, already trimmed right).
// Returns false for an empty line, which makes no record. Never fails otherwise:
// a line that fits no pattern still yields fields. Pure function, any thread.
bool ParseLogLine(QByteArrayView line, TParsedLine& out);
