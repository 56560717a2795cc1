#include "logcat/ui/logfiles.h"

#include "logcat/logfile.h"
#include "logcat/recordstore.h"
#include "logcat/ui/filedialogfit.h"
#include "logcat/ui/loadprogressform.h"
#include "logcat/ui/logfileshost.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtablemodel.h"
#include "logcat/ui/logtableview.h"
#include "logcat/ui/savetarget.h"
#include "shell/command.h"
#include "shell/errorreport.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

namespace {

const QString SaveCaption = QStringLiteral("데이터 저장");
const QString LoadCaption = QStringLiteral("데이터 열기");

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

TLogFiles::TLogFiles(TRecordStore* store, TLogTable* table, ILogFilesHost* host, QObject* parent)
    : QObject(parent), m_store(store), m_table(table), m_host(host), m_loader(new TLogFileLoader(store, this))
{
    Q_ASSERT(store && table && host);
    actLoadTableView = CreateCommand(this, "actLoadTableView", QStringLiteral("열기"),
                                     QStringLiteral("Logcat 데이터를 로드합니다."), "load", QKeySequence::Open);
    connect(actLoadTableView, &QAction::triggered, this, &TLogFiles::actLoadTableViewExecute);
    actSaveTableView = CreateCommand(this, "actSaveTableView", QStringLiteral("저장"),
                                     QStringLiteral("데이터를 파일로 저장합니다."), "save", QKeySequence::Save);
    connect(actSaveTableView, &QAction::triggered, this, &TLogFiles::actSaveTableViewExecute);

    m_runDialog = [](QFileDialog& dialog) {
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return dialog.selectedFiles().value(0);
    };
    connect(m_loader, &TLogFileLoader::ProgressChanged, this, &TLogFiles::LoaderProgress);
    connect(m_loader, &TLogFileLoader::Finished, this, &TLogFiles::LoaderFinished);
    connect(m_store, &TRecordStore::FileChanged, this, &TLogFiles::OpenedFileChanged);
}

void TLogFiles::OpenedFileChanged(const QString& path)
{
    m_host->ShowAlert(LoadCaption,
                      Shown(path) + QStringLiteral(" 파일이 열린 뒤에 바뀌었습니다.\n"
                                                   "아직 읽지 않은 행의 시간과 내용은 비어 보입니다."));
}

TLogFiles::~TLogFiles()
{
    // The table may be gone already: a load cancelled now reports to no one.
    m_loader->disconnect(this);
    Shutdown();
}

void TLogFiles::Shutdown()
{
    m_loader->Cancel();
    CloseProgress();
}

TLoadProgressForm* TLogFiles::ProgressForm() const
{
    return m_progress.data();
}

void TLogFiles::CloseProgress()
{
    // Later: the notice's own button may be what ended the load.
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
}

QString TLogFiles::ChooseFile(bool forSaving)
{
    if (!dlgSaveText) {
        dlgSaveText = new QFileDialog(m_host->DialogParent());
        dlgSaveText->setObjectName(QStringLiteral("dlgSaveText"));
        // No file-type filter, no default extension; the overwrite question is ours.
        dlgSaveText->setOption(QFileDialog::DontConfirmOverwrite);
    }
    dlgSaveText->setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlgSaveText->setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QString offered = forSaving ? ProposedSaveName(m_openedFile, m_lastSaved, m_lastFile) : m_lastFile;
    if (!offered.isEmpty()) {
        dlgSaveText->setDirectory(QFileInfo(offered).absolutePath());
        dlgSaveText->selectFile(offered);
    }
    const auto runDialog = [this] {
        FileDialogFit::Prepare(*dlgSaveText, m_host->FileDialogSize());
        const QString name = m_runDialog(*dlgSaveText);
        m_host->SetFileDialogSize(FileDialogFit::Finish(*dlgSaveText));
        return name;
    };
    QString chosen = runDialog();
    // The dialog's own overwrite prompt is off; this question is the only one,
    // and 아니요 goes back to the dialog with the name kept.
    while (forSaving && !chosen.isEmpty() && !ConfirmReplace(m_host->DialogParent(), chosen)) {
        dlgSaveText->setDirectory(QFileInfo(chosen).absolutePath());
        dlgSaveText->selectFile(chosen);
        chosen = runDialog();
    }
    // The keys go back to the table, not to what the dialog left behind.
    m_table->View()->setFocus(Qt::OtherFocusReason);
    if (chosen.isEmpty())
        return QString();
    m_lastFile = chosen;
    return m_lastFile;
}

void TLogFiles::actSaveTableViewExecute()
{
    TRACE_SCOPE("actSaveTableViewExecute");
    {
        const auto wait = TWaitCursor::Show();
        ProcessPendingMessages();
    }
    // Counted before the table's own criteria: the records the text filter lets through.
    if (m_store->VisibleCount() == 0) {
        m_host->ShowAlert(SaveCaption, QStringLiteral("저장할 테이터가 없습니다."));
        Q_EMIT SaveEnded(false);
        return;
    }
    QWidget* view = m_table->View();
    view->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([view] { view->setUpdatesEnabled(true); });

    const QString path = ChooseFile(true);
    if (path.isEmpty()) {
        Q_EMIT SaveEnded(false);
        return;
    }
    // The hourglass is for the writing, not for the user picking a file.
    const auto wait = TWaitCursor::Show();
    QString error;
    const TTableRows& rows = m_table->Model()->Rows();
    const bool written = SaveFileSafely(
        path, [this, &rows](QIODevice& out, QString& why) { return WriteLogRows(*m_store, rows, out, why); },
        error);
    if (written) {
        m_lastSaved = path;
        m_host->ShowAlert(SaveCaption, Shown(path) + QStringLiteral(" 데이터 저장이 완료 되었습니다."));
    } else
        ReportEscapedError(QStringLiteral("%1 파일을 저장할 수 없습니다.\n%2").arg(Shown(path), error));
    Q_EMIT SaveEnded(written);
}

void TLogFiles::PrepareLoad()
{
    // A load still running ends here; what it read stays until the new one starts.
    m_loader->Cancel();
    m_host->StopCaptureForLoad();
    m_host->DropAppList();
    m_table->TableView_BeginUpdate();
}

void TLogFiles::actLoadTableViewExecute()
{
    TRACE_SCOPE("actLoadTableViewExecute");
    {
        const auto wait = TWaitCursor::Show();
        PrepareLoad();
    }
    const QString path = ChooseFile(false);
    if (path.isEmpty()) {
        // The store keeps its records; the table shows them again.
        EndLoadBracket();
        Q_EMIT LoadEnded(LoadOutcome::Cancelled);
        return;
    }
    StartLoad(path);
}

void TLogFiles::LoadFile(const QString& path)
{
    TRACE_SCOPE("LoadFile");
    {
        const auto wait = TWaitCursor::Show();
        PrepareLoad();
    }
    m_lastFile = QFileInfo(path).absoluteFilePath();
    StartLoad(m_lastFile);
}

void TLogFiles::StartLoad(const QString& path)
{
    // Even a file that cannot be read is not offered as a save's target.
    m_openedFile = path;
    QString error;
    if (!m_loader->Start(path, error)) {
        // Nothing was read: the store keeps what it had.
        EndLoadBracket();
        ReportEscapedError(QStringLiteral("%1 파일을 열 수 없습니다.\n%2").arg(Shown(path), error));
        Q_EMIT LoadEnded(LoadOutcome::Failed);
        return;
    }
    SetCommandEnabled(actSaveTableView, false);
    // The rows come in when the load ends: until then the table says why it is empty.
    m_table->View()->SetBusyText(QStringLiteral("불러오는 중…"));
    CloseProgress();
    m_progress = new TLoadProgressForm(m_host->DialogParent(), LoadCaption, Shown(path));
    connect(m_progress, &TLoadProgressForm::CancelClicked, m_loader, &TLogFileLoader::Cancel);
    m_progress->show();
    Q_EMIT LoadStarted(path);
}

void TLogFiles::LoaderProgress(int percent)
{
    if (m_progress)
        m_progress->SetProgress(percent, m_loader->BytesLoaded());
}

void TLogFiles::LoaderFinished(LoadOutcome outcome, const QString& error)
{
    TRACE_SCOPE("LoaderFinished");
    CloseProgress();
    SetCommandEnabled(actSaveTableView, true);
    {
        const auto wait = TWaitCursor::Show();
        EndLoadBracket();
    }
    const QString path = Shown(m_loader->Path());
    if (outcome == LoadOutcome::Done)
        m_host->ShowAlert(LoadCaption, path + QStringLiteral(" 데이터 열기가 완료 되었습니다."));
    else if (outcome == LoadOutcome::Failed)
        ReportEscapedError(QStringLiteral("%1 파일을 읽는 중 오류가 발생하였습니다.\n%2").arg(path, error));
    Q_EMIT LoadEnded(outcome);
}

void TLogFiles::EndLoadBracket()
{
    m_table->View()->SetBusyText(QString());
    m_table->TableView_EndUpdate();
    m_table->FocusLastRow();
}

void TLogFiles::AcceptFileDrops(QWidget* widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

QString TLogFiles::DroppedFile(const QEvent* event)
{
    const QMimeData* data = static_cast<const QDropEvent*>(event)->mimeData();
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir())
            return url.toLocalFile();
    }
    return QString();
}

bool TLogFiles::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (!DroppedFile(event).isEmpty()) {
            auto* drag = static_cast<QDropEvent*>(event);
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        break;
    case QEvent::Drop:
        if (const QString path = DroppedFile(event); !path.isEmpty()) {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // Out of the drop: the source's drag loop must not wait for the load's start.
            QTimer::singleShot(0, this, [this, path] { LoadFile(path); });
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
