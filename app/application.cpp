/*
 * Application object that catches exceptions escaping event delivery and sends them, together with
 * errors reaching the error-report hook it installs, to one replaceable reporter; by default this
 * is a critical message box. It also parses the command line and supplies the help text.
 */
#include "app/application.h"

#include "shell/errorreport.h"

#include <QMessageBox>
#include <QScopedValueRollback>

#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv), m_reporter(&DefaultReporter)
{
    SetErrorReportHook([this](const QString& message) { ReportError(message); });
}

TApplication::~TApplication()
{
    // The hook is cleared, so it cannot call into an application that is being destroyed.
    SetErrorReportHook({});
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportError(QString::fromUtf8(error.what()));
    } catch (...) {
        ReportError(UnknownErrorText());
    }
    // An event whose handler threw counts as not handled.
    return false;
}

TApplication::TStartArguments TApplication::ParseArguments(const QStringList& arguments)
{
    TStartArguments start;
    // Index 0, the program path, is skipped. Example: ["app", "-x", "a.log", "--", "b.log"]
    // ignores -x, takes a.log as the file and stops at "--", leaving b.log unused.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            if (start.file.isEmpty())
                start.file = arguments.value(i + 1);
            break;
        }
        if (argument == QLatin1String("-s") || argument == QLatin1String("--serial")) {
            // A -s without a value stops parsing at once with the error set.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                start.error = QStringLiteral("%1 needs a device serial").arg(argument);
                return start;
            }
            start.serial = arguments.at(++i);
            continue;
        }
        if (argument.startsWith(QLatin1String("--serial="))) {
            start.serial = argument.mid(9);
            // An empty --serial= only sets the error; parsing goes on, and the error stays.
            if (start.serial.isEmpty())
                start.error = QStringLiteral("--serial needs a device serial");
            continue;
        }
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            start.help = true;
            continue;
        }
        // Unknown options are skipped silently; a lone "-" counts as a file name.
        if (argument.size() > 1 && argument.startsWith(QLatin1Char('-')))
            continue;
        if (start.file.isEmpty())
            start.file = argument;
    }
    return start;
}

QString TApplication::HelpText()
{
    return QStringLiteral("Usage: tessaview [-s SERIAL] [FILE]\n"
                          "\n"
                          "Captures, filters and saves an Android device's log through adb.\n"
                          "\n"
                          "  FILE                  open this log file at start\n"
                          "  -s, --serial SERIAL   select this device as soon as adb lists it\n"
                          "                        (as adb -s does); with FILE both apply\n"
                          "  -h, --help            show this help and exit\n");
}

TApplication::TErrorReporter TApplication::SetErrorReporter(TErrorReporter reporter)
{
    TErrorReporter previous = std::move(m_reporter);
    // A null reporter restores the default; the previous one is returned so a caller can put it
    // back.
    m_reporter = reporter ? std::move(reporter) : TErrorReporter(&DefaultReporter);
    return previous;
}

void TApplication::ReportError(const QString& message)
{
    // An error raised while a report is shown, for example from events delivered during the
    // message box, is only logged; the rollback clears the flag even if the reporter throws.
    if (m_reporting) {
        qWarning("Error while an error report is shown: %s", qUtf8Printable(message));
        return;
    }
    QScopedValueRollback<bool> guard(m_reporting, true);
    try {
        m_reporter(message);
    } catch (...) {
        // A failing report must not turn into a second escaped error.
        qWarning("Error report failed: %s", qUtf8Printable(message));
    }
}

void TApplication::DefaultReporter(const QString& message)
{
    QMessageBox::critical(activeWindow(), QStringLiteral("Tessaview"), message);
}
