/*
 * Moves a config object's property table to and from three forms: a registry key through
 * TRegistry, key=value lines in a file, and an object text block running from "object Name: Class"
 * to "end". Each load or save calls Properties(), which lists Name and Tag and then the subclass's
 * entries, and moves values through each entry's get and set callbacks. The helpers in the
 * anonymous namespace convert between a form and a QVariant per ConfigKind, and give nullopt for
 * anything they cannot take. A failed load sets FirstLoad; registry loads skip a bad value, while
 * line and object-text loads stop at the first one. Saves to files go through QSaveFile.
 */
#include "settings/customconfigmanager.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Matches in any case but returns the spelling from valueNames, so setters can compare exactly.
// Gives nullopt when nothing matches, which includes an entry with no names.
std::optional<QString> EnumName(const TConfigProperty& p, const QString& text)
{
    for (const QString& name : p.valueNames)
        if (name.compare(text, Qt::CaseInsensitive) == 0)
            return name;
    return std::nullopt;
}

// Member names separated by commas, with or without the brackets of the text form.
std::optional<QStringList> SetMembers(const TConfigProperty& p, QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    QStringList members;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<QString> name = EnumName(p, part.trimmed());
        if (!name)
            return std::nullopt;
        // One unknown member rejects the whole set, and repeats are dropped in first-seen order.
        // With names A and B, "[b, a, B]" gives B, A. Empty text or "[]" gives an empty list,
        // since empty parts are skipped.
        if (!members.contains(*name))
            members << *name;
    }
    return members;
}

// Refuses the text if any character is above U+00FF, so that it fits one byte per character;
// otherwise returns it unchanged.
std::optional<QString> Text8(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return std::nullopt;
    return text;
}

