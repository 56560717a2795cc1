/*
 * Tests a configuration record: its defaults, its property table, and each stored form it saves to
 * and loads from. The forms are a registry kept as an INI file under a root folder, `name=value`
 * lines, a text file and an object text. Most tests point `RegRootKey` at a temporary folder and
 * `RegistryKey` at `Key`, save a filled record, then load into a fresh record and compare the two
 * through `Values`. A load reports through `FirstLoad`, `UnreadValues`, `MissingValues` and
 * `SetAsideFile`, and the tests check these flags as closely as the values. `TSetRecord` covers
 * the set kind, which `TConfig` has no property of.
 */
#include "settings/config.h"
#include "settings/registry.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The key is backslash separated; `TRegistry::FileFor` turns it into one file under the root
// folder, shown in `registryRoundTripsEveryValue`.
const QString Key = QStringLiteral("Software\\Tessaview");

// Every persisted value by name, as the property table reads it.
QVariantMap Values(TConfig& c)
{
    // Built from the property table rather than from the fields, so a comparison covers every
    // persisted value, `Name` included, and a property added to the table is checked without
    // changing the tests.
    QVariantMap map;
    for (const TConfigProperty& p : c.Properties())
        map.insert(p.name, p.get());
    return map;
}

// A record with every value away from its default, with the characters that
// a line or INI form could trip over.
void FillAll(TConfig& c)
{
    c.Tag = 7;
    // 254 is stored as `dword:000000fe`.
    c.Top = 254;
    // Stored as `dword:fffffb50`, the 32-bit two's complement of -1200 (0x10000 - 1200 = 0xFB50).
    c.Left = -1200; // a monitor left of the primary one
    c.Width = 1223;
    c.Height = 706;
    c.WindowState = FormState::wsMaximized;
    c.AutoScroll = c.CellAutoHeight = c.ShowDataWindow = c.ShowBrowser = c.ShowFilterControl = true;
    c.ColumnAutoWidth = c.Delimiter_Checked = c.UrlEncode_Checked = c.ExcludeSystemPackage = false;
    c.UrlDecode_Checked = c.WordWrap_Checked = c.PerValueEncoding_Checked = true;
    c.DelimiterText_1 = QStringLiteral("=");
    c.DelimiterText_2 = QStringLiteral(",");
    // Semicolon, quotes, non-ASCII letters and a trailing blank test the quoting of each text
    // form.
    c.Join_Text = QStringLiteral("@; \"따옴표\" 한글 ");
    c.ThemeName = QStringLiteral("Blue Skin");
    c.ThemeType = QStringLiteral("Skin");
    c.DockSite_Width = 500;
    c.FilterControl_Width = 150;
    c.SourceEditor_Height = 321;
    // `FilterString` is 8-bit text (a byte array), so it is set from a plain character literal.
    c.FilterString = "Hex:0A1BFF";
    c.SelectColumn = QStringLiteral("45");
    c.ColumnWidth = QStringLiteral("40,20,150,50,120,100,700");
    c.AdbPath = QStringLiteral("/opt/android sdk/platform-tools/");
    c.FilteringLogOutput = QStringLiteral("W");
    // A fraction, so the float form's byte storage and the line form's decimal point are both
    // exercised.
    c.LastUpdateCheckDateTime = 45000.25;
}

// Writes one raw value into the record's INI file, as a hand edit or another program would.
void SetRaw(const QString& root, const QString& name, const QString& raw)
{
    // Opens the same file that `TRegistry` uses, so values must carry the store's type prefix
    // (`sz:`, `dword:`, `hex:`). The settings object writes its change back when it goes out of
    // scope, before the test loads.
    QSettings ini(TRegistry::FileFor(root, Key), QSettings::IniFormat);
    // A null string removes the name, to test a missing value; an empty string is still written as
    // a value.
    if (raw.isNull())
        ini.remove(name);
    else
        ini.setValue(name, raw);
}

