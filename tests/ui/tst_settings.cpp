// Settings between runs: what the main window loads at start and saves at
// close, the reset command, and stored settings that cannot be used.

#include "mainformfixture.h"

#include "app/application.h"
#include "logcat/ui/columns.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/tablefilter.h"
#include "settings/registry.h"
#include "shell/alertmanager.h"
#include "shell/command.h"
#include "logcat/ui/checkcombobox.h"
#include "tools/ui/datawindow.h"
#include "tools/ui/sourceeditors.h"
#include "tools/ui/urltool.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

using namespace MainFormFixture;

namespace {

// The settings key that the window, StoredConfig and the reset test all use, so every check reads
// the same store the window writes.
const QString Key = TMainForm::SettingsKey;

// The frame the window takes when no usable placement is stored. In firstStart, Top 254 is written
// as dword 000000fe and Width 1223 as dword 000004c7, which ties these numbers to the raw file.
QRect DesignedFrame()
{
    return QRect(QPoint(388, 254), QSize(1223, 706));
}

// The level chooser's drop-down.
QComboBox* LevelBox(TMainForm& form)
{
    // The chooser is found by object name, so this returns null if it is missing or renamed;
    // callers verify the pointer before using it.
    return form.findChild<QComboBox*>(QStringLiteral("cxBarEditFiltering"));
}

// Every persisted value by name.
QVariantMap Values(TConfig& config)
{
    // Keys come from the property names and values from each property's getter, so two maps
    // compare whole configurations one name at a time.
    QVariantMap map;
    for (const TConfigProperty& p : config.Properties())
        map.insert(p.name, p.get());
    return map;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A failed open returns a marker instead of an empty array, so a compare against expected
    // bytes fails rather than matching by chance.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QSplitter* DataSplitter(TMainForm& form)
{
    // The splitter is looked up inside the data window's widget by name and may be null until that
    // widget exists; callers check it.
    return form.DataWindow()->Widget()->findChild<QSplitter*>(QStringLiteral("DataWindowSplitter"));
}

} // namespace

// Each test gets a fresh, empty settings folder from init, then starts, closes and restarts the
// main window. It checks what lands in the INI file and what the next start reads back.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void firstStart();
    void everyValueRoundTrips();
    void badValueLosesNothingElse_data();
    void badValueLosesNothingElse();
    void garbageSetAsideAtStart();
    void filterControlWidthBelowMinimum();
    void maximizedClose();
    void resetAndExit();
    void unusableSettingsNeverStopStart_data();
    void unusableSettingsNeverStopStart();

private:
    // A window on the settings of this test, shown and listed once.
    std::unique_ptr<TMainForm> StartForm();
    // The path TRegistry resolves for the settings key; init checks that it falls inside that
    // test's temporary folder.
    QString SettingsFile() const { return TRegistry::FileFor(QString(), Key); }
    // One raw value in the settings file, as a hand edit or another program writes it.
    void SetRaw(const QString& name, const QString& raw);
    // The values as the next start reads them.
    std::unique_ptr<TConfig> StoredConfig();

    // Holds the scenario file for the whole run, while m_settingsDir is replaced in each init so
    // the previous test's folder and its settings are removed.
    QTemporaryDir m_tmp;
    std::unique_ptr<QTemporaryDir> m_settingsDir;
};

void TestSettings::initTestCase()
{
    // Both temporary folders depend on the system temp location being writable.
    QVERIFY(m_tmp.isValid());
    QVERIFY2(FakeAdbPresent(), "TESSAVIEW_FAKEADB_DIR must name the folder of the fake bridge (set by ctest)");
    // The fake bridge runs the NoDevice scenario written into the run's temporary folder, so no
    // test depends on a real device.
    QVERIFY(UseScenario(m_tmp.filePath(QStringLiteral("scenario.txt")), NoDevice));
}

