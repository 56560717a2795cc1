#pragma once

#include <Qsci/qscidocument.h>

#include <QObject>
#include <QPointer>

#include <memory>

class IDataWindowHost;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class TEditView;
class TNoticeLine;
class TSourceEditors;

// The tool tab "URL 변환": split the active editor's lines into the target
// editor (optionally URL-decoding the pieces) and join the target's lines
// back into the active editor (optionally URL-encoding the result), with a
// line filter and copy commands on the target. Main thread only; the host
// and the source editors must outlive this object.
class TUrlTool : public QObject
{
    Q_OBJECT
public:
    TUrlTool(IDataWindowHost* host, TSourceEditors* editors, QObject* parent = nullptr);
    ~TUrlTool() override;

    // The tab's page. Owned here until a tab widget takes it.
    QWidget* Widget() const { return m_widget; }

    QAction* actSplit = nullptr;
    QAction* actJoin = nullptr;
    QAction* actClearTargetEdit = nullptr;
    QAction* actTargetEditorCopy = nullptr;
    QAction* actTargetEditorCopyAll = nullptr;
    QLineEdit* edtDelimiter1 = nullptr;
    QLineEdit* edtDelimiter2 = nullptr;
    QLineEdit* edtJoin = nullptr;
    QCheckBox* chkDelimiter = nullptr;
    QCheckBox* chkUrlDecode = nullptr;
    QCheckBox* chkUrlEncode = nullptr;
    // "값 단위 인코딩": split and join value by value (see SplitTextPerValue).
    QCheckBox* chkPerValue = nullptr;
    QLineEdit* edtFilterTarget = nullptr;
    // Under the filter box while it filters: the lines shown cannot be edited.
    TNoticeLine* TargetFilterNotice = nullptr;
    TEditView* EditViewTarget = nullptr;
    QMenu* pmTargetEditor = nullptr;

    // The split and join output, and the lines of it that pass the filter.
    // They go before the editors that show them: Scintilla can release a
    // document only through a live editor.
    std::unique_ptr<QsciDocument> EditDocTarget;
    std::unique_ptr<QsciDocument> EditDocTargetFilter;
    // The whole output, whichever document the target editor shows.
    QString TargetText() const;
    bool ShowsFilteredTarget() const { return m_showsFilter; }

    void actSplitExecute();
    void actSplitUpdate();
    void actJoinExecute();
    void actJoinUpdate();
    void actClearTargetEditExecute();
    void actTargetEditorCopyExecute();
    void actTargetEditorCopyAllExecute();
    void pmTargetEditorPopup();
    void edtFilterTargetPropertiesChange();

    // The inputs from the settings, and back.
    void LoadSettings();
    void SaveSettings();

private:
    void CreateActions();
    QWidget* BuildPage();
    void ShowTargetDocument(bool filtered);
    // The filtered copy is read-only, so that no edit is made where join
    // does not read it.
    void FollowTargetFilter();
    void chkPerValuePropertiesChange();

    IDataWindowHost* m_host;
    QPointer<TSourceEditors> m_editors;
    QPointer<QWidget> m_widget;
    // Never shown: holds the full output so that it can be read while the
    // target editor shows the filtered copy.
    TEditView* m_targetReader = nullptr;
    bool m_showsFilter = false;
};
