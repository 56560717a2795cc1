#pragma once

#include <QString>

// The seven fields of a log record, in their order. Column indexes of the
// table model follow this order.
enum class LogField : int
{
    RecId = 0,
    Level,
    Time,
    Pid,
    App,
    Tag,
    Text,
};
constexpr int LogFieldCount = 7;

// Lower-case field names as the table, the filters and the file writer use them.
const char* LogFieldName(LogField field);

// Cuts applied when a value is stored, in characters.
namespace LogFieldCut {
constexpr int Level = 1;
constexpr int Time = 18;
constexpr int Pid = 8;
constexpr int App = 128;
constexpr int Tag = 64;
} // namespace LogFieldCut

// Index of a record in the store (0-based, in append order, shifts when rows
// are deleted). Distinct from a view row, which is a position after filtering.
struct TRecordIndex
{
    quint32 value = 0;
    friend bool operator==(TRecordIndex a, TRecordIndex b) { return a.value == b.value; }
    friend auto operator<=>(TRecordIndex a, TRecordIndex b) { return a.value <=> b.value; }
};

// A record materialised as strings, for code that wants all fields at once
// (file writer, command-line output, tests). Views read single fields instead.
struct TLogRecord
{
    quint32 recid = 0;
    QString level;
    QString time;
    QString pid;
    QString app;
    QString tag;
    QString text;
};