// A record with a set property, for the part of the store's contract that TConfig does not use.
class TSetRecord : public TCustomConfigManager
{
public:
    // Its default, `Level`, is the value that must survive a failed load in `setKind`.
    QStringList Columns{QStringLiteral("Level")};
    qint32 Count = 1;

protected:
    void AddProperties(std::vector<TConfigProperty>& t) override
    {
        // The fifth field lists the members the set may hold; a load that names any other member
        // fails, as `setKind` shows with `Pid`.
        t.push_back({QStringLiteral("Columns"), ConfigKind::Set, [this] { return QVariant(Columns); },
                     [this](const QVariant& v) { Columns = v.toStringList(); },
                     {QStringLiteral("Time"), QStringLiteral("Level"), QStringLiteral("Tag")}});
        // An integer after the set, so a load that stops at a bad set leaves it at its default.
        t.push_back({QStringLiteral("Count"), ConfigKind::Integer, [this] { return QVariant(Count); },
                     [this](const QVariant& v) { Count = v.toInt(); }, {}});
    }
};

} // namespace

// Each test builds its own records and temporary folder, so no test depends on another.
class TestConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void propertyTableOrderAndKinds();
    void propertyTableReadsAndWritesFields();
    void storedLevelFallsBackToVerbose_data();
    void storedLevelFallsBackToVerbose();

    void firstLoadWithoutKey();
    void registryRoundTripsEveryValue();
    void loadGoesOnPastBadValue_data();
    void loadGoesOnPastBadValue();
    void garbageFile_data();
    void garbageFile();
    void deleteRegistryRemovesKeyAndSubkeys();
    void stringListForm();
    void stringListKeepsLineBreaksInside();
    void fileForms();
    void objectFileRefusesOtherClassOrBadValue_data();
    void objectFileRefusesOtherClassOrBadValue();
    void setKind();
};

// The values a record has before any load; every load that fails or finds nothing is compared
// against a record built the same way.
void TestConfig::defaults()
{
    TConfig c;
    QCOMPARE(c.Name(), QStringLiteral("ConfigManager"));
    QCOMPARE(c.Tag, 0);
    QCOMPARE(c.Top, 0);
    QCOMPARE(c.Left, 0);
    QCOMPARE(c.Width, 0);
    QCOMPARE(c.Height, 0);
    QCOMPARE(c.WindowState, FormState::wsNormal);
    QVERIFY(c.ColumnAutoWidth && c.Delimiter_Checked && c.UrlEncode_Checked && c.ExcludeSystemPackage &&
            c.AutoReconnect);
    QVERIFY(!c.AutoScroll && !c.CellAutoHeight && !c.ShowDataWindow && !c.ShowBrowser &&
            !c.ShowFilterControl && !c.UrlDecode_Checked && !c.WordWrap_Checked &&
            !c.PerValueEncoding_Checked);
    QCOMPARE(c.DelimiterText_1, QStringLiteral("?"));
    QCOMPARE(c.DelimiterText_2, QStringLiteral("&"));
    QVERIFY(c.Join_Text.isEmpty() && c.SelectColumn.isEmpty() && c.ColumnWidth.isEmpty() &&
            c.AdbPath.isEmpty() && c.FilterString.isEmpty());
    QCOMPARE(c.ThemeName, QStringLiteral("4"));
    QCOMPARE(c.ThemeType, QStringLiteral("Office11"));
    QCOMPARE(c.DockSite_Width, 0);
    QCOMPARE(c.FilterControl_Width, 280);
    QCOMPARE(c.SourceEditor_Height, 0);
    QCOMPARE(c.FilteringLogOutput, QStringLiteral("V"));
    QCOMPARE(c.LastUpdateCheckDateTime, 40909.0);
    // No update server unless an organisation sets one.
    QVERIFY(c.UpdateHost.isEmpty() && c.UpdatePort.isEmpty() && c.UpdateUserName.isEmpty() &&
            c.UpdatePassword.isEmpty() && c.UpdateConfigURL.isEmpty() && c.UpdateDownloadPath.isEmpty());
}

