#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class IDataWindowHost;
class QAction;
class QCheckBox;
class QMenu;
class QTabWidget;
class QWidget;
class TBrowserPane;
class TEditView;

// The source-editor area of the data window: a button row over the tabbed
// editors, one of which is the active editor that the text tools read and the
// log table pastes into. Owns the editor commands and the word-wrap box.
// Main thread only; the host must outlive this object.
class TSourceEditors : public QObject
{
    Q_OBJECT
public:
    explicit TSourceEditors(IDataWindowHost* host, QObject* parent = nullptr);
    ~TSourceEditors() override;

    // The area: button row and page control. Owned here until a layout takes it.
    QWidget* Widget() const { return m_widget; }
    QTabWidget* pcSource() const { return m_pcSource; }
    // The pattern for new editors; never shown.
    TEditView* EditView0() const { return m_editView0; }
    // The editor of the active page, or null.
    TEditView* ActiveEditView() const { return FActiveEditView; }
    // The browser pane that "내장 브라우저로 보기" opens; not owned, must outlive this object.
    void SetBrowser(TBrowserPane* browser) { m_browser = browser; }

    QAction* actNewSourceEditor = nullptr;
    QAction* actClearSource = nullptr;
    QAction* actSourceEditorPaste = nullptr;
    QAction* actSourceEditorDeleteAndPaste = nullptr;
    QAction* actOpenWeb = nullptr;
    QAction* actOpenInnerWeb = nullptr;
    QAction* actCopyTableViewToSourceEditor = nullptr;
    QAction* actCopyTableViewToSourceEditor_SingleLine = nullptr;
    // Ctrl+W in the editor area: closes the current page, but never the first.
    QAction* CloseEditorCommand() const { return m_closeEditor; }
    QCheckBox* chkWordWrap = nullptr;
    QMenu* pmSourceEditor = nullptr;

    void actNewSourceEditorExecute();
    void actClearSourceExecute();
    void actSourceEditorPasteExecute();
    void actSourceEditorDeleteAndPasteExecute();
    void actOpenWebExecute();
    void actOpenInnerWebExecute();
    void actOpenWebUpdate();
    void actCopyTableViewToSourceEditorExecute();
    void actCopyTableViewToSourceEditor_SingleLineExecute();
    void chkWordWrapPropertiesChange();
    // Runs whenever the active page changes: close button, active editor,
    // colours, word-wrap box, focus.
    void pcSourceChange();
    // Whether the page at this index may be closed: every one but the first.
    bool pcSourceCanCloseEx(int index) const;
    // Closes the page at this index when it may be closed.
    void ClosePage(int index);

    // The word-wrap box from the settings, and back.
    void LoadSettings();
    void SaveSettings();

    // The address the browser commands open for an editor text: trimmed of
    // blanks and control characters, with "http://" in front unless it
    // contains "http" (case-sensitive).
    static QString WebAddress(const QString& editorText);
    // Table rows as one line: each line trimmed, joined without separator;
    // a text of one line stays as it is.
    static QString SingleLine(const QString& text);

Q_SIGNALS:
    // The active editor changed, or became none.
    void ActiveEditViewChanged();
    // The active editor's text changed (also when another editor became active).
    void ActiveTextChanged();

private:
    // The table's selection into the active editor, as rows or as one line.
    void PasteTableSelection(bool singleLine);
    void CreateActions();
    QWidget* BuildArea();
    TEditView* GetActiveEditView();
    QWidget* CreateTabSheet(const QString& caption, const QString& identifier, const char* glyph);
    TEditView* CreateEditView(QWidget* page);
    void FillTabList(QMenu* menu);

    IDataWindowHost* m_host;
    QPointer<QWidget> m_widget;
    QAction* m_closeEditor = nullptr;
    QTabWidget* m_pcSource = nullptr;
    TEditView* m_editView0 = nullptr;
    TEditView* FActiveEditView = nullptr;
    TBrowserPane* m_browser = nullptr;
    QMetaObject::Connection m_activeText;
};
