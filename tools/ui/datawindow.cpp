#include "tools/ui/datawindow.h"

#include "tools/ui/datawindowhost.h"
#include "tools/ui/editview.h"
#include "tools/ui/sourceeditors.h"
#include "tools/ui/treetool.h"
#include "tools/ui/urltool.h"

#include <QEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The editors' share of the pane's height until the user moves the splitter.
constexpr int DesignedSourceShare = 40;
// Neither side of the splitter gets less when the pane is first laid out.
constexpr int MinimumSideHeight = 120;

} // namespace

TDataWindow::TDataWindow(IDataWindowHost* host, QObject* parent) : QObject(parent), m_host(host)
{
    m_sourceEditors = new TSourceEditors(host, this);
    m_urlTool = new TUrlTool(host, m_sourceEditors, this);
    m_jsonTool = new TTreeTool(TreeKind::Json, host, m_sourceEditors, this);
    m_xmlTool = new TTreeTool(TreeKind::Xml, host, m_sourceEditors, this);
    BuildWidget();
}

TDataWindow::~TDataWindow()
{
    // The tools free their documents while their editors still live.
    delete m_xmlTool;
    delete m_jsonTool;
    delete m_urlTool;
    if (m_widget && !m_widget->parent())
        delete m_widget.data();
}

void TDataWindow::BuildWidget()
{
    m_widget = new QWidget;
    m_widget->setObjectName(QStringLiteral("DataWindow"));
    auto* layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);

    m_splitter = new QSplitter(Qt::Vertical, m_widget);
    m_splitter->setObjectName(QStringLiteral("DataWindowSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_sourceEditors->Widget());
    m_widget->setFocusProxy(m_sourceEditors->Widget());

    m_toolTabs = new QTabWidget(m_splitter);
    m_toolTabs->setObjectName(QStringLiteral("pcTools"));
    m_toolTabs->addTab(m_urlTool->Widget(), QStringLiteral("URL 변환"));
    m_toolTabs->addTab(m_jsonTool->Widget(), QStringLiteral("JSON 보기"));
    m_toolTabs->addTab(m_xmlTool->Widget(), QStringLiteral("XML 보기"));
    m_splitter->addWidget(m_toolTabs);
    m_splitter->setStretchFactor(0, DesignedSourceShare);
    m_splitter->setStretchFactor(1, 100 - DesignedSourceShare);
    m_splitter->installEventFilter(this);
    connect(m_splitter, &QSplitter::splitterMoved, this,
            [this] { m_host->SetSourceEditorHeight(m_splitter->sizes().value(0)); });
    layout->addWidget(m_splitter);
}

bool TDataWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_splitter && event->type() == QEvent::Resize && !m_splitterPlaced)
        PlaceSplitter();
    return QObject::eventFilter(watched, event);
}

void TDataWindow::PlaceSplitter()
{
    const int total = m_splitter->height() - m_splitter->handleWidth();
    if (total < 2 * MinimumSideHeight)
        return;
    m_splitterPlaced = true;
    const int stored = m_host->SourceEditorHeight();
    const int top = std::clamp(stored > 0 ? stored : total * DesignedSourceShare / 100, MinimumSideHeight,
                               total - MinimumSideHeight);
    m_splitter->setSizes({top, total - top});
    // From here the editors keep their height when the pane grows or shrinks
    // (the pane settles its height after this first share, and the stored
    // height must survive that); the tools take the difference.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
}

void TDataWindow::LoadSettings()
{
    m_sourceEditors->LoadSettings();
    m_urlTool->LoadSettings();
}

void TDataWindow::SaveSettings()
{
    m_sourceEditors->SaveSettings();
    m_urlTool->SaveSettings();
    // The editors' share changes with the pane's height too, not only by the
    // splitter; a pane never laid out keeps the stored height.
    if (m_splitterPlaced)
        m_host->SetSourceEditorHeight(m_splitter->sizes().value(0));
}

void TDataWindow::SelectFirstPages()
{
    m_toolTabs->setCurrentIndex(0);
    m_jsonTool->pcView->setCurrentIndex(0);
    m_xmlTool->pcView->setCurrentIndex(0);
}

void TDataWindow::ApplyEditorColors()
{
    const TEditorColors colors = EditorColors(m_host->ThemeType(), m_host->TableLook());
    // The template keeps its text colour; new pages get theirs when they become active.
    TEditView* pattern = m_sourceEditors->EditView0();
    TEditorColors patternColors = colors;
    patternColors.text = pattern->Colors().text;
    pattern->SetColors(patternColors);
    if (TEditView* active = m_sourceEditors->ActiveEditView())
        active->SetColors(colors);
    m_urlTool->EditViewTarget->SetColors(colors);
    m_jsonTool->EditView->SetColors(colors);
    m_xmlTool->EditView->SetColors(colors);
}
