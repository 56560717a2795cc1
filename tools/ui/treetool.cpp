/*
 * Runs one JSON or XML tool page: the convert command reads the active source editor, converts its
 * text on a worker thread and passes the result to ShowConversion, which fills the text view and
 * the tree model, then refilters. The text view switches between EditDoc, holding the full
 * converted text, and EditDocFilter, holding the lines the filter keeps, while a hidden reader
 * stays on EditDoc so the full text stays readable. The filter box drives both tabs: matching
 * lines in the text view and matching nodes in the tree. m_converting and the disabled convert
 * command keep one conversion in flight.
 */
#include "tools/ui/treetool.h"

#include "base/largememory.h"
#include "base/workerthreads.h"
#include "shell/alertmanager.h"
#include "shell/command.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"
#include "tools/jsonview.h"
#include "tools/textfilter.h"
#include "tools/xmlview.h"
#include "tools/ui/datawindowhost.h"
#include "tools/ui/editview.h"
#include "tools/ui/noticeline.h"
#include "tools/ui/sourceeditors.h"
#include "tools/ui/texttreemodel.h"
#include "tools/ui/toolwidgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

const QString LineBreak = QStringLiteral("\r\n");
// A fitted column never grows past this, so that one long value does not
// push the other column out of sight.
constexpr int MaxFittedColumnWidth = 600;
// Room between a fitted column's longest text and the next column.
constexpr int ColumnGap = 16;
// Extra height per row; both delegates add it, so the indicator column and the text columns ask
// for the same row height, which setUniformRowHeights depends on.
constexpr int RowPadding = 5;
// Trees that show more nodes open only their first level: expanding millions
// of rows would hold the window for many seconds.
constexpr std::ptrdiff_t MaxExpandedNodes = 200000;
// After a conversion the views paint and style the new text for a while.
constexpr int TrimDelay = 1500;

// One set of object names per tree kind, so the JSON and XML pages' commands and widgets stay
// distinguishable by name.
struct TNames
{
    const char* convert;
    const char* copy;
    const char* copyAll;
    const char* clearFilter;
    const char* filter;
    const char* view;
    const char* tree;
    const char* menu;
    const char* page;
};

const TNames& NamesOf(TreeKind kind)
{
    static const TNames json{"actConvertJSON",         "actJsonEditorCopy", "actJsonEditorCopyAll",
                             "actClearJsonFilterEdit", "edtFilterJsonList", "EditViewJSON",
                             "tlJSON",                 "pmJsonEditor",      "tsJson"};
    static const TNames xml{"actConvertXML",         "actXmlEditorCopy", "actXmlEditorCopyAll",
                            "actClearXmlFilterEdit", "edtFilterXmlList", "EditViewXML",
                            "tlXML",                 "pmXmlEditor",      "tsXml"};
    // Any kind other than Json gets the XML names.
    return kind == TreeKind::Json ? json : xml;
}

// Rows with a little air above and below the text.
class TRoomyRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, RowPadding);
    }
};

// The row indicator: a header-like cell left of each row, marked with a
// triangle on the current row, as the log table's indicator marks it.
class TRowIndicatorDelegate : public QStyledItemDelegate
{
public:
    explicit TRowIndicatorDelegate(QTreeView* view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionHeader header;
        header.initFrom(m_view);
        header.rect = option.rect;
        header.state = QStyle::State_Enabled | QStyle::State_Raised;
        header.position = QStyleOptionHeader::Middle;
        m_view->style()->drawControl(QStyle::CE_HeaderSection, &header, painter, m_view);
        // Comparing row and parent rather than the whole index matches the current row whichever
        // column holds the current cell.
        const QModelIndex current = m_view->currentIndex();
        if (!current.isValid() || current.row() != index.row() || current.parent() != index.parent())
            return;
        const QRectF r = option.rect;
        // The triangle is h tall and h/2 wide, centred on the cell and pointing right; a 25-pixel
        // row gives h = min(10, 8) = 8, so a 4 by 8 pixel triangle.
        const qreal h = std::min<qreal>(r.height() * 0.4, 8);
        const QPointF centre = r.center();
        const QPointF points[] = {{centre.x() - h / 4, centre.y() - h / 2},
                                  {centre.x() + h / 2 - h / 4, centre.y()},
                                  {centre.x() - h / 4, centre.y() + h / 2}};
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(option.palette.color(QPalette::WindowText));
        painter->drawPolygon(points, 3);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The width matches the 14 pixels the view fixes for this column; the height carries the
        // same padding as the other columns.
        return {IndicatorWidth, QStyledItemDelegate::sizeHint(option, index).height() + RowPadding};
    }

