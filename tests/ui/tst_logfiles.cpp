/*
 * Tests the feature that saves the table's shown rows to a file and loads a log file into the
 * record store, run against a real TRecordStore, TLogTable and TLogFiles with stub hosts. Each
 * test gets new objects from init, and cleanup tears them down. File dialogs never reach the user:
 * each test installs a runner through SetDialogRunner, and that runner returns the chosen path or
 * an empty string to cancel. Question boxes are answered by a polling timer, and the error report
 * is caught through its hook. A few tests drive the whole main window against a fake bridge
 * instead of the stubs.
 */
#include "app/application.h"
#include "app/mainform.h"
#include "logcat/filterexpression.h"
#include "logcat/logfile.h"
#include "logcat/recordstore.h"
#include "logcat/ui/capture.h"
#include "logcat/ui/loadprogressform.h"
#include "logcat/ui/logfiles.h"
#include "logcat/ui/logfileshost.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtablehost.h"
#include "logcat/ui/logtablemodel.h"
#include "logcat/ui/logtableview.h"
#include "shell/command.h"
#include "shell/errorreport.h"
#include "mainformfixture.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <QAbstractItemView>
#include <QCompleter>

#include <functional>

// Lets the LoadEnded argument be read back out of a QSignalSpy with
// QVariant::value<LoadOutcome>().
Q_DECLARE_METATYPE(LoadOutcome)

namespace {

// The table's host never reports a form being created or a capture running, and offers no edit
// view, so the table behaves as if it stood alone.
class TableHost : public ILogTableHost
{
public:
    bool FormCreating() const override { return false; }
    bool IsCapturing() const override { return false; }
    void ShowDataWindow() override {}
    ITextTarget* ActiveEditView() override { return nullptr; }
};

// Records what the files feature asks of the window, so tests can count capture stops and app-list
// drops, read alerts as "caption|text" strings and check the dialog size it is told to remember.
class FilesHost : public ILogFilesHost
{
public:
    // Counted because every load attempt must stop a capture first; loadCancelledAtDialog expects
    // the count to be 1 even when the dialog is cancelled.
    void StopCaptureForLoad() override { ++stops; }
    void DropAppList() override { ++drops; }
    QWidget* DialogParent() override { return &window; }
    void ShowAlert(const QString& caption, const QString& text) override { alerts << caption + QLatin1Char('|') + text; }
    // Starts as a default, invalid QSize until the feature stores one; dialogSizeAndCompletionList
    // relies on that first state.
    QSize FileDialogSize() const override { return dialogSize; }
    void SetFileDialogSize(QSize size) override { dialogSize = size; }

    // The parent for the feature's dialogs and boxes; dialogSizeAndCompletionList shows it so they
    // have an exposed parent.
    QWidget window;
    QSize dialogSize;
    int stops = 0;
    int drops = 0;
    QStringList alerts;
};

// Answers dlgSaveText in place of the user: `answer` gets the dialog as the
// command set it up and returns the file to choose, or an empty text to cancel.
class DialogAnswer
{
public:
    // The installed lambda captures this, so the DialogAnswer has to outlive each trigger that
    // shows a dialog; tests scope it in blocks or install a fresh one before the next dialog.
    DialogAnswer(TLogFiles* files, std::function<QString(QFileDialog*)> answer)
    {
        files->SetDialogRunner([this, answer](QFileDialog& dialog) {
            // Counts offers, so a test can tell a dialog cancelled by the user (1) from no dialog
            // at all (0).
            ++shown;
            return answer(&dialog);
        });
    }
    int shown = 0;
};

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A placeholder on failure means a missing file can never match an expected empty result;
    // saveWritesShownRowsInOrder compares against an empty QByteArray.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ManyLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "01-15 13:45:07.123 I/Tag(  " + QByteArray::number(1000 + i % 50) + "): line " +
                QByteArray::number(i) + "\r\n";
    return text;
}

// Answers the question boxes that come up, one answer per box: Enter as
// the user presses it, or a click on 예. Keeps each box's text and default button.
class QuestionAnswers : public QObject
{
public:
    enum Answer
    {
        Enter,
        Yes,
    };
    // Polls every 20 ms. The timer also fires inside the event loop of a modal box opened during a
    // trigger, which is how it reaches boxes shown while the calling test is blocked.
    explicit QuestionAnswers(QList<Answer> answers) : m_answers(std::move(answers))
    {
        connect(&m_poll, &QTimer::timeout, this, &QuestionAnswers::Poll);
        m_poll.start(20);
    }
    QStringList texts;
    QStringList defaults;

private:
    // Answers only a visible box that has not been answered yet. When the answers run out, every
    // further box gets Enter, which picks whatever its default button is.
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_answered || !box->isVisible())
            return;
        m_answered = box;
        texts << box->text();
        defaults << (box->defaultButton() ? box->defaultButton()->text() : QString());
        // takeFirst uses up one answer per box, so {Yes} answers only the first box.
        if (!m_answers.isEmpty() && m_answers.takeFirst() == Yes)
            box->button(QMessageBox::Yes)->click();
        else
            QTest::keyClick(box, Qt::Key_Return);
    }

    QList<Answer> m_answers;
    // A QPointer turns null when the answered box is deleted, so a new box created at the same
    // address is not taken for the old one.
    QPointer<QMessageBox> m_answered;
    QTimer m_poll;
};

