/*
 * Reads the JSON skin file into TSkin values in layers. ReadFile checks that the file exists and
 * is not too large, then reads its bytes. Entries checks the format name and version and hands
 * over the "skins" array, and ReadSkin turns one entry into a skin through ReadPalette,
 * ReadMembers and ReadColor. The SkinFile functions repeat that path from a file name or from text
 * in memory, each giving the reason for a failure through an optional error string. A bad colour
 * or an unknown key rejects the whole entry and leaves the caller's skin untouched.
 */
#include "themes/skinfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>

namespace {

// Files may carry versions 1 up to this value; anything newer is refused.
constexpr int FormatVersion = 1;
const QString FormatName = QStringLiteral("Tessaview skins");

bool ReadFile(const QString& fileName, QByteArray* text, QString* error)
{
    QFile file(fileName);
    if (!file.exists()) {
        *error = QStringLiteral("no skin file");
        return false;
    }
    // The size is checked before opening, so an oversized file is never read.
    if (file.size() > SkinFile::MaxFileSize) {
        *error = QStringLiteral("skin file too large");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *text = file.read(SkinFile::MaxFileSize + 1);
    return true;
}

bool Entries(const QByteArray& text, QJsonArray* skins, QString* error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
    // The root must be a JSON object; a valid document whose root is an array is refused too.
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("not a skin file: ") + parse.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(u"format").toString() != FormatName) {
        *error = QStringLiteral("not a skin file");
        return false;
    }
    // A missing or non-numeric version reads as 0 and is refused like a newer one.
    if (root.value(u"version").toInt(0) < 1 || root.value(u"version").toInt(0) > FormatVersion) {
        *error = QStringLiteral("skin file of another version");
        return false;
    }
    *skins = root.value(u"skins").toArray();
    return true;
}

// Accepts only strings of 7 or 9 characters starting with '#', so "#fff" and "red" are refused
// even though QColor would parse them.
bool ReadColor(const QJsonValue& value, QColor* color)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    // Only "#rrggbb" or "#aarrggbb": named colours would make a file depend on the toolkit's list.
    if (!text.startsWith(u'#') || (text.size() != 7 && text.size() != 9))
        return false;
    const QColor c = QColor::fromString(text);
    // Catches characters that are not hex digits, such as in "#zzzzzz".
    if (!c.isValid())
        return false;
    *color = c;
    return true;
}

// Keys must be exact, case-sensitive QPalette::ColorRole names such as "Window" or "ButtonText".
bool ReadPalette(const QJsonObject& object, QHash<QPalette::ColorRole, QColor>* out, QString* error)
{
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        const int role = roles.keyToValue(it.key().toLatin1().constData(), &known);
        QColor color;
        // The range check refuses enum keys that are not real roles, such as the NColorRoles
        // count.
        if (!known || role < 0 || role >= QPalette::NColorRoles || !ReadColor(it.value(), &color)) {
            *error = QStringLiteral("bad palette entry ") + it.key();
            return false;
        }
        // A repeated role overwrites the earlier one. Entries written before a failure stay in
        // out, and ReadSkin then discards its copy.
        out->insert(QPalette::ColorRole(role), color);
    }
    return true;
}

// members maps each JSON key to the field it fills. Only keys present in the object are written,
// so absent fields keep their value.
bool ReadMembers(const QJsonObject& object, const QHash<QString, QColor*>& members, QString* error)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        QColor* target = members.value(it.key());
        if (!target) {
            // "levels" is passed over in any object, since the table's level colours are read
            // separately.
            if (it.key() == u"levels")
                continue;
            *error = QStringLiteral("unknown entry ") + it.key();
            return false;
        }
        if (!ReadColor(it.value(), target)) {
            *error = QStringLiteral("bad colour for ") + it.key();
            return false;
        }
    }
    return true;
}