    static constexpr int IndicatorWidth = 14;

private:
    QTreeView* m_view;
};

QChar SystemDecimalPoint()
{
    const QString point = QLocale::system().decimalPoint();
    // The first character of the system locale's decimal point, or '.' when the locale gives none;
    // it is handed to the JSON conversion.
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

} // namespace

TTreeTool::TTreeTool(TreeKind kind, IDataWindowHost* host, TSourceEditors* editors, QObject* parent)
    : QObject(parent), EditDoc(std::make_unique<QsciDocument>()), EditDocFilter(std::make_unique<QsciDocument>()),
      m_kind(kind), m_host(host), m_editors(editors)
{
    // m_threads runs the conversion workers and their completion callbacks; the destructor shuts
    // it down before releasing anything else.
    m_threads = new TWorkerThreads(this);
    m_model = new TTextTreeModel(this);
    m_trimTimer = new QTimer(this);
    // Single-shot: starting it again before it fires restarts the 1.5-second wait, so conversions
    // in quick succession trim the heap once, after the last.
    m_trimTimer->setSingleShot(true);
    m_trimTimer->setInterval(TrimDelay);
    connect(m_trimTimer, &QTimer::timeout, this, [] { ReleaseFreeHeap(); });
    CreateActions();
    m_widget = BuildPage();
}

TTreeTool::~TTreeTool()
{
    // No conversion reports to a tool that is gone.
    m_threads->Shutdown();
    ReleaseDocuments(m_widget, {&EditDoc, &EditDocFilter});
    delete m_widget.data();
}

void TTreeTool::CreateActions()
{
    const TNames& names = NamesOf(m_kind);
    actConvert = CreateCommand(this, names.convert, QStringLiteral("변환"));
    connect(actConvert, &QAction::triggered, this, &TTreeTool::actConvertExecute);
    actEditorCopy = CreateCommand(this, names.copy, QStringLiteral("복사"), {}, "copy");
    connect(actEditorCopy, &QAction::triggered, this, &TTreeTool::actEditorCopyExecute);
    actEditorCopyAll = CreateCommand(this, names.copyAll, QStringLiteral("전체 복사"));
    connect(actEditorCopyAll, &QAction::triggered, this, &TTreeTool::actEditorCopyAllExecute);
    actClearFilterEdit =
        CreateCommand(this, names.clearFilter, QStringLiteral("제거"), QStringLiteral("제거"), "clear-filter");
    connect(actClearFilterEdit, &QAction::triggered, this, &TTreeTool::actClearFilterEditExecute);
}