// Catches what would go to the error report.
struct ErrorCatcher
{
    ErrorCatcher()
    {
        // Keeps the hook that was set before and restores it in the destructor, so catchers can
        // nest and each test leaves error reporting as it found it.
        m_previous = SetErrorReportHook([this](const QString& message) { messages << message; });
    }
    ~ErrorCatcher() { SetErrorReportHook(m_previous); }
    QStringList messages;

private:
    TErrorReportHook m_previous;
};

} // namespace

class TstLogFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void saveWritesShownRowsInOrder();
    void saveWithNothingShown();
    void saveCancelled();
    void saveFailsOnFullDisk();
    void replacingAsksWithNoAsDefault();
    void saveNeverOffersTheOpenedLog();
    void loadReplacesRecords();
    void loadReadsThreadTime();
    void loadCancelledAtDialog();
    void loadCancelledMidway();
    void loadMissingFileKeepsStore();
    void changedFileNoticedOnce();
    void dropLoadsFile();
    void fileArgument_data();
    void fileArgument();
    void mainWindowOpensFileAtStart();
    void loadAndCaptureNeverMix();
    void dialogSizeAndCompletionList();

private:
    void Fill(const QList<QByteArray>& lines);

    // Held by pointer so init builds a fresh set for every test and cleanup can choose the order
    // of destruction.
    std::unique_ptr<TRecordStore> m_store;
    std::unique_ptr<TableHost> m_tableHost;
    std::unique_ptr<FilesHost> m_host;
    std::unique_ptr<TLogTable> m_table;
    std::unique_ptr<TLogFiles> m_files;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The store gets its field list before the table and the files feature are built on top of it.
// Each test gets its own temporary folder.
void TstLogFiles::init()
{
    m_store = std::make_unique<TRecordStore>();
    m_store->CreateFieldList();
    m_tableHost = std::make_unique<TableHost>();
    m_host = std::make_unique<FilesHost>();
    m_table = std::make_unique<TLogTable>(m_store.get(), m_tableHost.get());
    m_files = std::make_unique<TLogFiles>(m_store.get(), m_table.get(), m_host.get());
    m_dir = std::make_unique<QTemporaryDir>();
}

void TstLogFiles::cleanup()
{
    // Reverse order of dependency: the files feature holds the store, the table and the host, and
    // the table holds the store and its host. The folder goes last, after everything that might
    // still refer to its files.
    m_files.reset();
    m_table.reset();
    m_host.reset();
    m_tableHost.reset();
    m_store.reset();
    m_dir.reset();
}

// All lines go in as one TLogLines batch, the same way a single arrival of log text is appended.
void TstLogFiles::Fill(const QList<QByteArray>& lines)
{
    TLogLines batch;
    for (const QByteArray& line : lines)
        batch.Append(line);
    m_store->AppendLines(batch);
}

void TstLogFiles::saveWritesShownRowsInOrder()
{
    // The separator row has no tag, so the descending tag sort puts it last. Zeta, Mid and Alpha
    // come out in that order, and pids such as "(  1)" are written back as "(1)".
    Fill({"--------- beginning of main", "01-15 10:00:00.001 I/Zeta(  1): z", "01-15 10:00:00.002 E/Alpha(  2): a",
          "01-15 10:00:00.003 D/Mid( 3): m"});
    m_table->SetSort({LogField::Tag, true});
    const QString path = m_dir->filePath(QStringLiteral("saved.log"));
    QSignalSpy ended(m_files.get(), &TLogFiles::SaveEnded);
    {
        // Cancels unless the dialog is in save mode and told not to confirm overwriting. Replacing
        // must be asked by the feature's own question, as the second half of this test shows.
        DialogAnswer answer(m_files.get(), [&](QFileDialog* dialog) {
            // A save-style dialog that asks nothing before replacing a file.
            if (dialog->acceptMode() != QFileDialog::AcceptSave ||
                !dialog->testOption(QFileDialog::DontConfirmOverwrite))
                return QString();
            return path;
        });
        // Triggering runs the whole save synchronously: SaveEnded has already been emitted once
        // trigger returns.
        m_files->actSaveTableView->trigger();
    }
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().at(0).toBool(), true);
    // In tag order, descending; the separator row, last now, is still written as logcat writes it.
    QCOMPARE(ReadAll(path), QByteArray("01-15 10:00:00.001 I/Zeta(1): z\r\n"
                                       "01-15 10:00:00.003 D/Mid(3): m\r\n"
                                       "01-15 10:00:00.002 E/Alpha(2): a\r\n"
                                       "--------- beginning of main\r\n"));
    QCOMPARE(m_host->alerts,
             QStringList{QStringLiteral("데이터 저장|") + QDir::toNativeSeparators(path) +
                         QStringLiteral(" 데이터 저장이 완료 되었습니다.")});
    QVERIFY(m_table->View()->updatesEnabled());
    QCOMPARE(m_files->LastFile(), path);

    // Criteria that hide every row: an empty file, and still a completion.
    TFilterCriteria none;
    // These criteria live on the table, not on the store's filter, so unlike saveWithNothingShown
    // the dialog is still offered and an empty file is written with a completion alert.
    none.active = true;
    none.AddItem(TFilterItem{LogField::Tag, FilterOperator::Equal, QStringLiteral("nothing"), {}, {}});
    m_table->SetCriteria(none);
    QCOMPARE(m_table->Model()->rowCount(), 0);
    // Cancels unless the dialog preselects the file saved last. A cancel would leave the earlier
    // contents in place, and the empty-file check would then fail.
    DialogAnswer again(m_files.get(), [&](QFileDialog* dialog) {
        // The file saved last is offered again.
        return dialog->selectedFiles().value(0) == path ? path : QString();
    });
    // The path already exists, so the replace question comes up; Yes lets the empty save through,
    // and the second completion alert makes the count 2.
    QuestionAnswers replace({QuestionAnswers::Yes});
    m_files->actSaveTableView->trigger();
    QCOMPARE(again.shown, 1);
    QCOMPARE(replace.texts, QStringList{QStringLiteral("saved.log 파일이 이미 있습니다. 바꾸시겠습니까?")});
    QCOMPARE(ReadAll(path), QByteArray());
    QCOMPARE(m_host->alerts.size(), 2);
}

