// The package window against the fake bridge: listing, filtering, keys and
// removal; and as the uninstall command opens it.

#include "adb/ui/devicecommands.h"
#include "adb/ui/packagelistform.h"
#include "adb/ui/packagelisthost.h"
#include "adb/ui/packagetablemodel.h"
#include "devicecommandsfixture.h"
#include "shell/infoboxform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace DeviceCommandsFixture;

namespace {

// Stands in for the main window. It records every uninstall request and alert, and keeps the
// uninstall callback until the test calls Finish, so the window's busy state can be checked
// between the request and the bridge's answer.
class FakePackageHost : public IPackageListHost
{
public:
    // Defaults to the fake bridge's path. emptyListing points it into an empty temporary directory
    // so the bridge cannot start.
    QString adbPath = TFakeBridge::AdbPath();
    // Starts true, so a window opened without changes has its check box ticked and hides system
    // packages.
    bool excludeSystem = true;
    // What UnInstallPackage answers: started or refused.
    bool start = true;
    // Grows in step with serials: one entry per UnInstallPackage call, refused calls included.
    QStringList uninstalls;
    QStringList serials;
    // The device selected in the main window; the window reads it once.
    QString selected = QStringLiteral("emulator-5554");
    // Holds the callback of an accepted uninstall only; a refused request leaves it as it was.
    TUninstallDone pending;
    // Each alert is kept as a caption/text pair; emptyListing checks their count and the first
    // caption.
    QList<QStringList> alerts;

    QString AdbPath() const override { return adbPath; }
    QString SelectedDevice() const override { return selected; }
    // The label joins a fixed model name with the serial. It appears in the window title and in
    // the removal question.
    QString DeviceLabel(const QString& serial) const override { return "Pixel_7 (" + serial + ")"; }
    bool ExcludeSystemPackage() const override { return excludeSystem; }
    void SetExcludeSystemPackage(bool on) override { excludeSystem = on; }
    // Name and serial are recorded before the start flag is consulted. Only when start is true is
    // the callback kept, and the return value tells the window whether anything is running.
    bool UnInstallPackage(const QString& name, const QString& serial, TUninstallDone done) override
    {
        uninstalls << name;
        serials << serial;
        if (start)
            pending = std::move(done);
        return start;
    }
    void ShowAlert(const QString& caption, const QString& text) override { alerts.append({caption, text}); }

    // The bridge's answer to the running uninstall.
    void Finish(bool success) { std::exchange(pending, {})(success); }
};

// The listing of the examples: two system packages around one application.
const QByteArray ThreePackages = "out package:com.android.phone\\r\\n\n"
                                 "out package:com.example.app\\r\\n\n"
                                 "out package:android\\r\\n\n";

// Reads the model's rows in order, so a comparison checks both which names pass the filter and the
// order they keep from the listing.
QStringList Shown(const TPackageListForm& form)
{
    QStringList names;
    for (int row = 0; row < form.Model()->rowCount(); ++row)
        names << form.Model()->Name(row);
    return names;
}

} // namespace

// Each test gets a fresh host from init. cleanup closes any info box still open, so a later
// CurrentInfoBox check starts from none.
class TestPackageListForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opening();
    void filtering_data();
    void filtering();
    void twentyThousandPackages();
    void clearButtonEmptiesFilter();
    void emptyListing_data();
    void emptyListing();
    void refreshRunsListingAgain();
    void removal_data();
    void removal();
    void noRowNoQuestion();
    void uninstallCommandOpensWindowAndKeepsCheckBox();

private:
    // A window shown, its first listing done.
    std::unique_ptr<TPackageListForm> Open(const QByteArray& listing);

    // One fake bridge serves the whole run: each test sets its own scenario, and init empties the
    // argument log.
    TFakeBridge m_bridge;
    // Recreated for every test, so a field one test changes (excludeSystem, start, selected) does
    // not carry into the next.
    std::unique_ptr<FakePackageHost> m_host;
};

void TestPackageListForm::initTestCase()
{
    QVERIFY(m_bridge.IsValid());
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    // Argument logging is switched on once; opening compares the exact command line it records.
    m_bridge.LogArguments();
}

