#pragma once

#include <QApplication>

#include <functional>

// The program's application object. An exception that escapes an event
// handler, or a slot that an event handler's signal runs directly, is caught in
// notify(), reported, and the program goes on. Queued slots arrive as events and
// are covered too. Main thread only.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    using TErrorReporter = std::function<void(const QString& message)>;

    // Installs itself as the error-report hook (shell/errorreport.h).
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The log file to open at start, from the program's arguments (the
    // program name first, Qt's own options already taken out): the first
    // argument that is not an option, or the one after "--"; empty for none.
    static QString FileArgument(const QStringList& arguments);

    // Replaces how an escaped error is shown; the default is a critical message
    // box over the active window titled "Tessaview". An empty function restores
    // the default. Returns the previous reporter.
    TErrorReporter SetErrorReporter(TErrorReporter reporter);

    // Shows one escaped error. While a report is on screen, a further error
    // (raised by an event that the report's own loop delivers) goes to the
    // warning log instead, so reports never pile up.
    void ReportError(const QString& message);

private:
    static void DefaultReporter(const QString& message);

    TErrorReporter m_reporter;
    bool m_reporting = false;
};
