/*
 * Checks capture level letters against the fixed set VDIWEFS, with V as the default.
 */
#include "base/levelletter.h"

bool IsLevelLetter(const QString& text)
{
    return text.size() == 1 && QStringLiteral("VDIWEFS").contains(text[0]);
}

QString ValidLevelLetter(const QString& text)
{
    return IsLevelLetter(text) ? text : QStringLiteral("V");
}
