/*
 * Implements the modal package window: a filter box and a system-package check box narrow a table
 * backed by TPackageTableModel, and the focused row can be uninstalled through the host. A
 * single-shot timer started in the constructor triggers the refresh action, which clears the
 * model, shows an info box and runs the listing on a worker thread owned by TWorkerThreads; the
 * completion callback hands the result to PackageListLoaded. m_loading and m_uninstalling disable
 * refresh and uninstall while either operation runs, and m_closed, set in done, makes both return
 * early afterwards. Enter in the filter box or table, a double click on a name and the
 * delegate-drawn row button all end in UninstallFocusedPackage.
 */
#include "adb/ui/packagelistform.h"

#include "adb/packagelisting.h"
#include "adb/ui/packagelisthost.h"
#include "adb/ui/packagetablemodel.h"
#include "base/workerthreads.h"
#include "shell/alertmanager.h"
#include "shell/appfont.h"
#include "shell/command.h"
#include "shell/glyphs.h"
#include "shell/infoboxform.h"
#include "shell/questions.h"
#include "shell/trace.h"
#include "shell/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The first listing is started from the event loop this many milliseconds after construction
// rather than inside the constructor.
constexpr int StartDelayMs = 10;
// Shared by the indicator's fixed section size and its size hint, so indicator rows and table rows
// line up.
constexpr int RowHeight = 22;
constexpr int IndicatorWidth = 14;
// Also the footer's extra right margin, so the count right-aligns under the name column rather
// than under the buttons.
constexpr int ButtonColumnWidth = 72;

// The frame is owned by `parent`; the layout that receives it decides its position.
QFrame* Separator(QFrame::Shape shape, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The remove button of every row, drawn by the delegate rather than made a
// widget per row, so 20,000 rows cost nothing until they are seen. A click
// that is released on the button runs `action` for that row.
class TRowButtonDelegate : public QStyledItemDelegate
{
public:
    // The view is the delegate's Qt parent, so the delegate dies with the view; the action is only
    // referenced, and it must outlive the view.
    TRowButtonDelegate(QAction* action, QTableView* view) : QStyledItemDelegate(view), m_action(action), m_view(view)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A copy, so the text can be cleared without touching the caller's option.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        // The cell keeps the row's background; the button sits inside it.
        cell.text.clear();
        // The standard item background (selection, alternating colour) is drawn first, and the
        // button goes on top of it.
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);

        QStyleOptionButton button;
        button.rect = ButtonRect(option.rect);
        button.text = m_action->text();
        button.icon = m_action->icon();
        button.iconSize = QSize(14, 14);
        button.fontMetrics = option.fontMetrics;
        button.palette = option.palette;
        button.state = QStyle::State_Raised;
        // The button greys out exactly when the action is disabled; UpdateActions repaints the
        // viewport so the state shows at once.
        if (m_action->isEnabled())
            button.state |= QStyle::State_Enabled;
        // Only the row whose button is held is drawn sunken; the persistent index follows that row
        // if rows move and turns invalid if it is removed.
        if (m_pressed.isValid() && m_pressed == index)
            button.state |= QStyle::State_Sunken;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // A press on the button records the row and swallows the event; the action fires only when
        // the release lands on the same row's button. Example: press on row 3's button, drag off
        // and release, and m_pressed is cleared, nothing fires and false lets the view handle the
        // release.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // The second press of a quick double click arrives as MouseButtonDblClick, so it is
        // treated as a press as well; otherwise the second click would not press the button.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && ButtonRect(option.rect).contains(mouse->position().toPoint())) {
                m_pressed = index;
                // Only this cell is repainted to show the sunken state.
                m_view->viewport()->update(option.rect);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool wasPressed = m_pressed.isValid() && m_pressed == index;
            // Cleared on every release, wherever it lands, so a button can never stay drawn
            // pressed.
            m_pressed = QPersistentModelIndex();
            m_view->viewport()->update(option.rect);
            if (wasPressed && ButtonRect(option.rect).contains(mouse->position().toPoint())) {
                // The button's row becomes current first, because the action uninstalls whatever
                // FocusedPackage reads from the current index.
                m_view->setCurrentIndex(index.siblingAtColumn(TPackageTableModel::NameColumn));
                // With the action disabled the click is still consumed, so nothing else happens.
                if (m_action->isEnabled())
                    m_action->trigger();
                return true;
            }
            break;
        }
        default:
            break;
        }
        // Other events, and presses outside the button, fall through so the view's own selection
        // handling runs.
        return false;
    }

