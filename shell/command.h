#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QObject;

// Creates a command the way every feature shows one: object name = the
// command's name, caption, hint (tool and status tip), glyph from the glyph set,
// shortcut, and whether it is a toggle. Main thread only; `owner` owns it.
QAction* CreateCommand(QObject* owner, const char* name, const QString& caption, const QString& hint = {},
                       const char* glyph = nullptr, const QKeySequence& shortcut = {},
                       bool checkable = false);

// A command whose feature is not in the program yet: shown, disabled, and kept
// disabled by SetCommandEnabled (dynamic property "pending").
void MarkPending(QAction* action);
bool IsPending(const QAction* action);
// Enables or disables a command; a pending one stays disabled.
void SetCommandEnabled(QAction* action, bool enabled);