void TestPackageListForm::init()
{
    // Clearing here leaves ArgLogLines holding only the runs of the current test.
    m_bridge.ClearArgLog();
    m_host = std::make_unique<FakePackageHost>();
}

void TestPackageListForm::cleanup()
{
    CloseInfoBox();
    // The host goes after the info box is closed, still within the same test.
    m_host.reset();
}

// Returns null when the scenario cannot be set, the window never becomes active, or no
// PackagesLoaded arrives within 20 seconds; callers QVERIFY the pointer. The spy is attached
// before show, so a load that finishes during qWaitForWindowActive is already counted, which is
// why isEmpty is checked before waiting.
std::unique_ptr<TPackageListForm> TestPackageListForm::Open(const QByteArray& listing)
{
    // The section header selects the text the fake bridge prints for the package listing command.
    if (!m_bridge.SetScenario("[pm list packages]\n" + listing))
        return nullptr;
    auto form = std::make_unique<TPackageListForm>(m_host.get(), nullptr);
    QSignalSpy loaded(form.get(), &TPackageListForm::PackagesLoaded);
    form->show();
    if (!QTest::qWaitForWindowActive(form.get()) || (loaded.isEmpty() && !loaded.wait(20000)))
        return nullptr;
    return form;
}

void TestPackageListForm::opening()
{
    // The sleep before the listing keeps the load running long enough for the info box and the
    // disabled refresh action to be observed.
    QVERIFY(m_bridge.SetScenario("[pm list packages]\nsleep 300\n" + ThreePackages));
    TPackageListForm form(m_host.get(), nullptr);
    // The title is fixed text followed by the host's DeviceLabel for the selected serial, read at
    // construction.
    QCOMPARE(form.windowTitle(), QStringLiteral("패키지 제거 — Pixel_7 (emulator-5554)"));
    QCOMPARE(form.Serial(), QStringLiteral("emulator-5554"));
    QCOMPARE(form.size(), QSize(489, 568));
    QVERIFY(form.isModal());
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form.Model()->headerData(0, Qt::Horizontal), QVariant(QStringLiteral("패키지 리스트")));
    QCOMPARE(form.actRefresh->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(form.actRefresh->text(), QStringLiteral("갱신"));
    QCOMPARE(form.actUninstallPackage->text(), QStringLiteral("제거"));
    QCOMPARE(form.actClose->text(), QStringLiteral("닫기"));
    QCOMPARE(form.chkExcludeSystemPackage->text(), QStringLiteral("시스템 패키지 제외"));
    QCOMPARE(form.chkExcludeSystemPackage->toolTip(), QStringLiteral("리스트에서 시스템 패키지는 제외 합니다."));
    // The timer is already running before show: the first listing is started from it, not from the
    // constructor.
    QVERIFY(form.tmrStart->isActive());

    QSignalSpy loaded(&form, &TPackageListForm::PackagesLoaded);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The check box takes its state from the host's excludeSystem, which is true by default.
    QVERIFY(form.chkExcludeSystemPackage->isChecked());
    // The listing runs behind the info box; the window keeps painting.
    QTRY_VERIFY(CurrentInfoBox());
    QCOMPARE(CurrentInfoBox()->Caption(), QStringLiteral("패키지 리스트"));
    QCOMPARE(CurrentInfoBox()->Msg(), QStringLiteral("패키리 리스트를 수집하는 중 입니다."));
    // Refresh stays disabled for as long as the listing runs, so a second listing cannot overlap
    // the first.
    QVERIFY(!form.actRefresh->isEnabled());
    QVERIFY(loaded.wait(10000));

    QVERIFY(!CurrentInfoBox());
    QVERIFY(form.actRefresh->isEnabled());
    // With system packages excluded, only the application out of the three listed names is left.
    QCOMPARE(Shown(form), QStringList{"com.example.app"});
    QCOMPARE(form.FooterText(), QStringLiteral("패키지 : 1"));
    QCOMPARE(form.FocusedPackage(), QStringLiteral("com.example.app"));
    // After loading, the focus sits in the filter box, so typing filters at once.
    QCOMPARE(QApplication::focusWidget(), form.edtFilterPackage);
    // The command targets the window's serial explicitly through -s.
    QCOMPARE(m_bridge.ArgLogLines(), QList<QByteArray>{R"(["-s","emulator-5554","shell","pm","list","packages"])"});
}

