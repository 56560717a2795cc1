#pragma once

#include "logcat/logfileloader.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ILogFilesHost;
class IWaitCursor;
class QAction;
class QFileDialog;
class QWidget;
class TLoadProgressForm;
class TLogTable;
class TRecordStore;

// Log files: "저장" writes the rows the table shows, in its order, as logcat
// `-v time` text; "열기" loads such a file, or a log in any other `logcat -v`
// format (detected), in place of a capture. Both choose
// their file with the one dialog `dlgSaveText`: opening offers the file chosen
// last, saving the name ProposedSaveName gives (never the opened log), and a
// save onto an existing file asks first. A file is also loaded when it is
// dropped on the table or the window, and when the program is started with it
// (LoadFile).
//
// Loading reads on a worker thread and appends on the main thread in short
// slices (TLogFileLoader) while a notice shows how far it is and offers
// "취소"; the table's update bracket stays open until the load ends, so the
// rows appear at once at the end, with the focus on the last row.
//
// Main thread only. The store, the table and the host are not owned and must
// outlive this object; Shutdown() (or the destructor) cancels a running load.
class TLogFiles : public QObject
{
    Q_OBJECT
public:
    TLogFiles(TRecordStore* store, TLogTable* table, ILogFilesHost* host, QObject* parent = nullptr);
    ~TLogFiles() override;

    QAction* actLoadTableView = nullptr;
    QAction* actSaveTableView = nullptr;

    void actLoadTableViewExecute();
    void actSaveTableViewExecute();

    // Loads `path` as "열기" does once its dialog has given a file: stops a
    // capture, drops the name table, and replaces the store's records.
    void LoadFile(const QString& path);
    // Accepts a dropped file on `widget`, which then loads it.
    void AcceptFileDrops(QWidget* widget);

    bool IsLoading() const { return m_loader->IsRunning(); }
    TLogFileLoader* Loader() const { return m_loader; }
    // The progress notice while a load runs, else null.
    TLoadProgressForm* ProgressForm() const;
    // The file chosen last by either command, or loaded last.
    QString LastFile() const { return m_lastFile; }

    void Shutdown();

    // Runs dlgSaveText, set up for the command, and gives the chosen file or
    // an empty text when cancelled. The default runs it modally (tests and
    // scripted runs put their own answer here).
    using TDialogRunner = std::function<QString(QFileDialog& dialog)>;
    void SetDialogRunner(TDialogRunner runner) { m_runDialog = std::move(runner); }

Q_SIGNALS:
    // A save ended: written, or not (cancelled, nothing to save, failed).
    void SaveEnded(bool written);
    // A file began to replace the table's records.
    void LoadStarted(const QString& path);
    void LoadEnded(LoadOutcome outcome);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows dlgSaveText for saving or for opening; empty when cancelled.
    QString ChooseFile(bool forSaving);
    void PrepareLoad();
    void StartLoad(const QString& path);
    void LoaderProgress(int percent);
    void LoaderFinished(LoadOutcome outcome, const QString& error);
    // The opened file changed under the store: one notice, the rows stay.
    void OpenedFileChanged(const QString& path);
    void EndLoadBracket();
    void CloseProgress();
    static QString DroppedFile(const QEvent* event);

    TRecordStore* m_store;
    TLogTable* m_table;
    ILogFilesHost* m_host;
    TLogFileLoader* m_loader;
    QPointer<QFileDialog> dlgSaveText;
    QPointer<TLoadProgressForm> m_progress;
    QString m_lastFile;
    QString m_openedFile; // the file given for loading last
    QString m_lastSaved;  // the file written last
    TDialogRunner m_runDialog;
};