void TestSettings::init()
{
    // Every test starts as the very first start, on settings of its own.
    m_settingsDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settingsDir->isValid());
    // Points QSettings user-scope INI files at the fresh folder, so the window's settings store
    // starts empty for every test.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir->path());
    // Confirms TRegistry resolves its file under the redirected folder; without this a test could
    // read or delete settings outside the temporary folder.
    QCOMPARE(SettingsFile(), m_settingsDir->filePath(QStringLiteral("Tessaview/Tessaview.conf")));
}

std::unique_ptr<TMainForm> TestSettings::StartForm()
{
    // A null return makes the caller's QVERIFY fail, and no half-shown window is used.
    auto form = NewForm();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    // With the device-list timer stopped, no polling of the fake bridge fires while the test
    // drives the window and compares its state.
    form->DeviceList()->tmrDeviceList->stop();
    return form;
}

void TestSettings::SetRaw(const QString& name, const QString& raw)
{
    // The value is written verbatim, so the caller supplies the type prefix (sz:, dword: or hex:)
    // exactly as it should appear in the file; the QSettings object writes when it goes out of
    // scope.
    QSettings ini(SettingsFile(), QSettings::IniFormat);
    ini.setValue(name, raw);
}

std::unique_ptr<TConfig> TestSettings::StoredConfig()
{
    // A separate TConfig loaded from the same key sees only what is on disk, not anything the
    // closed window still held.
    auto c = std::make_unique<TConfig>();
    c->RegistryKey = Key;
    c->LoadFromRegistry();
    return c;
}

void TestSettings::firstStart()
{
    // The settings file must not exist yet, which init guarantees.
    QVERIFY(!QFile::exists(SettingsFile()));
    auto form = StartForm();
    QVERIFY(form);
    QCOMPARE(QRect(form->pos(), form->size()), DesignedFrame());
    QVERIFY(!form->isMaximized());
    QVERIFY(!form->DataPane()->isVisible());
    QVERIFY(!form->BrowserPane()->isVisible());
    QVERIFY(!form->TableFilter()->pnlFilterControl()->isVisible());
    // FirstLoad is true here because no file existed; after the close has written one,
    // StoredConfig must report false.
    QVERIFY(form->Config()->FirstLoad);
    form->close();

    // The close wrote every value with its type, and the pane layout.
    QSettings ini(SettingsFile(), QSettings::IniFormat);
    // Each value carries a type prefix: sz: for text, dword: for an eight-digit hex integer, hex:
    // for comma-separated bytes.
    QCOMPARE(ini.value("Name").toString(), QStringLiteral("sz:ConfigManager"));
    QCOMPARE(ini.value("Tag").toString(), QStringLiteral("dword:00000000"));
    // The hex value 000000fe is 254, the designed top; 000004c7 is 1223, the designed width.
    QCOMPARE(ini.value("Top").toString(), QStringLiteral("dword:000000fe"));
    QCOMPARE(ini.value("Width").toString(), QStringLiteral("dword:000004c7"));
    QCOMPARE(ini.value("WindowState").toString(), QStringLiteral("sz:wsNormal"));
    QCOMPARE(ini.value("FilteringLogOutput").toString(), QStringLiteral("sz:V"));
    QCOMPARE(ini.value("ThemeType").toString(), QStringLiteral("sz:Office11"));
    QCOMPARE(ini.value("ThemeName").toString(), QStringLiteral("sz:4"));
    QCOMPARE(ini.value("LastUpdateCheckDateTime").toString(), QStringLiteral("hex:00,00,00,00,a0,f9,e3,40"));
    QVERIFY(ini.value("Docking/State").toString().startsWith(QStringLiteral("hex:")));
    // Once the pane layout group is removed, the remaining key count must equal the TConfig
    // property count, so each property wrote exactly one key and nothing else.
    ini.remove(QStringLiteral("Docking"));
    QCOMPARE(ini.allKeys().size(), qsizetype(TConfig().Properties().size()));
    QVERIFY(!StoredConfig()->FirstLoad);
}