// A default-constructed QLocale, so it follows the user's number format. Numbers it writes carry
// no group separators: 40909.5 at two decimals becomes 40909.50, never 40,909.50.
QLocale UserLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// A text that holds a line break cannot stand in one line, and one whose
// lines were taken as they are could inject a later property; such a text
// (and one that starts with a quote) is written as a quoted, escaped string.
bool NeedsQuotes(const QString& text)
{
    return text.startsWith(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Escapes quote, backslash, LF and CR so the result stays on one line. For example, a"b followed
// by a line break becomes "a\"b\n" with the outer quotes added.
QString QuoteLine(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString UnquoteLine(const QString& text)
{
    // Text not both starting and ending with a quote is returned as is, so values written bare
    // come back unchanged.
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return text;
    QString out;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size() - 1) {
            const QChar e = text[++i];
            c = e == QLatin1Char('n') ? QChar(u'\n') : e == QLatin1Char('r') ? QChar(u'\r') : e;
        }
        out += c;
    }
    return out;
}

// A value in its text form, converted for the property; nullopt when it cannot be.
std::optional<QVariant> FromText(const TConfigProperty& p, const QString& text)
{
    switch (p.kind) {
    case ConfigKind::Integer: {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    case ConfigKind::Enumeration: {
        const std::optional<QString> name = EnumName(p, text.trimmed());
        return name ? std::optional<QVariant>(*name) : std::nullopt;
    }
    case ConfigKind::Float: {
        bool ok = false;
        // Tries the user's locale first, as SaveToStringList writes it, then the C locale, so a
        // point as decimal separator still reads. NaN and infinities are rejected.
        double v = UserLocale().toDouble(text.trimmed(), &ok);
        if (!ok)
            v = QLocale::c().toDouble(text.trimmed(), &ok);
        return ok && std::isfinite(v) ? std::optional<QVariant>(v) : std::nullopt;
    }
    case ConfigKind::Text:
        // Text is not trimmed: spaces around a value belong to it.
        return QVariant(UnquoteLine(text));
    case ConfigKind::Text8: {
        const std::optional<QString> t = Text8(UnquoteLine(text));
        return t ? std::optional<QVariant>(*t) : std::nullopt;
    }
    case ConfigKind::Set: {
        const std::optional<QStringList> members = SetMembers(p, text);
        return members ? std::optional<QVariant>(*members) : std::nullopt;
    }
    }
    // Reached only for a kind value outside the enumerators.
    return std::nullopt;
}

// Reads each kind in the shape SaveToRegistry writes it. Strings are not unquoted, since the
// registry holds each string whole.
std::optional<QVariant> FromRegistry(const TConfigProperty& p, const TRegistry& reg)
{
    switch (p.kind) {
    case ConfigKind::Integer: {
        const std::optional<qint32> v = reg.ReadInteger(p.name);
        return v ? std::optional<QVariant>(*v) : std::nullopt;
    }
    case ConfigKind::Enumeration: {
        const std::optional<QString> s = reg.ReadString(p.name);
        const std::optional<QString> name = s ? EnumName(p, *s) : std::nullopt;
        return name ? std::optional<QVariant>(*name) : std::nullopt;
    }
    case ConfigKind::Float: {
        const std::optional<QByteArray> bytes = reg.ReadBinary(p.name);
        // A Float is kept as the 8 bytes of the double, little-endian; any other length counts as
        // unreadable.
        if (!bytes || bytes->size() != qsizetype(sizeof(double)))
            return std::nullopt;
        const quint64 bits = qFromLittleEndian<quint64>(bytes->constData());
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return std::isfinite(v) ? std::optional<QVariant>(v) : std::nullopt;
    }
    case ConfigKind::Text: {
        const std::optional<QString> s = reg.ReadString(p.name);
        return s ? std::optional<QVariant>(*s) : std::nullopt;
    }
    case ConfigKind::Text8: {
        const std::optional<QString> s = reg.ReadString(p.name);
        const std::optional<QString> t = s ? Text8(*s) : std::nullopt;
        return t ? std::optional<QVariant>(*t) : std::nullopt;
    }
    case ConfigKind::Set: {
        const std::optional<QString> s = reg.ReadString(p.name);
        // Registry sets are joined by commas without brackets, and SetMembers accepts both forms.
        const std::optional<QStringList> members = s ? SetMembers(p, *s) : std::nullopt;
        return members ? std::optional<QVariant>(*members) : std::nullopt;
    }
    }
    return std::nullopt;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failure leaves
// the old file whole; commit also reports an earlier write error. An empty name fails at once.
bool WriteAtomically(const QString& fileName, const QByteArray& bytes)
{
    if (fileName.isEmpty())
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

std::optional<QString> ReadWholeFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // The bytes are taken as UTF-8, the encoding the savers write.
    return QString::fromUtf8(bytes);
}

// Splits on LF and drops one trailing CR per line, so CRLF files read the same. Trailing empty
// lines, such as after the final newline SaveToFile adds, are dropped; inner blank lines stay.
QStringList Lines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Object text: strings in single quotes with '' for a quote, and every
// control character or character outside ASCII as #code between pieces.
QString ObjectString(const QString& text)
{
    QString out;
    bool quoted = false;
    // For example, a'b, a tab, then c becomes 'a''b'#9'c'. A character outside ASCII is numbered
    // per UTF-16 unit.
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            if (quoted)
                out += QLatin1Char('\'');
            quoted = false;
            out += QLatin1Char('#') + QString::number(c.unicode());
            continue;
        }
        if (!quoted)
            out += QLatin1Char('\'');
        quoted = true;
        out += c;
        if (c == QLatin1Char('\''))
            out += c;
    }
    if (quoted)
        out += QLatin1Char('\'');
    // An empty text still needs a token, because ParseObjectString rejects empty input.
    return out.isEmpty() ? QStringLiteral("''") : out;
}

// Reverses ObjectString: quoted pieces and #code pieces joined with nothing between them. Anything
// else gives nullopt, as do an unclosed quote, a # without digits and a code above 0xFFFF.
std::optional<QString> ParseObjectString(QStringView text)
{
    QString out;
    qsizetype i = 0;
    bool any = false;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('\'')) {
            ++i;
            for (;;) {
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == QLatin1Char('\'')) {
                    // Inside a quoted piece, two quotes in a row stand for one literal quote, and
                    // a single quote closes the piece.
                    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += text[i++];
            }
        } else if (text[i] == QLatin1Char('#')) {
            qsizetype j = ++i;
            while (j < text.size() && text[j].isDigit())
                ++j;
            bool ok = false;
            const uint code = text.sliced(i, j - i).toUInt(&ok);
            if (!ok || code > 0xFFFF)
                return std::nullopt;
            out += QChar(char16_t(code));
            i = j;
        } else {
            return std::nullopt;
        }
        any = true;
    }
    // At least one piece is required. '' counts as a piece and gives the empty string.
    return any ? std::optional<QString>(out) : std::nullopt;
}

QString ObjectValue(const TConfigProperty& p)
{
    const QVariant v = p.get();
    switch (p.kind) {
    case ConfigKind::Integer: return QString::number(v.toInt());
    case ConfigKind::Enumeration: return v.toString();
    // 17 significant digits bring any double back exactly. QString::number uses the C locale,
    // which FromObjectValue reads.
    case ConfigKind::Float: return QString::number(v.toDouble(), 'g', 17);
    case ConfigKind::Text:
    case ConfigKind::Text8: return ObjectString(v.toString());
    // Sets are written with ", " here; SetMembers trims the members when reading them back.
    case ConfigKind::Set: return QLatin1Char('[') + v.toStringList().join(QLatin1String(", ")) + QLatin1Char(']');
    }
    return QString();
}

