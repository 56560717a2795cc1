#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QString>

class QAction;

// Commands whose features are not in the program yet. Each is present with
// its caption, hint, glyph and shortcut so the ribbon and menus show the whole
// command set, but it stays disabled and does nothing (dynamic property
// "pending" = true, which code that enables actions respects). A feature that
// arrives takes its action out of this table and owns it.
class TPendingCommands : public QObject
{
    Q_OBJECT
public:
    explicit TPendingCommands(QObject* parent = nullptr);

    // The action with this object name; nullptr when there is none.
    QAction* Action(const QString& name) const { return m_actions.value(name); }
    QList<QAction*> Actions() const { return m_actions.values(); }

private:
    QAction* Add(const char* name, const QString& caption, const QString& hint, const char* glyph,
                 const QKeySequence& shortcut = {}, bool checkable = false);

    QHash<QString, QAction*> m_actions;
};
