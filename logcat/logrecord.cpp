#include "logcat/logrecord.h"

const char* LogFieldName(TLogField field)
{
    switch (field) {
    case TLogField::RecId: return "recid";
    case TLogField::Level: return "level";
    case TLogField::Time: return "time";
    case TLogField::Pid: return "pid";
    case TLogField::App: return "app";
    case TLogField::Tag: return "tag";
    case TLogField::Text: return "text";
    }
    return "";
}
