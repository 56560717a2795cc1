/*
 * Runs the "URL 변환" tab: split turns the active editor's text into lines in the target editor, and
 * join turns the target's lines back into one text in the active editor. Split output goes into
 * EditDocTarget through EditViewTarget. A non-empty filter switches EditViewTarget to
 * EditDocTargetFilter, which holds only the matching lines. The hidden m_targetReader stays on
 * EditDocTarget, so TargetText, filtering and join always read the full output. m_showsFilter
 * records which document is shown and is shared by ShowTargetDocument, FollowTargetFilter and
 * actJoinUpdate; the constructor must create the actions before the page, whose buttons and filter
 * box use them.
 */
#include "tools/ui/urltool.h"

#include "shell/alertmanager.h"
#include "shell/command.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"
#include "tools/splitjoin.h"
#include "tools/textfilter.h"
#include "tools/ui/datawindowhost.h"
#include "tools/ui/editview.h"
#include "tools/ui/noticeline.h"
#include "tools/ui/sourceeditors.h"
#include "tools/ui/toolwidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both the separator between split pieces and the line separator given to FilterLines, so filtered
// lines end the same way as the full output.
const QString LineBreak = QStringLiteral("\r\n");

} // namespace

TUrlTool::TUrlTool(IDataWindowHost* host, TSourceEditors* editors, QObject* parent)
    : QObject(parent), EditDocTarget(std::make_unique<QsciDocument>()),
      EditDocTargetFilter(std::make_unique<QsciDocument>()), m_host(host), m_editors(editors)
{
    // BuildPage puts actSplit and actJoin into run buttons and actClearTargetEdit into the filter
    // box, so the actions must already exist.
    CreateActions();
    m_widget = BuildPage();
    connect(editors, &TSourceEditors::ActiveTextChanged, this, &TUrlTool::actSplitUpdate);
    connect(editors, &TSourceEditors::ActiveTextChanged, this, &TUrlTool::actJoinUpdate);
    // Join's enabled state also depends on the target's own text, so edits there re-evaluate it.
    connect(EditViewTarget, &TEditView::textChanged, this, &TUrlTool::actJoinUpdate);
    // Sets the first enabled state of both run commands; after this, the signals above keep them
    // current.
    actSplitUpdate();
    actJoinUpdate();
}

TUrlTool::~TUrlTool()
{
    // The documents are released while the page's editors are still alive, since a document can be
    // released only through a live editor. Deleting the page afterwards is a no-op if a tab widget
    // has already destroyed it, because the QPointer then holds null.
    ReleaseDocuments(m_widget, {&EditDocTarget, &EditDocTargetFilter});
    delete m_widget.data();
}

void TUrlTool::CreateActions()
{
    actSplit = CreateCommand(this, "actSplit", QStringLiteral("실행"), QStringLiteral("실행"), "run");
    connect(actSplit, &QAction::triggered, this, &TUrlTool::actSplitExecute);
    actJoin = CreateCommand(this, "actJoin", QStringLiteral("실행"), QStringLiteral("실행"), "run");
    connect(actJoin, &QAction::triggered, this, &TUrlTool::actJoinExecute);
    actClearTargetEdit =
        CreateCommand(this, "actClearTargetEdit", QStringLiteral("제거"), QStringLiteral("제거"), "clear-filter");
    connect(actClearTargetEdit, &QAction::triggered, this, &TUrlTool::actClearTargetEditExecute);
    actTargetEditorCopy = CreateCommand(this, "actTargetEditorCopy", QStringLiteral("복사"), {}, "copy");
    connect(actTargetEditorCopy, &QAction::triggered, this, &TUrlTool::actTargetEditorCopyExecute);
    actTargetEditorCopyAll = CreateCommand(this, "actTargetEditorCopyAll", QStringLiteral("전체 복사"));
    connect(actTargetEditorCopyAll, &QAction::triggered, this, &TUrlTool::actTargetEditorCopyAllExecute);
}