// Here the store's own text filter hides everything: no dialog is shown at all (shown == 0), and
// only the "nothing to save" alert is raised.
void TstLogFiles::saveWithNothingShown()
{
    Fill({"01-15 10:00:00.001 I/Tag(1): hello"});
    m_store->SetFilterCaseInsensitive(true);
    m_store->SetFilterExpression(TextFilterExpression(QStringLiteral("absent")));
    m_store->SetFiltered(true);
    DialogAnswer answer(m_files.get(), [](QFileDialog*) { return QString(); });
    m_files->actSaveTableView->trigger();
    QCOMPARE(answer.shown, 0);
    QCOMPARE(m_host->alerts, QStringList{QStringLiteral("데이터 저장|저장할 테이터가 없습니다.")});
}

// A cancel at the dialog ends the save with false, creates no file and raises no alert, and the
// view's updates stay enabled.
void TstLogFiles::saveCancelled()
{
    Fill({"01-15 10:00:00.001 I/Tag(1): hello"});
    const QString path = m_dir->filePath(QStringLiteral("never.log"));
    DialogAnswer answer(m_files.get(), [](QFileDialog*) { return QString(); });
    QSignalSpy ended(m_files.get(), &TLogFiles::SaveEnded);
    m_files->actSaveTableView->trigger();
    QCOMPARE(answer.shown, 1);
    QCOMPARE(ended.first().at(0).toBool(), false);
    QVERIFY(!QFile::exists(path));
    QVERIFY(m_host->alerts.isEmpty());
    QVERIFY(m_table->View()->updatesEnabled());
}

// A full disk: the error is reported with the system's message, the file
// that was there stays, and no completion is shown.
void TstLogFiles::saveFailsOnFullDisk()
{
    const QString mountPoint = m_dir->filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mountPoint));
    // Mounting a tmpfs needs privileges; without them the test skips instead of failing.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=64k"), QStringLiteral("tmpfs"), mountPoint}) != 0)
        QSKIP("cannot mount a tmpfs here; the core test's failing device covers the write error");
    // The guard unmounts on every exit, including the early return of a failed QVERIFY.
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });
    const QString path = mountPoint + QStringLiteral("/device.log");
    // The target already holds known bytes, and the test requires the failed save to leave them
    // unchanged.
    QVERIFY(WriteAll(path, "the original\r\n"));
    TLogLines lines;
    // ManyLines ends lines with CRLF; splitting at '\n' and trimming drops the '\r'. 5000 saved
    // lines of about 40 bytes each, roughly 200 KB, are far more than the 64 KiB mount can hold.
    for (const QByteArray& line : ManyLines(5000).split('\n'))
        lines.Append(line.trimmed());
    m_store->AppendLines(lines);

    ErrorCatcher errors;
    QSignalSpy ended(m_files.get(), &TLogFiles::SaveEnded);
    {
        DialogAnswer answer(m_files.get(), [&](QFileDialog*) { return path; });
        // The file exists, so the replace question appears; Yes makes the write go ahead and hit
        // the full disk.
        QuestionAnswers replace({QuestionAnswers::Yes});
        m_files->actSaveTableView->trigger();
        QCOMPARE(answer.shown, 1);
    }
    QCOMPARE(ended.first().at(0).toBool(), false);
    QCOMPARE(errors.messages.size(), 1);
    QVERIFY2(errors.messages.first().startsWith(QDir::toNativeSeparators(path)), qPrintable(errors.messages.first()));
    QVERIFY(m_host->alerts.isEmpty());
    QCOMPARE(ReadAll(path), QByteArray("the original\r\n"));
    QVERIFY(m_table->View()->updatesEnabled());
}