bool ReadSkin(const QJsonObject& entry, TSkin* skin, QString* error)
{
    // Starts from Blue, so ribbon and table members an entry leaves out, and Blue's four level
    // colours, carry over.
    TSkin s = BuiltInBlueSkin();
    s.name = entry.value(u"name").toString();
    // Both palettes start empty, so only the roles the file names override the designed palette.
    s.palette.clear();
    s.disabledPalette.clear();
    if (!ReadPalette(entry.value(u"palette").toObject(), &s.palette, error) ||
        !ReadPalette(entry.value(u"disabledPalette").toObject(), &s.disabledPalette, error))
        return false;
    s.styleSheet = entry.value(u"styleSheet").toString();
    // A missing or non-string style means Fusion.
    s.style = entry.value(u"style").toString(QStringLiteral("Fusion"));
    TRibbonColors& r = s.ribbon;
    const QHash<QString, QColor*> ribbon{
        {QStringLiteral("text"), &r.text},         {QStringLiteral("disabledText"), &r.disabledText},
        {QStringLiteral("groupCaption"), &r.groupCaption}, {QStringLiteral("border"), &r.border},
        {QStringLiteral("accentTop"), &r.accentTop}, {QStringLiteral("accentBottom"), &r.accentBottom},
        {QStringLiteral("stripTop"), &r.stripTop}, {QStringLiteral("stripBottom"), &r.stripBottom},
        {QStringLiteral("pageTop"), &r.pageTop},   {QStringLiteral("pageBottom"), &r.pageBottom},
        {QStringLiteral("separator"), &r.separator}, {QStringLiteral("hot"), &r.hot},
        {QStringLiteral("pressed"), &r.pressed},   {QStringLiteral("checked"), &r.checked}};
    if (!ReadMembers(entry.value(u"ribbon").toObject(), ribbon, error))
        return false;
    TTableLook& t = s.table;
    const QHash<QString, QColor*> table{{QStringLiteral("base"), &t.base},
                                        {QStringLiteral("text"), &t.text},
                                        {QStringLiteral("alternateBase"), &t.alternateBase},
                                        {QStringLiteral("highlight"), &t.highlight},
                                        {QStringLiteral("highlightedText"), &t.highlightedText}};
    const QJsonObject tableObject = entry.value(u"table").toObject();
    if (!ReadMembers(tableObject, table, error))
        return false;
    const QJsonObject levels = tableObject.value(u"levels").toObject();
    for (auto it = levels.begin(); it != levels.end(); ++it) {
        QColor color;
        if (it.key().size() != 1 || !ReadColor(it.value(), &color)) {
            *error = QStringLiteral("bad level colour ") + it.key();
            return false;
        }
        // Letters are stored upper-case, so "w" replaces Blue's 'W' colour; other letters are
        // added.
        t.levels.insert(it.key().at(0).toUpper(), color);
    }
    *skin = s;
    return true;
}

} // namespace

namespace SkinFile {

// Names are trimmed and empty ones skipped. DefaultEntryName is still included, so callers must
// filter it out.
QStringList SkinNamesFromText(const QByteArray& text, QString* error)
{
    QString ignored;
    // why binds to the caller's string or to a local, so the helpers can always write a reason.
    QString& why = error ? *error : ignored;
    QJsonArray skins;
    if (!Entries(text, &skins, &why))
        return {};
    QStringList names;
    for (const QJsonValue& v : skins) {
        const QString name = v.toObject().value(u"name").toString().trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

bool LoadSkinFromText(const QByteArray& text, const QString& name, TSkin* skin, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    QJsonArray skins;
    if (!Entries(text, &skins, &why))
        return false;
    // The placeholder entry is refused before any search.
    if (name.compare(DefaultEntryName, Qt::CaseInsensitive) == 0) {
        why = QStringLiteral("not a selectable skin");
        return false;
    }
    // A null skin still parses the entry, so a call can simply validate it.
    TSkin unused;
    for (const QJsonValue& v : skins) {
        const QJsonObject entry = v.toObject();
        // The first entry whose trimmed name matches, ignoring case, is used; later duplicates are
        // never reached.
        if (entry.value(u"name").toString().trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return ReadSkin(entry, skin ? skin : &unused, &why);
    }
    why = QStringLiteral("no such skin");
    return false;
}

QStringList SkinNames(const QString& fileName, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    QByteArray text;
    if (!ReadFile(fileName, &text, &why))
        return {};
    return SkinNamesFromText(text, &why);
}

QString& LocationRef()
{
    // Empty until SetLocation gives it a name.
    static QString location;
    return location;
}

QString Location()
{
    if (!LocationRef().isEmpty())
        return LocationRef();
    // By default, the file beside the executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/AllSkins.skinres");
}

void SetLocation(const QString& fileName)
{
    LocationRef() = fileName;
}

bool LoadSkin(const QString& fileName, const QString& name, TSkin* skin, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    QByteArray text;
    if (!ReadFile(fileName, &text, &why))
        return false;
    return LoadSkinFromText(text, name, skin, &why);
}

} // namespace SkinFile
