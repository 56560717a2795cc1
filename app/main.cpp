#include "app/application.h"
#include "app/mainform.h"
#include "shell/appfont.h"
#include "shell/shownprobe.h"
#include "shell/trace.h"

#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

namespace {

// Prints the help or the error of a bad command line; returns the exit status.
int ReportArguments(const TApplication::TStartArguments& start)
{
    const QString text = start.error.isEmpty()
                             ? TApplication::HelpText()
                             : start.error + QStringLiteral("\n\n") + TApplication::HelpText();
#ifdef Q_OS_WIN
    // A window program has no console to print to.
    if (start.error.isEmpty())
        QMessageBox::information(nullptr, QStringLiteral("Tessaview"), text);
    else
        QMessageBox::warning(nullptr, QStringLiteral("Tessaview"), text);
#else
    std::fputs(text.toLocal8Bit().constData(), start.error.isEmpty() ? stdout : stderr);
#endif
    return start.error.isEmpty() ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[])
{
#ifndef Q_OS_WIN
    // --help needs no display: it is answered before the window system is asked for.
    {
        QStringList raw;
        for (int i = 0; i < argc; ++i)
            raw.append(QString::fromLocal8Bit(argv[i]));
        const TApplication::TStartArguments early = TApplication::ParseArguments(raw);
        if (early.help || !early.error.isEmpty())
            return ReportArguments(early);
    }
#endif
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Tessaview"));
    TApplication::setOrganizationName(QStringLiteral("Tessaview"));
    TApplication::setApplicationVersion(QStringLiteral(TESSAVIEW_VERSION));
    TTrace::SetEnabled(false);
    // Menus, dialogs and notices share the designed face with the window.
    TApplication::setFont(AppFont(12));

    const TApplication::TStartArguments start = TApplication::ParseArguments(TApplication::arguments());
    if (start.help || !start.error.isEmpty())
        return ReportArguments(start);

    TMainForm form;
    if (!start.serial.isEmpty())
        form.SelectDeviceAtStart(start.serial);
    form.show();
    TShownProbe::WatchIfAsked(&form);
    // `tessaview FILE` loads FILE as "열기" would, once the window is up.
    if (!start.file.isEmpty())
        form.OpenFileAtStart(QFileInfo(start.file).absoluteFilePath());
    return app.exec();
}