// The user's keys at the real dialog and question: Enter, Enter. The file that
// was there stays byte for byte, and the dialog comes back with the name kept.
void TstLogFiles::replacingAsksWithNoAsDefault()
{
    Fill({"01-15 10:00:00.001 I/Tag(1): first"});
    const QString path = m_dir->filePath(QStringLiteral("victim.log"));
    {
        // The first save creates the file with one record; kept holds its exact bytes for the
        // comparisons that follow.
        DialogAnswer first(m_files.get(), [&](QFileDialog*) { return path; });
        m_files->actSaveTableView->trigger();
    }
    const QByteArray kept = ReadAll(path);
    QCOMPARE(kept, QByteArray("01-15 10:00:00.001 I/Tag(1): first\r\n"));
    Fill({"01-15 10:00:00.002 I/Tag(1): second"});

    QStringList offered;
    m_files->SetDialogRunner([&](QFileDialog& dialog) {
        // A Qt-drawn dialog, so that QTest key clicks reach real widgets rather than a platform
        // dialog.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        offered << dialog.selectedFiles().value(0);
        // Enter the first time, Escape when the dialog comes back.
        const Qt::Key key = offered.size() == 1 ? Qt::Key_Return : Qt::Key_Escape;
        // Posted with a zero delay, so the key arrives once exec's event loop is running and the
        // dialog is on screen. It goes to the focused widget (the file name field), or to the
        // dialog itself.
        QTimer::singleShot(0, &dialog, [&dialog, key] {
            QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            QTest::keyClick(target, key);
        });
        // Accepted returns the chosen file; Escape or any reject returns an empty string, which
        // the feature treats as a cancel.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    });
    // Enter takes the question's default. The checks that follow require that default to be No,
    // that the dialog then comes back offering the same name, and that Escape there ends the save
    // with false.
    QuestionAnswers question({QuestionAnswers::Enter});
    QSignalSpy ended(m_files.get(), &TLogFiles::SaveEnded);
    m_files->actSaveTableView->trigger();
    QCOMPARE(question.texts, QStringList{QStringLiteral("victim.log 파일이 이미 있습니다. 바꾸시겠습니까?")});
    QCOMPARE(question.defaults, QStringList{QStringLiteral("아니요(&N)")});
    QCOMPARE(offered, (QStringList{path, path}));
    QCOMPARE(ended.first().at(0).toBool(), false);
    QCOMPARE(ReadAll(path), kept);
    // The only alert is the completion from the first save; the declined replace adds none.
    QCOMPARE(m_host->alerts.size(), 1);

    // 예 replaces it.
    DialogAnswer again(m_files.get(), [&](QFileDialog*) { return path; });
    QuestionAnswers yes({QuestionAnswers::Yes});
    m_files->actSaveTableView->trigger();
    QCOMPARE(yes.texts.size(), 1);
    // The store now holds both records, so the replaced file is the first line followed by the
    // second.
    QCOMPARE(ReadAll(path), kept + "01-15 10:00:00.002 I/Tag(1): second\r\n");
}

// Saving after opening a log offers a new name beside it, never the log itself.
void TstLogFiles::saveNeverOffersTheOpenedLog()
{
    const QString victim = m_dir->filePath(QStringLiteral("victim.log"));
    const QByteArray original = ManyLines(50);
    QVERIFY(WriteAll(victim, original));
    QSignalSpy loaded(m_files.get(), &TLogFiles::LoadEnded);
    // Clears the spy before each load so that the wait and first() refer to this load's LoadEnded
    // only.
    const auto load = [&](const QString& path) {
        loaded.clear();
        m_files->LoadFile(path);
        return loaded.wait(10000) && loaded.first().at(0).value<LoadOutcome>() == LoadOutcome::Done;
    };
    // What the dialog offers; `choose` is what the user then takes (empty: cancel).
    const auto offeredOnSave = [&](const QString& choose) {
        QString offered;
        DialogAnswer answer(m_files.get(), [&](QFileDialog* dialog) {
            offered = dialog->selectedFiles().value(0);
            return choose;
        });
        m_files->actSaveTableView->trigger();
        return offered;
    };
    QVERIFY(load(victim));
    // With victim.log opened, the offered name is the log's base name with "-saved" added, in the
    // same folder.
    QCOMPARE(offeredOnSave(QString()), m_dir->filePath(QStringLiteral("victim-saved.log")));

    const QString other = m_dir->filePath(QStringLiteral("other.log"));
    // offered is read before the choice is made, so it is still victim-saved.log; choosing
    // other.log makes other.log the name saved last.
    QCOMPARE(offeredOnSave(other), m_dir->filePath(QStringLiteral("victim-saved.log")));
    QVERIFY(QFile::exists(other));
    // The name saved last, as long as it is not the opened log.
    QCOMPARE(offeredOnSave(QString()), other);
    // Opening other.log makes it the opened log, so it is no longer offered and other-saved.log is
    // offered instead.
    QVERIFY(load(other));
    QCOMPARE(offeredOnSave(QString()), m_dir->filePath(QStringLiteral("other-saved.log")));
    // Opening offers the file chosen last.
    QString offeredOnOpen;
    DialogAnswer open(m_files.get(), [&](QFileDialog* dialog) {
        offeredOnOpen = dialog->selectedFiles().value(0);
        return QString();
    });
    m_files->actLoadTableView->trigger();
    QCOMPARE(offeredOnOpen, other);
    QCOMPARE(ReadAll(victim), original);
}

void TstLogFiles::loadReplacesRecords()
{
    Fill({"01-15 10:00:00.001 I/Old(1): before"});
    const QString path = m_dir->filePath(QStringLiteral("in.log"));
    // The blank line between the two records is skipped, and the second line ends in CRLF; the
    // file gives two records either way.
    QVERIFY(WriteAll(path, "01-15 13:45:07.123 D/ActivityManager(  345): Start proc\n\n"
                           "01-15 13:45:07.124 W/한글( 7): 한국어\r\n"));
    DialogAnswer answer(m_files.get(), [&](QFileDialog* dialog) {
        return dialog->acceptMode() == QFileDialog::AcceptOpen ? path : QString();
    });
    QSignalSpy ended(m_files.get(), &TLogFiles::LoadEnded);
    m_files->actLoadTableView->trigger();
    QCOMPARE(answer.shown, 1);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    QCOMPARE(ended.first().at(0).value<LoadOutcome>(), LoadOutcome::Done);
    // A real load stops capture and drops the app list exactly once each, before the records are
    // replaced.
    QCOMPARE(m_host->stops, 1);
    QCOMPARE(m_host->drops, 1);
    QCOMPARE(m_store->RecordCount(), 2);
    const TLogRecord second = m_store->Record(TRecordIndex{1});
    // Record ids start again from the file: the old "before" record is gone, and the second record
    // read gets id 2.
    QCOMPARE(second.recid, 2u);
    QCOMPARE(second.tag, QStringLiteral("한글"));
    QCOMPARE(second.text, QStringLiteral("한국어"));
    QVERIFY(second.app.isEmpty());
    QCOMPARE(m_table->Model()->rowCount(), 2);
    QVERIFY(!m_table->IsTableView_BeginUpdating());
    // After the load the current row is the last one, index 1 of 2.
    QCOMPARE(m_table->View()->currentIndex().row(), 1);
    QCOMPARE(m_host->alerts, QStringList{QStringLiteral("데이터 열기|") + QDir::toNativeSeparators(path) +
                                         QStringLiteral(" 데이터 열기가 완료 되었습니다.")});
    // A load this small leaves no progress form behind once it has ended.
    QVERIFY(!m_files->ProgressForm());
    QCOMPARE(m_files->LastFile(), path);
}

// A log saved by Android Studio (threadtime) opens with its fields in their
// columns, and saving it writes -v time lines.
void TstLogFiles::loadReadsThreadTime()
{
    const QString path = m_dir->filePath(QStringLiteral("studio.log"));
    // Threadtime lines carry pid and tid after the time and a level letter before "tag:". The tid
    // (2395) is dropped, and only the pid reaches its column.
    QVERIFY(WriteAll(path, "01-15 13:45:07.123  1702  2395 D WindowManager: focus changed\r\n"
                           "01-15 13:45:07.124  4321  4321 W 한글: 한국어\r\n"));
    QSignalSpy ended(m_files.get(), &TLogFiles::LoadEnded);
    {
        DialogAnswer answer(m_files.get(), [&](QFileDialog*) { return path; });
        m_files->actLoadTableView->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    }
    QCOMPARE(ended.first().at(0).value<LoadOutcome>(), LoadOutcome::Done);
    QCOMPARE(m_table->Model()->rowCount(), 2);
    const TLogRecord first = m_store->Record(TRecordIndex{0});
    QCOMPARE(first.time, QStringLiteral("01-15 13:45:07.123"));
    QCOMPARE(first.level, QStringLiteral("D"));
    QCOMPARE(first.pid, QStringLiteral("1702"));
    QCOMPARE(first.tag, QStringLiteral("WindowManager"));
    QCOMPARE(first.text, QStringLiteral("focus changed"));

    const QString saved = m_dir->filePath(QStringLiteral("saved.log"));
    {
        DialogAnswer answer(m_files.get(), [&](QFileDialog*) { return saved; });
        m_files->actSaveTableView->trigger();
    }
    // Saving always writes -v time form, "level/tag(pid): text", whatever form the file was loaded
    // from.
    QCOMPARE(ReadAll(saved), QByteArray("01-15 13:45:07.123 D/WindowManager(1702): focus changed\r\n"
                                        "01-15 13:45:07.124 W/한글(4321): 한국어\r\n"));
}

void TstLogFiles::loadCancelledAtDialog()
{
    Fill({"01-15 10:00:00.001 I/Old(1): one", "01-15 10:00:00.002 I/Old(1): two"});
    DialogAnswer answer(m_files.get(), [](QFileDialog*) { return QString(); });
    QSignalSpy ended(m_files.get(), &TLogFiles::LoadEnded);
    m_files->actLoadTableView->trigger();
    // The cancel at the dialog is reported synchronously, so no wait is needed before reading the
    // spy.
    QCOMPARE(ended.first().at(0).value<LoadOutcome>(), LoadOutcome::Cancelled);
    // The capture is stopped and the names dropped all the same; the records stay and show.
    QCOMPARE(m_host->stops, 1);
    QCOMPARE(m_host->drops, 1);
    QCOMPARE(m_store->RecordCount(), 2);
    QCOMPARE(m_table->Model()->rowCount(), 2);
    QVERIFY(!m_table->IsTableView_BeginUpdating());
    QVERIFY(m_host->alerts.isEmpty());
}

void TstLogFiles::loadCancelledMidway()
{
    const QString path = m_dir->filePath(QStringLiteral("big.log"));
    const int count = 400000;
    // About 18 MB of lines, large enough that the load is still running when its first progress
    // signal arrives.
    QVERIFY(WriteAll(path, ManyLines(count)));
    QSignalSpy ended(m_files.get(), &TLogFiles::LoadEnded);
    QSignalSpy progress(m_files->Loader(), &TLogFileLoader::ProgressChanged);
    m_files->LoadFile(path);
    // LoadFile returns at once with the load running: the progress form is up and saving is
    // disabled until the load ends.
    QVERIFY(m_files->IsLoading());
    QVERIFY(m_files->ProgressForm());
    QVERIFY(!m_files->actSaveTableView->isEnabled());
    QVERIFY(progress.wait(30000));
    // The notice shows how far the load is; its button cancels.
    QCOMPARE(m_files->ProgressForm()->Percent(), progress.last().at(0).toInt());
    // The cancel click emits LoadEnded synchronously; the rows read so far stay in the store,
    // shown, with the last one current.
    m_files->ProgressForm()->CancelButton()->click();
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().at(0).value<LoadOutcome>(), LoadOutcome::Cancelled);
    const qsizetype kept = m_store->RecordCount();
    QVERIFY(kept > 0 && kept < count);
    QCOMPARE(m_table->Model()->rowCount(), int(kept));
    QCOMPARE(m_table->View()->currentIndex().row(), int(kept - 1));
    QVERIFY(m_files->actSaveTableView->isEnabled());
    QVERIFY(m_host->alerts.isEmpty());
    // The progress form goes away later, not within the click, hence the polled check.
    QTRY_VERIFY(!m_files->ProgressForm());
}

// The opened file is rewritten while its rows are shown: one notice says so,
// however many rows are read afterwards.
void TstLogFiles::changedFileNoticedOnce()
{
    const QString path = m_dir->filePath(QStringLiteral("changing.log"));
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += "01-15 13:45:07.123 I/Tag( 12): line " + QByteArray::number(i) + "\n";
    QVERIFY(WriteAll(path, bytes));
    {
        QFile aged(path);
        QVERIFY(aged.open(QIODevice::ReadWrite));
        // Ages the file by an hour, so the rewrite that follows gets a modification time well
        // apart from the one seen at open.
        QVERIFY(aged.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    }
    // Set before LoadFile so the load uses it; 16 << 10 is 16384, far smaller than the roughly 120
    // KB file of 3000 lines of about 40 bytes.
    m_store->SetBlockLayout({qsizetype(16) << 10, 2});
    QSignalSpy ended(m_files.get(), &TLogFiles::LoadEnded);
    m_files->LoadFile(path);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    // Drops the load's completion alert so that only the change notice is counted.
    m_host->alerts.clear();

    // Replacing "line" with "LINE" keeps every line the same length, so only the content changes,
    // not the layout of the file.
    QVERIFY(WriteAll(path, bytes.replace("line", "LINE")));
    // Reading every record twice must never show the rewritten text, and the notice must appear
    // once after the first pass and not again after the second.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype r = 0; r < m_store->RecordCount(); ++r)
            QVERIFY(
                !m_store->Field(TRecordIndex{quint32(r)}, LogField::Text).contains(QLatin1String("LINE")));
        QTRY_COMPARE(m_host->alerts.size(), 1);
    }
    // Lets any queued notice arrive before the final count, so a second one could not slip past.
    QCoreApplication::processEvents();
    QCOMPARE(m_host->alerts.size(), 1);
    QCOMPARE(m_host->alerts.first(), QStringLiteral("데이터 열기|") + QDir::toNativeSeparators(path) +
                                         QStringLiteral(" 파일이 열린 뒤에 바뀌었습니다.\n"
                                                        "아직 읽지 않은 행의 시간과 내용은 비어 보입니다."));
}

void TstLogFiles::loadMissingFileKeepsStore()
{
    Fill({"01-15 10:00:00.001 I/Old(1): kept"});
    ErrorCatcher errors;
    QSignalSpy ended(m_files.get(), &TLogFiles::LoadEnded);
    const QString path = m_dir->filePath(QStringLiteral("missing.log"));
    m_files->LoadFile(path);
    // A missing file fails synchronously with one error report that starts with the native path;
    // the earlier record stays, and the table is not left mid-update.
    QCOMPARE(ended.first().at(0).value<LoadOutcome>(), LoadOutcome::Failed);
    QCOMPARE(errors.messages.size(), 1);
    QVERIFY(errors.messages.first().startsWith(QDir::toNativeSeparators(path)));
    QCOMPARE(m_store->RecordCount(), 1);
    QCOMPARE(m_table->Model()->rowCount(), 1);
    QVERIFY(!m_table->IsTableView_BeginUpdating());
}

void TstLogFiles::dropLoadsFile()
{
    const QString path = m_dir->filePath(QStringLiteral("dropped.log"));
    QVERIFY(WriteAll(path, "01-15 13:45:07.123 I/Tag(1): dropped\r\n"));
    QWidget* target = m_table->View()->viewport();
    // Drops are taken on the table's viewport, the widget that receives the drag events.
    m_files->AcceptFileDrops(target);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QSignalSpy ended(m_files.get(), &TLogFiles::LoadEnded);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    QCOMPARE(m_store->Field(TRecordIndex{0}, LogField::Text), QStringLiteral("dropped"));

    // Text, or a folder, is no file to load.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Qt events start out accepted, so ignore() comes first: isAccepted then shows only what the
    // handler decided.
    refused.ignore();
    QApplication::sendEvent(target, &refused);
    QVERIFY(!refused.isAccepted());
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(m_dir->path())});
    QDragEnterEvent folderEnter(QPoint(5, 5), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    folderEnter.ignore();
    QApplication::sendEvent(target, &folderEnter);
    QVERIFY(!folderEnter.isAccepted());
}

