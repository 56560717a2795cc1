/*
 * Picks the file name a save dialog offers, and asks before an existing file, or a symbolic link,
 * is replaced.
 */
#include "logcat/ui/savetarget.h"

#include "shell/questions.h"

#include <QDir>
#include <QFileInfo>

QString ProposedSaveName(const QString& openedFile, const QString& lastSaved, const QString& lastChosen)
{
    if (openedFile.isEmpty())
        return lastSaved.isEmpty() ? lastChosen : lastSaved;
    const QFileInfo opened(openedFile);
    // QFileInfo equality compares the two files, so a last save that is the opened log falls
    // through. Example: an opened /logs/app.log yields /logs/app-saved.log.
    if (!lastSaved.isEmpty() && QFileInfo(lastSaved) != opened)
        return lastSaved;
    return opened.dir().filePath(opened.completeBaseName() + QStringLiteral("-saved.log"));
}

bool ConfirmReplace(QWidget* parent, const QString& path)
{
    const QFileInfo target(path);
    // A dangling symbolic link reports exists() as false but still counts as something to replace.
    if (!target.exists() && !target.isSymLink())
        return true;
    return AskYesNo(parent, QStringLiteral("데이터 저장"),
                    target.fileName() + QStringLiteral(" 파일이 이미 있습니다. 바꾸시겠습니까?"),
                    DefaultAnswer::No);
}