private:
    // The button is inset 4 px left and right and 2 px top and bottom: a 72 by 22 cell at (0,0)
    // gives a 64 by 18 button at (4,2).
    static QRect ButtonRect(const QRect& cell) { return cell.adjusted(4, 2, -4, -2); }

    QAction* m_action;
    QTableView* m_view;
    // Row whose button is currently held down; invalid when none is.
    QPersistentModelIndex m_pressed;
};

// The row indicator at the left of the table: a narrow header column that
// marks the focused row with a small arrow.
class TRowIndicator : public QHeaderView
{
public:
    // Sections are fixed at RowHeight and not clickable, so a click on the indicator neither
    // resizes nor selects a row.
    explicit TRowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        setFixedWidth(IndicatorWidth);
        setSectionResizeMode(QHeaderView::Fixed);
        setDefaultSectionSize(RowHeight);
        setSectionsClickable(false);
    }

    QSize sizeHint() const override { return QSize(IndicatorWidth, RowHeight); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // Sections without a valid rect are skipped entirely.
        if (!rect.isValid())
            return;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        // No caption: the indicator shows no row numbers, only the arrow on the current row.
        opt.text.clear();
        // The style leaves the painter clipped to nothing; the arrow needs it back.
        painter->save();
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();
        const QItemSelectionModel* selection = selectionModel();
        // The arrow is drawn only on the current row; the constructor repaints the header on each
        // current-row change, so the old arrow disappears.
        if (!selection || selection->currentIndex().row() != logicalIndex)
            return;
        const QPointF c = QRectF(rect).center();
        // A right-pointing triangle 5 px wide and 8 px high, centred in the section.
        const QPointF arrow[] = {c + QPointF(-2.5, -4), c + QPointF(2.5, 0), c + QPointF(-2.5, 4)};
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(arrow, 3);
        painter->restore();
    }
};

} // namespace