// Each row gives the bridge's listing, the host's check box setting, the text typed into the
// filter, and the names expected in listing order.
void TestPackageListForm::filtering_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<bool>("excludeSystem");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("system packages hidden") << ThreePackages << true << "" << QStringList{"com.example.app"};
    QTest::newRow("check box off, text example") << ThreePackages << false << "example" << QStringList{"com.example.app"};
    // Matching is case sensitive: "Example" matches none of the three names.
    QTest::newRow("text keeps letter case") << ThreePackages << false << "Example" << QStringList();
    QTest::newRow("check box off, no text") << ThreePackages << false << ""
                                            << QStringList{"com.android.phone", "com.example.app", "android"};
    // A line ending in CR CR LF still yields the bare name, and the error line, which has no
    // package prefix, yields no row.
    QTest::newRow("CR CR LF trimmed, bridge error skipped")
        << QByteArray("out package:com.example.app\\r\\r\\n\nout Error: could not access the Package Manager\\r\\n\n")
        << false << "app" << QStringList{"com.example.app"};
    // With exclusion on, com.skt.tmap and com.sktelecom.app are dropped while com.sktx.app stays,
    // so the prefixes are told apart exactly.
    QTest::newRow("skt prefixes")
        << QByteArray("out package:com.skt.tmap\\r\\npackage:com.sktelecom.app\\r\\npackage:com.sktx.app\\r\\n\n") << true
        << "" << QStringList{"com.sktx.app"};
    // Worked case: "exa_p" is exa, any one character, then p. It matches com.example.app through
    // the m. com.exa.mple has a dot after exa followed by m, not p, and org.test lacks exa.
    QTest::newRow("% and _ typed are wildcards")
        << QByteArray("out package:com.example.app\\r\\npackage:com.exa.mple\\r\\npackage:org.test\\r\\n\n") << false
        << "exa_p" << QStringList{"com.example.app"};
}

void TestPackageListForm::filtering()
{
    QFETCH(QByteArray, listing);
    QFETCH(bool, excludeSystem);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);

    // Set before Open, because the window reads the host's setting when it is created.
    m_host->excludeSystem = excludeSystem;
    const auto form = Open(listing);
    QVERIFY(form);
    QCOMPARE(form->chkExcludeSystemPackage->isChecked(), excludeSystem);
    // keyClicks sends one key per character, so the filter runs again on every keystroke.
    QTest::keyClicks(form->edtFilterPackage, typed);
    QCOMPARE(Shown(*form), shown);
    // The footer counts the rows shown after filtering, not the rows listed.
    QCOMPARE(form->FooterText(), QStringLiteral("패키지 : %1").arg(shown.size()));
    // Some row that passes keeps the focus.
    QCOMPARE(form->FocusedPackage(), shown.value(0));
}

// Every keystroke filters the whole list again; the footer groups digits.
void TestPackageListForm::twentyThousandPackages()
{
    // Exclusion off at first, so all 20,000 listed names load.
    m_host->excludeSystem = false;
    // Each repeat line prints 10,000 names, with {n} replaced by a running number.
    const auto form =
        Open("repeat 10000 package:com.example.app{n}\\r\\n\nrepeat 10000 package:com.android.svc{n}\\r\\n\n");
    QVERIFY(form);
    // The count is printed with thousands separators.
    QCOMPARE(form->FooterText(), QStringLiteral("패키지 : 20,000"));

    // Ticking the box drops the 10,000 com.android.svc names and keeps the applications.
    form->chkExcludeSystemPackage->click();
    QCOMPARE(form->FooterText(), QStringLiteral("패키지 : 10,000"));
    // The check box hands the focus back to the filter box.
    QCOMPARE(QApplication::focusWidget(), form->edtFilterPackage);
    // "app999" matches app999 itself and app9990 to app9999: 11 rows, with app999 first in listing
    // order.
    QTest::keyClicks(form->edtFilterPackage, QStringLiteral("app999"));
    QCOMPARE(Shown(*form), (QStringList{"com.example.app999", "com.example.app9990", "com.example.app9991",
                                        "com.example.app9992", "com.example.app9993", "com.example.app9994",
                                        "com.example.app9995", "com.example.app9996", "com.example.app9997",
                                        "com.example.app9998", "com.example.app9999"}));
    QCOMPARE(form->FooterText(), QStringLiteral("패키지 : 11"));
    // Backspace leaves "app99". That matches app99, app990 to app999 and app9900 to app9999: 1 +
    // 10 + 100 = 111 rows.
    QTest::keyClick(form->edtFilterPackage, Qt::Key_Backspace);
    QCOMPARE(form->FooterText(), QStringLiteral("패키지 : 111"));
    // The focused package passes still and keeps the focus.
    QCOMPARE(form->FocusedPackage(), QStringLiteral("com.example.app999"));
}

