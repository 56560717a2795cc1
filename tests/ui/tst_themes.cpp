// Themes and skins: the theme menu, what a click changes, the saved choice
// at the next start, and the skin file, shipped, damaged or missing.

#include "mainformfixture.h"

#include "app/backstage.h"
#include "app/ribbon.h"
#include "app/ribbongroup.h"
#include "app/ribbonlook.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtablemodel.h"
#include "logcat/ui/logtableview.h"
#include "themes/skincontroller.h"
#include "themes/skinfile.h"
#include "themes/themehost.h"
#include "themes/thememenu.h"
#include "tools/ui/datawindow.h"
#include "tools/ui/editorcolors.h"
#include "tools/ui/editview.h"
#include "tools/ui/sourceeditors.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>

#include <cmath>

using namespace MainFormFixture;

namespace {

// Two folders above the test-data folder named by TESSAVIEW_TESTDATA; initTestCase checks that the
// file exists there before any case runs.
QString ShippedSkinFile()
{
    return qEnvironmentVariable("TESSAVIEW_TESTDATA") + QStringLiteral("/../../themes/AllSkins.skinres");
}

// Each 0-1 channel is made linear (values up to 0.03928 are divided by 12.92, others raised to the
// power 2.4), and the three are weighted and summed: white gives 1.0 and black gives 0.
double Luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The lighter luminance plus 0.05 is divided by the darker plus 0.05, so argument order doesn't
// matter: black on white gives 1.05 / 0.05 = 21, and two equal colours give 1.
double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Finds an action by exact caption, or returns nullptr. Several cases call trigger() on the result
// without checking it, so a caption that doesn't match crashes that case.
QAction* Button(QMenu* themeMenu, const QString& caption)
{
    for (QAction* a : ThemeButtons(themeMenu))
        if (a->text() == caption)
            return a;
    return nullptr;
}

// A window stand-in for building the menu on its own.
class TFakeThemeHost : public IThemeHost
{
public:
    // Hold the saved choice that a case sets up, and afterwards whatever SetTheme last recorded.
    QString type, name;
    // True during form creation; savedChoiceIsClickedAtStart sets it to false to check that a
    // later click reaches ThemeChanged.
    bool creating = true;
    // Counts ThemeChanged calls, that is, how often a look was spread to the window.
    int changed = 0;
    QString ThemeType() const override { return type; }
    QString ThemeName() const override { return name; }
    void SetTheme(const QString& t, const QString& n) override { type = t, name = n; }
    bool FormCreating() const override { return creating; }
    void ThemeChanged() override { ++changed; }
    void SetRibbonColorScheme(const QString&) override {}
};

} // namespace

class TestThemes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void menuHoldsLooksAndSkins();
    void clickChangesLookAndEditors_data();
    void clickChangesLookAndEditors();
    void savedChoiceIsClickedAtStart_data();
    void savedChoiceIsClickedAtStart();
    void defaultEntryIsNotOffered();
    void damagedSkinFile_data();
    void damagedSkinFile();
    void skinThatFailsToLoadKeepsTheLook();
    void shippedSkinsAreReadable();
    void ribbonSizesFollowEveryLook();

private:
    // Holds the scenario file and the skin files the cases write; all of them go when the object
    // is destroyed.
    QTemporaryDir m_tmp;
    // The style the application started with; it is the expected style for rows whose style column
    // is empty.
    QString m_nativeStyle;
};

void TestThemes::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_tmp.isValid());
    QVERIFY2(FakeAdbPresent(), "TESSAVIEW_FAKEADB_DIR must name the folder of the fake bridge (set by ctest)");
    // Every case runs with no device attached.
    QVERIFY(UseScenario(m_tmp.filePath(QStringLiteral("scenario.txt")), NoDevice));
    QVERIFY(QFile::exists(ShippedSkinFile()));
    m_nativeStyle = QApplication::style()->name();
    TSkinController first; // takes the start look before any test changes it
}

void TestThemes::cleanup()
{
    // Runs after each case, so a skin file set by one case is not used by the next.
    SkinFile::SetLocation(QString());
}