// The device serial is read from the host once, here; the title, the listing and every uninstall
// use this m_serial even if the host selects another device later.
TPackageListForm::TPackageListForm(IPackageListHost* host, QWidget* owner)
    : QDialog(owner), edtFilterPackage(new QLineEdit(this)), chkExcludeSystemPackage(new QCheckBox(this)),
      TableView(new QTableView(this)),
      actUninstallPackage(
          CreateCommand(this, "actUninstallPackage", QStringLiteral("제거"), QString(), "uninstall")),
      actClose(CreateCommand(this, "actClose", QStringLiteral("닫기"))),
      actRefresh(CreateCommand(this, "actRefresh", QStringLiteral("갱신"), QStringLiteral("갱신"), "refresh",
                               QKeySequence(Qt::Key_F5))),
      tmrStart(new QTimer(this)), m_host(host), m_serial(host->SelectedDevice()),
      m_model(new TPackageTableModel(this)), m_workers(new TWorkerThreads(this)), m_footer(new QLabel(this)),
      m_refreshButton(new QToolButton(this))
{
    TRACE_SCOPE("FormCreate");
    setObjectName(QStringLiteral("PackageListForm"));
    setWindowTitle(QStringLiteral("패키지 제거 — ") + m_host->DeviceLabel(m_serial));
    // The window stays above other windows and shows no context-help button.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // Inherits the owner's font; AppFont(12) is used only without an owner.
    setFont(owner ? owner->font() : AppFont(12));
    resize(ClientWidth, ClientHeight);

    edtFilterPackage->setObjectName(QStringLiteral("edtFilterPackage"));
    edtFilterPackage->setPlaceholderText(QStringLiteral("패키지 이름 검색"));
    edtFilterPackage->setToolTip(QStringLiteral("이름에 이 문자열이 들어간 패키지만 보입니다. 대소문자를 구분하고, %는 아무 문자열, _는 아무 한 글자입니다."));
    auto* clearFilter = new QAction(TGlyphs::Icon(QStringLiteral("clear-table")), QStringLiteral("비우기"), this);
    clearFilter->setObjectName(QStringLiteral("actClearFilterPackage"));
    clearFilter->setToolTip(QStringLiteral("비우기"));
    edtFilterPackage->addAction(clearFilter, QLineEdit::TrailingPosition);
    // Clearing the text emits textChanged, so the clear action also rebuilds the filter through
    // edtFilterPackagePropertiesChange.
    connect(clearFilter, &QAction::triggered, this, &TPackageListForm::edtFilterPackagePropertiesButtonClick);
    connect(edtFilterPackage, &QLineEdit::textChanged, this, &TPackageListForm::edtFilterPackagePropertiesChange);
    // The filter catches Enter and Down in the filter box before the line edit sees them.
    edtFilterPackage->installEventFilter(this);

    chkExcludeSystemPackage->setObjectName(QStringLiteral("chkExcludeSystemPackage"));
    chkExcludeSystemPackage->setText(QStringLiteral("시스템 패키지 제외"));
    chkExcludeSystemPackage->setToolTip(QStringLiteral("리스트에서 시스템 패키지는 제외 합니다."));
    // Tab focus only: clicking the check box leaves the keyboard focus where it was.
    chkExcludeSystemPackage->setFocusPolicy(Qt::TabFocus);
    connect(chkExcludeSystemPackage, &QCheckBox::toggled, this,
            &TPackageListForm::chkExcludeSystemPackagePropertiesChange);

    m_refreshButton->setObjectName(QStringLiteral("btnRefresh"));
    m_refreshButton->setDefaultAction(actRefresh);
    m_refreshButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_refreshButton->setIconSize(QSize(16, 16));
    m_refreshButton->setFocusPolicy(Qt::TabFocus);

    TableView->setObjectName(QStringLiteral("TableView"));
    TableView->setFont(AppFont(12));
    TableView->setModel(m_model);
    // The table takes ownership of the indicator header, which replaces the default vertical
    // header.
    TableView->setVerticalHeader(new TRowIndicator(TableView));
    TableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TableView->setSelectionMode(QAbstractItemView::SingleSelection);
    TableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of moving from cell to cell.
    TableView->setTabKeyNavigation(false);
    TableView->setWordWrap(false);
    TableView->setTextElideMode(Qt::ElideMiddle);
    TableView->setSortingEnabled(false);
    TableView->setAlternatingRowColors(true);
    TableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Only the button column gets the drawing delegate; the name column keeps the default one.
    TableView->setItemDelegateForColumn(TPackageTableModel::ButtonColumn,
                                        new TRowButtonDelegate(actUninstallPackage, TableView));
    QHeaderView* header = TableView->horizontalHeader();
    header->setSectionResizeMode(TPackageTableModel::NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(TPackageTableModel::ButtonColumn, QHeaderView::Fixed);
    header->resizeSection(TPackageTableModel::ButtonColumn, ButtonColumnWidth);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    // The filter catches Enter on the table so it uninstalls instead of being handled by the view.
    TableView->installEventFilter(this);
    connect(TableView, &QAbstractItemView::doubleClicked, this, &TPackageListForm::TableViewCellDblClick);
    // The lambda uses the header as its context object, so the connection ends when the header is
    // destroyed.
    connect(TableView->selectionModel(), &QItemSelectionModel::currentRowChanged, TableView->verticalHeader(),
            [this] { TableView->verticalHeader()->viewport()->update(); });

    m_footer->setObjectName(QStringLiteral("lblPackageCount"));
    m_footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* footerBar = new QFrame(this);
    footerBar->setObjectName(QStringLiteral("TableFooter"));
    footerBar->setStyleSheet(
        QStringLiteral("QFrame#TableFooter { background: palette(alternate-base); border: 1px solid palette(mid);"
                       " border-top: none; }"));
    auto* footerRow = new QHBoxLayout(footerBar);
    footerRow->setContentsMargins(6, 3, ButtonColumnWidth + 6, 3);
    footerRow->addWidget(m_footer);

    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    closeButton->setDefaultAction(actClose);
    closeButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    closeButton->setMinimumWidth(80);
    closeButton->setFocusPolicy(Qt::TabFocus);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(edtFilterPackage, 1);
    top->addWidget(Separator(QFrame::VLine, this));
    top->addWidget(chkExcludeSystemPackage);
    top->addWidget(m_refreshButton);

    auto* tableBlock = new QVBoxLayout;
    tableBlock->setSpacing(0);
    tableBlock->addWidget(TableView, 1);
    tableBlock->addWidget(footerBar);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(Separator(QFrame::HLine, this));
    layout->addLayout(tableBlock, 1);
    layout->addWidget(Separator(QFrame::HLine, this));
    layout->addLayout(bottom);

    // Added to the dialog itself so F5 works from any child widget; WindowShortcut limits it to
    // this window.
    addAction(actRefresh);
    actRefresh->setShortcutContext(Qt::WindowShortcut);
    connect(actRefresh, &QAction::triggered, this, &TPackageListForm::actRefreshExecute);
    connect(actUninstallPackage, &QAction::triggered, this, &TPackageListForm::actUninstallPackageExecute);
    connect(actClose, &QAction::triggered, this, &TPackageListForm::actCloseExecute);

    tmrStart->setObjectName(QStringLiteral("tmrStart"));
    tmrStart->setSingleShot(true);
    tmrStart->setInterval(StartDelayMs);
    connect(tmrStart, &QTimer::timeout, this, &TPackageListForm::tmrStartTimer);
    // The timer's single shot triggers actRefresh, which starts the first listing.
    tmrStart->start();

    // Shows a count of zero until the first listing arrives.
    UpdateFooter();
}

TPackageListForm::~TPackageListForm()
{
    TRACE_SCOPE("FormDestroy");
    // The timer is stopped so the first listing cannot start while the form is being destroyed.
    tmrStart->stop();
    // A listing still running is stopped and its bridge killed.
    m_workers->Shutdown();
}

// Runs on accept, reject and close alike; m_closed makes the body run only once and also makes
// refresh and uninstall return early from now on. The check box state is handed back to the host
// here.
void TPackageListForm::done(int result)
{
    TRACE_SCOPE("FormClose");
    // Written once, while whoever opened the window is surely still there.
    if (!m_closed) {
        m_closed = true;
        tmrStart->stop();
        if (m_loading)
            CloseInfoBox();
        m_host->SetExcludeSystemPackage(chkExcludeSystemPackage->isChecked());
    }
    QDialog::done(result);
}

void TPackageListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show runs FormShow, since FormShow clears FIsFormCreating.
    if (FIsFormCreating)
        FormShow();
}

