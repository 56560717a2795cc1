#include "app/pendingcommands.h"

#include "shell/command.h"

#include <QAction>

TPendingCommands::TPendingCommands(QObject* parent) : QObject(parent)
{
    // Device commands.
    Add("actClearLogcat", QStringLiteral("로그제거"), QStringLiteral("디바이스의 로그를 제거합니다."), "clear-logcat");
    Add("actInstallApk", QStringLiteral("앱설치"), QStringLiteral("앱설치"), "install");
    Add("actReinstallApk", QStringLiteral("앱 재설치"), QStringLiteral("앱 재설치"), "reinstall");
    Add("actUninstallApk", QStringLiteral("앱제거"), QStringLiteral("앱제거"), "uninstall");
    // Log files.
    Add("actLoadTableView", QStringLiteral("열기"), QStringLiteral("Logcat 데이터를 로드합니다."), "load");
    Add("actSaveTableView", QStringLiteral("저장"), QStringLiteral("데이터를 파일로 저장합니다."), "save");
    // Filters.
    Add("actShowFilterWindow", QStringLiteral("필터"), QStringLiteral("필터 컨트롤을 보이거나 숨김니다."), "filter",
        {}, true);
    Add("actEqualsFilter", QStringLiteral("필터 추가 - equal"), QString(), nullptr);
    Add("actNotEqualFilter", QStringLiteral("필터 추가 - not equal"), QString(), nullptr);
    Add("actLikeFilter", QStringLiteral("필터 추가 - like"), QString(), nullptr);
    Add("actNotLikeFilter", QStringLiteral("필터 추가 - not like"), QString(), nullptr);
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
