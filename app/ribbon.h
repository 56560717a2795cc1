#pragma once

#include "app/ribbongroup.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QStackedWidget;
class QTabBar;
class TBackstage;

// A ribbon command bar: an application button and a strip of tabs above a
// page of groups, drawn in a light blue look. The window places it at its
// top (QMainWindow::setMenuWidget) and fills it from actions that feature
// classes own; buttons follow their actions. Double clicking a tab, or the
// chevron at the right, folds the ribbon down to its tabs. Main thread only.
class TRibbon : public QWidget
{
    Q_OBJECT
public:
    explicit TRibbon(QWidget* parent = nullptr);

    // Tabs, in the order they are added; the first one added is current.
    int AddTab(const QString& caption);
    int TabCount() const;
    QString TabCaption(int tab) const;
    int CurrentTab() const;
    void SetCurrentTab(int tab);

    // A new group at the right end of a tab's page; null for a bad tab.
    // The ribbon owns the group.
    TRibbonGroup* AddGroup(int tab, const QString& caption);
    QList<TRibbonGroup*> Groups(int tab) const;

    // The application button at the left of the tabs opens the backstage.
    void SetApplicationButtonText(const QString& text);
    QAbstractButton* ApplicationButton() const;

    // The view the application button opens: it covers the window below the
    // tab strip and closes on Esc, on the application button or on a tab.
    // The ribbon takes a backstage without parent; it moves into the
    // ribbon's window, which then owns it, when it is first shown.
    void SetBackstage(TBackstage* backstage);
    // After a change of look: the ribbon's own face again (a change of the
    // application's style sheet resolves it anew from the window's) and every
    // size that follows from it, then a repaint.
    void ApplyLook();
    TBackstage* Backstage() const { return m_backstage; }
    void SetBackstageVisible(bool visible);
    bool IsBackstageVisible() const { return m_backstageVisible; }

    void SetMinimized(bool minimized);
    bool IsMinimized() const { return m_minimized; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentTabChanged(int tab);
    void backstageVisibleChanged(bool visible);
    void minimizedChanged(bool minimized);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int StripHeight() const;
    QRect PageRect() const;
    void Relayout();
    // Makes groups of the shown page compact, right to left, until the page
    // holds them all at their width; a wider page makes them full again.
    void FitGroups();
    void UpdateHeight();
    void PlaceBackstage();

    QAbstractButton* m_appButton = nullptr;
    QTabBar* m_tabBar = nullptr;
    QAbstractButton* m_minimizeButton = nullptr;
    QStackedWidget* m_pages = nullptr;
    QPointer<TBackstage> m_backstage;
    QPointer<QWidget> m_backstageHost;
    bool m_backstageVisible = false;
    bool m_minimized = false;
    bool m_fitting = false; // FitGroups is at work (its changes move geometry)
    QFont m_face;
    bool m_settingFace = false;
};