void TestSettings::everyValueRoundTrips()
{
    auto form = StartForm();
    QVERIFY(form);
    form->move(100, 80);
    form->resize(1100, 650);
    // Moves and resizes reach the window asynchronously, so the frame is polled until it settles.
    QTRY_COMPARE(QRect(form->pos(), form->size()), QRect(100, 80, 1100, 650));

    // Every setting changed the way a user changes it.
    form->LogTable()->actAutoScroll->trigger();
    form->Columns()->actColumnAutoWidth->trigger();
    form->Columns()->actCellAutoHeight->trigger();
    form->TableFilter()->actShowFilterWindow->trigger();
    form->Columns()->cxBarSelectColumn()->SetEditValue(QStringLiteral("45"));
    // The edit value of 45 is committed by the close-up handler, and the later checks of
    // SelectColumn and SelectColumnValue depend on that.
    form->Columns()->cxBarSelectColumnPropertiesCloseUp();
    QVERIFY(form->Columns()->LoadTableViewColumnWidth(QStringLiteral("60,20,150,50,120,100,700")));
    form->TableFilter()->FilterColumnValue(LogField::Tag, QStringLiteral("ActivityManager"));
    TUrlTool* url = form->DataWindow()->UrlTool();
    url->edtDelimiter1->setText(QStringLiteral("|"));
    url->edtDelimiter2->setText(QStringLiteral(";"));
    url->edtJoin->setText(QStringLiteral("한"));
    url->chkDelimiter->setChecked(false);
    url->chkUrlDecode->setChecked(true);
    url->chkUrlEncode->setChecked(false);
    url->chkPerValue->setChecked(true);
    form->DataWindow()->SourceEditors()->chkWordWrap->setChecked(true);
    QComboBox* levels = LevelBox(*form);
    QVERIFY(levels);
    const int warning = levels->findData(QStringLiteral("W"));
    QVERIFY(warning >= 0);
    levels->setCurrentIndex(warning);
    // setCurrentIndex does not emit activated, which Qt emits only on user choice, so the signal
    // is sent by hand to run the window's own handler.
    Q_EMIT levels->activated(warning);
    form->SetExcludeSystemPackage(false);
    // F11 opens the data pane, whose width the test waits to settle at 500, the value later stored
    // as DockSite_Width.
    QTest::keyClick(form.get(), Qt::Key_F11);
    QTRY_COMPARE(form->DataPane()->width(), 500);
    QSplitter* splitter = DataSplitter(*form);
    QVERIFY(splitter);
    // The splitter has sizes only after layout, so the test waits before reading them.
    QTRY_VERIFY(splitter->sizes().value(0) > 0);
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    // The first part is set to 180 and the second gets the rest, keeping the total, so the stored
    // SourceEditor_Height is exactly 180.
    splitter->setSizes({180, total - 180});

    // The filter, column widths, filter panel width and bridge path are captured from the live
    // window, because the stored values must match whatever the window itself produced.
    const QByteArray filter = form->LogTable()->Criteria().ToFilterString().toLatin1();
    const QString widths = form->Columns()->SaveTableViewColumnWidth();
    const int filterWidth = form->TableFilter()->pnlFilterControl()->width();
    const QString adbPath = form->AdbPath();
    form->close();
    // The window is destroyed before StoredConfig reads, so the check sees only what the close
    // left on disk.
    form.reset();

    const auto config = StoredConfig();
    const TConfig& stored = *config;
    QVERIFY(!stored.FirstLoad);
    QCOMPARE(QRect(stored.Left, stored.Top, stored.Width, stored.Height), QRect(100, 80, 1100, 650));
    QCOMPARE(stored.WindowState, FormState::wsNormal);
    // One stored value for each user change made above: three action toggles, the pane flags, the
    // URL tool fields and the level choice.
    QVERIFY(stored.AutoScroll && stored.CellAutoHeight && !stored.ColumnAutoWidth);
    QVERIFY(stored.ShowDataWindow && !stored.ShowBrowser && stored.ShowFilterControl);
    QCOMPARE(stored.DelimiterText_1, QStringLiteral("|"));
    QCOMPARE(stored.DelimiterText_2, QStringLiteral(";"));
    QCOMPARE(stored.Join_Text, QStringLiteral("한"));
    QVERIFY(!stored.Delimiter_Checked && stored.UrlDecode_Checked && !stored.UrlEncode_Checked);
    QVERIFY(stored.PerValueEncoding_Checked);
    QVERIFY(stored.WordWrap_Checked);
    QCOMPARE(stored.DockSite_Width, 500);
    QCOMPARE(stored.FilterControl_Width, filterWidth);
    QCOMPARE(stored.SourceEditor_Height, 180);
    QCOMPARE(stored.FilterString, filter);
    // The filter is stored as a string beginning with Hex:, not as plain text.
    QVERIFY(filter.startsWith("Hex:"));
    QCOMPARE(stored.SelectColumn, QStringLiteral("45"));
    QCOMPARE(stored.ColumnWidth, widths);
    QCOMPARE(stored.AdbPath, adbPath);
    QCOMPARE(stored.FilteringLogOutput, QStringLiteral("W"));
    QVERIFY(!stored.ExcludeSystemPackage);

    // The next start puts every one of them back.
    form = StartForm();
    QVERIFY(form);
    QVERIFY(!form->Config()->FirstLoad);
    QCOMPARE(QRect(form->pos(), form->size()), QRect(100, 80, 1100, 650));
    QVERIFY(form->LogTable()->actAutoScroll->isChecked());
    QVERIFY(!form->Columns()->actColumnAutoWidth->isChecked());
    QVERIFY(form->Columns()->actCellAutoHeight->isChecked());
    QVERIFY(form->TableFilter()->actShowFilterWindow->isChecked());
    QVERIFY(form->TableFilter()->pnlFilterControl()->isVisible());
    // The panel width is applied after layout, so it is polled.
    QTRY_COMPARE(form->TableFilter()->pnlFilterControl()->width(), filterWidth);
    QCOMPARE(form->Columns()->SelectColumnValue(), 45);
    QCOMPARE(form->Columns()->SaveTableViewColumnWidth(), widths);
    QCOMPARE(form->LogTable()->Criteria().ToFilterString().toLatin1(), filter);
    url = form->DataWindow()->UrlTool();
    QCOMPARE(url->edtDelimiter1->text(), QStringLiteral("|"));
    QCOMPARE(url->edtDelimiter2->text(), QStringLiteral(";"));
    QCOMPARE(url->edtJoin->text(), QStringLiteral("한"));
    QVERIFY(!url->chkDelimiter->isChecked() && url->chkUrlDecode->isChecked() && !url->chkUrlEncode->isChecked());
    QVERIFY(url->chkPerValue->isChecked());
    QVERIFY(form->DataWindow()->SourceEditors()->chkWordWrap->isChecked());
    QCOMPARE(LevelBox(*form)->currentData().toString(), QStringLiteral("W"));
    QCOMPARE(form->CaptureLevel(), QStringLiteral("W"));
    QVERIFY(!form->ExcludeSystemPackage());
    QVERIFY(form->actShowDataWindow->isChecked());
    QVERIFY(form->DataPane()->isVisible());
    QTRY_COMPARE(form->DataPane()->width(), 500);
    // The splitter part restored from SourceEditor_Height must come back at 180.
    QTRY_COMPARE(DataSplitter(*form)->sizes().value(0), 180);
}

