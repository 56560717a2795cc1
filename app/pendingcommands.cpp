/*
 * Creates each pending command with the shared command factory, marks it pending and files it by
 * object name.
 */
#include "app/pendingcommands.h"

#include "shell/command.h"

#include <QAction>

TPendingCommands::TPendingCommands(QObject* parent) : QObject(parent)
{
}

QAction* TPendingCommands::Add(const char* name, const QString& caption, const QString& hint, const char* glyph,
                               const QKeySequence& shortcut, bool checkable)
{
    QAction* action = CreateCommand(this, name, caption, hint, glyph, shortcut, checkable);
    MarkPending(action);
    // A repeated name replaces the earlier entry.
    m_actions.insert(action->objectName(), action);
    return action;
}
