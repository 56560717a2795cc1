/*
 * Chooses the program's font family once from a preference list and builds fonts of that family at
 * a given pixel size.
 */
#include "shell/appfont.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace {

QString ChooseFamily()
{
    // Tried in order, and the first installed family wins; the application's default family is the
    // fallback.
    static const char* const preferred[] = {"돋움체", "NanumGothicCoding", "NanumGothic"};
    for (const char* family : preferred) {
        const QString name = QString::fromUtf8(family);
        if (QFontDatabase::hasFamily(name))
            return name;
    }
    return QGuiApplication::font().family();
}

} // namespace

QString AppFontFamily()
{
    // A function-local static, so ChooseFamily runs only on the first call and fonts installed
    // later do not change the choice.
    static const QString family = ChooseFamily();
    return family;
}

QFont AppFont(int pixelSize)
{
    QFont font(AppFontFamily());
    font.setPixelSize(pixelSize);
    return font;
}