void TestSettings::badValueLosesNothingElse_data()
{
    QTest::addColumn<QString>("name");
    // A null raw string means the key is removed, while an empty unread means the start must raise
    // no alert.
    QTest::addColumn<QString>("raw");    // null: the value is not there
    QTest::addColumn<QString>("unread"); // what the alert names, or empty for no alert
    QTest::addColumn<bool>("designed");  // the window takes the designed placement
    // Each row writes one key with the wrong type or form, removes it, or adds an unknown key. The
    // designed column tells whether the whole placement falls back to DesignedFrame.
    QTest::newRow("integer as text") << "DockSite_Width"
                                     << "sz:646"
                                     << "DockSite_Width" << false;
    QTest::newRow("Boolean not a name") << "AutoScroll"
                                        << "sz:Yes"
                                        << "AutoScroll" << false;
    QTest::newRow("text as a number") << "ColumnWidth"
                                      << "dword:00000001"
                                      << "ColumnWidth" << false;
    QTest::newRow("date-time of four bytes") << "LastUpdateCheckDateTime"
                                             << "hex:00,00,00,00"
                                             << "LastUpdateCheckDateTime" << false;
    // A bad or missing placement key (Top, Height or WindowState) makes the whole frame fall back,
    // not just that one value.
    QTest::newRow("placement as text") << "Top"
                                       << "sz:80"
                                       << "Top" << true;
    QTest::newRow("state of a newer version") << "WindowState"
                                              << "sz:wsFullScreen"
                                              << "WindowState" << true;
    // A missing placement key gives no alert but still drops the stored frame.
    QTest::newRow("placement missing") << "Height" << QString() << QString() << true;
    // A key written by a version before the value existed.
    QTest::newRow("value added since") << "ExcludeSystemPackage" << QString() << QString() << false;
    // An unknown key is not reported and must survive the next close verbatim.
    QTest::newRow("value of a newer version") << "NewerOption"
                                              << "sz:on" << QString() << false;
}