void TestThemes::menuHoldsLooksAndSkins()
{
    SkinFile::SetLocation(ShippedSkinFile());
    auto form = NewForm();
    QMenu* menu = form->ThemeMenu();
    QStringList looks;
    for (QAction* a : menu->actions())
        if (a->isCheckable())
            looks << a->text();
    // The five built-in looks are the checkable top-level actions, in this order; the Skins
    // submenu comes after them.
    QCOMPARE(looks, (QStringList{"Flat", "Standard", "UltraFlat", "Office11", "Native"}));
    QMenu* skins = SkinsMenu(menu);
    QVERIFY(skins);
    QCOMPARE(skins->title(), QStringLiteral("Skins"));
    QCOMPARE(menu->actions().last(), skins->menuAction());
    // At least six skins, with "Blue" first.
    QVERIFY(skins->actions().size() >= 6);
    QCOMPARE(skins->actions().first()->text(), QStringLiteral("Blue"));
    // With the defaults nothing is checked: the designed "Blue" stays.
    for (QAction* a : ThemeButtons(menu))
        QVERIFY2(!a->isChecked(), qPrintable(a->text()));
    QCOMPARE(form->SkinController()->SkinName(), QStringLiteral("Blue"));
    QVERIFY(form->SkinController()->UseSkins());
}

void TestThemes::clickChangesLookAndEditors_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("style");
    // For a Theme the name is the look's index, 0 to 4, as text; for a Skin it is the skin's name.
    // An empty style means the start-up style in m_nativeStyle.
    QTest::newRow("Flat") << "Flat" << "Theme" << "0" << "Fusion";
    QTest::newRow("Standard") << "Standard" << "Theme" << "1" << "Windows";
    QTest::newRow("UltraFlat") << "UltraFlat" << "Theme" << "2" << "Fusion";
    QTest::newRow("Office11") << "Office11" << "Theme" << "3" << "Fusion";
    QTest::newRow("Native") << "Native" << "Theme" << "4" << QString();
    QTest::newRow("dark skin") << "Midnight" << "Skin" << "Midnight" << "Fusion";
    QTest::newRow("light skin") << "Sand" << "Skin" << "Sand" << "Fusion";
    QTest::newRow("the designed skin from the file") << "Blue" << "Skin" << "Blue" << QString();
}

void TestThemes::clickChangesLookAndEditors()
{
    QFETCH(QString, caption);
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, style);
    SkinFile::SetLocation(ShippedSkinFile());
    auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Start from a look unlike the one clicked.
    Button(form->ThemeMenu(), caption == u"UltraFlat" ? QStringLiteral("Standard") : QStringLiteral("UltraFlat"))
        ->trigger();
    const QColor windowBefore = QApplication::palette().color(QPalette::Window);

    QAction* button = Button(form->ThemeMenu(), caption);
    QVERIFY(button);
    button->trigger();
    // Exactly one theme button is checked after the click.
    QVERIFY(button->isChecked());
    for (QAction* other : ThemeButtons(form->ThemeMenu()))
        QVERIFY(other == button || !other->isChecked());
    QCOMPARE(form->Config()->ThemeType, type);
    QCOMPARE(form->Config()->ThemeName, name);
    // Compared in lower case because style names can differ in case.
    const QString expectedStyle = (style.isEmpty() ? m_nativeStyle : style).toLower();
    QCOMPARE(form->SkinController()->AppliedStyleName().toLower(), expectedStyle);
    // The application's style sheet is always the controller's; only when it is empty can the
    // style's name be compared directly.
    QCOMPARE(qApp->styleSheet(), form->SkinController()->StyleSheet());
    if (qApp->styleSheet().isEmpty())
        QCOMPARE(QApplication::style()->name().toLower(), expectedStyle);
    if (caption != u"Native")
        QVERIFY(QApplication::palette().color(QPalette::Window) != windowBefore);

    // The editors follow: fixed colours for a look, the table's for a skin.
    TEditView* active = form->DataWindow()->SourceEditors()->ActiveEditView();
    QVERIFY(active);
    // For a look the editors get fixed colours; for a skin they take the table view's palette.
    const TEditorColors expected = EditorColors(type, form->LogTable()->View()->palette());
    QCOMPARE(active->Colors().background, expected.background);
    QCOMPARE(active->Colors().currentLine, expected.currentLine);
    QCOMPARE(active->Colors().selection, expected.selection);
    if (type == u"Theme") {
        QCOMPARE(active->Colors().currentLine, QColor(0xFA, 0xFF, 0xE6));
    } else {
        // The skin is loaded again on its own from the file, to compare its table base (when set),
        // ribbon strip, error-level colour and ribbon scheme with what the window applied.
        TSkin skin;
        QVERIFY(SkinFile::LoadSkin(ShippedSkinFile(), name, &skin));
        if (skin.table.base.isValid())
            QCOMPARE(active->Colors().background, skin.table.base);
        QCOMPARE(RibbonLook::Colors().stripTop, skin.ribbon.stripTop);
        QCOMPARE(TLogTableModel::LevelForeground(u'E').value<QBrush>().color(), skin.table.levels.value(u'E'));
        QCOMPARE(form->RibbonColorScheme(), TSkinController::UserSkinName);
    }
    // Back to the designed look for the next case.
    Button(form->ThemeMenu(), QStringLiteral("Blue"))->trigger();
}

