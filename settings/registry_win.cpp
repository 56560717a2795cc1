/*
 * Implements the registry accessor on Windows over the Win32 registry API: OpenKey keeps one open
 * handle in TImpl, and each typed read or write goes straight to it with no cache, so closing only
 * releases the handle. Reads check the stored type and give nullopt on any mismatch or error. No
 * file is involved, so FileFor and SetAsideFile stay empty.
 */
#include "settings/registry.h"

#include <windows.h>

#include <vector>

namespace {

std::wstring Wide(const QString& text)
{
    // On Windows wchar_t is 16 bits, so this is the UTF-16 text the W functions take.
    return text.toStdWString();
}

} // namespace

TRegRootKey CurrentUserRoot()
{
    return HKEY_CURRENT_USER;
}

struct TRegistry::TImpl
{
    // Null while no key is open; every read and write checks it and then does nothing or gives
    // nullopt.
    HKEY key = nullptr;
};

TRegistry::TRegistry(TRegRootKey root) : m_root(root), m_impl(std::make_unique<TImpl>()) {}

TRegistry::~TRegistry()
{
    CloseKey();
}

QString TRegistry::FileFor(const TRegRootKey&, const QString&)
{
    return QString();
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    CloseKey();
    m_setAside.clear();
    const std::wstring path = Wide(key);
    HKEY opened = nullptr;
    LSTATUS status;
    // Only the creating path asks for write access; a plain open is read-only.
    if (canCreate)
        status = RegCreateKeyExW(m_root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_READ | KEY_WRITE, nullptr, &opened, nullptr);
    else
        status = RegOpenKeyExW(m_root, path.c_str(), 0, KEY_READ, &opened);
    if (status != ERROR_SUCCESS)
        return false;
    m_impl->key = opened;
    return true;
}

bool TRegistry::CloseKey()
{
    if (!m_impl || !m_impl->key)
        return true;
    const bool ok = RegCloseKey(m_impl->key) == ERROR_SUCCESS;
    m_impl->key = nullptr;
    return ok;
}

bool TRegistry::ValueExists(const QString& name) const
{
    return m_impl->key &&
           RegQueryValueExW(m_impl->key, Wide(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::optional<qint32> TRegistry::ReadInteger(const QString& name) const
{
    if (!m_impl->key)
        return std::nullopt;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    // Only a REG_DWORD of exactly four bytes is taken; the cast keeps the bit pattern, so
    // 0xFFFFFFFF reads as -1.
    if (RegQueryValueExW(m_impl->key, Wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return std::nullopt;
    return qint32(value);
}

std::optional<QString> TRegistry::ReadString(const QString& name) const
{
    if (!m_impl->key)
        return std::nullopt;
    const std::wstring wname = Wide(name);
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and learns only the type and the size in bytes;
    // REG_EXPAND_SZ is returned as stored, unexpanded.
    if (RegQueryValueExW(m_impl->key, wname.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // The value may grow between the two calls; ask again until it fits.
    std::vector<wchar_t> buffer;
    LSTATUS status;
    do {
        // One spare wchar_t beyond the reported bytes leaves room for a terminator: a 4-byte "ab"
        // gets a 3-character buffer. On ERROR_MORE_DATA the call has updated size, and the next
        // pass sizes from it.
        buffer.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = DWORD(buffer.size() * sizeof(wchar_t));
        status = RegQueryValueExW(m_impl->key, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                  &size);
    } while (status == ERROR_MORE_DATA);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // Stored strings need not end with a terminator.
    size_t length = size / sizeof(wchar_t);
    // Trims every trailing null: a stored "ab" with its terminator, 6 bytes, gives length 3, then
    // 2.
    while (length > 0 && buffer[length - 1] == L'\0')
        --length;
    return QString::fromWCharArray(buffer.data(), qsizetype(length));
}

std::optional<QByteArray> TRegistry::ReadBinary(const QString& name) const
{
    if (!m_impl->key)
        return std::nullopt;
    const std::wstring wname = Wide(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(m_impl->key, wname.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY)
        return std::nullopt;
    QByteArray bytes;
    LSTATUS status;
    do {
        bytes.resize(qsizetype(size));
        status = RegQueryValueExW(m_impl->key, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()),
                                  &size);
    } while (status == ERROR_MORE_DATA);
    if (status != ERROR_SUCCESS || type != REG_BINARY)
        return std::nullopt;
    // Cuts the array back to the bytes actually returned, in case the value shrank between calls.
    bytes.resize(qsizetype(size));
    return bytes;
}

void TRegistry::WriteInteger(const QString& name, qint32 value)
{
    if (!m_impl->key)
        return;
    // Stores the bit pattern: -1 becomes 0xFFFFFFFF, which ReadInteger turns back into -1.
    const DWORD v = DWORD(value);
    RegSetValueExW(m_impl->key, Wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    if (!m_impl->key)
        return;
    const std::wstring v = Wide(value);
    // The size counts the terminator, so "ab" is written as 6 bytes.
    RegSetValueExW(m_impl->key, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                   DWORD((v.size() + 1) * sizeof(wchar_t)));
}

void TRegistry::WriteBinary(const QString& name, const QByteArray& value)
{
    if (!m_impl->key)
        return;
    RegSetValueExW(m_impl->key, Wide(name).c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(value.constData()),
                   DWORD(value.size()));
}

bool TRegistry::DeleteKey(const TRegRootKey& root, const QString& key)
{
    const std::wstring path = Wide(key);
    // Subkeys and values first, then the key itself.
    const LSTATUS tree = RegDeleteTreeW(root, path.c_str());
    // A key that is already gone counts as deleted, so deleting twice succeeds.
    if (tree != ERROR_SUCCESS && tree != ERROR_FILE_NOT_FOUND)
        return false;
    const LSTATUS self = RegDeleteKeyW(root, path.c_str());
    return self == ERROR_SUCCESS || self == ERROR_FILE_NOT_FOUND;
}
