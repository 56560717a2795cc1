#include "tools/ui/datawindow.h"

#include "tools/ui/datawindowhost.h"
#include "tools/ui/editview.h"
#include "tools/ui/sourceeditors.h"

#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The editors' share of the pane's height until the user moves the splitter.
constexpr int DesignedSourceShare = 40;

} // namespace

TDataWindow::TDataWindow(IDataWindowHost* host, QObject* parent) : QObject(parent), m_host(host)
{
    m_sourceEditors = new TSourceEditors(host, this);
    BuildWidget();
}

TDataWindow::~TDataWindow()
{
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

    m_toolTabs = new QTabWidget(m_splitter);
    m_toolTabs->setObjectName(QStringLiteral("pcTools"));
    m_splitter->addWidget(m_toolTabs);
    m_splitter->setStretchFactor(0, DesignedSourceShare);
    m_splitter->setStretchFactor(1, 100 - DesignedSourceShare);
    connect(m_splitter, &QSplitter::splitterMoved, this,
            [this] { m_host->SetSourceEditorHeight(m_splitter->sizes().value(0)); });
    layout->addWidget(m_splitter);
}

void TDataWindow::LoadSettings()
{
    m_sourceEditors->LoadSettings();
    const int height = m_host->SourceEditorHeight();
    if (height > 0)
        m_splitter->setSizes({height, std::max(1, m_splitter->height() - height)});
}

void TDataWindow::SaveSettings()
{
    m_sourceEditors->SaveSettings();
}

void TDataWindow::SelectFirstPages()
{
    if (m_toolTabs->count() > 0)
        m_toolTabs->setCurrentIndex(0);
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
}
