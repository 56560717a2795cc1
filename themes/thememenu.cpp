/*
 * Builds the theme menu and routes its clicks to the skin controller and the host window.
 * BuildThemeMenu adds one checkable action per fixed look and one per skin named in the skin file,
 * all in one exclusive group. Each action carries a numeric tag that Click uses to decide what to
 * switch to. A click sets the controller's state, records the choice in the host's settings and
 * asks the host to spread the look. While the menu is built, the saved theme is triggered again so
 * the stored choice takes effect at once.
 */
#include "themes/thememenu.h"

#include "shell/trace.h"
#include "shell/waitcursor.h"
#include "themes/skincontroller.h"
#include "themes/skinfile.h"
#include "themes/themehost.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

const char* const LookCaptions[] = {"Flat", "Standard", "UltraFlat", "Office11", "Native"};
const QString ThemeKind = QStringLiteral("Theme");
const QString SkinKind = QStringLiteral("Skin");

QAction* AddButton(QMenu* menu, QActionGroup* group, const QString& caption, int tag,
                   TdxBarMenuItemClickController* controller)
{
    // Owned by the menu; the tag stored in data() is what Click reads.
    auto* action = new QAction(caption, menu);
    action->setCheckable(true);
    action->setData(tag);
    action->setActionGroup(group);
    // The controller is the connection's context, so deleting it drops the connection while the
    // actions remain.
    QObject::connect(action, &QAction::triggered, controller, [controller, action] { controller->Click(action); });
    menu->addAction(action);
    return action;
}

} // namespace

TdxSkinMenuClickController::TdxSkinMenuClickController(TSkinController* skinController, IThemeHost* host,
                                                       const QString& skinFileName, QObject* parent)
    : TdxBarMenuItemClickController(parent), FSkinController(skinController), m_host(host),
      m_skinFileName(skinFileName)
{
}

void TdxSkinMenuClickController::Click(QAction* sender)
{
    TRACE_SCOPE("TdxSkinMenuClickController.Click");
    if (!sender)
        return;
    const auto cursor = TWaitCursor::Show();
    ProcessPendingMessages();
    // Tags below LookCount are looks, NativeTag is the native style, and any other tag is a skin
    // loaded by the action's caption.
    const int tag = sender->data().toInt();
    if (tag >= 0 && tag < TSkinController::LookCount) {
        FSkinController->SetKind(tag);
        FSkinController->SetUseSkins(false);
        FSkinController->SetNativeStyle(false);
    } else if (tag == NativeTag) {
        FSkinController->SetUseSkins(false);
        FSkinController->SetNativeStyle(true);
    } else if (FSkinController->LoadUserSkin(m_skinFileName, sender->text())) {
        FSkinController->SetSkinName(TSkinController::UserSkinName);
        FSkinController->SetUseSkins(true);
        FSkinController->SetNativeStyle(false);
    }
    // The choice is recorded even if loading failed. The ribbon scheme then follows whatever skin
    // name the controller holds, which is UserSkinName after a successful load.
    if (tag >= FirstSkinTag) {
        m_host->SetTheme(SkinKind, sender->text());
        m_host->SetRibbonColorScheme(FSkinController->SkinName());
    } else {
        m_host->SetTheme(ThemeKind, QString::number(tag));
        m_host->SetRibbonColorScheme(QStringLiteral("Blue"));
    }
    // While the window is being set up, its first show spreads the look instead.
    if (!m_host->FormCreating())
        m_host->ThemeChanged();
}

TdxSkinMenuClickController* BuildThemeMenu(QMenu* themeMenu, TSkinController* skinController, IThemeHost* host,
                                           const QString& skinFileName)
{
    TTraceScope trace(themeMenu, "BuildThemeMenu");
    // Parented to the menu, so it is destroyed with the menu unless FreeThemeMenu deletes it
    // first.
    auto* controller = new TdxSkinMenuClickController(skinController, host, skinFileName, themeMenu);
    auto* group = new QActionGroup(themeMenu);
    group->setObjectName(QStringLiteral("ThemeGroup"));
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);

    QList<QAction*> looks;
    // Made in tag order, so looks[tag] is the button with that tag.
    for (int tag = 0; tag <= TdxSkinMenuClickController::NativeTag; ++tag)
        looks << AddButton(themeMenu, group, QString::fromLatin1(LookCaptions[tag]), tag, controller);
    if (host->ThemeType().compare(ThemeKind, Qt::CaseInsensitive) == 0) {
        // Only the plain decimal tags count: "04" or " 4" are not one of the looks.
        bool ok = false;
        const int tag = host->ThemeName().toInt(&ok);
        // Triggering checks the button and runs Click at once; for example, a saved "2" applies
        // UltraFlat.
        if (ok && QString::number(tag) == host->ThemeName() && tag >= 0 && tag < looks.size())
            looks[tag]->trigger();
    }

    auto* skins = new QMenu(QStringLiteral("Skins"), themeMenu);
    skins->setObjectName(QStringLiteral("SkinsMenu"));
    themeMenu->addMenu(skins);
    // An unreadable file gives no names, leaving the Skins submenu empty.
    const QStringList names = SkinFile::SkinNames(skinFileName);
    const bool savedSkin = host->ThemeType().compare(SkinKind, Qt::CaseInsensitive) == 0;
    const QString savedName = host->ThemeName();
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(SkinFile::DefaultEntryName, Qt::CaseInsensitive) == 0)
            continue;
        // The tag uses the file index, so the skipped placeholder still uses up an index.
        QAction* button = AddButton(skins, group, names[i], TdxSkinMenuClickController::FirstSkinTag + i, controller);
        // Every matching name triggers its button, so with several matches the last one wins.
        if (savedSkin && names[i].compare(savedName, Qt::CaseInsensitive) == 0)
            button->trigger();
    }
    return controller;
}

void FreeThemeMenu(TdxSkinMenuClickController*& controller)
{
    if (!controller)
        return;
    TTraceScope trace(controller, "FreeThemeMenu");
    // Only the controller is deleted; the actions and the group stay in the menu.
    delete controller;
    controller = nullptr;
}

QMenu* SkinsMenu(QMenu* themeMenu)
{
    // Found by the object name BuildThemeMenu gives it; null when no such submenu exists.
    return themeMenu->findChild<QMenu*>(QStringLiteral("SkinsMenu"), Qt::FindDirectChildrenOnly);
}

QList<QAction*> ThemeButtons(QMenu* themeMenu)
{
    QList<QAction*> buttons;
    // The submenu's own action is not checkable, so this loop collects only the look buttons.
    for (QAction* a : themeMenu->actions())
        if (a->isCheckable())
            buttons << a;
    if (QMenu* skins = SkinsMenu(themeMenu))
        buttons << skins->actions();
    return buttons;
}
