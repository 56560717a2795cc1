#pragma once

#include <QObject>
#include <QPointer>

class IDataWindowHost;
class QSplitter;
class QTabWidget;
class QWidget;
class TSourceEditors;
class TTreeTool;
class TUrlTool;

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
    // The tool tabs "URL 변환", "JSON 보기" and "XML 보기", in this order.
    QTabWidget* ToolTabs() const { return m_toolTabs; }
    TUrlTool* UrlTool() const { return m_urlTool; }
    TTreeTool* JsonTool() const { return m_jsonTool; }
    TTreeTool* XmlTool() const { return m_xmlTool; }

    // The controls from the settings, and back.
    void LoadSettings();
    void SaveSettings();
    // The first page of every tabbed group.
    void SelectFirstPages();
    // Gives the editors the colour scheme of the current theme kind.
    void ApplyEditorColors();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidget();
    // Shares the height out between the editors and the tools the first
    // time the pane has one: the stored height, or the designed share.
    void PlaceSplitter();

    IDataWindowHost* m_host;
    TSourceEditors* m_sourceEditors = nullptr;
    TUrlTool* m_urlTool = nullptr;
    TTreeTool* m_jsonTool = nullptr;
    TTreeTool* m_xmlTool = nullptr;
    QPointer<QWidget> m_widget;
    QSplitter* m_splitter = nullptr;
    QTabWidget* m_toolTabs = nullptr;
    bool m_splitterPlaced = false;
};