void TPackageListForm::FormShow()
{
    TRACE_SCOPE("FormShow");
    // While FIsFormCreating is still true, the textChanged this may emit builds no filter.
    edtFilterPackage->clear();
    edtFilterPackage->setFocus();
    // Cleared before the check box is set, so a toggle of the box is no longer ignored by
    // edtFilterPackagePropertiesChange.
    FIsFormCreating = false;
    // A change of the box builds the filter and gives the focus back to the filter box.
    chkExcludeSystemPackage->setChecked(m_host->ExcludeSystemPackage());
}

void TPackageListForm::tmrStartTimer()
{
    TRACE_SCOPE("tmrStartTimer");
    tmrStart->stop();
    // Goes through the action: triggering a disabled action does nothing, and actRefreshExecute
    // returns early once the window is closed.
    actRefresh->trigger();
}

QString TPackageListForm::FooterText() const
{
    return m_footer->text();
}

QString TPackageListForm::FocusedPackage() const
{
    const QModelIndex current = TableView->currentIndex();
    // The current row is a shown row, which the model maps to its package name.
    return current.isValid() ? m_model->Name(current.row()) : QString();
}

void TPackageListForm::UpdateFooter()
{
    // Counts shown rows, not every package, with Korean digit grouping: 20000 shown rows read as
    // 20,000.
    m_footer->setText(QStringLiteral("패키지 : ") + QLocale(QLocale::Korean, QLocale::SouthKorea).toString(m_model->rowCount()));
}

