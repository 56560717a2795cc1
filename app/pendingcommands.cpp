#include "app/pendingcommands.h"

#include "shell/command.h"

#include <QAction>

TPendingCommands::TPendingCommands(QObject* parent) : QObject(parent)
{
    // Settings.
    Add("actDeleteRegistry", QStringLiteral("저장정보 초기화 후 종료"), QStringLiteral("저장정보를 초기화 후 종료합니다."),
        "delete-registry", {}, true);
}

QAction* TPendingCommands::Add(const char* name, const QString& caption, const QString& hint, const char* glyph,
                               const QKeySequence& shortcut, bool checkable)
{
    QAction* action = CreateCommand(this, name, caption, hint, glyph, shortcut, checkable);
    MarkPending(action);
    m_actions.insert(action->objectName(), action);
    return action;
}
