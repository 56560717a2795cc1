#pragma once

#include "base/likepattern.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Reading `adb shell pm list packages`, the package filter of the package
// window and the rule for names that may go to `adb uninstall`. Pure
// functions and plain values; any thread.

// The package names one output line holds, appended to `names`. A line is
// cut again at every CR (the runner hands lines over cut at LF only), and a
// piece gives a name when, trimmed, it begins with "package:" and something
// is left after it; the name is the rest, trimmed. Other pieces (the bridge's
// error messages, blank lines) give nothing.
void ReadPackageListLine(const QString& line, QStringList& names);

// The names of a whole listing, in the order the device printed them.
QStringList ParsePackageListing(const QStringList& lines);

// A name that may be passed to `adb uninstall`: not empty, and only the
// letters A-Z and a-z, the digits, "." and "_". So it never starts with "-"
// and is never read as an option, and no blank or control character splits
// or ends it on the device's command line.
bool IsValidPackageName(const QString& name);

// The eight patterns of the system packages ("android", "android.tts",
// "com.android.%", ...). A name that matches one of them is a system package.
const QStringList& SystemPackagePatterns();
bool IsSystemPackage(QByteArrayView utf8Name);

// What the package window shows: the names that contain the typed text (case
// kept; "%" and "_" in it are wildcards of LIKE) and, with excludeSystem, are
// no system package. An empty text and excludeSystem off show everything.
class TPackageFilter
{
public:
    TPackageFilter() = default;
    TPackageFilter(const QString& text, bool excludeSystem);

    bool ShowsEverything() const { return !m_text && !m_excludeSystem; }
    bool ExcludesSystem() const { return m_excludeSystem; }
    // `isSystem` is IsSystemPackage(utf8Name), worked out once per name.
    bool Matches(QByteArrayView utf8Name, bool isSystem) const;
    bool Matches(QByteArrayView utf8Name) const { return Matches(utf8Name, IsSystemPackage(utf8Name)); }

private:
    std::optional<TLikePattern> m_text;
    bool m_excludeSystem = false;
};

// The package names of one device in listing order, ready to be filtered
// again at every keystroke: each name keeps its UTF-8 bytes and whether it
// is a system package. Not thread-safe; the owner's thread only.
//
// Cost: Filter() runs one LIKE match per name, with no allocation but the
// result's (a few hundred microseconds for 20,000 names).
class TPackageList
{
public:
    void Clear();
    void Append(const QString& name);
    void Append(const QStringList& names);
    void RemoveAt(qsizetype index);

    qsizetype Count() const { return qsizetype(m_entries.size()); }
    const QString& Name(qsizetype index) const { return m_entries[size_t(index)].name; }
    qsizetype IndexOf(const QString& name) const;

    // Indexes of the names that pass, ascending.
    QList<qsizetype> Filter(const TPackageFilter& filter) const;

private:
    struct TEntry
    {
        QString name;
        QByteArray utf8;
        bool isSystem = false;
    };
    std::vector<TEntry> m_entries;
};

// One run of the package listing through the command runner, as the package
// window and the command-line tool both do it.
struct TPackageListing
{
    bool started = false;  // the bridge could be started
    bool timedOut = false; // the time limit ended it; `names` holds what came before
    QStringList names;     // in the device's order
    QString error;         // the runner failed (a full buffer); names are then empty
};

// `adb -s SERIAL shell pm list packages` with its 30 s limit (or
// `timeLimitSec` when positive), in the program's folder. Blocks the calling
// thread; any thread. A stop request to the calling QThread ends it early.
// Never throws: a runner failure comes back in `error`.
TPackageListing RunPackageListing(const QString& adbPath, const QString& serial, int timeLimitSec = -1);
