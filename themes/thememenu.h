#pragma once

#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;
class IThemeHost;
class TSkinController;

// The click handler every theme button reports to.
class TdxBarMenuItemClickController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void Click(QAction* sender) = 0;
};

// Applies a theme button's choice: tags 0-3 are the looks "Flat",
// "Standard", "UltraFlat", "Office11", 4 is "Native", 5 + i is skin number i
// of the skin file. Records the choice in the settings and, once the window
// is set up, spreads it. Main thread only.
class TdxSkinMenuClickController : public TdxBarMenuItemClickController
{
    Q_OBJECT
public:
    TdxSkinMenuClickController(TSkinController* skinController, IThemeHost* host, const QString& skinFileName,
                               QObject* parent = nullptr);
    void Click(QAction* sender) override;

    static constexpr int NativeTag = 4;
    static constexpr int FirstSkinTag = 5;

private:
    TSkinController* FSkinController;
    IThemeHost* m_host;
    QString m_skinFileName;
};

// Fills `themeMenu` with the five look buttons and the sub-menu "Skins" (one
// button per skin of `skinFileName`, "DefaultUserSkinData" left out), all in
// one exclusive group, and clicks the saved choice. A missing or broken skin
// file leaves "Skins" empty. Returns the click handler, owned by `themeMenu`;
// FreeThemeMenu deletes it.
TdxSkinMenuClickController* BuildThemeMenu(QMenu* themeMenu, TSkinController* skinController, IThemeHost* host,
                                           const QString& skinFileName);
void FreeThemeMenu(TdxSkinMenuClickController*& controller);

// The menu's buttons, for the window and tests: the look buttons in tag
// order, then the skin buttons; the "Skins" sub-menu.
QList<QAction*> ThemeButtons(QMenu* themeMenu);
QMenu* SkinsMenu(QMenu* themeMenu);