void TPackageListForm::UpdateActions()
{
    // Both actions are enabled only when neither a listing nor an uninstall runs, so at most one
    // of the two is ever in progress.
    actRefresh->setEnabled(!m_loading && !m_uninstalling);
    actUninstallPackage->setEnabled(!m_loading && !m_uninstalling);
    // The row buttons are painted from the action's enabled state, and only this repaint makes a
    // change of that state visible.
    TableView->viewport()->update();
}

void TPackageListForm::FocusRow(const QString& preferred)
{
    // Some row that passes the filter keeps the focus while there is one.
    int row = preferred.isEmpty() ? -1 : m_model->RowOf(preferred);
    if (row < 0 && m_model->rowCount() > 0)
        row = 0;
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, TPackageTableModel::NameColumn);
    // ClearAndSelect with Rows selects the whole row, matching the view's SelectRows behaviour.
    TableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    TableView->scrollTo(index);
}

void TPackageListForm::chkExcludeSystemPackagePropertiesChange()
{
    TRACE_SCOPE("chkExcludeSystemPackagePropertiesChange");
    // The check box reuses the filter-box handler, so both build the same filter from both
    // controls.
    edtFilterPackagePropertiesChange();
    if (!FIsFormCreating)
        edtFilterPackage->setFocus();
}

void TPackageListForm::edtFilterPackagePropertiesChange()
{
    TRACE_SCOPE("edtFilterPackagePropertiesChange");
    if (FIsFormCreating)
        return;
    // Read before SetFilter, because the model reset drops the current index; FocusRow restores it
    // if the package is still shown.
    const QString focused = FocusedPackage();
    m_model->SetFilter(TPackageFilter(edtFilterPackage->text(), chkExcludeSystemPackage->isChecked()));
    FocusRow(focused);
    UpdateFooter();
}

void TPackageListForm::edtFilterPackagePropertiesButtonClick()
{
    TRACE_SCOPE("edtFilterPackagePropertiesButtonClick");
    edtFilterPackage->clear();
    edtFilterPackage->setFocus();
}