std::optional<QVariant> FromObjectValue(const TConfigProperty& p, const QString& text)
{
    switch (p.kind) {
    case ConfigKind::Integer:
    case ConfigKind::Enumeration:
        return FromText(p, text);
    case ConfigKind::Float: {
        bool ok = false;
        // Reads the C locale only, matching ObjectValue.
        const double v = QLocale::c().toDouble(text.trimmed(), &ok);
        return ok && std::isfinite(v) ? std::optional<QVariant>(v) : std::nullopt;
    }
    case ConfigKind::Text:
    case ConfigKind::Text8: {
        std::optional<QString> s = ParseObjectString(QStringView(text).trimmed());
        if (s && p.kind == ConfigKind::Text8)
            s = Text8(*s);
        return s ? std::optional<QVariant>(*s) : std::nullopt;
    }
    case ConfigKind::Set: {
        const QString t = text.trimmed();
        // Unlike the registry form, object text requires brackets around a set.
        if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
            return std::nullopt;
        const std::optional<QStringList> members = SetMembers(p, t);
        return members ? std::optional<QVariant>(*members) : std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace

TCustomConfigManager::TCustomConfigManager(QObject* owner) : QObject(owner) {}

// A fresh table on each call whose callbacks capture this, so a table must not outlive the object.
// Name and Tag come first, then the subclass's entries in the order it adds them.
std::vector<TConfigProperty> TCustomConfigManager::Properties()
{
    std::vector<TConfigProperty> table;
    // A missing Name reads as empty text; the component keeps the name it has.
    table.push_back({QStringLiteral("Name"), ConfigKind::Text, [this] { return QVariant(Name()); },
                     [this](const QVariant& v) {
                         if (!v.toString().isEmpty())
                             SetName(v.toString());
                     },
                     {}});
    table.push_back({QStringLiteral("Tag"), ConfigKind::Integer, [this] { return QVariant(Tag); },
                     [this](const QVariant& v) { Tag = v.toInt(); }, {}});
    AddProperties(table);
    return table;
}

void TCustomConfigManager::LoadFromRegistry()
{
    // These lists describe only the latest registry load.
    MissingValues.clear();
    UnreadValues.clear();
    TRegistry reg(RegRootKey);
    const bool opened = reg.OpenKey(RegistryKey, false);
    SetAsideFile = reg.SetAsideFile();
    // OpenKey is told not to create the key, so a missing key counts as a first run. SetAsideFile
    // is taken before this check and is therefore set either way.
    if (!opened) {
        FirstLoad = true;
        return;
    }
    // One bad value costs that value alone: a key written by an older program
    // lacks the values added since, and a hand edit may break one.
    for (const TConfigProperty& p : Properties()) {
        // Absent values go to MissingValues and keep their current values; values that exist but
        // do not convert go to UnreadValues.
        if (!reg.ValueExists(p.name)) {
            MissingValues << p.name;
            continue;
        }
        const std::optional<QVariant> value = FromRegistry(p, reg);
        if (!value) {
            UnreadValues << p.name;
            continue;
        }
        p.set(*value);
    }
}

bool TCustomConfigManager::SaveToRegistry()
{
    TRegistry reg(RegRootKey);
    if (!reg.OpenKey(RegistryKey, true))
        return false;
    for (const TConfigProperty& p : Properties()) {
        const QVariant v = p.get();
        switch (p.kind) {
        case ConfigKind::Integer: reg.WriteInteger(p.name, v.toInt()); break;
        case ConfigKind::Enumeration:
        case ConfigKind::Text:
        case ConfigKind::Text8: reg.WriteString(p.name, v.toString()); break;
        case ConfigKind::Set: reg.WriteString(p.name, v.toStringList().join(QLatin1Char(','))); break;
        // The double's bits are written as 8 little-endian bytes, so the value comes back exact,
        // unlike in the two-decimal text form.
        case ConfigKind::Float: {
            const double d = v.toDouble();
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            QByteArray bytes(sizeof bits, Qt::Uninitialized);
            qToLittleEndian(bits, bytes.data());
            reg.WriteBinary(p.name, bytes);
            break;
        }
        }
    }
    return reg.CloseKey();
}

bool TCustomConfigManager::DeleteRegistry()
{
    return TRegistry::DeleteKey(RegRootKey, RegistryKey);
}

QStringList TCustomConfigManager::SaveToStringList()
{
    QStringList lines;
    for (const TConfigProperty& p : Properties()) {
        const QVariant v = p.get();
        QString value;
        switch (p.kind) {
        case ConfigKind::Integer: value = QString::number(v.toInt()); break;
        case ConfigKind::Enumeration: value = v.toString(); break;
        // Only two decimals are kept: 45123.456789 saves as 45123.46, with the locale's decimal
        // separator, and reads back rounded.
        case ConfigKind::Float: value = UserLocale().toString(v.toDouble(), 'f', 2); break;
        case ConfigKind::Text:
        // Text is written bare unless NeedsQuotes asks for quotes, so leading and trailing spaces
        // are kept.
        case ConfigKind::Text8: value = NeedsQuotes(v.toString()) ? QuoteLine(v.toString()) : v.toString(); break;
        case ConfigKind::Set: value = QLatin1Char('[') + v.toStringList().join(QLatin1Char(',')) + QLatin1Char(']'); break;
        }
        lines << p.name + QLatin1Char('=') + value;
    }
    return lines;
}

void TCustomConfigManager::LoadFromStringList(const QStringList& lines)
{
    const std::vector<TConfigProperty> table = Properties();
    // Having nothing to read, or nothing to read into, counts as a first run.
    if (lines.isEmpty() || table.empty()) {
        FirstLoad = true;
        return;
    }
    for (const TConfigProperty& p : table) {
        QString text;
        // The first line whose key before its first '=' matches the name in any case wins. Lines
        // naming no property are ignored.
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq >= 0 && QStringView(line).first(eq).compare(p.name, Qt::CaseInsensitive) == 0) {
                text = line.mid(eq + 1);
                break;
            }
        }
        // A property with no line is parsed from empty text. Text, Text8 and Set accept that (the
        // Name setter ignores empty), while Integer, Enumeration and Float fail.
        const std::optional<QVariant> value = FromText(p, text);
        if (!value) {
            // Stops at the first failure: earlier properties keep the values just set, later ones
            // keep their own, and FirstLoad tells the caller.
            FirstLoad = true;
            return;
        }
        p.set(*value);
    }
}

bool TCustomConfigManager::SaveToFile()
{
    // One property per line, each ending in LF, encoded as UTF-8 and replaced atomically.
    return WriteAtomically(FileName, SaveToStringList().join(QLatin1Char('\n')).append(QLatin1Char('\n')).toUtf8());
}

void TCustomConfigManager::LoadFromFile()
{
    const std::optional<QString> text = ReadWholeFile(FileName);
    // A missing or unreadable file counts as a first run.
    if (!text) {
        FirstLoad = true;
        return;
    }
    LoadFromStringList(Lines(*text));
}

QString TCustomConfigManager::SaveToObjectText()
{
    // The header carries Name, so the body leaves it out. The class name comes from the
    // meta-object, and a load must match it exactly.
    QString out = QStringLiteral("object %1: %2\n").arg(Name(), QString::fromLatin1(metaObject()->className()));
    for (const TConfigProperty& p : Properties())
        if (p.name != QLatin1String("Name"))
            out += QStringLiteral("  %1 = %2\n").arg(p.name, ObjectValue(p));
    return out + QStringLiteral("end\n");
}

void TCustomConfigManager::LoadFromObjectText(const QString& text)
{
    const QStringList lines = Lines(text);
    // "object <name>: <class>" ... "end", for this class only.
    const QString head = lines.value(0).trimmed();
    const qsizetype colon = head.indexOf(QLatin1Char(':'));
    // Requires the "object " prefix, a colon, at least a header and an end line, "end" as the last
    // line, and this object's class name after the colon.
    if (!head.startsWith(QLatin1String("object ")) || colon < 0 || lines.size() < 2 ||
        lines.last().trimmed() != QLatin1String("end") ||
        head.mid(colon + 1).trimmed() != QLatin1String(metaObject()->className())) {
        FirstLoad = true;
        return;
    }
    // Seven is the length of "object ", so "object ConfigManager: TConfig" gives ConfigManager. An
    // empty name leaves the current one.
    const QString name = head.mid(7, colon - 7).trimmed();
    if (!name.isEmpty())
        SetName(name);
    const std::vector<TConfigProperty> table = Properties();
    // Body lines apply in order, so a later line for the same property overrides an earlier one.
    // Properties without a line keep their values.
    for (qsizetype i = 1; i < lines.size() - 1; ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString propName = line.left(eq).trimmed();
        const TConfigProperty* found = nullptr;
        for (const TConfigProperty& p : table)
            if (eq > 0 && p.name.compare(propName, Qt::CaseInsensitive) == 0 && p.name != QLatin1String("Name"))
                found = &p;
        const std::optional<QVariant> value = found ? FromObjectValue(*found, line.mid(eq + 1)) : std::nullopt;
        if (!value) {
            // An unknown property or a bad value ends the load here, with the lines before it
            // already applied.
            FirstLoad = true;
            return;
        }
        found->set(*value);
    }
}

bool TCustomConfigManager::SaveToObjectFile()
{
    // Uses the same FileName as the line format.
    return WriteAtomically(FileName, SaveToObjectText().toUtf8());
}

void TCustomConfigManager::LoadFromObjectFile()
{
    const std::optional<QString> text = ReadWholeFile(FileName);
    if (!text) {
        FirstLoad = true;
        return;
    }
    LoadFromObjectText(*text);
}
