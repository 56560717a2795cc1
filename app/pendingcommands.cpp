#include "app/pendingcommands.h"

#include "shell/command.h"

#include <QAction>

TPendingCommands::TPendingCommands(QObject* parent) : QObject(parent)
{
    // Log files.
    Add("actLoadTableView", QStringLiteral("열기"), QStringLiteral("Logcat 데이터를 로드합니다."), "load");
    Add("actSaveTableView", QStringLiteral("저장"), QStringLiteral("데이터를 파일로 저장합니다."), "save");
}

QAction* TPendingCommands::Add(const char* name, const QString& caption, const QString& hint, const char* glyph,
                               const QKeySequence& shortcut, bool checkable)
{
    QAction* action = CreateCommand(this, name, caption, hint, glyph, shortcut, checkable);
    MarkPending(action);
    m_actions.insert(action->objectName(), action);
    return action;
}
