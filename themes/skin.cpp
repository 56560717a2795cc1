#include "themes/skin.h"

TSkin BuiltInBlueSkin()
{
    TSkin skin;
    skin.name = QStringLiteral("Blue");
    skin.style = QStringLiteral("native");
    // The table keeps the window's palette; only the level colours are its own.
    skin.table.levels = {{u'D', QColor(0, 0, 170)},
                         {u'I', QColor(0, 154, 0)},
                         {u'W', QColor(255, 154, 0)},
                         {u'E', QColor(255, 0, 0)}};
    return skin;
}
