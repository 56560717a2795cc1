#pragma once

#include <Qsci/qscidocument.h>

#include <QObject>
#include <QPointer>

#include <memory>

class IDataWindowHost;
class QAction;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTimer;
class QTreeView;
class QWidget;
class TEditView;
class TNoticeLine;
class TSourceEditors;
class TTextTreeModel;
class TWorkerThreads;
struct TConversion;

enum class TreeKind
{
    Json,
    Xml,
};

// The tool tabs "JSON 보기" and "XML 보기": convert the active editor's text
// into readable text (tab "문자") and a name/value tree (tab "트리"), and
// narrow both with one filter box. The commands carry the kind's names
// (actConvertJSON, actJsonEditorCopy, edtFilterJsonList, EditViewJSON,
// tlJSON, ... and the XML ones). The conversion runs on a worker thread, so
// that a large document does not stop the window; the view is filled when it
// is done. Main thread only; the host and the source editors must outlive
// this object.
class TTreeTool : public QObject
{
    Q_OBJECT
public:
    TTreeTool(TreeKind kind, IDataWindowHost* host, TSourceEditors* editors, QObject* parent = nullptr);
    ~TTreeTool() override;

    TreeKind Kind() const { return m_kind; }
    // The tab's page. Owned here until a tab widget takes it.
    QWidget* Widget() const { return m_widget; }

    QAction* actConvert = nullptr;
    QAction* actEditorCopy = nullptr;
    QAction* actEditorCopyAll = nullptr;
    QAction* actClearFilterEdit = nullptr;
    QLineEdit* edtFilterList = nullptr;
    // Under the filter box: why the last conversion showed nothing.
    TNoticeLine* ConversionNotice = nullptr;
    QTabWidget* pcView = nullptr;
    TEditView* EditView = nullptr;
    QTreeView* tlTree = nullptr;
    TTextTreeModel* TreeModel() const { return m_model; }
    QMenu* pmEditor = nullptr;

    // The readable text, and the lines of it that pass the filter. They go
    // before the editors that show them (see TUrlTool).
    std::unique_ptr<QsciDocument> EditDoc;
    std::unique_ptr<QsciDocument> EditDocFilter;
    // The whole readable text, whichever document the view shows.
    QString FullText() const;
    bool ShowsFilteredText() const { return m_showsFilter; }
    bool IsConverting() const { return m_converting; }

    void actConvertExecute();
    void actEditorCopyExecute();
    void actEditorCopyAllExecute();
    void actClearFilterEditExecute();
    void edtFilterListPropertiesChange();
    void pmEditorPopup();

Q_SIGNALS:
    // A conversion has been shown (or refused).
    void ConversionFinished();

private:
    void CreateActions();
    QWidget* BuildPage();
    // Takes the tree out of the result.
    void ShowConversion(TConversion& result);
    void ShowFullDocument(bool full);
    void FitColumns();

    TreeKind m_kind;
    IDataWindowHost* m_host;
    QPointer<TSourceEditors> m_editors;
    QPointer<QWidget> m_widget;
    TTextTreeModel* m_model = nullptr;
    TWorkerThreads* m_threads = nullptr;
    // Gives the heap's free pages back once the views have settled.
    QTimer* m_trimTimer = nullptr;
    // Never shown: holds the full text while the view shows the filtered copy.
    TEditView* m_reader = nullptr;
    bool m_showsFilter = false;
    bool m_converting = false;
};