QWidget* TUrlTool::BuildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsUrl"));
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(6, 6, 6, 6);
    columns->setSpacing(8);

    // Left column: the inputs of split and join.
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    auto* split = new QGroupBox(QStringLiteral("분리 (위->아래)"), page);
    split->setObjectName(QStringLiteral("grpSplit"));
    auto* splitForm = new QFormLayout(split);
    ToolWidgets::SetFormSpacing(splitForm);
    edtDelimiter1 = ToolWidgets::CharacterEdit(QStringLiteral("edtDelimiter1"), split);
    edtDelimiter2 = ToolWidgets::CharacterEdit(QStringLiteral("edtDelimiter2"), split);
    splitForm->addRow(QStringLiteral("문자1"), edtDelimiter1);
    splitForm->addRow(QStringLiteral("문자2"), edtDelimiter2);
    splitForm->addRow(ToolWidgets::RunButton(actSplit, QStringLiteral("btnSplit"), split));
    splitForm->addRow(ToolWidgets::Separator(split));
    chkDelimiter = new QCheckBox(QStringLiteral("구분자 포함"), split);
    chkDelimiter->setObjectName(QStringLiteral("chkDelimiter"));
    chkUrlDecode = new QCheckBox(QStringLiteral("URL DECODE"), split);
    chkUrlDecode->setObjectName(QStringLiteral("chkUrlDecode"));
    splitForm->addRow(chkDelimiter);
    splitForm->addRow(chkUrlDecode);
    left->addWidget(split);

    auto* join = new QGroupBox(QStringLiteral("결합 (아래->위)"), page);
    join->setObjectName(QStringLiteral("grpJoin"));
    auto* joinForm = new QFormLayout(join);
    ToolWidgets::SetFormSpacing(joinForm);
    edtJoin = ToolWidgets::CharacterEdit(QStringLiteral("edtJoin"), join);
    joinForm->addRow(QStringLiteral("문자"), edtJoin);
    joinForm->addRow(ToolWidgets::RunButton(actJoin, QStringLiteral("btnJoin"), join));
    joinForm->addRow(ToolWidgets::Separator(join));
    chkUrlEncode = new QCheckBox(QStringLiteral("URL ENCODE"), join);
    chkUrlEncode->setObjectName(QStringLiteral("chkUrlEncode"));
    joinForm->addRow(chkUrlEncode);
    left->addWidget(join);
    chkPerValue = new QCheckBox(QStringLiteral("값 단위 인코딩"), page);
    chkPerValue->setObjectName(QStringLiteral("chkPerValue"));
    chkPerValue->setToolTip(QStringLiteral(
        "분리: 주소와 이름=값 줄로 나누고 이름과 값을 폼 규칙으로 디코드합니다 (+는 공백, %2B는 +).\n"
        "결합: 이름과 값을 하나씩 인코딩하고 구분자와 #조각은 그대로 둡니다.\n"
        "분리 후 결합해도 쿼리의 뜻이 바뀌지 않습니다."));
    // LoadSettings' setChecked emits toggled only when the state actually changes, which is when
    // this handler runs.
    connect(chkPerValue, &QCheckBox::toggled, this, &TUrlTool::chkPerValuePropertiesChange);
    left->addStretch(1);
    columns->addLayout(left);

    // Right column: the target editor under its filter box.
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    edtFilterTarget = ToolWidgets::FilterEdit(QStringLiteral("edtFilterTarget"), actClearTargetEdit, page);
    // Fires on every keystroke; each change filters the full output again.
    connect(edtFilterTarget, &QLineEdit::textChanged, this, &TUrlTool::edtFilterTargetPropertiesChange);
    // On the filter's row, so that the tab asks for no more height: it
    // governs both split and join, and how the lines on the right read.
    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(10);
    filterRow->addWidget(edtFilterTarget, 1);
    filterRow->addWidget(chkPerValue);
    right->addLayout(filterRow);
    TargetFilterNotice = new TNoticeLine(QStyle::SP_MessageBoxInformation, page);
    TargetFilterNotice->setObjectName(QStringLiteral("TargetFilterNotice"));
    right->addWidget(TargetFilterNotice);

    EditViewTarget = new TEditView(page);
    EditViewTarget->setObjectName(QStringLiteral("EditViewTarget"));
    // Starts on the unfiltered document, in step with m_showsFilter being false.
    EditViewTarget->ShowDocument(*EditDocTarget);
    EditViewTarget->setFrameShape(QFrame::StyledPanel);
    pmTargetEditor = new QMenu(EditViewTarget);
    pmTargetEditor->setObjectName(QStringLiteral("pmTargetEditor"));
    pmTargetEditor->addAction(actTargetEditorCopy);
    pmTargetEditor->addSeparator();
    pmTargetEditor->addAction(actTargetEditorCopyAll);
    connect(pmTargetEditor, &QMenu::aboutToShow, this, &TUrlTool::pmTargetEditorPopup);
    EditViewTarget->SetPopupMenu(pmTargetEditor);
    right->addWidget(EditViewTarget, 1);
    columns->addLayout(right, 1);

    m_targetReader = new TEditView(page);
    m_targetReader->hide();
    // Always bound to EditDocTarget and never switched, which is what lets TargetText return the
    // full output while the filtered copy is shown.
    m_targetReader->setDocument(*EditDocTarget);
    return page;
}