// The order matters beyond this test: the line form writes one line per property in this order,
// and `stringListForm` picks lines by index (0 `Name`, 1 `Tag`, 3 `Left`, 4 `Width`, 6
// `WindowState`).
void TestConfig::propertyTableOrderAndKinds()
{
    TConfig c;
    const auto table = c.Properties();
    const QStringList expected{
        "Name", "Tag", "Top", "Left", "Width", "Height", "WindowState", "AutoScroll", "CellAutoHeight",
        "ColumnAutoWidth", "ShowDataWindow", "ShowBrowser", "ShowFilterControl", "DelimiterText_1",
        "DelimiterText_2", "Join_Text", "Delimiter_Checked", "UrlDecode_Checked", "UrlEncode_Checked",
        "WordWrap_Checked", "ThemeName", "ThemeType", "DockSite_Width", "FilterControl_Width",
        "SourceEditor_Height", "FileDialog_Width", "FileDialog_Height", "FilterString", "SelectColumn",
        "ColumnWidth", "AdbPath", "FilteringLogOutput",
        "ExcludeSystemPackage", "LastUpdateCheckDateTime", "UpdateHost", "UpdatePort", "UpdateUserName",
        "UpdatePassword", "UpdateConfigURL", "UpdateDownloadPath", "AutoReconnect", "PerValueEncoding_Checked"};
    QStringList names;
    for (const auto& p : table)
        names << p.name;
    QCOMPARE(names, expected);

    // A name not in the table yields `Text`, so a property missing from the table could only slip
    // past the `AdbPath` check; the name list above catches that case.
    auto kindOf = [&](const QString& name) {
        for (const auto& p : table)
            if (p.name == name)
                return p.kind;
        return ConfigKind::Text;
    };
    QCOMPARE(kindOf("Tag"), ConfigKind::Integer);
    QCOMPARE(kindOf("FilterControl_Width"), ConfigKind::Integer);
    // Booleans are enumerations too: they are read and written by the names `True` and `False`.
    QCOMPARE(kindOf("WindowState"), ConfigKind::Enumeration);
    QCOMPARE(kindOf("AutoScroll"), ConfigKind::Enumeration);
    QCOMPARE(kindOf("AutoReconnect"), ConfigKind::Enumeration);
    QCOMPARE(kindOf("LastUpdateCheckDateTime"), ConfigKind::Float);
    QCOMPARE(kindOf("FilterString"), ConfigKind::Text8);
    QCOMPARE(kindOf("AdbPath"), ConfigKind::Text);
}

void TestConfig::propertyTableReadsAndWritesFields()
{
    TConfig c;
    auto table = c.Properties();
    // Returns a reference into the local copy of the table; the setters still write into `c`.
    // `qFatal` ends the run on a misspelled name instead of returning nothing.
    auto find = [&](const char* name) -> TConfigProperty& {
        for (auto& p : table)
            if (p.name == QLatin1String(name))
                return p;
        qFatal("no property %s", name);
    };
    QCOMPARE(find("WindowState").get().toString(), QStringLiteral("wsNormal"));
    QCOMPARE(find("ColumnAutoWidth").get().toString(), QStringLiteral("True"));
    QCOMPARE(find("AutoScroll").get().toString(), QStringLiteral("False"));

    // Enumerations are set by name and numbers by value; setting `Name` changes the record's name
    // as well.
    find("WindowState").set(QStringLiteral("wsMaximized"));
    find("AutoScroll").set(QStringLiteral("True"));
    find("FilterControl_Width").set(150);
    find("AdbPath").set(QStringLiteral("/opt/android sdk/platform-tools/"));
    find("FilterString").set(QStringLiteral("Hex:0A1B"));
    find("LastUpdateCheckDateTime").set(45000.5);
    find("Name").set(QStringLiteral("Other"));
    QCOMPARE(c.WindowState, FormState::wsMaximized);
    QVERIFY(c.AutoScroll);
    QCOMPARE(c.FilterControl_Width, 150);
    QCOMPARE(c.AdbPath, QStringLiteral("/opt/android sdk/platform-tools/"));
    QCOMPARE(c.FilterString, QByteArray("Hex:0A1B"));
    QCOMPARE(c.LastUpdateCheckDateTime, 45000.5);
    QCOMPARE(c.Name(), QStringLiteral("Other"));

    // An unknown enumeration name leaves the value alone.
    find("WindowState").set(QStringLiteral("wsBogus"));
    QCOMPARE(c.WindowState, FormState::wsMaximized);
}

