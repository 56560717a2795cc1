// The settings readers: the INI file that stands for the registry key, the
// name=value text file and the object text. Whatever they read, the record
// holds values that its own writer writes and its reader reads back the same.
#include "fuzzcheck.h"

#include "settings/config.h"
#include "settings/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QString Key = QStringLiteral("Software\\Tessaview");

QList<QVariant> Values(TConfig& config)
{
    QList<QVariant> values;
    for (const TConfigProperty& p : config.Properties())
        values << p.get();
    return values;
}

void CheckRegistryRoundTrip(TConfig& read, const QString& root)
{
    read.RegRootKey = root;
    read.RegistryKey = Key;
    FUZZ_CHECK(read.SaveToRegistry());
    TConfig again;
    again.RegRootKey = root;
    again.RegistryKey = Key;
    again.LoadFromRegistry();
    FUZZ_CHECK(!again.FirstLoad);
    FUZZ_CHECK(Values(again) == Values(read));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QTemporaryDir& folder = ScratchFolder();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    // The registry key's INI file as a hand might have edited it.
    const QString inputRoot = folder.filePath(QStringLiteral("input"));
    const QString file = TRegistry::FileFor(inputRoot, Key);
    QDir().mkpath(QFileInfo(file).path());
    {
        QFile ini(file);
        FUZZ_CHECK(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(ini.write(bytes.data(), bytes.size()) == bytes.size());
    }
    TConfig fromRegistry;
    fromRegistry.RegRootKey = inputRoot;
    fromRegistry.RegistryKey = Key;
    fromRegistry.LoadFromRegistry();
    CheckRegistryRoundTrip(fromRegistry, folder.filePath(QStringLiteral("registry")));

    // The same bytes as the name=value file and as object text.
    TConfig fromLines;
    fromLines.LoadFromStringList(text.split(QLatin1Char('\n')));
    CheckRegistryRoundTrip(fromLines, folder.filePath(QStringLiteral("lines")));
    const QStringList lines = fromLines.SaveToStringList();
    TConfig linesAgain;
    linesAgain.LoadFromStringList(lines);
    FUZZ_CHECK(!linesAgain.FirstLoad);
    FUZZ_CHECK(linesAgain.SaveToStringList() == lines);

    TConfig fromObject;
    fromObject.LoadFromObjectText(text);
    CheckRegistryRoundTrip(fromObject, folder.filePath(QStringLiteral("object")));
    const QString objectText = fromObject.SaveToObjectText();
    TConfig objectAgain;
    objectAgain.LoadFromObjectText(objectText);
    FUZZ_CHECK(!objectAgain.FirstLoad);
    FUZZ_CHECK(objectAgain.SaveToObjectText() == objectText);
    return 0;
}
