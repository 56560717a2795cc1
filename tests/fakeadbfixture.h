#pragma once

// The scripted stand-in for the debug bridge (tests/fakeadb/README.md): where
// ctest put it, and a scratch folder for the scenario, argument log and pid
// files a test hands it.

#include "adb/adbcommand.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>

class TFakeBridge
{
public:
    static constexpr char Missing[] =
        "TESSAVIEW_FAKEADB_DIR must name the folder of the fake bridge (set by ctest)";

    // The folder holding the fake, as ctest passes it.
    static QString Folder() { return qEnvironmentVariable("TESSAVIEW_FAKEADB_DIR"); }
    // The folder as the configured bridge folder holds it: separator at the end.
    static QString AdbPath() { return Folder() + QDir::separator(); }
    static QString Program() { return QDir(Folder()).filePath(AdbCommands::ProgramFileName()); }
    static bool Present() { return QFileInfo(Program()).isExecutable(); }

    bool IsValid() const { return m_dir.isValid(); }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }
    QString ScenarioPath() const { return FilePath(QStringLiteral("scenario.txt")); }
    QString ArgLogPath() const { return FilePath(QStringLiteral("args.log")); }
    QString PidPath() const { return FilePath(QStringLiteral("pid")); }

    // Writes the scenario file only: for a child started with its own environment.
    bool WriteScenario(const QByteArray& text) const { return WriteFile(ScenarioPath(), text); }
    // Writes the scenario and points the fake at it (children inherit the environment).
    bool SetScenario(const QByteArray& text) const { return UseScenarioFile(ScenarioPath(), text); }
    static bool UseScenarioFile(const QString& path, const QByteArray& text)
    {
        if (!WriteFile(path, text))
            return false;
        qputenv("TESSAVIEW_FAKEADB_SCENARIO", QFile::encodeName(path));
        return true;
    }

    // Every run from now on appends its argument list to ArgLogPath().
    void LogArguments() const { qputenv("TESSAVIEW_FAKEADB_ARGLOG", QFile::encodeName(ArgLogPath())); }
    static void StopLoggingArguments() { qunsetenv("TESSAVIEW_FAKEADB_ARGLOG"); }
    void ClearArgLog() const { QFile::remove(ArgLogPath()); }

    // One compact JSON array per run, oldest first; none when nothing ran.
    QList<QByteArray> ArgLogLines() const { return ReadArgLog(ArgLogPath()); }
    int Runs() const { return int(ArgLogLines().size()); }
    static QList<QByteArray> ReadArgLog(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    // The process id a `pidfile` directive wrote; 0 when there is none.
    static qint64 ReadPid(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readAll().trimmed().toLongLong();
    }

private:
    static bool WriteFile(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    }

    QTemporaryDir m_dir;
};