// The seven level letters pass unchanged; every other stored text becomes `V`.
void TestConfig::storedLevelFallsBackToVerbose_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("level");
    for (const char* letter : {"V", "D", "I", "W", "E", "F", "S"})
        QTest::newRow(letter) << QString::fromLatin1(letter) << QString::fromLatin1(letter);
    // The level ends up in the bridge's log filter argument (`*:<level>`):
    // anything but one level letter must not reach it.
    QTest::newRow("empty") << QString() << QStringLiteral("V");
    QTest::newRow("lower case") << QStringLiteral("w") << QStringLiteral("V");
    QTest::newRow("two letters") << QStringLiteral("WE") << QStringLiteral("V");
    QTest::newRow("another filter") << QStringLiteral("E *:V") << QStringLiteral("V");
    QTest::newRow("an option") << QStringLiteral("-c") << QStringLiteral("V");
    QTest::newRow("not a level") << QStringLiteral("X") << QStringLiteral("V");
}

void TestConfig::storedLevelFallsBackToVerbose()
{
    QFETCH(QString, stored);
    QFETCH(QString, level);
    TConfig c;
    // Starts away from `V`, so a result of `V` proves the set replaced the value instead of
    // ignoring the bad text.
    c.FilteringLogOutput = QStringLiteral("E");
    for (TConfigProperty& p : c.Properties())
        if (p.name == QLatin1String("FilteringLogOutput"))
            p.set(stored);
    QCOMPARE(c.FilteringLogOutput, level);
}

// An empty folder: the load keeps every default, marks the first start and writes no file.
void TestConfig::firstLoadWithoutKey()
{
    QTemporaryDir dir;
    TConfig c;
    c.RegRootKey = dir.path();
    c.RegistryKey = Key;
    TConfig defaults;
    c.LoadFromRegistry();
    QVERIFY(c.FirstLoad);
    QCOMPARE(Values(c), Values(defaults));
    QVERIFY(!QFile::exists(TRegistry::FileFor(dir.path(), Key)));
}

void TestConfig::registryRoundTripsEveryValue()
{
    QTemporaryDir dir;
    TConfig saved;
    saved.RegRootKey = dir.path();
    saved.RegistryKey = Key;
    FillAll(saved);
    QVERIFY(saved.SaveToRegistry());

    const QString file = TRegistry::FileFor(dir.path(), Key);
    // The last part of the key names both the folder and the file under the root.
    QCOMPARE(file, dir.filePath(QStringLiteral("Tessaview/Tessaview.conf")));
    // Each value keeps its type in the file.
    QSettings ini(file, QSettings::IniFormat);
    // Each value carries its type: text and enumeration names as `sz:`, 32-bit integers as
    // `dword:` with eight hex digits, and the float as its bytes after `hex:`.
    QCOMPARE(ini.value("Name").toString(), QStringLiteral("sz:ConfigManager"));
    QCOMPARE(ini.value("Top").toString(), QStringLiteral("dword:000000fe"));
    QCOMPARE(ini.value("Left").toString(), QStringLiteral("dword:fffffb50"));
    QCOMPARE(ini.value("WindowState").toString(), QStringLiteral("sz:wsMaximized"));
    QCOMPARE(ini.value("AutoScroll").toString(), QStringLiteral("sz:True"));
    QCOMPARE(ini.value("LastUpdateCheckDateTime").toString(), QStringLiteral("hex:00,00,00,00,08,f9,e5,40"));
    // One key per property and nothing more.
    QCOMPARE(ini.allKeys().size(), qsizetype(TConfig().Properties().size()));

    TConfig loaded;
    loaded.RegRootKey = dir.path();
    loaded.RegistryKey = Key;
    loaded.LoadFromRegistry();
    QVERIFY(!loaded.FirstLoad);
    QCOMPARE(Values(loaded), Values(saved));

    // Saving again over the file keeps values of other names.
    SetRaw(dir.path(), QStringLiteral("Extra"), QStringLiteral("sz:kept"));
    QVERIFY(loaded.SaveToRegistry());
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("Extra").toString(), QStringLiteral("sz:kept"));
}

