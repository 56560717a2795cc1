/*
 * Builds QActions from a name, caption, hint, glyph and shortcut, and keeps "pending" commands
 * disabled through a dynamic property that SetCommandEnabled checks.
 */
#include "shell/command.h"

#include "shell/glyphs.h"

#include <QAction>

QAction* CreateCommand(QObject* owner, const char* name, const QString& caption, const QString& hint,
                       const char* glyph, const QKeySequence& shortcut, bool checkable)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    // An empty hint leaves the tool and status tips untouched rather than setting them blank.
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    // A null glyph gives no icon; an unknown name gets the null icon that TGlyphs::Icon returns.
    if (glyph)
        action->setIcon(TGlyphs::Icon(QString::fromLatin1(glyph)));
    action->setShortcut(shortcut);
    action->setCheckable(checkable);
    return action;
}

void MarkPending(QAction* action)
{
    action->setProperty("pending", true);
    action->setEnabled(false);
}

bool IsPending(const QAction* action)
{
    return action->property("pending").toBool();
}

void SetCommandEnabled(QAction* action, bool enabled)
{
    // Even with enabled true, a pending command stays disabled. This holds only while enabling
    // goes through this function, because calling setEnabled directly ignores the property.
    action->setEnabled(enabled && !IsPending(action));
}