void TstLogFiles::fileArgument_data()
{
    // The file is the first argument after the program name that is not an option; "--" ends the
    // options, a lone "-" is a name, and later names are ignored.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("none") << QStringList{"tessaview"} << QString();
    QTest::newRow("a file") << QStringList{"tessaview", "device.log"} << QStringLiteral("device.log");
    QTest::newRow("options skipped") << QStringList{"tessaview", "--verbose", "a.log", "b.log"}
                                     << QStringLiteral("a.log");
    QTest::newRow("after --") << QStringList{"tessaview", "--", "-odd.log"} << QStringLiteral("-odd.log");
    QTest::newRow("- alone is a name") << QStringList{"tessaview", "-"} << QStringLiteral("-");
}

void TstLogFiles::fileArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QCOMPARE(TApplication::FileArgument(arguments), file);
}

void TstLogFiles::mainWindowOpensFileAtStart()
{
    const QString path = m_dir->filePath(QStringLiteral("start.log"));
    QVERIFY(WriteAll(path, ManyLines(1000)));
    TFakeBridge bridge;
    QVERIFY(bridge.SetScenario(MainFormFixture::NoDevice));
    auto form = MainFormFixture::NewForm();
    // The commands are the feature's now, on the ribbon and at the end of the table's menu.
    QVERIFY(!IsPending(form->LogFiles()->actLoadTableView));
    const QList<QAction*> menu = form->LogTable()->TableViewMenu()->actions();
    // The load and save commands are the last two entries of the table's menu, load first.
    QCOMPARE(menu.value(menu.size() - 2), form->LogFiles()->actLoadTableView);
    QCOMPARE(menu.value(menu.size() - 1), form->LogFiles()->actSaveTableView);

    QSignalSpy ended(form->LogFiles(), &TLogFiles::LoadEnded);
    form->show();
    form->OpenFileAtStart(path);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    QCOMPARE(ended.first().at(0).value<LoadOutcome>(), LoadOutcome::Done);
    QCOMPARE(form->Store()->RecordCount(), 1000);
    QCOMPARE(form->LogTable()->Model()->rowCount(), 1000);
    QCOMPARE(form->LogTable()->View()->currentIndex().row(), 999);
    QCOMPARE(form->LogFiles()->LastFile(), path);
    // The title names the opened file only while its records are in the table; clearing the table
    // removes the name.
    QCOMPARE(form->windowTitle(), QStringLiteral("Tessaview( v1.2.0.0 ) - start.log"));
    // Emptied (F2), the table holds nothing of the file: the title no longer names it.
    form->LogTable()->actClearTableView->trigger();
    QCOMPARE(form->Store()->RecordCount(), 0);
    QCOMPARE(form->windowTitle(), QStringLiteral("Tessaview( v1.2.0.0 )"));
}