void TestThemes::savedChoiceIsClickedAtStart_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("checked"); // empty: nothing
    // Kind and skin name match in any case ("theme", "midnight").
    QTest::newRow("Native") << "Theme" << "4" << "Native";
    QTest::newRow("Flat, kind in any case") << "theme" << "0" << "Flat";
    QTest::newRow("a skin, name in any case") << "Skin" << "midnight" << "Midnight";
    // "Office11" is not a kind, so nothing is checked.
    QTest::newRow("the defaults") << "Office11" << "4" << "";
    // "04" is not taken as look 4, and 7 lies outside 0 to 4.
    QTest::newRow("not a plain tag") << "Theme" << "04" << "";
    QTest::newRow("out of range") << "Theme" << "7" << "";
    // A skin name the file doesn't hold leaves nothing checked.
    QTest::newRow("a skin the file lacks") << "Skin" << "Nowhere" << "";
}

void TestThemes::savedChoiceIsClickedAtStart()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, checked);
    TFakeThemeHost host;
    host.type = type;
    host.name = name;
    TSkinController controller;
    QMenu menu;
    // The returned click controller must be released with FreeThemeMenu before the menu goes out
    // of scope.
    TdxSkinMenuClickController* click = BuildThemeMenu(&menu, &controller, &host, ShippedSkinFile());
    QVERIFY(click);
    // Keeps the caption of a checked button; it stays empty if none is checked.
    QString found;
    for (QAction* a : ThemeButtons(&menu))
        if (a->isChecked())
            found = a->text();
    QCOMPARE(found, checked);
    // During set-up the look is not spread yet: the first show does that.
    QCOMPARE(host.changed, 0);
    if (checked == u"Native")
        QVERIFY(controller.NativeStyle() && !controller.UseSkins());
    if (checked == u"Midnight") {
        QVERIFY(controller.UseSkins());
        QCOMPARE(controller.SkinName(), TSkinController::UserSkinName);
        QCOMPARE(controller.CurrentSkin().name, QStringLiteral("Midnight"));
        QCOMPARE(host.name, QStringLiteral("Midnight")); // recorded with the file's spelling
    }
    if (checked.isEmpty()) {
        QCOMPARE(host.type, type); // untouched
        QCOMPARE(controller.SkinName(), QStringLiteral("Blue"));
    }
    // After set-up a click spreads the look at once.
    host.creating = false;
    // "Flat" is clicked now that creating is false, so ThemeChanged is counted once.
    Button(&menu, QStringLiteral("Flat"))->trigger();
    QCOMPARE(host.changed, 1);
    // FreeThemeMenu sets the caller's pointer to null, which the next line checks.
    FreeThemeMenu(click);
    QVERIFY(!click);
}