void TestPackageListForm::clearButtonEmptiesFilter()
{
    m_host->excludeSystem = false;
    const auto form = Open(ThreePackages);
    QVERIFY(form);
    // No name contains "zzz", so every row is filtered out and nothing is focused.
    QTest::keyClicks(form->edtFilterPackage, QStringLiteral("zzz"));
    QCOMPARE(form->FooterText(), QStringLiteral("패키지 : 0"));
    QCOMPARE(form->FocusedPackage(), QString());
    // The filter box carries exactly one action, its clear button. Triggering it empties the text,
    // and all three names return.
    const QList<QAction*> buttons = form->edtFilterPackage->actions();
    QCOMPARE(buttons.size(), 1);
    buttons.first()->trigger();
    QCOMPARE(form->edtFilterPackage->text(), QString());
    QCOMPARE(form->FooterText(), QStringLiteral("패키지 : 3"));
}

// Each row gives the bridge script, whether the bridge can start, and how many alerts the host
// should receive.
void TestPackageListForm::emptyListing_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("bridgeThere");
    QTest::addColumn<int>("alerts");
    // A missing device gives an error and exit status 1. The list ends up empty, with no alert.
    QTest::newRow("device gone") << QByteArray("err error: device 'emulator-5554' not found\\n\nexit 1\n") << true << 0;
    QTest::newRow("bridge cannot start") << QByteArray() << false << 0;
    // An oversized output also ends with an empty list, but raises one alert.
    QTest::newRow("1 MiB of output") << QByteArray("big 1048576 x\n") << true << 1;
}

void TestPackageListForm::emptyListing()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, bridgeThere);
    QFETCH(int, alerts);
    // The directory lives until the test ends. An adb path inside it names nothing, so the bridge
    // cannot start.
    QTemporaryDir empty;
    if (!bridgeThere)
        m_host->adbPath = empty.path() + QLatin1Char('/');
    const auto form = Open(script);
    QVERIFY(form);
    QCOMPARE(form->Model()->rowCount(), 0);
    QCOMPARE(form->FooterText(), QStringLiteral("패키지 : 0"));
    // Whatever the failure, the info box is gone and refresh is enabled again, so the user can
    // retry.
    QVERIFY(!CurrentInfoBox());
    QVERIFY(form->actRefresh->isEnabled());
    QCOMPARE(m_host->alerts.size(), alerts);
    if (alerts)
        QCOMPARE(m_host->alerts.first().first(), QStringLiteral("오류"));
}

void TestPackageListForm::refreshRunsListingAgain()
{
    m_host->excludeSystem = false;
    const auto form = Open(ThreePackages);
    QVERIFY(form);
    QTest::keyClicks(form->edtFilterPackage, QStringLiteral("example"));
    // The new listing puts com.example.new before the old three, so the refreshed rows show the
    // new listing's order.
    QVERIFY(m_bridge.SetScenario("[pm list packages]\nout package:com.example.new\\r\\n\n" + ThreePackages));
    QSignalSpy loaded(form.get(), &TPackageListForm::PackagesLoaded);
    // F5 sent to the window reaches actRefresh through its shortcut.
    QTest::keyClick(form.get(), Qt::Key_F5);
    QVERIFY(loaded.wait(10000));
    // The filter stays; the rows are the new listing's.
    QCOMPARE(Shown(*form), (QStringList{"com.example.new", "com.example.app"}));
    // Two runs: the load done by Open, and the refresh.
    QCOMPARE(m_bridge.Runs(), 2);
    QCOMPARE(QApplication::focusWidget(), form->edtFilterPackage);
}