QString TUrlTool::TargetText() const
{
    return m_targetReader->text();
}

void TUrlTool::ShowTargetDocument(bool filtered)
{
    // Skips re-binding a document that is already shown. Join's enabled state is rechecked because
    // it follows what EditViewTarget shows.
    if (filtered == m_showsFilter)
        return;
    m_showsFilter = filtered;
    EditViewTarget->ShowDocument(filtered ? *EditDocTargetFilter : *EditDocTarget);
    actJoinUpdate();
}

void TUrlTool::actSplitUpdate()
{
    // With no active editor, the action keeps whatever enabled state it had.
    if (TEditView* editor = m_editors ? m_editors->ActiveEditView() : nullptr)
        actSplit->setEnabled(editor->HasVisibleText());
}

void TUrlTool::actJoinUpdate()
{
    if (m_editors && m_editors->ActiveEditView())
        actJoin->setEnabled(EditViewTarget->HasVisibleText());
}

void TUrlTool::actSplitExecute()
{
    TRACE_SCOPE("actSplitExecute");
    const auto wait = TWaitCursor::Show();
    ProcessPendingMessages();
    actSplit->setEnabled(false);
    // The guard re-runs actSplitUpdate on every exit, including the early return when there is no
    // active editor.
    const auto enableAgain = qScopeGuard([this] { actSplitUpdate(); });
    TEditView* editor = m_editors ? m_editors->ActiveEditView() : nullptr;
    if (!editor)
        return;

    TSplitOptions options;
    options.delimiter1 = edtDelimiter1->text();
    options.delimiter2 = edtDelimiter2->text();
    options.keepDelimiter = chkDelimiter->isChecked();
    options.urlDecode = chkUrlDecode->isChecked();
    // The per-value path ignores every option read above. For example, pieces "a" and "b" become
    // "a\r\nb".
    const QString output =
        (chkPerValue->isChecked() ? SplitTextPerValue(editor->text()) : SplitText(editor->text(), options))
            .join(LineBreak);

    {
        TPaintFreeze freeze(EditViewTarget);
        // Switches back to the full document first, so the output is written into EditDocTarget
        // and not into the filtered copy.
        ShowTargetDocument(false);
        EditViewTarget->SetTextAndHome(output);
    }
    EditViewTarget->setFocus();
    // Applies the current filter to the new output; with an empty filter this only updates
    // read-only and the notice.
    edtFilterTargetPropertiesChange();
}

void TUrlTool::actJoinExecute()
{
    TRACE_SCOPE("actJoinExecute");
    const auto wait = TWaitCursor::Show();
    ProcessPendingMessages();
    actJoin->setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { actJoinUpdate(); });

    TJoinOptions options;
    options.joinText = edtJoin->text();
    options.urlEncode = chkUrlEncode->isChecked();
    // The per-value join builds its result with an empty error string; only JoinText can report an
    // error.
    const TUrlEncoded joined = chkPerValue->isChecked()
                                   ? TUrlEncoded{JoinTextPerValue(TargetText()), QString()}
                                   : JoinText(TargetText(), options);
    TEditView* editor = m_editors ? m_editors->ActiveEditView() : nullptr;
    // On error, the active editor keeps its text. With no active editor, a successful result is
    // written nowhere.
    if (!joined.Ok())
        m_host->ShowAlert(QStringLiteral("오류"), TAlertManager::ErrorText(joined.error));
    else if (editor)
        editor->ReplaceText(joined.url);
    if (editor)
        editor->setFocus();
}

