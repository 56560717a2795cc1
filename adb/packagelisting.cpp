/*
 * Reads `pm list packages` output into names, marks system packages by LIKE patterns, and filters
 * a stored list of names. ReadPackageListLine is used both by ParsePackageListing and by
 * RunPackageListing's line callback, so a whole listing and a streamed one give the same names.
 * TPackageList works out each name's UTF-8 bytes and system flag once, in Append, and Filter hands
 * them to TPackageFilter::Matches without converting them again. RunPackageListing turns the
 * runner's exceptions into its error field.
 */
#include "adb/packagelisting.h"

#include "adb/adbcommand.h"
#include "adb/commandrunner.h"
#include "base/text.h"

#include <exception>

namespace {

const QString PackagePrefix = QStringLiteral("package:");

// Called once, by the static in IsSystemPackage; it compiles the list SystemPackagePatterns
// returns, case kept.
std::vector<TLikePattern> CompileSystemPatterns()
{
    std::vector<TLikePattern> patterns;
    for (const QString& pattern : SystemPackagePatterns())
        patterns.emplace_back(pattern, TLikePattern::CaseMode::Sensitive);
    return patterns;
}

} // namespace

void ReadPackageListLine(const QString& line, QStringList& names)
{
    // A lone CR ends a line too: the whole listing reads the same however
    // the device ends its lines.
    for (const QString& piece : line.split(QLatin1Char('\r'))) {
        const QString trimmed = Trim(piece);
        if (!trimmed.startsWith(PackagePrefix))
            continue;
        // "package: com.x " is trimmed to "package: com.x", and the rest, trimmed again, gives
        // "com.x".
        const QString name = Trim(trimmed.mid(PackagePrefix.size()));
        if (!name.isEmpty())
            names.append(name);
    }
}

QStringList ParsePackageListing(const QStringList& lines)
{
    QStringList names;
    for (const QString& line : lines)
        ReadPackageListLine(line, names);
    return names;
}

bool IsValidPackageName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : name) {
        // The test is per UTF-16 code unit against ASCII ranges, so any non-ASCII character fails
        // the name.
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '_';
        if (!ok)
            return false;
    }
    return true;
}

const QStringList& SystemPackagePatterns()
{
    // In LIKE, "%" matches any run of characters, so "com.android.%" covers every name that begins
    // with "com.android.", while "android" and "android.tts" match only themselves.
    static const QStringList Patterns{
        QStringLiteral("android"),         QStringLiteral("android.tts"),  QStringLiteral("com.android.%"),
        QStringLiteral("com.google.%"),    QStringLiteral("com.samsung.%"), QStringLiteral("com.sec.%"),
        QStringLiteral("com.skt.%"),       QStringLiteral("com.sktelecom.%"),
    };
    return Patterns;
}

bool IsSystemPackage(QByteArrayView utf8Name)
{
    // Compiled on the first call only; a function-local static is initialised once, even when
    // threads race to it.
    static const std::vector<TLikePattern> Patterns = CompileSystemPatterns();
    for (const TLikePattern& pattern : Patterns)
        if (pattern.Matches(utf8Name))
            return true;
    return false;
}

TPackageFilter::TPackageFilter(const QString& text, bool excludeSystem) : m_excludeSystem(excludeSystem)
{
    // Wrapping the text in "%" makes it a contains test: "goo" becomes "%goo%" and matches
    // "com.google.x". An empty text leaves m_text unset, and the text test then passes every name.
    if (!text.isEmpty())
        m_text.emplace(QLatin1Char('%') + text + QLatin1Char('%'), TLikePattern::CaseMode::Sensitive);
}

bool TPackageFilter::Matches(QByteArrayView utf8Name, bool isSystem) const
{
    // The system test comes first, so an excluded system name is hidden whatever the text.
    if (m_excludeSystem && isSystem)
        return false;
    return !m_text || m_text->Matches(utf8Name);
}

void TPackageList::Clear()
{
    m_entries.clear();
}

void TPackageList::Append(const QString& name)
{
    // Bytes and flag are worked out once here, so refiltering at each keystroke converts nothing.
    TEntry entry{name, name.toUtf8(), false};
    entry.isSystem = IsSystemPackage(entry.utf8);
    m_entries.push_back(std::move(entry));
}

void TPackageList::Append(const QStringList& names)
{
    // One reserve for the whole batch keeps a long listing from reallocating name by name.
    m_entries.reserve(m_entries.size() + size_t(names.size()));
    for (const QString& name : names)
        Append(name);
}

void TPackageList::RemoveAt(qsizetype index)
{
    // Not checked: index must lie in [0, Count()).
    m_entries.erase(m_entries.begin() + index);
}

qsizetype TPackageList::IndexOf(const QString& name) const
{
    // Linear search; the first equal name wins, and -1 means none.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name)
            return qsizetype(i);
    return -1;
}

QList<qsizetype> TPackageList::Filter(const TPackageFilter& filter) const
{
    QList<qsizetype> shown;
    // Reserves for the case where every name passes.
    shown.reserve(qsizetype(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (filter.Matches(m_entries[i].utf8, m_entries[i].isSystem))
            shown.append(qsizetype(i));
    return shown;
}

TPackageListing RunPackageListing(const QString& adbPath, const QString& serial, int timeLimitSec)
{
    const TAdbCommand command = AdbCommands::ListPackages(adbPath, serial);
    // Seconds: a command timeout of 30000 ms gives 30 unless timeLimitSec is positive.
    const int limit = timeLimitSec > 0 ? timeLimitSec : command.timeoutMs / 1000;
    TPackageListing listing;
    QStringList output;
    quint32 exitCode = 0;
    try {
        // Names are read as the lines come, so a listing cut off by the time
        // limit keeps what it printed.
        listing.started = DSiExecuteAndCapture(command.program, command.arguments, output,
                                               AdbCommands::WorkingFolder(), exitCode, limit,
                                               [&listing](const QString& line, int&) {
                                                   ReadPackageListLine(line, listing.names);
                                               }) != 0;
        // A run that started and returns StillActiveExitCode was ended by the time limit, and
        // names keeps what came before.
        listing.timedOut = listing.started && exitCode == StillActiveExitCode;
    } catch (const ECaptureBufferFull& e) {
        // A full buffer means the bridge did run, so started is set while the partial names are
        // dropped.
        listing.started = true;
        listing.names.clear();
        listing.error = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        listing.names.clear();
        listing.error = QString::fromUtf8(e.what());
        // An exception with an empty message still leaves a non-empty error.
        if (listing.error.isEmpty())
            listing.error = QStringLiteral("package listing failed");
    }
    return listing;
}
