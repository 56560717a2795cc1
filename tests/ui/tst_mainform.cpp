// The main window: caption, placement, first show, the pane commands and
// their toggles, and errors that escape a handler.

#include "mainformfixture.h"

#include "app/application.h"
#include "app/backstage.h"
#include "app/ribbon.h"
#include "app/ribbongroup.h"
#include "app/version.h"
#include "logcat/ui/capture.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <stdexcept>

using namespace MainFormFixture;

// Qt Test class in which each private slot is one test case, run by qExec in declaration order;
// each `_data` slot supplies rows to the test of the same name, and every test builds its own form
// through NewForm so no window state carries over between cases.
class TestMainForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test; a failed check here aborts the whole run, so nothing runs
    // without the fake bridge and the one-device scenario.
    void initTestCase();

    void captionAndVersion();
    void designedPlacement();
    void firstShowAndListing();
    void paneTogglesDoNothingBeforeFirstShow();
    void dataWindowToggle();
    void dataWindowWidth_data();
    void dataWindowWidth();
    void dataWindowWidthInNarrowWindow();
    void browserToggle();
    void tablePaneStays_data();
    void tablePaneStays();
    void handlerErrorIsReported_data();
    void handlerErrorIsReported();

private:
    // Lives for the entire run, so the scenario file written into it stays readable by the fake
    // bridge in every test; the folder is removed when the test object is destroyed.
    QTemporaryDir m_tmp;
};

void TestMainForm::initTestCase()
{
    // Test mode makes QStandardPaths return test-only locations, so settings the form saves never
    // mix with a real user's.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_tmp.isValid());
    QVERIFY2(FakeAdbPresent(),
             "TESSAVIEW_FAKEADB_DIR must name the folder of the fake bridge (set by ctest)");
    // The scenario file sits inside m_tmp and gives the fake bridge a single device, which the
    // listing checks in firstShowAndListing expect.
    QVERIFY(UseScenario(m_tmp.filePath(QStringLiteral("scenario.txt")), OneDevice));
}

void TestMainForm::captionAndVersion()
{
    QCOMPARE(GetFileVersionString(), QStringLiteral("1.2.0.0"));
    // Asking for the version of the test executable's own file yields an empty string, unlike the
    // parameterless call above.
    QCOMPARE(GetFileVersionString(QCoreApplication::applicationFilePath()), QString());
    const auto form = NewForm();
    // The caption embeds the same version string checked above.
    QCOMPARE(form->windowTitle(), QStringLiteral("Tessaview( v1.2.0.0 )"));
}

void TestMainForm::designedPlacement()
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // The size and containment checks assume the designed 1223x706 window plus its frame fits the
    // available area.
    if (avail.width() < 1300 || avail.height() < 800)
        QSKIP("the screen is smaller than the designed window");
    const auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->size(), QSize(1223, 706));
    QVERIFY(avail.contains(form->frameGeometry()));
    QVERIFY(!form->isMaximized());
    QVERIFY(!form->DataPane()->isVisible());
    QVERIFY(!form->BrowserPane()->isVisible());
    QVERIFY(form->TablePane()->isVisible());

    // The ribbon's home page holds every group at its width: groups that
    // would not fit show glyphs only rather than clipped captions.
    const auto squeezed = [&form] {
        QStringList names;
        for (TRibbonGroup* group : form->Ribbon()->Groups(0)) {
            if (group->width() < group->sizeHint().width())
                names << group->Caption();
            for (TRibbonButton* button : group->findChildren<TRibbonButton*>()) {
                if (button->isVisible() && button->size() != button->sizeHint())
                    names << button->text();
            }
        }
        return names;
    };
    QTRY_COMPARE(squeezed(), QStringList());
}