QWidget* TTreeTool::BuildPage()
{
    const TNames& names = NamesOf(m_kind);
    // The page has no parent here; the destructor deletes it.
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(names.page));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(5);

    auto* convert = new QToolButton(page);
    convert->setObjectName(QStringLiteral("btnConvert"));
    convert->setDefaultAction(actConvert);
    convert->setToolButtonStyle(Qt::ToolButtonTextOnly);
    convert->setMinimumWidth(96);
    layout->addWidget(convert, 0, Qt::AlignLeft);
    layout->addWidget(ToolWidgets::Separator(page));

    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(6);
    auto* filterLabel = new QLabel(QStringLiteral("필터"), page);
    edtFilterList = ToolWidgets::FilterEdit(QString::fromLatin1(names.filter), actClearFilterEdit, page);
    filterLabel->setBuddy(edtFilterList);
    // Every change of the filter text refilters both tabs.
    connect(edtFilterList, &QLineEdit::textChanged, this, &TTreeTool::edtFilterListPropertiesChange);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(edtFilterList, 1);
    layout->addLayout(filterRow);
    ConversionNotice = new TNoticeLine(QStyle::SP_MessageBoxWarning, page);
    ConversionNotice->setObjectName(QStringLiteral("ConversionNotice"));
    layout->addWidget(ConversionNotice);

    pcView = new QTabWidget(page);
    pcView->setObjectName(m_kind == TreeKind::Json ? QStringLiteral("pcJson") : QStringLiteral("pcXml"));

    // EditView starts on EditDoc; ShowFullDocument later switches it between EditDoc and
    // EditDocFilter.
    EditView = new TEditView;
    EditView->setObjectName(QString::fromLatin1(names.view));
    EditView->SetLanguage(m_kind == TreeKind::Json ? EditLanguage::ReadableJson : EditLanguage::Xml);
    EditView->ShowDocument(*EditDoc);
    pmEditor = new QMenu(EditView);
    pmEditor->setObjectName(QString::fromLatin1(names.menu));
    pmEditor->addAction(actEditorCopy);
    pmEditor->addSeparator();
    pmEditor->addAction(actEditorCopyAll);
    // The copy commands are enabled just before the menu opens, from the view's content and
    // selection at that moment.
    connect(pmEditor, &QMenu::aboutToShow, this, &TTreeTool::pmEditorPopup);
    EditView->SetPopupMenu(pmEditor);
    pcView->addTab(EditView, QStringLiteral("     문자     "));

    tlTree = new QTreeView;
    tlTree->setObjectName(QString::fromLatin1(names.tree));
    tlTree->setModel(m_model);
    tlTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlTree->setUniformRowHeights(true);
    tlTree->setItemDelegate(new TRoomyRowDelegate(tlTree));
    tlTree->setAlternatingRowColors(true);
    tlTree->setTextElideMode(Qt::ElideRight);
    tlTree->header()->setStretchLastSection(true);
    tlTree->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The indicator column comes first; the branches go with the names.
    tlTree->setTreePosition(TTextTreeModel::NameColumn);
    tlTree->setItemDelegateForColumn(TTextTreeModel::IndicatorColumn, new TRowIndicatorDelegate(tlTree));
    // Lowered so the header accepts a 14-pixel section; the fixed resize mode below then keeps the
    // user from resizing it.
    tlTree->header()->setMinimumSectionSize(TRowIndicatorDelegate::IndicatorWidth);
    tlTree->header()->setSectionResizeMode(TTextTreeModel::IndicatorColumn, QHeaderView::Fixed);
    tlTree->header()->resizeSection(TTextTreeModel::IndicatorColumn, TRowIndicatorDelegate::IndicatorWidth);
    // The indicator delegate paints from currentIndex, so a change of current row repaints the
    // viewport to move the triangle.
    connect(tlTree->selectionModel(), &QItemSelectionModel::currentChanged, tlTree->viewport(),
            qOverload<>(&QWidget::update));
    pcView->addTab(tlTree, QStringLiteral("     트리     "));
    layout->addWidget(pcView, 1);

    // FullText reads the full converted text from this hidden view even while EditView shows the
    // filtered document.
    m_reader = new TEditView(page);
    m_reader->hide();
    m_reader->setDocument(*EditDoc);
    return page;
}

QString TTreeTool::FullText() const
{
    return m_reader->text();
}

void TTreeTool::ShowFullDocument(bool full)
{
    // No-op when the wanted document already shows: full is true exactly when m_showsFilter is
    // false.
    if (full == !m_showsFilter)
        return;
    m_showsFilter = !full;
    EditView->ShowDocument(full ? *EditDoc : *EditDocFilter);
}