// Each row breaks or removes one value. Text under the wrong type prefix, more than eight hex
// digits, an unknown enumeration or Boolean name, 8-bit text with a wider character, and a float
// that is not eight bytes, not a number or not hex are all unreadable. A missing value is only
// missing; an unknown name is neither.
void TestConfig::loadGoesOnPastBadValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("raw"); // null: the value is not there
    QTest::addColumn<bool>("unread"); // named as unreadable; else as missing when raw is null
    QTest::newRow("integer stored as text") << "DockSite_Width"
                                            << "sz:646" << true;
    QTest::newRow("number without its type") << "Top"
                                             << "254" << true;
    QTest::newRow("integer of more than 32 bits") << "Height"
                                                  << "dword:100000000" << true;
    QTest::newRow("empty Boolean") << "AutoScroll"
                                   << "sz:" << true;
    QTest::newRow("Boolean stored as a number") << "ShowDataWindow"
                                                << "dword:00000001" << true;
    QTest::newRow("state of a newer program") << "WindowState"
                                              << "sz:wsFullScreen" << true;
    QTest::newRow("text stored as a number") << "ColumnWidth"
                                             << "dword:00000001" << true;
    QTest::newRow("8-bit text outside 8 bits") << "FilterString"
                                               << "sz:Hex:한" << true;
    QTest::newRow("date-time of four bytes") << "LastUpdateCheckDateTime"
                                             << "hex:00,00,00,00" << true;
    QTest::newRow("date-time not a number") << "LastUpdateCheckDateTime"
                                            << "hex:00,00,00,00,00,00,f8,7f" << true;
    QTest::newRow("broken binary") << "LastUpdateCheckDateTime"
                                   << "hex:0g,00" << true;
    QTest::newRow("integer missing") << "Width" << QString() << false;
    QTest::newRow("Boolean missing") << "ShowBrowser" << QString() << false;
    // Written by the program before this value existed: the default, not empty text.
    QTest::newRow("text missing") << "DelimiterText_1" << QString() << false;
    QTest::newRow("value of a newer program") << "NewerOption"
                                              << "sz:on" << false;
}

void TestConfig::loadGoesOnPastBadValue()
{
    QFETCH(QString, name);
    QFETCH(QString, raw);
    QFETCH(bool, unread);
    QTemporaryDir dir;
    TConfig saved;
    saved.RegRootKey = dir.path();
    saved.RegistryKey = Key;
    FillAll(saved);
    QVERIFY(saved.SaveToRegistry());
    // Applied after the save, so the file and every other value are already there.
    SetRaw(dir.path(), name, raw);

    TConfig loaded;
    loaded.RegRootKey = dir.path();
    loaded.RegistryKey = Key;
    TConfig defaults;
    loaded.LoadFromRegistry();
    // The key is there: no first start.
    QVERIFY(!loaded.FirstLoad);
    // The bad or missing value takes its default; every other one is read.
    const QVariantMap got = Values(loaded), want = Values(saved), fresh = Values(defaults);
    for (const TConfigProperty& p : loaded.Properties())
        QVERIFY2(got[p.name] == (p.name == name ? fresh[p.name] : want[p.name]), qPrintable(p.name));
    QCOMPARE(loaded.UnreadValues, unread ? QStringList{name} : QStringList());
    QCOMPARE(loaded.MissingValues, raw.isNull() ? QStringList{name} : QStringList());
    // The file itself was readable, so nothing is set aside.
    QVERIFY(loaded.SetAsideFile.isEmpty());
}

void TestConfig::garbageFile_data()
{
    QTest::addColumn<QByteArray>("garbage");
    QTest::addColumn<bool>("setAside");
    // Text that is not INI is set aside; INI text with nothing usable is written over.
    QTest::newRow("unterminated section") << QByteArray("[Tessa\x01\xff\nTop=\x80\x81\n", 16) << true;
    QTest::newRow("binary noise") << QByteArray("\x01\xff\x00Top\x00=dword:\n\x80 no equals\n=\n", 29) << true;
    QTest::newRow("empty") << QByteArray() << false;
    // Stops inside a value but after its `=`, so the file still parses as INI.
    QTest::newRow("truncated value") << QByteArray("[General]\nName=sz:ConfigManager\nTag=dword:0000") << false;
    // The last line has no `=`, and the whole file is treated as unreadable.
    QTest::newRow("truncated") << QByteArray("[General]\nName=sz:ConfigManager\nTag=dword:0000\nTo") << true;
}

