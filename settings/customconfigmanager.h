#pragma once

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
};

// One row of the ordered property table: name, kind and accessors. For an
// enumeration the accessors speak its value name ("True", "wsNormal").
struct TConfigProperty
{
    QString name;
    ConfigKind kind;
    std::function<QVariant()> get;
    std::function<void(const QVariant&)> set;
    QStringList valueNames; // enumerations only, in ordinal order
};

// Generic settings record: a component with a name and a tag whose derived
// classes list their persisted properties. Main thread only.
class TCustomConfigManager : public QObject
{
    Q_OBJECT
public:
    explicit TCustomConfigManager(QObject* owner = nullptr);

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }
    qint32 Tag = 0;

    // Every persisted property in order: Name, Tag, then the derived record's rows.
    std::vector<TConfigProperty> Properties();

protected:
    // Rows of the derived record, in declaration order.
    virtual void AddProperties(std::vector<TConfigProperty>& table) = 0;
};