// Loading cuts a running capture loose: nothing it still reads lands among the
// file's records. A capture started during a load ends the load instead.
void TstLogFiles::loadAndCaptureNeverMix()
{
    TFakeBridge bridge;
    QVERIFY(bridge.IsValid());
    // One device whose logcat keeps sending Tick lines, so the capture has records arriving the
    // whole time.
    QVERIFY(bridge.SetScenario(MainFormFixture::OneDevice +
                               "[logcat]\ntick forever 2 01-02 10:00:00.000 I/Tick( 1): {n}\\r\\n\n"));
    auto form = MainFormFixture::NewForm();
    QVERIFY(MainFormFixture::ShowAndList(*form));
    form->Capture()->actStart->trigger();
    QVERIFY(form->Capture()->IsCapturing());
    QTRY_VERIFY(form->Store()->RecordCount() > 3);

    const QString small = m_dir->filePath(QStringLiteral("small.log"));
    QVERIFY(WriteAll(small, ManyLines(3)));
    QSignalSpy ended(form->LogFiles(), &TLogFiles::LoadEnded);
    // Loading stops the capture synchronously and re-enables Start before any of the file is read.
    form->LogFiles()->LoadFile(small);
    QVERIFY(!form->Capture()->IsCapturing());
    QVERIFY(form->Capture()->actStart->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    QSignalSpy appended(form->Store(), &TRecordStore::RecordsAppended);
    // No records arrive for 300 ms after the load, so nothing the old capture still read is
    // appended; the store holds only the three Tag lines from the file.
    QVERIFY(!appended.wait(300));
    QCOMPARE(form->Store()->RecordCount(), 3);
    for (quint32 r = 0; r < 3; ++r)
        QCOMPARE(form->Store()->Field(TRecordIndex{r}, LogField::Tag), QStringLiteral("Tag"));

    const QString big = m_dir->filePath(QStringLiteral("big.log"));
    QVERIFY(WriteAll(big, ManyLines(400000)));
    ended.clear();
    form->LogFiles()->LoadFile(big);
    // Starting a capture while the 400000-line load runs ends that load as Cancelled. Afterwards
    // every record is a Tick from the capture, none from the file.
    form->Capture()->actStart->trigger();
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended.first().at(0).value<LoadOutcome>(), LoadOutcome::Cancelled);
    QTRY_VERIFY(form->Store()->RecordCount() > 0);
    for (qsizetype r = 0; r < form->Store()->RecordCount(); ++r)
        QCOMPARE(form->Store()->Field(TRecordIndex{quint32(r)}, LogField::Tag), QStringLiteral("Tick"));
    form->close();
}