void TestConfig::garbageFile()
{
    QFETCH(QByteArray, garbage);
    QFETCH(bool, setAside);
    QTemporaryDir dir;
    const QString file = TRegistry::FileFor(dir.path(), Key);
    // `FileFor` points into a subfolder, which must exist before the garbage can be written there.
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    TConfig c;
    c.RegRootKey = dir.path();
    c.RegistryKey = Key;
    c.LoadFromRegistry();
    TConfig defaults;
    QCOMPARE(Values(c), Values(defaults));
    // A file QSettings cannot read is set aside by the read itself, and the
    // start behaves as the first; INI text without values is a key without values.
    const QString bad = file + QStringLiteral(".bad");
    QCOMPARE(c.FirstLoad, setAside);
    QCOMPARE(c.SetAsideFile, setAside ? bad : QString());
    QCOMPARE(QFile::exists(bad), setAside);
    // The unreadable file is moved to `.bad`, so the original path is free for the next save.
    QCOMPARE(QFile::exists(file), !setAside);

    // A save after either kind of load must write a file that loads cleanly again.
    FillAll(c);
    QVERIFY(c.SaveToRegistry());
    TConfig again;
    again.RegRootKey = dir.path();
    again.RegistryKey = Key;
    again.LoadFromRegistry();
    QVERIFY(!again.FirstLoad);
    QCOMPARE(Values(again), Values(c));
    // The file set aside is kept for the user, not overwritten.
    QFile aside(bad);
    QCOMPARE(aside.exists(), setAside);
    if (setAside) {
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The set-aside copy still holds the exact garbage bytes, so the save did not write into
        // it.
        QCOMPARE(aside.readAll(), garbage);
    }
}

void TestConfig::deleteRegistryRemovesKeyAndSubkeys()
{
    QTemporaryDir dir;
    TConfig c;
    c.RegRootKey = dir.path();
    c.RegistryKey = Key;
    FillAll(c);
    QVERIFY(c.SaveToRegistry());
    {
        TRegistry reg(dir.path());
        QVERIFY(reg.OpenKey(Key + QStringLiteral("\\Docking"), true));
        // Eight bytes given explicitly because the value starts with a NUL byte.
        reg.WriteBinary(QStringLiteral("State"), QByteArray("\x00\x01layout", 8));
        QVERIFY(reg.CloseKey());
    }
    {
        TRegistry reg(dir.path());
        QVERIFY(reg.OpenKey(Key + QStringLiteral("\\Docking"), false));
        QCOMPARE(reg.ReadBinary(QStringLiteral("State")), QByteArray("\x00\x01layout", 8));
        // Reads check the stored type: a binary value gives no string.
        QCOMPARE(reg.ReadString(QStringLiteral("State")), std::nullopt);
    }
    // Removes the record's file and the `Docking` subkey under it, so neither key opens
    // afterwards.
    QVERIFY(c.DeleteRegistry());
    QVERIFY(!QFile::exists(TRegistry::FileFor(dir.path(), Key)));
    TRegistry reg(dir.path());
    QVERIFY(!reg.OpenKey(Key, false));
    QVERIFY(!reg.OpenKey(Key + QStringLiteral("\\Docking"), false));
    TConfig next;
    next.RegRootKey = dir.path();
    next.RegistryKey = Key;
    next.LoadFromRegistry();
    QVERIFY(next.FirstLoad);
    // Deleting what is not there reports nothing left.
    QVERIFY(next.DeleteRegistry());
}

void TestConfig::stringListForm()
{
    TConfig c;
    FillAll(c);
    // One line per property, in table order, as `name=value`.
    const QStringList lines = c.SaveToStringList();
    QCOMPARE(lines.size(), qsizetype(c.Properties().size()));
    QCOMPARE(lines.value(0), QStringLiteral("Name=ConfigManager"));
    QCOMPARE(lines.value(1), QStringLiteral("Tag=7"));
    QCOMPARE(lines.value(3), QStringLiteral("Left=-1200"));
    QCOMPARE(lines.value(6), QStringLiteral("WindowState=wsMaximized"));
    QVERIFY(lines.contains(QStringLiteral("AdbPath=/opt/android sdk/platform-tools/")));
    QLocale user;
    // The float uses the user's locale decimal point, so the expected line is built with the same
    // locale.
    QVERIFY(lines.contains(QStringLiteral("LastUpdateCheckDateTime=45000") + user.decimalPoint() + QStringLiteral("25")));

    TConfig loaded;
    loaded.LoadFromStringList(lines);
    QVERIFY(!loaded.FirstLoad);
    QCOMPARE(Values(loaded), Values(c));

    // Names ignore case and the first line of a name counts.
    QStringList edited = lines;
    // Both prepended lines come before the real ones: the one without `=` is skipped, and `top=99`
    // wins over the later `Top=254` because names ignore case and the first line of a name is
    // used.
    edited.prepend(QStringLiteral("top=99"));
    edited.prepend(QStringLiteral("junk without equals"));
    TConfig first;
    first.LoadFromStringList(edited);
    QVERIFY(!first.FirstLoad);
    QCOMPARE(first.Top, 99);

    // A line that cannot be converted, or a missing integer, stops the load there.
    edited = lines;
    // Index 4 is `Width`; the load stops there. `Left` (index 3) was already read, while `Width`
    // and the later `WindowState` keep their defaults, and `FirstLoad` marks the failed load.
    edited.replace(4, QStringLiteral("Width=wide"));
    TConfig bad;
    bad.LoadFromStringList(edited);
    QVERIFY(bad.FirstLoad);
    QCOMPARE(bad.Left, -1200);
    QCOMPARE(bad.Width, 0);
    QCOMPARE(bad.WindowState, FormState::wsNormal);
    edited = lines;
    // Index 2 is `Top`; without it the load fails and `Top` keeps its default.
    edited.removeAt(2);
    TConfig missing;
    missing.LoadFromStringList(edited);
    QVERIFY(missing.FirstLoad);
    QCOMPARE(missing.Top, 0);

    TConfig empty;
    // No lines at all count as a failed load.
    empty.LoadFromStringList({});
    QVERIFY(empty.FirstLoad);
}

