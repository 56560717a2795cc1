#include "shell/appfont.h"
#include "app/application.h"
#include "app/mainform.h"
#include "shell/trace.h"

#include <QFileInfo>

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Tessaview"));
    TApplication::setOrganizationName(QStringLiteral("Tessaview"));
    TApplication::setApplicationVersion(QStringLiteral(TESSAVIEW_VERSION));
    TTrace::SetEnabled(false);
    // Menus, dialogs and notices share the designed face with the window.
    TApplication::setFont(AppFont(12));

    TMainForm form;
    form.show();
    // `tessaview FILE` loads FILE as "열기" would, once the window is up.
    if (const QString file = TApplication::FileArgument(TApplication::arguments()); !file.isEmpty())
        form.OpenFileAtStart(QFileInfo(file).absoluteFilePath());
    return app.exec();
}
