#pragma once

#include <QString>

class QWidget;

// Where a save of the shown rows may go without costing the user a file.

// The file the save dialog offers: the file saved last, unless that is the
// log that was opened; else `<opened name>-saved.log` beside the opened log;
// else `lastChosen`. Never the opened log itself, which the rows (filtered,
// re-formatted) would replace. Any thread; touches the file system only to
// compare paths.
QString ProposedSaveName(const QString& openedFile, const QString& lastSaved, const QString& lastChosen);

// Whether `path` may be written: true when there is no such file, else the
// user's answer to "<name> 파일이 이미 있습니다. 바꾸시겠습니까?", whose default
// button is 아니요, so that Enter replaces nothing. Main thread; modal.
bool ConfirmReplace(QWidget* parent, const QString& path);