int main(int argc, char** argv)
{
    // Called before QApplication is built; this is why the test has its own main instead of
    // QTEST_MAIN.
    MainFormFixture::UseLargeOffscreenScreen();
    QApplication app(argc, argv);
    TstLogFiles test;
    return QTest::qExec(&test, argc, argv);
}

// The dialog opens big enough for its columns, then at the size the user
// left it; a completion list still up when it closes goes with it, and the
// table, saying what it waits for, has the keys while the file loads.
void TstLogFiles::dialogSizeAndCompletionList()
{
    const QString path = m_dir->filePath(QStringLiteral("in.log"));
    QVERIFY(WriteAll(path, ManyLines(20000)));
    // The dialogs' parent has to be shown and exposed for the dialog sizes and the completion
    // popup to be real.
    m_host->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_host->window));
    QList<QSize> opened;
    QPointer<QAbstractItemView> popup;
    DialogAnswer answer(m_files.get(), [&](QFileDialog* dialog) {
        opened << dialog->size();
        // The new size reaches the host through SetFileDialogSize when the dialog closes; the last
        // check expects 1100x700.
        dialog->resize(1100, 700);
        if (QCompleter* completer = dialog->findChild<QCompleter*>()) {
            popup = completer->popup();
            // A completion popup left visible while the dialog closes must be hidden along with
            // it.
            popup->show();
        }
        return path;
    });
    QSignalSpy ended(m_files.get(), &TLogFiles::LoadEnded);
    m_files->actLoadTableView->trigger();
    // Read before the resize: with no size stored yet, the dialog first opens at least 900 by 560.
    QVERIFY(opened.first().width() >= 900 && opened.first().height() >= 560);
    QVERIFY(!popup || !popup->isVisible());
    // The table shows its busy text while the 20000-line file loads and clears it once the load
    // has ended.
    QCOMPARE(m_table->View()->BusyText(), QStringLiteral("불러오는 중…"));
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    QVERIFY(m_table->View()->BusyText().isEmpty());
    QCOMPARE(m_host->dialogSize, QSize(1100, 700));

    m_files->actLoadTableView->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 10000);
    // The second dialog opens at the size the user left the first one.
    QCOMPARE(opened.last(), QSize(1100, 700));
}

#include "tst_logfiles.moc"
