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
    // Columns.
    Add("actCustomApplyBestFit", QStringLiteral("컬럼 최적화"), QStringLiteral("그리드의 컬럼 넓이를 최적화 합니다."),
        "best-fit");
    Add("actColumnAutoWidth", QStringLiteral("셀넓이자동"),
        QStringLiteral("셀넓이를 자동으로 창 크기에 맞게 조절합니다."), "column-auto-width", {}, true);
    Add("actCellAutoHeight", QStringLiteral("셀높이자동"), QStringLiteral("셀 내용에 따라 높이가 자동으로 변합니다."),
        "cell-auto-height", {}, true);
    // Settings.
    Add("actDeleteRegistry", QStringLiteral("저장정보 초기화 후 종료"), QStringLiteral("저장정보를 초기화 후 종료합니다."),
        "delete-registry", {}, true);
    // Editors.
    Add("actNewSourceEditor", QStringLiteral("새 에디터"), QString(), "new-editor", QKeySequence(Qt::CTRL | Qt::Key_N));
    Add("actCopyTableViewToSourceEditor", QStringLiteral("에디터의 붙여넣기"), QString(), nullptr);
    Add("actCopyTableViewToSourceEditor_SingleLine", QStringLiteral("에디터의 싱글라인으로 붙여넣기"), QString(),
        nullptr);
}

QAction* TPendingCommands::Add(const char* name, const QString& caption, const QString& hint, const char* glyph,
                               const QKeySequence& shortcut, bool checkable)
{
    QAction* action = CreateCommand(this, name, caption, hint, glyph, shortcut, checkable);
    MarkPending(action);
    m_actions.insert(action->objectName(), action);
    return action;
}