void TestMainForm::firstShowAndListing()
{
    const auto form = NewForm();
    // Gathers every command that needs a device: Start and Stop from the capture part, and the
    // others found by object name, with QVERIFY2 printing the missing name.
    QList<QAction*> deviceActions{form->Capture()->actStart, form->Capture()->actStop};
    for (const char* name : {"actClearLogcat", "actInstallApk", "actReinstallApk", "actUninstallApk"}) {
        auto* action = form->findChild<QAction*>(QString::fromLatin1(name));
        QVERIFY2(action, name);
        deviceActions << action;
    }

    // The spy is attached before show so the RefreshFinished emitted by the start-up listing
    // cannot be missed.
    QSignalSpy finished(form->DeviceList(), &TDeviceList::RefreshFinished);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // Checked right after activation, before the listing finishes, so every device command must
    // still be disabled.
    for (QAction* action : std::as_const(deviceActions))
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    // The listing timer runs only after the first show.
    QVERIFY(form->DeviceList()->tmrDeviceList->isActive());

    // The start-up listing finds the device and makes Start available.
    QVERIFY(finished.wait(5000));
    QCOMPARE(form->DeviceList()->EditValue(), QStringLiteral("emulator-5554"));
    QVERIFY(form->Capture()->actStart->isEnabled());
    QVERIFY(!form->Capture()->actStop->isEnabled());

    // A second show is no first show: the commands keep their state.
    form->hide();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(form->Capture()->actStart->isEnabled());
    // Hiding and showing again neither restarts the listing timer nor resets Start, so first-show
    // work happens once.
    QVERIFY(!form->DeviceList()->tmrDeviceList->isActive());
}

void TestMainForm::paneTogglesDoNothingBeforeFirstShow()
{
    const auto form = NewForm();
    // FormCreating stays true until the first show; the three triggers below happen while it is
    // set.
    QVERIFY(form->FormCreating());
    form->actShowDataWindow->trigger();
    form->actShowWebBrowser->trigger();
    form->actShowTableView->trigger();

    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!form->FormCreating());
    // Nothing opened, and the toggles still say so.
    QVERIFY(!form->DataPane()->isVisible());
    QVERIFY(!form->BrowserPane()->isVisible());
    QVERIFY(!form->actShowDataWindow->isChecked());
    QVERIFY(!form->actShowWebBrowser->isChecked());

    // The first F9 after the show opens the pane.
    QTest::keyClick(form.get(), Qt::Key_F9);
    QVERIFY(form->DataPane()->isVisible());
    QVERIFY(form->actShowDataWindow->isChecked());
}

void TestMainForm::dataWindowToggle()
{
    const auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QDockWidget* pane = form->DataPane();

    QTest::keyClick(form.get(), Qt::Key_F9);
    QVERIFY(pane->isVisible());
    QVERIFY(form->actShowDataWindow->isChecked());
    // QTRY because focus may move into the pane only after later events; the pane itself or any
    // child holding focus passes.
    QTRY_VERIFY(pane->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == pane);
    // First appearance takes the designed width.
    QTRY_VERIFY2(qAbs(pane->width() - 432) <= 8, qPrintable(QString::number(pane->width())));

    QTest::keyClick(form.get(), Qt::Key_F9);
    QVERIFY(!pane->isVisible());
    QVERIFY(!form->actShowDataWindow->isChecked());

    // Closed by its own caption button: the toggle follows.
    QTest::keyClick(form.get(), Qt::Key_F9);
    QVERIFY(pane->isVisible());
    // For a dock widget, close() returns true when the close was accepted.
    QVERIFY(pane->close());
    QVERIFY(!pane->isVisible());
    QVERIFY(!form->actShowDataWindow->isChecked());
    QTest::keyClick(form.get(), Qt::Key_F9);
    QVERIFY(pane->isVisible());
    QVERIFY(form->actShowDataWindow->isChecked());
}