void TestThemes::defaultEntryIsNotOffered()
{
    const QString file = m_tmp.filePath(QStringLiteral("two.skinres"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file holds the default entry and two real skins; "Plain" has no palette.
    f.write(R"({"format": "Tessaview skins", "version": 1, "skins": [
        {"name": "DefaultUserSkinData"}, {"name": "Plain"},
        {"name": "Dusk", "palette": {"Window": "#202020"}}]})");
    f.close();
    TFakeThemeHost host;
    TSkinController controller;
    QMenu menu;
    TdxSkinMenuClickController* click = BuildThemeMenu(&menu, &controller, &host, file);
    const QList<QAction*> skins = SkinsMenu(&menu)->actions();
    // The default entry is left out of the menu; the data numbers of the other two stay in file
    // order, 6 then 7.
    QCOMPARE(skins.size(), 2);
    QCOMPARE(skins[0]->text(), QStringLiteral("Plain"));
    QCOMPARE(skins[0]->data().toInt(), 6);
    QCOMPARE(skins[1]->data().toInt(), 7);
    // The entry cannot be loaded by name either.
    QVERIFY(!SkinFile::LoadSkin(file, QStringLiteral("defaultuserskindata"), nullptr));
    FreeThemeMenu(click);
}

void TestThemes::damagedSkinFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    // If the shipped file can't be read, "shipped" is empty and the truncated row writes an empty
    // file.
    QByteArray shipped;
    {
        QFile f(ShippedSkinFile());
        if (f.open(QIODevice::ReadOnly))
            shipped = f.readAll();
    }
    // "missing" leaves no file at all; "empty" writes a file of zero bytes.
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("truncated") << shipped.left(shipped.size() / 2) << true;
    static const char Garbage[] = "\x89PNG\r\n\x1a\n\0\0\0 not skins";
    // sizeof minus 1 drops only the final terminator, so the zero bytes inside the string are
    // kept.
    QTest::newRow("garbage") << QByteArray(Garbage, sizeof Garbage - 1) << true;
    QTest::newRow("another format") << QByteArray(R"({"skins": [{"name": "Blue"}]})") << true;
    // The right format string, but version 2, while the files written in other cases use version
    // 1.
    QTest::newRow("a newer version") << QByteArray(R"({"format": "Tessaview skins", "version": 2,
        "skins": [{"name": "Blue"}]})") << true;
    // 100000 opening brackets and nothing else.
    QTest::newRow("deeply nested") << QByteArray(100000, '[') << true;
}

void TestThemes::damagedSkinFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString file = m_tmp.filePath(QStringLiteral("damaged.skinres"));
    // The file is removed first, so "missing" truly has none and no earlier row's content is left
    // behind.
    QFile::remove(file);
    if (exists) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    SkinFile::SetLocation(file);
    auto form = NewForm();
    form->show();
    QMenu* skins = SkinsMenu(form->ThemeMenu());
    QVERIFY(skins);
    // Any damaged or missing file gives an empty Skins submenu, and the window still opens.
    QVERIFY(skins->actions().isEmpty());
    // The built-in looks still work.
    Button(form->ThemeMenu(), QStringLiteral("Standard"))->trigger();
    QCOMPARE(form->Config()->ThemeType, QStringLiteral("Theme"));
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("windows"));
    // Native is clicked last to restore the start-up style for later cases.
    Button(form->ThemeMenu(), QStringLiteral("Native"))->trigger();
}

void TestThemes::skinThatFailsToLoadKeepsTheLook()
{
    const QString file = m_tmp.filePath(QStringLiteral("bad.skinres"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"format": "Tessaview skins", "version": 1, "skins": [
        {"name": "DefaultUserSkinData"}, {"name": "Broken", "palette": {"Window": "not a colour"}}]})");
    f.close();
    SkinFile::SetLocation(file);
    auto form = NewForm();
    form->show();
    // Flat is applied first so that the palette seen after the failed load can be compared with a
    // known look.
    Button(form->ThemeMenu(), QStringLiteral("Flat"))->trigger();
    const QColor window = QApplication::palette().color(QPalette::Window);
    Button(form->ThemeMenu(), QStringLiteral("Broken"))->trigger();
    // Recorded as chosen, but the look stays.
    QCOMPARE(form->Config()->ThemeType, QStringLiteral("Skin"));
    QCOMPARE(form->Config()->ThemeName, QStringLiteral("Broken"));
    // The choice is saved, but with skins off the palette stays Flat's.
    QVERIFY(!form->SkinController()->UseSkins());
    QCOMPARE(QApplication::palette().color(QPalette::Window), window);
    Button(form->ThemeMenu(), QStringLiteral("Native"))->trigger();
}

