#include "shell/glyphs.h"

#include <QDir>
#include <QFile>

// Resources compiled into a static library are registered only when
// something refers to them; Q_INIT_RESOURCE must run outside any namespace.
static void InitGlyphResource()
{
    Q_INIT_RESOURCE(glyphs);
}

void TGlyphs::InitResources()
{
    static const bool done = (InitGlyphResource(), true);
    Q_UNUSED(done);
}

QIcon TGlyphs::Icon(const QString& name)
{
    InitResources();
    const QString path = QStringLiteral(":/glyphs/%1.svg").arg(name);
    if (name.isEmpty() || !QFile::exists(path))
        return {};
    return QIcon(path);
}

QStringList TGlyphs::Names()
{
    InitResources();
    QStringList names;
    const QStringList files =
        QDir(QStringLiteral(":/glyphs")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        names << file.chopped(4);
    return names;
}
