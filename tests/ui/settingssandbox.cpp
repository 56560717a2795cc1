// Linked into every window test: the main window loads and saves the user's
// settings, and no test may touch the real ones or see another's. The user
// settings folder points below a plain file, where nothing can be created, so
// every window starts as on a first start and its save goes nowhere. Tests
// of the settings point it at a folder of their own (QSettings::setPath).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

void SandboxSettings()
{
    static QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("no-settings"));
    QFile file(blocker);
    file.open(QIODevice::WriteOnly);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker + QStringLiteral("/config"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(SandboxSettings)
