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

    // What the command line asks for at start.
    struct TStartArguments
    {
        QString file;   // a log file to open; "" for none
        QString serial; // `-s SERIAL`, `--serial SERIAL`, `--serial=SERIAL`: the device to select
        bool help = false;
        QString error; // an option that lacks its value
    };
    // Reads the program's arguments (the program name first, Qt's own options
    // already taken out). The file is the first argument that is not an
    // option, or the one after "--"; options it does not know are skipped.
    static TStartArguments ParseArguments(const QStringList& arguments);
    static QString FileArgument(const QStringList& arguments) { return ParseArguments(arguments).file; }
    // The text of --help.
    static QString HelpText();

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