void TestSettings::badValueLosesNothingElse()
{
    QFETCH(QString, name);
    QFETCH(QString, raw);
    QFETCH(QString, unread);
    QFETCH(bool, designed);
    // The same frame as in everyValueRoundTrips, far enough from DesignedFrame that a fallback is
    // visible.
    const QRect userFrame(100, 80, 1100, 650);
    auto form = StartForm();
    QVERIFY(form);
    form->move(userFrame.topLeft());
    form->resize(userFrame.size());
    QTRY_COMPARE(QRect(form->pos(), form->size()), userFrame);
    form->LogTable()->actAutoScroll->trigger();
    QTest::keyClick(form.get(), Qt::Key_F11);
    QTRY_COMPARE(form->DataPane()->width(), 500);
    QVERIFY(form->Columns()->LoadTableViewColumnWidth(QStringLiteral("60,20,150,50,120,100,700")));
    form->TableFilter()->FilterColumnValue(LogField::Tag, QStringLiteral("ActivityManager"));
    form->SetExcludeSystemPackage(false);
    const QString widths = form->Columns()->SaveTableViewColumnWidth();
    form->close();
    form.reset();
    const auto before = StoredConfig();
    // The clean first close must leave nothing unread or missing, so every difference after the
    // edit comes from the one changed key.
    QVERIFY(before->UnreadValues.isEmpty() && before->MissingValues.isEmpty());
    // isNull, not isEmpty, tells removal from an edit, since every edit row has a non-empty raw
    // value.
    if (raw.isNull())
        QSettings(SettingsFile(), QSettings::IniFormat).remove(name);
    else
        SetRaw(name, raw);

    form = StartForm();
    QVERIFY(form);
    QVERIFY(!form->Config()->FirstLoad);
    // One alert, naming the value that could not be read.
    QStringList notices;
    for (TAlertWindow* alert : form->Alerts()->Windows())
        notices << alert->Caption() + QLatin1Char('|') + alert->Text();
    // An alert is expected only for rows naming an unread value, and its text ends with that name;
    // missing and unknown keys raise none.
    QCOMPARE(notices, unread.isEmpty()
                          ? QStringList()
                          : QStringList{QStringLiteral("환경설정|설정 값을 읽지 못해 기본값을 사용합니다: ") +
                                        unread});
    // The value takes its default; everything else is what the user left.
    const QStringList placement{"Top", "Left", "Width", "Height", "WindowState"};
    TConfig defaults;
    const QVariantMap got = Values(*form->Config()), want = Values(*before), fresh = Values(defaults);
    for (auto it = got.cbegin(); it != got.cend(); ++it) {
        // With the designed fallback, the five placement values are skipped, because they all take
        // the designed frame whichever one was bad. Every other value must equal its default if it
        // is the broken one, or its value from before otherwise.
        if (!(designed && placement.contains(it.key())))
            QVERIFY2(it.value() == (it.key() == name ? fresh[it.key()] : want[it.key()]),
                     qPrintable(it.key()));
    }
    QCOMPARE(QRect(form->pos(), form->size()), designed ? DesignedFrame() : userFrame);
    QVERIFY(!form->isMaximized());
    // AutoScroll was switched on before the close, so it stays on unless it was the broken key,
    // which falls back to off.
    QCOMPARE(form->LogTable()->actAutoScroll->isChecked(), name != QLatin1String("AutoScroll"));
    QVERIFY(form->DataPane()->isVisible());
    QCOMPARE(form->Columns()->SaveTableViewColumnWidth() == widths, name != QLatin1String("ColumnWidth"));
    // The filter was never edited, so it must survive every row.
    QCOMPARE(form->LogTable()->Criteria().ToFilterString().toLatin1(), before->FilterString);
    form->close();
    form.reset();

    // The close writes every value back readable, and the user's values with it.
    const auto after = StoredConfig();
    // The close writes every value in readable form, including the ones that fell back, so the
    // next read finds nothing unread or missing.
    QVERIFY(after->UnreadValues.isEmpty() && after->MissingValues.isEmpty());
    QCOMPARE(after->AutoScroll, name != QLatin1String("AutoScroll"));
    QCOMPARE(after->ColumnWidth == widths, name != QLatin1String("ColumnWidth"));
    QCOMPARE(after->FilterString, before->FilterString);
    QCOMPARE(QRect(after->Left, after->Top, after->Width, after->Height),
             designed ? DesignedFrame() : userFrame);
    QVERIFY(after->ShowDataWindow);
    // A value this version does not know stays for the version that wrote it.
    if (name == QLatin1String("NewerOption"))
        QCOMPARE(QSettings(SettingsFile(), QSettings::IniFormat).value(name).toString(), raw);
}