void TestConfig::stringListKeepsLineBreaksInside()
{
    TConfig c;
    // Taken line by line, the text would set AdbPath before the real line does.
    c.Join_Text = QStringLiteral("a\nAdbPath=/tmp/evil/\r\n\"b\\");
    // Quotes and the backslashes at 1049 must also survive the quoting used for the line break.
    c.ThemeName = QStringLiteral("\"quoted\"");
    c.AdbPath = QStringLiteral("C:\\sdk\\new\\");
    // Joining and splitting on LF copies what a text file round trip does; the count stays one
    // line per property only if the line form keeps breaks inside a value from splitting its line.
    const QStringList lines = c.SaveToStringList().join(QLatin1Char('\n')).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), qsizetype(c.Properties().size()));
    TConfig loaded;
    loaded.LoadFromStringList(lines);
    QCOMPARE(loaded.Join_Text, c.Join_Text);
    QCOMPARE(loaded.ThemeName, c.ThemeName);
    QCOMPARE(loaded.AdbPath, c.AdbPath);
}

void TestConfig::fileForms()
{
    QTemporaryDir dir;
    TConfig c;
    FillAll(c);
    // Tab, quotes, a non-ASCII letter and a line break each use a different escape in the object
    // form.
    c.Join_Text = QStringLiteral("it's\t\"탭\"\n");
    // Six decimals, to show the text file keeps only two.
    c.LastUpdateCheckDateTime = 45123.456789;

    c.FileName = dir.filePath(QStringLiteral("config.txt"));
    QVERIFY(c.SaveToFile());
    TConfig fromText;
    fromText.FileName = c.FileName;
    fromText.LoadFromFile();
    QVERIFY(!fromText.FirstLoad);
    QCOMPARE(fromText.Join_Text, c.Join_Text);
    QCOMPARE(fromText.LastUpdateCheckDateTime, 45123.46); // two decimals in the line form

    // The object form opens with `object <Name>: <class>`, writes each value as an indented `name
    // = value` and closes with `end`.
    c.FileName = dir.filePath(QStringLiteral("config.obj"));
    QVERIFY(c.SaveToObjectFile());
    QFile f(c.FileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.startsWith(QStringLiteral("object ConfigManager: TConfig\n")));
    QVERIFY(text.contains(QStringLiteral("  WindowState = wsMaximized\n")));
    // Text runs are quoted with `'` doubled inside; tab, line feed and the non-ASCII letter leave
    // the quotes and become `#` plus their character number.
    QVERIFY(text.contains(QStringLiteral("  Join_Text = 'it''s'#9'\"'#53485'\"'#10\n")));
    QVERIFY(text.endsWith(QStringLiteral("end\n")));
    TConfig fromObject;
    fromObject.FileName = c.FileName;
    fromObject.LoadFromObjectFile();
    QVERIFY(!fromObject.FirstLoad);
    QCOMPARE(Values(fromObject), Values(c));

    // Both file loaders treat a missing file as a first start and keep the defaults.
    for (auto load : {&TConfig::LoadFromFile, &TConfig::LoadFromObjectFile}) {
        TConfig none;
        none.FileName = dir.filePath(QStringLiteral("missing"));
        (none.*load)();
        QVERIFY(none.FirstLoad);
        TConfig defaults;
        QCOMPARE(Values(none), Values(defaults));
    }
    // A save to a place that cannot take a file reports it and leaves no file.
    c.FileName = dir.filePath(QStringLiteral("no-folder/config.txt"));
    // Both savers report the failure with `false`.
    QVERIFY(!c.SaveToFile());
    QVERIFY(!c.SaveToObjectFile());
}