void TTreeTool::actConvertExecute()
{
    TRACE_SCOPE(m_kind == TreeKind::Json ? "actConvertJSONExecute" : "actConvertXMLExecute");
    // A second click while a conversion runs does nothing; the convert command also stays disabled
    // until the callback.
    if (m_converting)
        return;
    const auto wait = TWaitCursor::Show();
    if (m_kind == TreeKind::Xml)
        ProcessPendingMessages();
    // Without an active editor it returns without emitting ConversionFinished, while an editor
    // without visible text gets an alert and does emit it.
    TEditView* editor = m_editors ? m_editors->ActiveEditView() : nullptr;
    if (!editor)
        return;
    if (!editor->HasVisibleText()) {
        m_host->ShowAlert(QStringLiteral("오류"), QString::fromUtf8(NothingToConvertText));
        Q_EMIT ConversionFinished();
        return;
    }

    m_converting = true;
    actConvert->setEnabled(false);
    // Shared between the worker, which fills it, and the completion callback, which reads it.
    auto result = std::make_shared<TConversion>();
    QThread* worker = QThread::create(
        [result, text = editor->text(), kind = m_kind, point = SystemDecimalPoint()]() mutable {
            try {
                *result = kind == TreeKind::Json ? ConvertJson(text, point) : ConvertXml(text);
            } catch (const std::exception& error) {
                // Out of memory on a huge text, for one: reported like a reader's refusal.
                *result = TConversion();
                result->status = ConversionStatus::ReaderError;
                result->error = QString::fromUtf8(error.what());
            }
            // Not kept until the thread object goes.
            text = QString();
        });
    worker->setObjectName(QStringLiteral("TextConversion"));
    // Capturing wait keeps the object Show returned alive as long as the callback, not only to the
    // end of this method.
    m_threads->Start(worker, [this, result, wait] {
        m_converting = false;
        actConvert->setEnabled(true);
        ShowConversion(*result);
        // The reader's document died on the worker, between the strings of
        // the tree that lives on: without this, every conversion of a big
        // document leaves the heap larger by its holes.
        *result = TConversion();
        ReleaseFreeHeap();
        // Once more when the views have been painted and styled.
        m_trimTimer->start();
        Q_EMIT ConversionFinished();
    });
}

void TTreeTool::ShowConversion(TConversion& result)
{
    TRACE_SCOPE("ShowConversion");
    QString notice;
    // NothingToConvert leaves views, notice and filter untouched; Converted goes on with an empty
    // notice, so the notice line gets an empty text.
    switch (result.status) {
    case ConversionStatus::NothingToConvert:
        m_host->ShowAlert(QStringLiteral("오류"), QString::fromUtf8(NothingToConvertText));
        return;
    case ConversionStatus::Converted:
        break;
    case ConversionStatus::ReaderError:
    case ConversionStatus::TooDeep:
        // A refused text empties both views, and the line under the filter
        // box says why for as long as they stay empty.
        if (m_kind == TreeKind::Xml) {
            // XML errors always alert under XmlReaderErrorCaption; a reader error takes its notice
            // from XmlErrorNotice, a too-deep text uses the error text as it is.
            notice = result.status == ConversionStatus::ReaderError ? XmlErrorNotice(result) : result.error;
            m_host->ShowAlert(QString::fromUtf8(XmlReaderErrorCaption), notice);
        } else if (result.status == ConversionStatus::TooDeep) {
            notice = result.error;
            m_host->ShowAlert(QStringLiteral("오류"), TAlertManager::ErrorText(result.error));
        } else {
            // A JSON reader error only sets the notice, with no alert, whereas a JSON too-deep
            // text both alerts and sets it.
            notice = JsonErrorNotice(result);
        }
        // With text and tree cleared, the steps below empty both views like a conversion of
        // nothing.
        result.text.clear();
        result.tree = TTextTree();
        break;
    }

    ConversionNotice->SetNotice(notice);
    {
        TPaintFreeze freeze(EditView);
        // The full document must show before the new text goes in, or the text would land in
        // EditDocFilter.
        ShowFullDocument(true);
        EditView->SetTextAndHome(result.text);
    }
    // Setting the tree resets the model and shows every node; the filter call then hides what the
    // current filter text rejects and refilters the new text.
    m_model->SetTree(std::move(result.tree));
    edtFilterListPropertiesChange();
}