// Each row names the key, the width it should give the data pane, and whether F9 opened the pane
// at its designed width first, so both resizing a visible pane and opening a hidden one are
// covered.
void TestMainForm::dataWindowWidth_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("shownBefore");
    QTest::newRow("F11 hidden") << int(Qt::Key_F11) << 500 << false;
    QTest::newRow("F12 hidden") << int(Qt::Key_F12) << 1000 << false;
    QTest::newRow("F11 shown") << int(Qt::Key_F11) << 500 << true;
    QTest::newRow("F12 shown") << int(Qt::Key_F12) << 1000 << true;
}

void TestMainForm::dataWindowWidth()
{
    QFETCH(int, key);
    QFETCH(int, width);
    QFETCH(bool, shownBefore);
    const auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // A 1000-pixel pane plus a usable table needs the full designed width; smaller screens skip.
    if (form->width() < 1223)
        QSKIP("the screen is smaller than the designed window");
    QDockWidget* pane = form->DataPane();
    if (shownBefore) {
        QTest::keyClick(form.get(), Qt::Key_F9);
        QTRY_VERIFY(qAbs(pane->width() - 432) <= 8);
    }

    // The key column is stored as int and converted back to Qt::Key here.
    QTest::keyClick(form.get(), Qt::Key(key));
    QVERIFY(pane->isVisible());
    QVERIFY(form->actShowDataWindow->isChecked());
    QTRY_VERIFY2(qAbs(pane->width() - width) <= 8, qPrintable(QString::number(pane->width())));
    QVERIFY(form->TablePane()->isVisible());
    QVERIFY(form->TablePane()->width() > 100);
    // Nothing queued afterwards (the first show's designed width) undoes it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY2(qAbs(pane->width() - width) <= 8, qPrintable(QString::number(pane->width())));
}

void TestMainForm::dataWindowWidthInNarrowWindow()
{
    const auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // At 700 pixels the 1000 asked for by F12 cannot fit.
    form->resize(700, 600);
    QTRY_COMPARE(form->width(), 700);

    QTest::keyClick(form.get(), Qt::Key_F12);
    QDockWidget* pane = form->DataPane();
    QVERIFY(pane->isVisible());
    QVERIFY(form->actShowDataWindow->isChecked());
    // The pane takes what it can; the table keeps a usable strip.
    QTRY_VERIFY2(pane->width() > 450, qPrintable(QString::number(pane->width())));
    QVERIFY2(form->TablePane()->width() >= 100, qPrintable(QString::number(form->TablePane()->width())));
    QVERIFY(pane->width() + form->TablePane()->width() <= form->width());

    // The narrow width fits: it is taken exactly.
    QTest::keyClick(form.get(), Qt::Key_F11);
    QTRY_VERIFY2(qAbs(pane->width() - 500) <= 8, qPrintable(QString::number(pane->width())));
}

void TestMainForm::browserToggle()
{
    const auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QDockWidget* pane = form->BrowserPane();

    QTest::keyClick(form.get(), Qt::Key_F8);
    QVERIFY(form->actShowWebBrowser->isChecked());
    // It shares the client area with the table and comes to the front.
    QTRY_VERIFY(pane->isVisible());
    // A non-empty visible region shows the browser is in front, not hidden behind the table it
    // shares space with.
    QVERIFY(!pane->visibleRegion().isEmpty());

    QTest::keyClick(form.get(), Qt::Key_F8);
    QVERIFY(!pane->isVisible());
    QVERIFY(!form->actShowWebBrowser->isChecked());
    QVERIFY(form->TablePane()->isVisible());

    QTest::keyClick(form.get(), Qt::Key_F8);
    QTRY_VERIFY(pane->isVisible());
    QVERIFY(pane->close());
    QVERIFY(!form->actShowWebBrowser->isChecked());
    QVERIFY(form->TablePane()->isVisible());

    // "그리드 창" brings the table back to the front of the shared area.
    QTest::keyClick(form.get(), Qt::Key_F8);
    QTRY_VERIFY(pane->isVisible());
    // Brings the table forward without closing the browser, whose toggle stays checked.
    form->actShowTableView->trigger();
    QTRY_VERIFY(form->TablePane()->isVisible());
    QVERIFY(!form->TablePane()->visibleRegion().isEmpty());
    QVERIFY(form->actShowWebBrowser->isChecked());
}

