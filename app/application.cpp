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
    return false;
}

QString TApplication::FileArgument(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            return arguments.value(i + 1);
        if (argument.size() > 1 && argument.startsWith(QLatin1Char('-')))
            continue;
        return argument;
    }
    return QString();
}

TApplication::TErrorReporter TApplication::SetErrorReporter(TErrorReporter reporter)
{
    TErrorReporter previous = std::move(m_reporter);
    m_reporter = reporter ? std::move(reporter) : TErrorReporter(&DefaultReporter);
    return previous;
}

void TApplication::ReportError(const QString& message)
{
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