// `top` is what `Top` holds after the load. Another class or a missing `end` keeps everything from
// being read. A bad line after `Top = 5` stops the load there: `Top` is read and `Left` is not,
// even where `Left` follows the unknown property.
void TestConfig::objectFileRefusesOtherClassOrBadValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("top");
    QTest::newRow("other class") << "object X: TOther\n  Top = 5\nend\n" << 0;
    QTest::newRow("no end") << "object X: TConfig\n  Top = 5\n" << 0;
    QTest::newRow("unknown property") << "object X: TConfig\n  Top = 5\n  Colour = 3\n  Left = 4\nend\n" << 5;
    QTest::newRow("unterminated text") << "object X: TConfig\n  Top = 5\n  AdbPath = 'abc\nend\n" << 5;
    QTest::newRow("enumeration unknown") << "object X: TConfig\n  Top = 5\n  WindowState = wsHuge\nend\n" << 5;
}

void TestConfig::objectFileRefusesOtherClassOrBadValue()
{
    QFETCH(QString, text);
    QFETCH(int, top);
    TConfig c;
    c.LoadFromObjectText(text);
    // Every row counts as a failed load, including those that read `Top` before failing.
    QVERIFY(c.FirstLoad);
    QCOMPARE(c.Top, top);
    QCOMPARE(c.Left, 0);
}

// The set has its own written form in each store: `[Time,Tag]` as a line, `[Time, Tag]` in object
// text, and plain `sz:Time,Tag` in the registry.
void TestConfig::setKind()
{
    QTemporaryDir dir;
    TSetRecord r;
    r.RegRootKey = dir.path();
    r.RegistryKey = QStringLiteral("Software\\SetTest");
    r.Columns = {QStringLiteral("Time"), QStringLiteral("Tag")};
    r.Count = 3;
    QVERIFY(r.SaveToStringList().contains(QStringLiteral("Columns=[Time,Tag]")));
    QVERIFY(r.SaveToObjectText().contains(QStringLiteral("  Columns = [Time, Tag]\n")));
    QVERIFY(r.SaveToRegistry());
    QCOMPARE(QSettings(TRegistry::FileFor(dir.path(), r.RegistryKey), QSettings::IniFormat).value("Columns").toString(),
             QStringLiteral("sz:Time,Tag"));

    TSetRecord loaded;
    loaded.RegRootKey = dir.path();
    loaded.RegistryKey = r.RegistryKey;
    loaded.LoadFromRegistry();
    QVERIFY(!loaded.FirstLoad);
    QCOMPARE(loaded.Columns, r.Columns);
    QCOMPARE(loaded.Count, 3);

    TSetRecord fromLines;
    // `Name` and `Tag` come first because they are the base properties ahead of the record's own.
    // `Columns=[]` loads an empty set.
    fromLines.LoadFromStringList({QStringLiteral("Name="), QStringLiteral("Tag=0"), QStringLiteral("Columns=[]"),
                                  QStringLiteral("Count=2")});
    QVERIFY(!fromLines.FirstLoad);
    QVERIFY(fromLines.Columns.isEmpty());
    TSetRecord unknown;
    // `Pid` is not a listed member, so the load fails at `Columns` and leaves it and the later
    // `Count` at their defaults.
    unknown.LoadFromStringList({QStringLiteral("Name="), QStringLiteral("Tag=0"), QStringLiteral("Columns=[Time,Pid]"),
                                QStringLiteral("Count=2")});
    QVERIFY(unknown.FirstLoad);
    QCOMPARE(unknown.Columns, QStringList{QStringLiteral("Level")});
    QCOMPARE(unknown.Count, 1);
}

// Runs the tests under a core application, without a GUI.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