void TUrlTool::edtFilterTargetPropertiesChange()
{
    TRACE_SCOPE("edtFilterTargetPropertiesChange");
    const QString key = FilterKey(edtFilterTarget->text());
    TPaintFreeze freeze(EditViewTarget);
    // An empty key (after FilterKey) shows the full document again instead of an empty filtered
    // copy.
    if (key.isEmpty()) {
        ShowTargetDocument(false);
        FollowTargetFilter();
        return;
    }
    // Filters from the full output and not from the previous filtered copy, so shortening the key
    // widens the result again.
    const QString lines = FilterLines(TargetText(), key, LineBreak);
    // The filtered document is shown first so that SetTextAndHome writes into EditDocTargetFilter.
    ShowTargetDocument(true);
    EditViewTarget->SetTextAndHome(lines);
    FollowTargetFilter();
}

void TUrlTool::FollowTargetFilter()
{
    // The broken display of long lines is read-only on its own.
    EditViewTarget->setReadOnly(m_showsFilter || EditViewTarget->ShowsLongLines());
    TargetFilterNotice->SetNotice(
        m_showsFilter ? QStringLiteral("검색 결과는 편집할 수 없습니다. 편집하려면 검색 문자열을 지우세요.")
                      : QString());
}

void TUrlTool::chkPerValuePropertiesChange()
{
    TRACE_SCOPE("chkPerValuePropertiesChange");
    // Value by value, split cuts at "?", "&" and "#" and always decodes, and
    // join always encodes: the other inputs do not apply.
    const bool on = chkPerValue->isChecked();
    // Exactly the six inputs that per-value splitting and joining leave unused.
    for (QWidget* input : std::initializer_list<QWidget*>{edtDelimiter1, edtDelimiter2, chkDelimiter,
                                                          chkUrlDecode, edtJoin, chkUrlEncode})
        input->setEnabled(!on);
}

void TUrlTool::actClearTargetEditExecute()
{
    TRACE_SCOPE("actClearTargetEditExecute");
    // If the box held text, clear() emits textChanged and the filter handler has already restored
    // the full document, so the next calls find nothing to switch. If the box was already empty,
    // these calls do the restore.
    edtFilterTarget->clear();
    TPaintFreeze freeze(EditViewTarget);
    ShowTargetDocument(false);
    FollowTargetFilter();
}

void TUrlTool::actTargetEditorCopyExecute()
{
    TRACE_SCOPE("actTargetEditorCopyExecute");
    const auto wait = TWaitCursor::Show();
    // Copies only the selection of the document now shown, which is the filtered copy while
    // filtering.
    EditViewTarget->copy();
}

void TUrlTool::actTargetEditorCopyAllExecute()
{
    TRACE_SCOPE("actTargetEditorCopyAllExecute");
    const auto wait = TWaitCursor::Show();
    TPaintFreeze freeze(EditViewTarget);
    EditViewTarget->selectAll();
    EditViewTarget->copy();
    // Moves the cursor back to the start so that the selection made for copying does not stay
    // behind.
    EditViewTarget->setCursorPosition(0, 0);
}

void TUrlTool::pmTargetEditorPopup()
{
    TRACE_SCOPE("pmTargetEditorPopup");
    // With an empty document, both copy commands are disabled; copying a selection additionally
    // needs selected text.
    const bool hasText = EditViewTarget->length() > 0;
    actTargetEditorCopy->setEnabled(hasText && EditViewTarget->hasSelectedText());
    actTargetEditorCopyAll->setEnabled(hasText);
}

void TUrlTool::LoadSettings()
{
    // Restores every input that SaveSettings stores, so a save followed by a load round-trips all
    // seven values.
    const TUrlToolInputs inputs = m_host->UrlToolInputs();
    edtDelimiter1->setText(inputs.delimiter1);
    edtDelimiter2->setText(inputs.delimiter2);
    edtJoin->setText(inputs.join);
    chkDelimiter->setChecked(inputs.keepDelimiter);
    chkUrlDecode->setChecked(inputs.urlDecode);
    chkUrlEncode->setChecked(inputs.urlEncode);
    chkPerValue->setChecked(inputs.perValue);
}

void TUrlTool::SaveSettings()
{
    TUrlToolInputs inputs;
    inputs.delimiter1 = edtDelimiter1->text();
    inputs.delimiter2 = edtDelimiter2->text();
    inputs.join = edtJoin->text();
    inputs.keepDelimiter = chkDelimiter->isChecked();
    inputs.urlDecode = chkUrlDecode->isChecked();
    inputs.urlEncode = chkUrlEncode->isChecked();
    inputs.perValue = chkPerValue->isChecked();
    m_host->SetUrlToolInputs(inputs);
}