void TestThemes::shippedSkinsAreReadable()
{
    // The first name is the default entry, so the loop skips it with mid(1); at least six real
    // skins must follow it.
    const QStringList names = SkinFile::SkinNames(ShippedSkinFile());
    QVERIFY(!names.isEmpty());
    QCOMPARE(names.first(), SkinFile::DefaultEntryName);
    QVERIFY(names.contains(QStringLiteral("Blue")));
    QVERIFY(names.size() - 1 >= 6);
    bool dark = false;
    const QPalette designed = QApplication::palette();
    for (const QString& name : names.mid(1)) {
        TSkin skin;
        QString error;
        QVERIFY2(SkinFile::LoadSkin(ShippedSkinFile(), name, &skin, &error), qPrintable(name + ": " + error));
        // A skin without table colours is checked against the designed palette it would keep.
        const QColor base = skin.table.base.isValid() ? skin.table.base : designed.color(QPalette::Base);
        const QColor text = skin.table.text.isValid() ? skin.table.text : designed.color(QPalette::Text);
        // At least one skin must have a dark table base, lightness below 80 on QColor's 0-255
        // scale.
        dark = dark || base.lightness() < 80;
        // Table text needs a contrast ratio of at least 7 against its base.
        QVERIFY2(Contrast(text, base) >= 7, qPrintable(name));
        // Every level colour stays readable on the table's background: on a
        // dark one by the usual text rule, on a light one at least as well as
        // the designed orange on white.
        const double least = base.lightness() < 80 ? 4.5 : 2.0;
        for (QChar level : {u'D', u'I', u'W', u'E'}) {
            QVERIFY2(skin.table.levels.contains(level), qPrintable(name + u' ' + level));
            QVERIFY2(Contrast(skin.table.levels.value(level), base) >= least,
                     qPrintable(QStringLiteral("%1 %2: %3").arg(name).arg(level).arg(
                         Contrast(skin.table.levels.value(level), base))));
        }
        // And the ribbon's text on its page.
        QVERIFY2(Contrast(skin.ribbon.text, skin.ribbon.pageBottom) >= 4.5, qPrintable(name));
    }
    // Fails if no shipped skin is dark.
    QVERIFY(dark);
}

void TestThemes::ribbonSizesFollowEveryLook()
{
    SkinFile::SetLocation(ShippedSkinFile());
    auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    TRibbon* ribbon = form->Ribbon();
    auto* columns = ribbon->findChild<QComboBox*>(QStringLiteral("cxBarSelectColumn"));
    QVERIFY(columns);
    // The widths of the groups on ribbon page 0, in order.
    const auto widths = [ribbon] {
        QList<int> result;
        for (TRibbonGroup* group : ribbon->Groups(0))
            result << group->sizeHint().width();
        return result;
    };
    // The combo box's font family before any switch; every look must keep it.
    const QString face = columns->font().family();
    // Through the looks with style sheets and styles of their own, and back:
    // each look is laid out the same whichever look came before it.
    QHash<QString, QList<int>> first;
    // Standard, Flat, UltraFlat and Office11 come twice, so their second widths are compared with
    // the first; Midnight, Native and Sand come once and only get the font checks.
    for (const char* name : {"Standard", "Flat", "UltraFlat", "Midnight", "Office11", "Standard", "Native", "Sand",
                             "Flat", "UltraFlat", "Office11"}) {
        const QString caption = QString::fromLatin1(name);
        QAction* button = Button(form->ThemeMenu(), caption);
        QVERIFY(button);
        button->trigger();
        // Lets pending events reach the widgets before fonts and sizes are read.
        QCoreApplication::processEvents();
        QVERIFY2(columns->font().family() == face, name);
        // Checks the first label found in the ribbon; it must keep the same face.
        QVERIFY2(ribbon->findChild<QLabel*>()->font().family() == face, name);
        if (!first.contains(caption))
            first.insert(caption, widths());
        else
            QCOMPARE(widths(), first.value(caption));
    }
}

QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