void TestPackageListForm::removal_data()
{
    // How the removal is asked for.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    // What the bridge says: started and succeeded, started and failed, refused.
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("left");

    const QStringList all{"com.a.one", "com.b.two", "com.c.three"};
    const QStringList withoutTwo{"com.a.one", "com.c.three"};
    // Answering No starts nothing, so all three rows stay.
    QTest::newRow("Enter in the filter box, No") << "filter enter" << QMessageBox::No << "" << all;
    QTest::newRow("Enter in the filter box, Yes") << "filter enter" << QMessageBox::Yes << "success" << withoutTwo;
    QTest::newRow("Down, then Enter in the table") << "table enter" << QMessageBox::Yes << "success" << withoutTwo;
    QTest::newRow("double click") << "double click" << QMessageBox::Yes << "success" << withoutTwo;
    QTest::newRow("row button") << "button" << QMessageBox::Yes << "success" << withoutTwo;
    // Failure means the bridge started but reported an unsuccessful removal, so the row stays.
    QTest::newRow("bridge failure keeps the row") << "button" << QMessageBox::Yes << "failure" << all;
    // Refused means the host returned false, so nothing is pending and the row stays.
    QTest::newRow("refused name keeps the row") << "filter enter" << QMessageBox::Yes << "refused" << all;
}

void TestPackageListForm::removal()
{
    QFETCH(QString, how);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, outcome);
    QFETCH(QStringList, left);

    // Only the refused outcome makes the host turn the request down.
    m_host->start = outcome != QLatin1String("refused");
    const auto form = Open("out package:com.a.one\\r\\npackage:com.b.two\\r\\npackage:com.c.three\\r\\n\n");
    QVERIFY(form);
    QTableView* table = form->TableView;
    // Changed after the window opened, to show that the removal uses the serial the window
    // captured when it was created.
    m_host->selected = QStringLiteral("R58M12345");
    // From the fixture: it records the next question's title and text and answers it with the
    // given button.
    const auto question = AnswerNextQuestion(answer);
    if (how == QLatin1String("filter enter")) {
        // One row left after filtering: Enter asks for it.
        QTest::keyClicks(form->edtFilterPackage, QStringLiteral("two"));
        QCOMPARE(form->FooterText(), QStringLiteral("패키지 : 1"));
        QTest::keyClick(form->edtFilterPackage, Qt::Key_Return);
    } else {
        if (how == QLatin1String("table enter")) {
            // The first Down only moves focus into the table, with row 0 current. The second Down
            // moves to row 1, com.b.two.
            QTest::keyClick(form->edtFilterPackage, Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), table);
            QTest::keyClick(table, Qt::Key_Down);
            QTest::keyClick(table, Qt::Key_Return);
        } else {
            // Row 1 is com.b.two. A single click on the button column asks at once; the name
            // column needs a double click.
            const int column = how == QLatin1String("button") ? TPackageTableModel::ButtonColumn
                                                              : TPackageTableModel::NameColumn;
            const QRect cell = table->visualRect(form->Model()->index(1, column));
            QVERIFY(cell.isValid());
            if (how == QLatin1String("button")) {
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
            } else {
                // A single click comes first, as a real double click sends one.
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
            }
        }
    }
    // QTRY, because the question may only appear after the event loop has run.
    QTRY_VERIFY(question->asked);
    QCOMPARE(question->title, QStringLiteral("확인"));
    // The question shows the package name, the device label, a blank line, then the prompt.
    QCOMPARE(question->text, QStringLiteral("com.b.two\nPixel_7 (emulator-5554)\n\n정말 삭제 하시겠습니까?"));
    // The host is asked only after Yes.
    QCOMPARE(m_host->uninstalls, answer == QMessageBox::Yes ? QStringList{"com.b.two"} : QStringList());
    // The window's own device, even when the main window selected another meanwhile.
    QCOMPARE(m_host->serials, answer == QMessageBox::Yes ? QStringList{"emulator-5554"} : QStringList());

    if (outcome == QLatin1String("success") || outcome == QLatin1String("failure")) {
        // While the bridge works nothing else starts from this window.
        QVERIFY(form->IsUninstalling());
        QVERIFY(!form->actRefresh->isEnabled());
        QVERIFY(!form->actUninstallPackage->isEnabled());
        QSignalSpy ended(form.get(), &TPackageListForm::UninstallFinished);
        // Finish runs the stored callback synchronously, so UninstallFinished has been emitted
        // exactly once when it returns.
        m_host->Finish(outcome == QLatin1String("success"));
        QCOMPARE(ended.size(), 1);
        QVERIFY(form->actUninstallPackage->isEnabled());
    }
    QVERIFY(!form->IsUninstalling());
    // The filter still reads "two". Clearing it shows whether com.b.two is really gone from the
    // whole list.
    if (how == QLatin1String("filter enter"))
        form->edtFilterPackage->clear();
    QCOMPARE(Shown(*form), left);
    QCOMPARE(form->FooterText(), QStringLiteral("패키지 : %1").arg(left.size()));
    // The window stays open after a removal, whatever the outcome.
    QVERIFY(form->isVisible());
}