bool TPackageListForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are looked at; a key the handlers accept is swallowed, and anything else
    // goes on to the watched widget.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == edtFilterPackage && edtFilterPackageKeyDown(key))
            return true;
        if (watched == TableView && TableViewKeyDown(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TPackageListForm::edtFilterPackageKeyDown(int key)
{
    TRACE_SCOPE("edtFilterPackageKeyDown");
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in the filter box uninstalls the focused row without moving the focus to the
        // table.
        UninstallFocusedPackage();
        return true;
    case Qt::Key_Down:
        TableView->setFocus();
        // Moving down into the table focuses the first row when no row is current yet.
        if (!TableView->currentIndex().isValid())
            FocusRow(QString());
        return true;
    default:
        return false;
    }
}

bool TPackageListForm::TableViewKeyDown(int key)
{
    TRACE_SCOPE("TableViewKeyDown");
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    UninstallFocusedPackage();
    return true;
}

void TPackageListForm::TableViewCellDblClick(const QModelIndex& index)
{
    TRACE_SCOPE("TableViewCellDblClick");
    // The button column answers clicks by itself.
    if (!index.isValid() || index.column() == TPackageTableModel::ButtonColumn)
        return;
    UninstallFocusedPackage();
}

void TPackageListForm::actRefreshExecute()
{
    TRACE_SCOPE("actRefreshExecute");
    // m_loading is set before any other step, so a refresh triggered again during this one returns
    // here.
    if (m_loading || m_uninstalling || m_closed)
        return;
    m_loading = true;
    UpdateActions();
    ProcessPendingMessages();
    ShowInfoBox(this, QStringLiteral("패키지 리스트"), QStringLiteral("패키리 리스트를 수집하는 중 입니다."));
    // The old list is emptied, so no stale rows show while the new listing runs.
    m_model->Clear();
    UpdateFooter();
    LoadPackageList();
}

void TPackageListForm::LoadPackageList()
{
    TRACE_SCOPE("LoadPackageList");
    // Everything the worker needs is copied into locals first, so the thread reads no member of
    // the form.
    const QString adbPath = m_host->AdbPath();
    const QString serial = m_serial;
    const int limit = m_listingTimeLimit;
    // Shared between the worker lambda, which fills it, and the completion callback, which reads
    // it, so it lives as long as either needs it.
    auto listing = std::make_shared<TPackageListing>();
    QThread* worker = QThread::create([adbPath, serial, limit, listing] {
        try {
            *listing = RunPackageListing(adbPath, serial, limit);
        } catch (const std::exception& error) {
            *listing = TPackageListing();
            listing->error = QString::fromUtf8(error.what());
        }
    });
    worker->setObjectName(QStringLiteral("PackageListing"));
    m_workers->Start(worker, [this, listing] { PackageListLoaded(*listing); });
}

void TPackageListForm::PackageListLoaded(const TPackageListing& listing)
{
    // Order matters: rows and focus first, then the notice closes, then the flags clear; an error
    // alert comes last, after the empty list is shown.
    m_model->SetPackages(listing.names);
    FocusRow(QString());
    UpdateFooter();
    // Where the notice took the activation (no window manager hands it
    // back), this window takes it again, so its keys keep working.
    const bool noticeActive = CurrentInfoBox() && QApplication::activeWindow() == CurrentInfoBox();
    CloseInfoBox();
    if (noticeActive && isVisible())
        activateWindow();
    // Loading ends only here, so refresh and uninstall stay disabled until the result is on
    // screen.
    m_loading = false;
    UpdateActions();
    if (!listing.error.isEmpty())
        m_host->ShowAlert(QStringLiteral("오류"), TAlertManager::ErrorText(listing.error));
    ProcessPendingMessages();
    // The focus is handed to the filter box only after the first show.
    if (!FIsFormCreating && isVisible())
        edtFilterPackage->setFocus();
    // Emitted after every listing, including an empty or failed one.
    Q_EMIT PackagesLoaded();
}

void TPackageListForm::actUninstallPackageExecute()
{
    TRACE_SCOPE("actUninstallPackageExecute");
    UninstallFocusedPackage();
}

void TPackageListForm::actCloseExecute()
{
    TRACE_SCOPE("actCloseExecute");
    reject();
}

void TPackageListForm::UninstallFocusedPackage()
{
    TRACE_SCOPE("UninstallFocusedPackage");
    if (m_loading || m_uninstalling || m_closed)
        return;
    const QString name = FocusedPackage();
    // No current row gives an empty name, and nothing is asked.
    if (name.isEmpty())
        return;
    // Checked after AskYesNo and after UnInstallPackage return, because the form may no longer
    // exist when either comes back; m_closed is checked again since the window may have been
    // closed while the question was open.
    const QPointer<TPackageListForm> self(this);
    const bool yes = AskYesNo(this, QStringLiteral("확인"),
                              name + QStringLiteral("\n") + m_host->DeviceLabel(m_serial) +
                                  QStringLiteral("\n\n정말 삭제 하시겠습니까?"));
    if (!self || !yes || m_closed)
        return;
    // Set before the call, so a `done` that runs during UnInstallPackage clears it again through
    // UninstallEnded.
    m_uninstalling = true;
    UpdateActions();
    // The callback holds a QPointer, so a result arriving after the form is gone is dropped.
    const bool started = m_host->UnInstallPackage(name, m_serial, [self, name](bool success) {
        if (self)
            self->UninstallEnded(name, success);
    });
    if (!self)
        return;
    // By the host's contract `done` never runs when nothing started, so the flag is reset here
    // instead.
    if (!started) {
        m_uninstalling = false;
        UpdateActions();
    }
}

void TPackageListForm::UninstallEnded(const QString& name, bool success)
{
    m_uninstalling = false;
    UpdateActions();
    // The row asked about goes, wherever the focus has moved meanwhile.
    if (success) {
        // Example: rows a, b, c with no current row after removing c at row 2; qMin(2, 1) focuses
        // b. A name that was not shown gives -1, Name(-1) is "", and FocusRow falls back to row 0.
        const int row = m_model->RowOf(name);
        m_model->RemovePackage(name);
        if (m_model->rowCount() > 0 && !TableView->currentIndex().isValid())
            FocusRow(m_model->Name(qMin(row, m_model->rowCount() - 1)));
        UpdateFooter();
    }
    // Emitted on failure too; on failure the list is left unchanged.
    Q_EMIT UninstallFinished(name, success);
}