void TestSettings::garbageSetAsideAtStart()
{
    QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
    // The length of 20 is given explicitly because the bytes contain zeros that would end a C
    // string. The literal is split after \x7f so the following E is not taken as another hex digit
    // of that escape.
    const QByteArray garbage("\x7f"
                             "ELF\x02\x01\x01\x00\x00\x00\xff\xfe garbage\n[\n",
                             20);
    {
        QFile file(SettingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    auto form = StartForm();
    QVERIFY(form);
    // Moved at the read, before anything is written, and the user is told where.
    const QString aside = SettingsFile() + QStringLiteral(".bad");
    // The original path is empty and the moved copy is byte-identical, so the move happened at
    // read time, before any write.
    QVERIFY(!QFile::exists(SettingsFile()));
    QCOMPARE(ReadAll(aside), garbage);
    QVERIFY(form->Config()->FirstLoad);
    QCOMPARE(QRect(form->pos(), form->size()), DesignedFrame());
    // Exactly one alert, and it gives the aside path in native separators.
    QCOMPARE(form->Alerts()->Windows().size(), 1);
    QCOMPARE(form->Alerts()->Windows().constFirst()->Text(),
             QStringLiteral("설정 파일이 손상되어 %1 로 옮겼습니다.").arg(QDir::toNativeSeparators(aside)));
    form->close();
    form.reset();
    // The close writes a new settings file but leaves the moved copy untouched; that new file then
    // reads back as not a first load.
    QCOMPARE(ReadAll(aside), garbage);
    QVERIFY(!StoredConfig()->FirstLoad);
}

void TestSettings::filterControlWidthBelowMinimum()
{
    auto form = StartForm();
    QVERIFY(form);
    // Showing the filter panel makes its width part of what the close writes.
    form->TableFilter()->actShowFilterWindow->trigger();
    form->close();
    form.reset();
    // The value 00000032 is 50, which StoredConfig reads back unchanged, so any correction must
    // happen in the window at start.
    SetRaw(QStringLiteral("FilterControl_Width"), QStringLiteral("dword:00000032"));
    QCOMPARE(StoredConfig()->FilterControl_Width, 50);

    form = StartForm();
    QVERIFY(form);
    // At start, 50 is raised to 100, and the panel is laid out at that width.
    QCOMPARE(form->Config()->FilterControl_Width, 100);
    QVERIFY(form->TableFilter()->pnlFilterControl()->isVisible());
    QTRY_COMPARE(form->TableFilter()->pnlFilterControl()->width(), 100);
    form->close();
    form.reset();
    // At exit the panel's own width is saved.
    QCOMPARE(StoredConfig()->FilterControl_Width, 100);
}

void TestSettings::maximizedClose()
{
    auto form = StartForm();
    QVERIFY(form);
    form->move(120, 90);
    form->resize(1000, 600);
    QTRY_COMPARE(QRect(form->pos(), form->size()), QRect(120, 90, 1000, 600));
    form->showMaximized();
    QTRY_VERIFY(form->isMaximized());
    // Waiting for the width to grow ensures the maximize has taken effect before the close.
    QTRY_VERIFY(form->width() > 1000);
    form->close();
    form.reset();

    // The placement keeps the last normal bounds.
    const auto config = StoredConfig();
    const TConfig& stored = *config;
    QCOMPARE(stored.WindowState, FormState::wsMaximized);
    // While maximized, the stored bounds stay the last normal frame, not the maximized size.
    QCOMPARE(QRect(stored.Left, stored.Top, stored.Width, stored.Height), QRect(120, 90, 1000, 600));

    // The next start restores those bounds and then maximizes.
    form = StartForm();
    QVERIFY(form);
    QTRY_VERIFY(form->isMaximized());
    form->showNormal();
    QTRY_VERIFY(!form->isMaximized());
    // Leaving the maximized state must return the window to the saved normal frame.
    QTRY_COMPARE(QRect(form->pos(), form->size()), QRect(120, 90, 1000, 600));
}

void TestSettings::resetAndExit()
{
    auto form = StartForm();
    QVERIFY(form);
    form->move(100, 80);
    // The close writes both the settings file and the Docking subkey.
    form->close();
    form.reset();
    QVERIFY(QFile::exists(SettingsFile()));
    {
        TRegistry reg;
        // OpenKey is used here as an existence check: it succeeds after this close and must fail
        // after the reset.
        QVERIFY(reg.OpenKey(TMainForm::DockingKey, false));
    }

    form = StartForm();
    QVERIFY(form);
    QVERIFY(!form->Config()->FirstLoad);
    // The command sits in the exit button's menu and is no placeholder any more.
    QAction* reset = form->actDeleteRegistry;
    // The action must be usable and not marked pending by the fixture.
    QVERIFY(reset->isEnabled() && !IsPending(reset));
    QCOMPARE(form->findChildren<QAction*>(QStringLiteral("actDeleteRegistry")).size(), 1);
    QCOMPARE(reset->text(), QStringLiteral("저장정보 초기화 후 종료"));
    QCOMPARE(reset->toolTip(), QStringLiteral("저장정보를 초기화 후 종료합니다."));
    QVERIFY(reset->isCheckable());
    // The action must be reachable from at least one menu, not only exist as an object.
    bool inMenu = false;
    for (QMenu* menu : form->findChildren<QMenu*>())
        inMenu = inMenu || menu->actions().contains(reset);
    QVERIFY(inMenu);

    reset->trigger();
    // The reset closes the window, which may happen after trigger returns, so visibility is
    // polled.
    QTRY_VERIFY(!form->isVisible());
    QVERIFY(reset->isChecked());
    form.reset();
    // Both the key and its Docking subkey are gone.
    QVERIFY(!QFile::exists(SettingsFile()));
    TRegistry reg;
    QVERIFY(!reg.OpenKey(Key, false));
    QVERIFY(!reg.OpenKey(TMainForm::DockingKey, false));

    // The next start behaves like the first.
    form = StartForm();
    QVERIFY(form);
    QVERIFY(form->Config()->FirstLoad);
    // After the reset the start again uses the designed frame and reports a first load.
    QCOMPARE(QRect(form->pos(), form->size()), DesignedFrame());
}

void TestSettings::unusableSettingsNeverStopStart_data()
{
    // The file as written, or the values changed in what a close wrote.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("designed");
    // Rows with content write the file directly, while rows with edits change keys in a file
    // written by a normal close. The designed column tells whether the placement must fall back.
    QTest::newRow("garbage") << QByteArray("\x7f" "ELF\x02\x01\x01\x00\x00\x00\xff\xfe garbage\n[\n", 20)
                             << QStringList() << true;
    // The file ends partway through a value, so the Top entry is unreadable.
    QTest::newRow("truncated") << QByteArray("[General]\nName=sz:ConfigManager\nTag=dword:00000000\nTop=dw")
                               << QStringList() << true;
    // Only the pane layout changes, so the stored frame at 32,16 must still be used.
    QTest::newRow("newer pane layout") << QByteArray() << QStringList{"Docking/State=hex:00,00,00,ff,00,00,00,63,fd,00"}
                                       << false;
    // A monitor that was unplugged since.
    QTest::newRow("off every screen") << QByteArray()
                                      << QStringList{"Left=dword:00002710", "Top=dword:00002710"} << true;
    QTest::newRow("above the screen") << QByteArray() << QStringList{"Top=dword:fffffe0c"} << true;
    // A width of 0 cannot be used, so the designed frame is taken.
    QTest::newRow("no size") << QByteArray() << QStringList{"Width=dword:00000000"} << true;
    QTest::newRow("larger than the screen")
        << QByteArray() << QStringList{"Width=dword:00002000", "Height=dword:00002000"} << false;
}

void TestSettings::unusableSettingsNeverStopStart()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, edits);
    QFETCH(bool, designed);
    // Without edits, the given bytes become the whole file; with edits, a real start and close
    // first write a complete file with the window at 32,16.
    if (edits.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
        QFile file(SettingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else {
        auto first = StartForm();
        QVERIFY(first);
        first->move(32, 16);
        first->close();
        first.reset();
        for (const QString& edit : edits)
            SetRaw(edit.section(QLatin1Char('='), 0, 0), edit.section(QLatin1Char('='), 1));
    }
    auto form = StartForm();
    QVERIFY(form);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed(form->pos(), form->size());
    // Whatever was stored, the placed window must lie inside the primary screen's available area.
    QVERIFY(avail.contains(placed));
    if (designed)
        QCOMPARE(placed, DesignedFrame());
    else
        QCOMPARE(placed.topLeft(), QPoint(32, 16).x() + placed.width() <= avail.right() + 1 ? QPoint(32, 16) : avail.topLeft());
    // The log table pane stays visible even after a pane layout it cannot use.
    QVERIFY(form->TablePane()->isVisible());
    form->close();
    form.reset();
    // What the close wrote reads back whole.
    QVERIFY(!StoredConfig()->FirstLoad);
}

int main(int argc, char** argv)
{
    // The screen is set up before TApplication is constructed. The placement checks need the
    // available area to contain the designed 1223 by 706 frame at 388,254.
    MainFormFixture::UseLargeOffscreenScreen();
    TApplication app(argc, argv);
    TestSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
