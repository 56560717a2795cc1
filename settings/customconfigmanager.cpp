#include "settings/customconfigmanager.h"

TCustomConfigManager::TCustomConfigManager(QObject* owner) : QObject(owner) {}

std::vector<TConfigProperty> TCustomConfigManager::Properties()
{
    std::vector<TConfigProperty> table;
    table.push_back({QStringLiteral("Name"), ConfigKind::Text, [this] { return QVariant(Name()); },
                     [this](const QVariant& v) { SetName(v.toString()); }, {}});
    table.push_back({QStringLiteral("Tag"), ConfigKind::Integer, [this] { return QVariant(Tag); },
                     [this](const QVariant& v) { Tag = v.toInt(); }, {}});
    AddProperties(table);
    return table;
}