void TestPackageListForm::noRowNoQuestion()
{
    const auto form = Open(ThreePackages);
    QVERIFY(form);
    // "nothing" matches no name, so no row can be asked about.
    QTest::keyClicks(form->edtFilterPackage, QStringLiteral("nothing"));
    const auto question = AnswerNextQuestion(QMessageBox::Yes);
    QTest::keyClick(form->edtFilterPackage, Qt::Key_Return);
    // Lets any posted question run before the check, so a question sent late would still be
    // caught.
    QCoreApplication::processEvents();
    QVERIFY(!question->asked);
    QVERIFY(m_host->uninstalls.isEmpty());
}

// The uninstall command opens the window modally over the main window and
// deletes it when it closes; the check box survives in the settings.
void TestPackageListForm::uninstallCommandOpensWindowAndKeepsCheckBox()
{
    QVERIFY(m_bridge.SetScenario("[pm list packages]\n" + ThreePackages));
    // The fixture's host, distinct from FakePackageHost. It supplies the parent widget and stores
    // the check box setting.
    FakeHost host;
    TDeviceCommands commands(&host);
    // The uninstall command can only open the window while device actions are enabled.
    commands.SetDeviceActionsEnabled(true);

    // The window is modal, so trigger blocks in its event loop. The zero timer runs inside that
    // loop: it waits for the listing, runs the checks, and sends Escape, which closes the window
    // and lets trigger return.
    const auto useWindow = [&commands](const std::function<void(TPackageListForm*)>& use) {
        bool used = false;
        QTimer::singleShot(0, &commands, [&] {
            TPackageListForm* form = commands.PackageListForm();
            QVERIFY(form);
            QTRY_VERIFY_WITH_TIMEOUT(!form->IsLoading() && form->Model()->PackageCount() > 0, 10000);
            use(form);
            used = true;
            // Escape closes the window, which ends the modal loop that trigger is waiting in.
            QTest::keyClick(form, Qt::Key_Escape);
        });
        commands.actUninstallApk->trigger();
        QVERIFY(used);
        // After closing, the command no longer holds a window: a new one is built on each trigger.
        QVERIFY(!commands.PackageListForm());
    };

    useWindow([&host](TPackageListForm* form) {
        QCOMPARE(form->parentWidget(), &host.parent);
        QVERIFY(form->isModal());
        QCOMPARE(Shown(*form), QStringList{"com.example.app"});
        // Unticking shows all three names and writes false through to the host.
        form->chkExcludeSystemPackage->click();
        QCOMPARE(Shown(*form).size(), 3);
    });
    QCOMPARE(host.excludeSystem, false);

    // The second window reads the stored false, so the box starts unticked and lists the system
    // packages too.
    useWindow([](TPackageListForm* form) {
        QVERIFY(!form->chkExcludeSystemPackage->isChecked());
        QCOMPARE(Shown(*form), (QStringList{"com.android.phone", "com.example.app", "android"}));
    });
    QCOMPARE(host.excludeSystem, false);
}

QTEST_MAIN(TestPackageListForm)
#include "tst_packagelistform.moc"
