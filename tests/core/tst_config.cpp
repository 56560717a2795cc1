#include "settings/config.h"

#include <QTest>

class TestConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void propertyTableOrderAndKinds();
    void propertyTableReadsAndWritesFields();
    void storedLevelFallsBackToVerbose_data();
    void storedLevelFallsBackToVerbose();
};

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
            !c.ShowFilterControl && !c.UrlDecode_Checked && !c.WordWrap_Checked);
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
}

void TestConfig::propertyTableOrderAndKinds()
{
    TConfig c;
    const auto table = c.Properties();
    const QStringList expected{
        "Name", "Tag", "Top", "Left", "Width", "Height", "WindowState", "AutoScroll", "CellAutoHeight",
        "ColumnAutoWidth", "ShowDataWindow", "ShowBrowser", "ShowFilterControl", "DelimiterText_1",
        "DelimiterText_2", "Join_Text", "Delimiter_Checked", "UrlDecode_Checked", "UrlEncode_Checked",
        "WordWrap_Checked", "ThemeName", "ThemeType", "DockSite_Width", "FilterControl_Width",
        "SourceEditor_Height", "FilterString", "SelectColumn", "ColumnWidth", "AdbPath", "FilteringLogOutput",
        "ExcludeSystemPackage", "LastUpdateCheckDateTime", "AutoReconnect"};
    QStringList names;
    for (const auto& p : table)
        names << p.name;
    QCOMPARE(names, expected);

    auto kindOf = [&](const QString& name) {
        for (const auto& p : table)
            if (p.name == name)
                return p.kind;
        return ConfigKind::Text;
    };
    QCOMPARE(kindOf("Tag"), ConfigKind::Integer);
    QCOMPARE(kindOf("FilterControl_Width"), ConfigKind::Integer);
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
    auto find = [&](const char* name) -> TConfigProperty& {
        for (auto& p : table)
            if (p.name == QLatin1String(name))
                return p;
        qFatal("no property %s", name);
    };
    QCOMPARE(find("WindowState").get().toString(), QStringLiteral("wsNormal"));
    QCOMPARE(find("ColumnAutoWidth").get().toString(), QStringLiteral("True"));
    QCOMPARE(find("AutoScroll").get().toString(), QStringLiteral("False"));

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
    c.FilteringLogOutput = QStringLiteral("E");
    for (TConfigProperty& p : c.Properties())
        if (p.name == QLatin1String("FilteringLogOutput"))
            p.set(stored);
    QCOMPARE(c.FilteringLogOutput, level);
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