// Three ways of trying to close the table pane, each of which must leave it visible.
void TestMainForm::tablePaneStays_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close") << QStringLiteral("close");
    QTest::newRow("floating close") << QStringLiteral("floating close");
    QTest::newRow("window menu") << QStringLiteral("window menu");
}

void TestMainForm::tablePaneStays()
{
    QFETCH(QString, how);
    const auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QDockWidget* pane = form->TablePane();
    // The pane must not offer a close feature at all.
    QVERIFY(!(pane->features() & QDockWidget::DockWidgetClosable));

    if (how == QLatin1String("close")) {
        pane->close();
    } else if (how == QLatin1String("floating close")) {
        pane->setFloating(true);
        QTRY_VERIFY(pane->isVisible());
        pane->close();
    } else {
        // The window's own context menu lists the panes with check boxes.
        const std::unique_ptr<QMenu> menu(form->createPopupMenu());
        if (menu) {
            for (QAction* action : menu->actions())
                if (action->text() == pane->windowTitle() && action->isEnabled())
                    action->trigger();
        }
    }
    // Lets any deferred hide take effect before the pane's visibility is checked.
    QCoreApplication::processEvents();
    QVERIFY(pane->isVisible());
    QVERIFY(pane->toggleViewAction()->isChecked());
}

void TestMainForm::handlerErrorIsReported_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("shortcut") << true;
    QTest::newRow("queued trigger") << false;
}

void TestMainForm::handlerErrorIsReported()
{
    QFETCH(bool, byKey);
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    QVERIFY(app);
    QStringList reports;
    // SetErrorReporter returns the previous reporter; the guard restores it on every exit,
    // including an early return from a failed check.
    const auto previous = app->SetErrorReporter([&reports](const QString& message) { reports << message; });
    const auto restore = qScopeGuard([app, previous] { app->SetErrorReporter(previous); });

    const auto form = NewForm();
    // Becomes null if the form is destroyed, so QVERIFY(alive) detects the window being torn down
    // by the error.
    const QPointer<TMainForm> alive(form.get());
    // Shows the form and waits for the device listing, so Start is enabled for the later check.
    QVERIFY(ShowAndList(*form));
    // A handler that fails after the pane command has done its work.
    const QMetaObject::Connection failing = connect(form->actShowDataWindow, &QAction::triggered, form.get(),
                                                    [] { throw std::runtime_error("데이터 창 오류"); });

    if (byKey)
        QTest::keyClick(form.get(), Qt::Key_F9);
    else
        QTimer::singleShot(0, form->actShowDataWindow, &QAction::trigger);
    // Exactly one report, carrying the thrown message unchanged.
    QTRY_COMPARE(reports, QStringList{QStringLiteral("데이터 창 오류")});

    // The window goes on, consistent: toggle and pane agree, no wait cursor is
    // left, the commands still work.
    QVERIFY(alive);
    QVERIFY(form->isVisible());
    // No override cursor may remain after the failing handler.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(form->DataPane()->isVisible());
    QVERIFY(form->actShowDataWindow->isChecked());
    // Without this the next F9 would throw again and add a second report.
    disconnect(failing);
    QTest::keyClick(form.get(), Qt::Key_F9);
    QVERIFY(!form->DataPane()->isVisible());
    QVERIFY(!form->actShowDataWindow->isChecked());
    QVERIFY(form->Capture()->actStart->isEnabled());
    // Closing the pane added no further report.
    QCOMPARE(reports.size(), 1);
}

int main(int argc, char** argv)
{
    MainFormFixture::UseLargeOffscreenScreen();
    // TApplication, not a plain QApplication, so handlerErrorIsReported can cast the instance and
    // swap its reporter.
    TApplication app(argc, argv);
    TestMainForm test;
    // Records this source's directory for Qt Test's test-data lookup.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainform.moc"
