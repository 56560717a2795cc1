#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#ifdef Q_OS_WIN
struct HKEY__;
using TRegRootKey = HKEY__*;
#else
// Elsewhere the root is a folder; empty means the user's INI folder
// (QSettings::IniFormat, QSettings::UserScope).
using TRegRootKey = QString;
#endif

// The current user's root: HKEY_CURRENT_USER on Windows, the user's INI folder elsewhere.
TRegRootKey CurrentUserRoot();

// A registry accessor: one open key and its typed values.
//
// On Windows a key is a registry key under the root, its values REG_DWORD,
// REG_SZ or REG_BINARY. Elsewhere the key `Software\<Org>[\<Sub>...]` is the INI
// file `<root>/<Org>/<Org>.conf` (QSettings::IniFormat), a subkey is an INI
// group in it, and each value keeps its type in its text: "sz:" and the text,
// "dword:" and eight hex digits, "hex:" and comma-separated byte pairs, as in
// exported registry files. A value of another type or untagged reads as
// missing-or-mistyped. Files are written atomically by QSettings (QSaveFile).
//
// Any thread, one accessor per thread; nothing is shared between accessors
// except the file or key they name.
class TRegistry
{
public:
    explicit TRegistry(TRegRootKey root = CurrentUserRoot());
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens `key` (backslash-separated, relative to the root). Without
    // `canCreate` a missing or unreadable key fails; with it the key is made.
    // Outside Windows a file that is no INI text at all is moved aside to
    // `<file>.bad` by either open (SetAsideFile() names it), so that neither
    // this read nor the next write mistakes it for settings.
    bool OpenKey(const QString& key, bool canCreate);
    // Where the last OpenKey moved an unreadable file; empty when it moved none.
    QString SetAsideFile() const { return m_setAside; }
    // Writes what was changed and closes the key. False when the write failed.
    bool CloseKey();

    // Typed reads: nullopt for a missing value or one of another type.
    std::optional<qint32> ReadInteger(const QString& name) const;
    std::optional<QString> ReadString(const QString& name) const;
    std::optional<QByteArray> ReadBinary(const QString& name) const;
    bool ValueExists(const QString& name) const;

    void WriteInteger(const QString& name, qint32 value);
    void WriteString(const QString& name, const QString& value);
    void WriteBinary(const QString& name, const QByteArray& value);

    // Deletes `key` with every subkey and value below it. True when nothing of it is left.
    static bool DeleteKey(const TRegRootKey& root, const QString& key);

    // The INI file that holds `key` (empty on Windows).
    static QString FileFor(const TRegRootKey& root, const QString& key);

private:
    struct TImpl;
    TRegRootKey m_root;
    std::unique_ptr<TImpl> m_impl;
    QString m_setAside;
};
