/*
 * Turns a LogField into its lower-case name, with one case for each enumerator.
 */
#include "logcat/logrecord.h"

const char* LogFieldName(LogField field)
{
    switch (field) {
    case LogField::RecId: return "recid";
    case LogField::Level: return "level";
    case LogField::Time: return "time";
    case LogField::Pid: return "pid";
    case LogField::App: return "app";
    case LogField::Tag: return "tag";
    case LogField::Text: return "text";
    }
    // Only a value outside the seven enumerators, such as a cast integer, reaches here and gets an
    // empty name.
    return "";
}
