#include "tools/ui/webenginemodule.h"

#include "tools/ui/webview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace {

constexpr const char* PluginDirVariable = "TESSAVIEW_PLUGIN_DIR";

QtMessageHandler PreviousHandler = nullptr;

// Qt WebEngine, loaded after the application object, warns that GL context
// sharing should have been set up before it. The module renders in software
// instead (tools/ui/webengine), so the advice does not apply: it would only
// send a reader of the log the wrong way.
void QuietLateStartWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin")))
        return;
    PreviousHandler(type, context, message);
}

} // namespace

QString TWebEngineModule::FileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("tessaview_webengine.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("tessaview_webengine.dylib");
#else
    return QStringLiteral("tessaview_webengine.so");
#endif
}

QStringList TWebEngineModule::SearchFolders()
{
    const QString custom = qEnvironmentVariable(PluginDirVariable);
    if (!custom.isEmpty())
        return {custom};
    return {QCoreApplication::applicationDirPath()};
}

TWebEngineModule::TResult TWebEngineModule::Load()
{
    return LoadFrom(SearchFolders());
}

TWebEngineModule::TResult TWebEngineModule::LoadFrom(const QStringList& folders)
{
    TResult result;
    QString path;
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(FileName()));
        if (file.isFile()) {
            path = file.absoluteFilePath();
            break;
        }
    }
    if (path.isEmpty()) {
        result.error = QStringLiteral("%1 파일이 없습니다 (%2).")
                           .arg(FileName(), QDir::toNativeSeparators(folders.join(QStringLiteral(", "))));
        return result;
    }
    // A loaded plugin stays in memory until exit unless unload() is called,
    // which nothing does: the engine cannot be taken down and started again.
    QPluginLoader loader(path);
    PreviousHandler = qInstallMessageHandler(&QuietLateStartWarning);
    QObject* instance = loader.instance();
    qInstallMessageHandler(PreviousHandler);
    result.engine = qobject_cast<IWebEngine*>(instance);
    if (!result.engine)
        result.error =
            instance
                ? QStringLiteral("%1 파일은 브라우저 모듈이 아닙니다.").arg(QDir::toNativeSeparators(path))
                : loader.errorString();
    return result;
}