void TTreeTool::edtFilterListPropertiesChange()
{
    TRACE_SCOPE(m_kind == TreeKind::Json ? "edtFilterJsonListPropertiesChange"
                                               : "edtFilterXmlListPropertiesChange");
    const QString filter = edtFilterList->text();
    {
        TPaintFreeze freeze(EditView);
        // An empty filter key shows the full text unchanged; otherwise the kept lines are built
        // from the full text, never from an earlier filtered result.
        if (FilterKey(filter).isEmpty()) {
            ShowFullDocument(true);
        } else {
            const QString lines = FilterLines(FullText(), filter, LineBreak);
            ShowFullDocument(false);
            EditView->SetTextAndHome(lines);
        }
    }
    TPaintFreeze freeze(tlTree);
    m_model->SetVisible(FilterTree(m_model->Tree(), filter));
    // With 200,000 visible nodes or fewer every node opens; above that only the top-level nodes
    // are expanded, e.g. 250,000 shown nodes leave every deeper level closed.
    if (m_model->VisibleCount() <= MaxExpandedNodes)
        tlTree->expandAll();
    else
        tlTree->expandToDepth(0);
    FitColumns();
}

void TTreeTool::FitColumns()
{
    // Starts at NameColumn: the indicator column keeps its fixed 14 pixels.
    for (int column = TTextTreeModel::NameColumn; column < TTextTreeModel::ColumnCount; ++column) {
        tlTree->resizeColumnToContents(column);
        // Content width plus 16, capped at 600: a 250-pixel longest name gives 266, a 900-pixel
        // value gives 600.
        tlTree->setColumnWidth(column, std::min(tlTree->columnWidth(column) + ColumnGap, MaxFittedColumnWidth));
    }
}

void TTreeTool::actClearFilterEditExecute()
{
    TRACE_SCOPE(m_kind == TreeKind::Json ? "actClearJsonFilterEditExecute" : "actClearXmlFilterEditExecute");
    // Clearing the box emits textChanged when it held text, which already refilters both tabs.
    edtFilterList->clear();
    TPaintFreeze freeze(EditView);
    ShowFullDocument(true);
}

void TTreeTool::actEditorCopyExecute()
{
    TRACE_SCOPE(m_kind == TreeKind::Json ? "actJsonEditorCopyExecute" : "actXmlEditorCopyExecute");
    const auto wait = TWaitCursor::Show();
    ProcessPendingMessages();
    TPaintFreeze freeze(EditView);
    // Copies from whichever document EditView shows, so while a filter is active it copies
    // filtered lines.
    EditView->copy();
}

void TTreeTool::actEditorCopyAllExecute()
{
    TRACE_SCOPE(m_kind == TreeKind::Json ? "actJsonEditorCopyAllExecute" : "actXmlEditorCopyAllExecute");
    const auto wait = TWaitCursor::Show();
    ProcessPendingMessages();
    TPaintFreeze freeze(EditView);
    // Likewise copies the filtered lines, not the full converted text, while a filter is active.
    EditView->selectAll();
    EditView->copy();
    EditView->setCursorPosition(0, 0);
}

void TTreeTool::pmEditorPopup()
{
    TRACE_SCOPE(m_kind == TreeKind::Json ? "pmJsonEditorPopup" : "pmXmlEditorPopup");
    const bool empty = EditView->length() == 0;
    // Copy needs a selection in non-empty text; copy all needs only text.
    actEditorCopy->setEnabled(!empty && EditView->hasSelectedText());
    actEditorCopyAll->setEnabled(!empty);
}
