#pragma once

#include <QObject>
#include <QPointer>

class IDataWindowHost;
class QSplitter;
class QTabWidget;
class QWidget;
class TSourceEditors;

// The data window's content: the source-editor area on top, the tool tabs
// below it. Main thread only; the host must outlive this object.
class TDataWindow : public QObject
{
    Q_OBJECT
public:
    explicit TDataWindow(IDataWindowHost* host, QObject* parent = nullptr);
    ~TDataWindow() override;

    // Owned here until a pane takes it.
    QWidget* Widget() const { return m_widget; }
    TSourceEditors* SourceEditors() const { return m_sourceEditors; }
    QTabWidget* ToolTabs() const { return m_toolTabs; }

    // The controls from the settings, and back.
    void LoadSettings();
    void SaveSettings();
    // The first page of every tabbed group.
    void SelectFirstPages();
    // Gives the editors the colour scheme of the current theme kind.
    void ApplyEditorColors();

private:
    void BuildWidget();

    IDataWindowHost* m_host;
    TSourceEditors* m_sourceEditors = nullptr;
    QPointer<QWidget> m_widget;
    QSplitter* m_splitter = nullptr;
    QTabWidget* m_toolTabs = nullptr;
};
