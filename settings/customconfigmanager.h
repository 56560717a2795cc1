#pragma once

#include "settings/registry.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

// Kind of a persisted property, as the settings store writes and reads it.
enum class ConfigKind
{
    Integer,     // 32-bit signed
    Enumeration, // Boolean and WindowState: stored by value name
    Float,       // double (the date-time)
    Text,        // UTF-16 text
    Text8,       // 8-bit text (ASCII only)
    Set,         // members by name; the accessors speak a QStringList
};

// One row of the ordered property table: name, kind and accessors. For an
// enumeration the accessors speak its value name ("True", "wsNormal").
struct TConfigProperty
{
    QString name;
    ConfigKind kind;
    std::function<QVariant()> get;
    std::function<void(const QVariant&)> set;
    QStringList valueNames; // enumeration values or set members, in ordinal order
};

// Generic settings record: a component with a name and a tag whose derived
// classes list their persisted properties, and the ways to keep them: the
// current user's registry key (an INI file outside Windows), a text file of
// name=value lines, or an object-text file.
//
// The registry load walks the property table in order and reads every value
// it can: a value that is missing, mistyped or cannot be converted keeps the
// property's current value (for a new record its default), is named in
// MissingValues or UnreadValues, and the load goes on with the next one; only
// a missing key sets `FirstLoad`. The file forms stop at the first such value
// and set `FirstLoad`: the properties before it keep what was read, it and
// the rest keep their current values. Main thread only (any one thread, as
// long as it is the same one for a record). Costs are a few file or registry
// accesses.
class TCustomConfigManager : public QObject
{
    Q_OBJECT
public:
    explicit TCustomConfigManager(QObject* owner = nullptr);

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }
    qint32 Tag = 0;

    // Set by a load that found no key (or file), or by a file form's load that stopped at a bad value.
    bool FirstLoad = false;
    // What the last LoadFromRegistry could not use, by property name, in table
    // order: values that are not there, and values that are there but unreadable.
    QStringList MissingValues;
    QStringList UnreadValues;
    // Where the last LoadFromRegistry moved a settings file that was no
    // settings at all (outside Windows); empty when it moved none.
    QString SetAsideFile;
    // The file of the file-based forms.
    QString FileName;
    // Root under which RegistryKey lies; outside Windows a folder, empty for the user's.
    TRegRootKey RegRootKey = CurrentUserRoot();
    // Key relative to the root, backslash-separated (`Software\Tessaview`).
    QString RegistryKey;

    // Every persisted property in order: Name, Tag, then the derived record's rows.
    std::vector<TConfigProperty> Properties();

    void LoadFromRegistry();
    // False when the key could not be created or written (the program ignores it).
    bool SaveToRegistry();
    // Removes RegistryKey with everything below it. False when some of it is left.
    bool DeleteRegistry();

    // One `name=value` line per property of a stored kind, in table order.
    QStringList SaveToStringList();
    void LoadFromStringList(const QStringList& lines);

    // The string list in the text file FileName (UTF-8), written atomically.
    bool SaveToFile();
    void LoadFromFile();

    // The component in object-text form: its name, class and properties.
    bool SaveToObjectFile();
    void LoadFromObjectFile();
    QString SaveToObjectText();
    void LoadFromObjectText(const QString& text);

protected:
    // Rows of the derived record, in declaration order.
    virtual void AddProperties(std::vector<TConfigProperty>& table) = 0;
};
