#include "settings/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QStringList>

namespace {

const QLatin1String StringTag("sz:");
const QLatin1String IntegerTag("dword:");
const QLatin1String BinaryTag("hex:");

// `Software\Org\Sub` -> {"Org", "Sub"}; the first part names the file, so
// it may not be empty or climb out of the root.
QStringList KeyParts(const QString& key)
{
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    for (const QString& part : parts)
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char('/')))
            return {};
    return parts;
}

// A hand-edited value with bare commas comes back from QSettings as a list.
std::optional<QString> RawText(const QSettings& settings, const QString& name)
{
    const QVariant v = settings.value(name);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return std::nullopt;
}

// What QSettings would read only in part: text that is not UTF-8, control
// characters, or lines that are neither a section, a comment nor a value.
// Decided here and not by QSettings' status, which its cache of unchanged
// files does not repeat.
bool IsReadableIni(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        for (QChar c : line)
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
                return false;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) ? !line.endsWith(QLatin1Char(']')) : !line.contains(QLatin1Char('=')))
            return false;
    }
    return true;
}

} // namespace

TRegRootKey CurrentUserRoot()
{
    return QString();
}

struct TRegistry::TImpl
{
    std::unique_ptr<QSettings> settings;
};

TRegistry::TRegistry(TRegRootKey root) : m_root(std::move(root)), m_impl(std::make_unique<TImpl>()) {}

TRegistry::~TRegistry()
{
    CloseKey();
}

QString TRegistry::FileFor(const TRegRootKey& root, const QString& key)
{
    const QStringList parts = KeyParts(key);
    if (parts.isEmpty())
        return QString();
    const QString& org = parts.first();
    const QString name = org + QLatin1String(".conf");
    // QSettings names its INI files .ini; the folder is the user's INI folder all the same.
    if (root.isEmpty())
        return QFileInfo(QSettings(QSettings::IniFormat, QSettings::UserScope, org, org).fileName()).dir().filePath(name);
    return QDir(root).filePath(org + QLatin1Char('/') + name);
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    CloseKey();
    m_setAside.clear();
    const QString file = FileFor(m_root, key);
    if (file.isEmpty())
        return false;
    const QString group = KeyParts(key).mid(1).join(QLatin1Char('/'));
    if (!canCreate && !QFileInfo(file).isFile())
        return false;
    if (canCreate && !QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;

    const bool unreadable = QFileInfo::exists(file) && !IsReadableIni(file);
    if (unreadable) {
        // What QSettings made of it would be merged into what we write; the
        // file is kept aside for the user instead and a clean one started.
        // A read moves it too: it holds no settings, and the user is told
        // where it went before anything is written over it.
        const QString aside = file + QLatin1String(".bad");
        QFile::remove(aside);
        if (!QFile::rename(file, aside))
            return false;
        m_setAside = aside;
        if (!canCreate)
            return false;
    }
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (unreadable)
        settings->clear();
    else if (settings->status() != QSettings::NoError && !canCreate)
        return false;
    if (!group.isEmpty()) {
        settings->beginGroup(group);
        if (!canCreate && settings->childKeys().isEmpty() && settings->childGroups().isEmpty())
            return false;
    }
    m_impl->settings = std::move(settings);
    return true;
}

bool TRegistry::CloseKey()
{
    if (!m_impl || !m_impl->settings)
        return true;
    m_impl->settings->sync();
    const bool ok = m_impl->settings->status() == QSettings::NoError;
    m_impl->settings.reset();
    return ok;
}

bool TRegistry::ValueExists(const QString& name) const
{
    return m_impl->settings && m_impl->settings->contains(name);
}

std::optional<qint32> TRegistry::ReadInteger(const QString& name) const
{
    if (!m_impl->settings)
        return std::nullopt;
    const std::optional<QString> raw = RawText(*m_impl->settings, name);
    if (!raw || !raw->startsWith(IntegerTag))
        return std::nullopt;
    const QStringView digits = QStringView(*raw).sliced(IntegerTag.size());
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return qint32(quint32(value));
}

std::optional<QString> TRegistry::ReadString(const QString& name) const
{
    if (!m_impl->settings)
        return std::nullopt;
    const std::optional<QString> raw = RawText(*m_impl->settings, name);
    if (!raw || !raw->startsWith(StringTag))
        return std::nullopt;
    return raw->sliced(StringTag.size());
}

std::optional<QByteArray> TRegistry::ReadBinary(const QString& name) const
{
    if (!m_impl->settings)
        return std::nullopt;
    const std::optional<QString> raw = RawText(*m_impl->settings, name);
    if (!raw || !raw->startsWith(BinaryTag))
        return std::nullopt;
    const QStringView pairs = QStringView(*raw).sliced(BinaryTag.size()).trimmed();
    QByteArray bytes;
    if (pairs.isEmpty())
        return bytes;
    bytes.reserve((pairs.size() + 1) / 3);
    for (QStringView pair : pairs.split(QLatin1Char(','))) {
        pair = pair.trimmed();
        bool ok = false;
        const uint b = pair.toUInt(&ok, 16);
        if (!ok || pair.size() != 2)
            return std::nullopt;
        bytes.append(char(b));
    }
    return bytes;
}

void TRegistry::WriteInteger(const QString& name, qint32 value)
{
    if (m_impl->settings)
        m_impl->settings->setValue(name, IntegerTag + QStringLiteral("%1").arg(quint32(value), 8, 16, QLatin1Char('0')));
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    if (m_impl->settings)
        m_impl->settings->setValue(name, StringTag + value);
}

void TRegistry::WriteBinary(const QString& name, const QByteArray& value)
{
    if (m_impl->settings)
        m_impl->settings->setValue(name, BinaryTag + QString::fromLatin1(value.toHex(',')));
}

bool TRegistry::DeleteKey(const TRegRootKey& root, const QString& key)
{
    const QString file = FileFor(root, key);
    if (file.isEmpty())
        return false;
    const QStringList parts = KeyParts(key);
    if (!QFileInfo::exists(file))
        return true;
    {
        // Through QSettings, so that its in-process cache forgets the values too.
        QSettings settings(file, QSettings::IniFormat);
        if (parts.size() > 1) {
            settings.remove(parts.mid(1).join(QLatin1Char('/')));
            settings.sync();
            return settings.status() == QSettings::NoError;
        }
        settings.clear();
        settings.sync();
    }
    const bool removed = QFile::remove(file) || !QFileInfo::exists(file);
    // The folder goes too when nothing else lives there.
    QDir().rmdir(QFileInfo(file).absolutePath());
    return removed;
}
