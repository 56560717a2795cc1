// The live capture as the main window runs it, against the fake bridge:
// Start and Stop, a child that ends by itself, and closing or deleting the
// window while the capture thread is busy.

#include "devicecommandsfixture.h"
#include "mainformfixture.h"

#include "app/application.h"
#include "logcat/recordstore.h"
#include "logcat/ui/capture.h"
#include "logcat/ui/logstatusbar.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtablemodel.h"
#include "logcat/ui/logtableview.h"
#include "shell/alertmanager.h"
#include "shell/alertwindow.h"
#include "shell/infoboxform.h"
#include "shell/trace.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <stdexcept>

using namespace MainFormFixture;

namespace {

const QByteArray LogcatArgs = R"(["-s","emulator-5554","logcat","-v","time","*:V"])";

std::atomic<int> formDestroyRuns{0};

void CountFormDestroy(TraceKind kind, const char*, const char* method)
{
    if (kind == TraceKind::Enter && qstrcmp(method, "FormDestroy") == 0)
        ++formDestroyRuns;
}

} // namespace

class TestCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startWithoutDevice();
    void startAndStop();
    void clearWhileCapturingKeepsTheTitle();
    void endsByItself_data();
    void endsByItself();
    void stopDuringFirstBurstClosesNotice();
    void closeWhileFlooding_data();
    void closeWhileFlooding();
    void captureEndsWhileClosing();
    void closeFromInsideHandOver_data();
    void closeFromInsideHandOver();
    void errorInStartIsReported();
    void errorInHandOverIsReported();
    void appColumnShowsNames();
    void levelReachesTheBridgeChecked_data();
    void levelReachesTheBridgeChecked();
    void reconnectGoesOnInTheSameTable();
    void reconnectWaitEnds_data();
    void reconnectWaitEnds();
    void reconnectWaitRunsOut();
    void statusBarKeepsUpWithoutRedrawingEachRecord();
    void statusBarCountsShownRowsAndSelection();
    void narrowStatusBarShowsWholeSections();

private:
    // Scenario: one device, and `logcat` as the capture's script.
    bool UseLogcat(const QByteArray& logcat);
    // Presses F5; true when a capture thread exists.
    bool StartCapture(TMainForm& form);
    // The loading notice takes the activation while it is shown; a window
    // manager gives it back to the main window when the notice goes, the
    // offscreen platform does not.
    static bool Reactivate(TMainForm& form);
    int LogcatRuns() const { return int(m_bridge.ArgLogLines().count(LogcatArgs)); }
    QString PidFile() const { return m_bridge.FilePath(QStringLiteral("logcat.pid")); }
    bool ChildGone() const;

    TFakeBridge m_bridge;
};

void TestCapture::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_bridge.IsValid());
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    m_bridge.LogArguments();
}

void TestCapture::init()
{
    m_bridge.ClearArgLog();
    QFile::remove(PidFile());
    // No capture thread may be left to outlive its window.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("did not end in time")));
}

void TestCapture::cleanup()
{
    QCOMPARE(CurrentInfoBox(), nullptr);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

bool TestCapture::UseLogcat(const QByteArray& logcat)
{
    return m_bridge.SetScenario(OneDevice + "[logcat]\npidfile " + QFile::encodeName(PidFile()) + '\n' +
                                logcat);
}

bool TestCapture::StartCapture(TMainForm& form)
{
    QTest::keyClick(&form, Qt::Key_F5);
    return form.Capture()->IsCapturing();
}

bool TestCapture::Reactivate(TMainForm& form)
{
    if (!QTest::qWaitFor([] { return CurrentInfoBox() == nullptr; }))
        return false;
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

bool TestCapture::ChildGone() const
{
    const qint64 pid = TFakeBridge::ReadPid(PidFile());
    return pid > 0 && !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

void TestCapture::startWithoutDevice()
{
    QVERIFY(m_bridge.SetScenario(NoDevice));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    QCOMPARE(form->DeviceList()->EditValue(), QString());
    QVERIFY(!form->Capture()->actStart->isEnabled());

    // Rows of an earlier capture, and the browser in front of the table.
    form->Store()->CreateFieldList();
    form->Store()->AppendLogLine("01-02 10:00:00.000 I/Old( 1): earlier");
    QCOMPARE(form->LogTable()->Model()->rowCount(), 1);
    QTest::keyClick(form.get(), Qt::Key_F8);
    QTRY_VERIFY(form->BrowserPane()->isVisible());
    QTRY_VERIFY(form->TablePane()->visibleRegion().isEmpty());

    // Start is available between a capture's end and the listing after it.
    form->Capture()->actStart->setEnabled(true);
    QTest::keyClick(form.get(), Qt::Key_F5);
    QVERIFY(form->Store()->IsOpen());
    QCOMPARE(form->Store()->RecordCount(), 0);
    QCOMPARE(form->LogTable()->Model()->rowCount(), 0);
    QTRY_VERIFY(!form->TablePane()->visibleRegion().isEmpty());
    QVERIFY(!form->Capture()->IsCapturing());
    QVERIFY(form->findChildren<TLogcatThread*>().isEmpty());
    QVERIFY(form->Capture()->actStart->isEnabled());
    QVERIFY(!form->Capture()->actStop->isEnabled());
    QCOMPARE(LogcatRuns(), 0);
}

void TestCapture::startAndStop()
{
    QVERIFY(UseLogcat("out --------- beginning of main\\r\\n\n"
                      "out 01-02 10:00:00.000 I/First( 100): one\\r\\n\n"
                      "out 01-02 10:00:00.001 W/Second( 200): two\\r\\n\n"
                      "hang\n"));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    QVERIFY(form->Capture()->actStart->isEnabled());
    form->LogTable()->actAutoScroll->setChecked(false);
    const int listings = DeviceListings(m_bridge);
    QCOMPARE(listings, 1);

    QCOMPARE(form->windowTitle(), QStringLiteral("Tessaview( v1.2.0.0 )"));
    QVERIFY(StartCapture(*form));
    TLogcatThread* thread = form->Capture()->LogCatThread();
    QCOMPARE(form->ExecuteDeviceName(), QStringLiteral("emulator-5554"));
    // The title names what the table holds.
    QCOMPARE(form->windowTitle(), QStringLiteral("Tessaview( v1.2.0.0 ) - emulator-5554"));
    QVERIFY(form->LogTable()->actAutoScroll->isChecked());
    QVERIFY(!form->Capture()->actStart->isEnabled());
    QVERIFY(form->Capture()->actStop->isEnabled());
    QTRY_COMPARE(form->LogTable()->Model()->rowCount(), 3);
    QTRY_VERIFY(!form->LogTable()->IsTableView_BeginUpdating());
    QVERIFY(Reactivate(*form));
    QCOMPARE(form->Store()->Field(TRecordIndex{2}, LogField::Tag), QStringLiteral("Second"));
    // Autoscroll made the newest row current.
    QTRY_COMPARE(form->LogTable()->View()->currentIndex().row(), 2);

    // A second F5 while capturing starts nothing.
    QTest::keyClick(form.get(), Qt::Key_F5);
    QCOMPARE(form->Capture()->LogCatThread(), thread);
    QCOMPARE(form->findChildren<TLogcatThread*>().size(), 1);
    QCOMPARE(LogcatRuns(), 1);
    QCOMPARE(form->Store()->RecordCount(), 3);

    QSignalSpy ended(form->Capture(), &TCapture::CaptureEnded);
    QTest::keyClick(form.get(), Qt::Key_F6);
    QVERIFY(!form->Capture()->actStop->isEnabled());
    QCOMPARE(form->ExecuteDeviceName(), QString());
    QVERIFY(ended.wait(5000));
    QVERIFY(!form->Capture()->IsCapturing());
    QVERIFY(form->Capture()->actStart->isEnabled());
    QVERIFY(!form->Capture()->actStop->isEnabled());
    QVERIFY(ChildGone());
    // The end runs the device listing again.
    QTRY_COMPARE(DeviceListings(m_bridge), listings + 1);
    QTRY_VERIFY(!form->DeviceList()->IsRefreshing());
    QVERIFY(form->Capture()->actStart->isEnabled());
    // What was received stays.
    QCOMPARE(form->Store()->RecordCount(), 3);
    QCOMPARE(form->LogTable()->Model()->rowCount(), 3);
    QCOMPARE(form->windowTitle(), QStringLiteral("Tessaview( v1.2.0.0 ) - emulator-5554"));
    QTRY_VERIFY(form->findChildren<TLogcatThread*>().isEmpty());
    // Emptied once the capture is over, the table holds nothing of the device.
    form->LogTable()->actClearTableView->trigger();
    QCOMPARE(form->windowTitle(), QStringLiteral("Tessaview( v1.2.0.0 )"));
}

// F2 during a capture empties the table, which the capture goes on filling:
// the title still names the device.
void TestCapture::clearWhileCapturingKeepsTheTitle()
{
    QVERIFY(UseLogcat("out 01-02 10:00:00.000 I/First( 100): one\\r\\n\n"
                      "hang\n"));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    QVERIFY(StartCapture(*form));
    QTRY_COMPARE(form->Store()->RecordCount(), 1);
    form->LogTable()->actClearTableView->trigger();
    QCOMPARE(form->Store()->RecordCount(), 0);
    QCOMPARE(form->windowTitle(), QStringLiteral("Tessaview( v1.2.0.0 ) - emulator-5554"));
    QSignalSpy ended(form->Capture(), &TCapture::CaptureEnded);
    form->Capture()->actStop->trigger();
    QVERIFY(ended.wait(5000));
}

void TestCapture::endsByItself_data()
{
    QTest::addColumn<QByteArray>("logcat");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("lastText");

    QTest::newRow("mid burst, last line without break")
        << QByteArray("repeat 3000 01-02 10:00:00.000 D/Burst( 7): line {n}\\r\\n\n"
                      "out 01-02 10:00:00.000 D/Burst( 7): fragment\n"
                      "exit 0\n")
        << 3001 << QStringLiteral("fragment");
    // What adb prints when the device goes away during the capture.
    QTest::newRow("device vanishes") << QByteArray("out 01-02 10:00:00.000 I/Before( 7): still here\\r\\n\n"
                                                   "err error: device 'emulator-5554' not found\\n\n"
                                                   "exit 1\n")
                                     << 2 << QString();
}

void TestCapture::endsByItself()
{
    QFETCH(QByteArray, logcat);
    QFETCH(int, records);
    QFETCH(QString, lastText);
    QVERIFY(UseLogcat(logcat));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    const int listings = DeviceListings(m_bridge);

    QSignalSpy ended(form->Capture(), &TCapture::CaptureEnded);
    QVERIFY(StartCapture(*form));
    QVERIFY(ended.wait(10000));

    QVERIFY(!form->Capture()->IsCapturing());
    QVERIFY(form->Capture()->actStart->isEnabled());
    QVERIFY(!form->Capture()->actStop->isEnabled());
    QCOMPARE(form->Store()->RecordCount(), records);
    QVERIFY(!form->LogTable()->IsTableView_BeginUpdating());
    QCOMPARE(form->LogTable()->Model()->rowCount(), records);
    QCOMPARE(CurrentInfoBox(), nullptr);
    QVERIFY(ChildGone());
    const TLogRecord last = form->Store()->Record(TRecordIndex{quint32(records - 1)});
    if (!lastText.isEmpty()) {
        QCOMPARE(last.text, lastText);
    } else {
        const QString all = last.level + last.time + last.pid + last.app + last.tag + last.text;
        QVERIFY2(all.contains(QStringLiteral("not found")), qPrintable(all));
    }
    // The serial stays after a capture that ended by itself.
    QCOMPARE(form->ExecuteDeviceName(), QStringLiteral("emulator-5554"));
    QTRY_COMPARE(DeviceListings(m_bridge), listings + 1);
    QTRY_VERIFY(!form->DeviceList()->IsRefreshing());
}

void TestCapture::stopDuringFirstBurstClosesNotice()
{
    // A flood keeps the first burst going until the capture is stopped.
    QVERIFY(UseLogcat("repeat forever 01-02 10:00:00.000 V/Flood( 9): line {n}\\r\\n\n"));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));

    QVERIFY(StartCapture(*form));
    QTRY_VERIFY(CurrentInfoBox() != nullptr);
    QCOMPARE(CurrentInfoBox()->Caption(), QStringLiteral("불러오기"));
    QVERIFY(form->LogTable()->IsTableView_BeginUpdating());

    QSignalSpy ended(form->Capture(), &TCapture::CaptureEnded);
    // The key goes where the user's keys go: the active window, which may be
    // the notice itself.
    QVERIFY(QApplication::activeWindow());
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_F6);
    QCOMPARE(CurrentInfoBox(), nullptr);
    QVERIFY(ended.wait(5000));
    QCOMPARE(CurrentInfoBox(), nullptr);
    QVERIFY(!form->LogTable()->IsTableView_BeginUpdating());
    QVERIFY(form->Store()->RecordCount() > 0);
    QCOMPARE(form->LogTable()->Model()->rowCount(), int(form->Store()->RecordCount()));
    QVERIFY(ChildGone());
    QVERIFY(form->Capture()->actStart->isEnabled());
}

void TestCapture::closeWhileFlooding_data()
{
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("deleteAtOnce");
    QTest::newRow("close") << true << false;
    QTest::newRow("close, then delete at once") << true << true;
    QTest::newRow("delete without close") << false << true;
}

void TestCapture::closeWhileFlooding()
{
    QFETCH(bool, close);
    QFETCH(bool, deleteAtOnce);
    QVERIFY(UseLogcat("repeat forever 01-02 10:00:00.000 V/Flood( 9): line {n}\\r\\n\n"));
    auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    QSignalSpy appended(form->Store(), &TRecordStore::RecordsAppended);
    QVERIFY(StartCapture(*form));
    QTRY_VERIFY(appended.count() > 1);

    if (close) {
        QVERIFY(form->close());
        QVERIFY(!form->isVisible());
        QVERIFY(!form->Capture()->IsCapturing());
        QVERIFY(form->findChildren<TLogcatThread*>().isEmpty());
        QCOMPARE(CurrentInfoBox(), nullptr);
        QVERIFY(ChildGone());
    }
    if (deleteAtOnce) {
        form.reset();
        QVERIFY(ChildGone());
        // Nothing queued for the window is left to run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return;
    }
    // Closed, not deleted: no hand-over reaches the store any more, and no
    // device listing starts.
    const qsizetype records = form->Store()->RecordCount();
    const int batches = appended.count();
    QVERIFY(!appended.wait(200));
    QCOMPARE(appended.count(), batches);
    QCOMPARE(form->Store()->RecordCount(), records);
    QCOMPARE(DeviceListings(m_bridge), 1);
}

void TestCapture::captureEndsWhileClosing()
{
    // A child that ends at once without output: the thread ends without any
    // hand-over, and its end handler waits in the queue.
    QVERIFY(UseLogcat("exit 0\n"));
    auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    QVERIFY(StartCapture(*form));
    QVERIFY(form->Capture()->LogCatThread()->wait(5000));

    // The close stops the capture and lets pending work run: the end handler
    // runs inside the close, and must not start a listing for a closed window.
    QVERIFY(form->close());
    QVERIFY(!form->Capture()->IsCapturing());
    QVERIFY(!form->DeviceList()->IsRefreshing());
    QCOMPARE(DeviceListings(m_bridge), 1);
    // Neither does the start-up timer.
    QVERIFY(!form->DeviceList()->tmrDeviceList->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(DeviceListings(m_bridge), 1);
}

void TestCapture::closeFromInsideHandOver_data()
{
    QTest::addColumn<bool>("deleteLater");
    QTest::newRow("close") << false;
    QTest::newRow("deleteLater") << true;
}

void TestCapture::closeFromInsideHandOver()
{
    QFETCH(bool, deleteLater);
    QVERIFY(UseLogcat("repeat forever 01-02 10:00:00.000 V/Flood( 9): line {n}\\r\\n\n"));
    auto form = NewForm();
    QVERIFY(ShowAndList(*form));

    const bool traced = TTrace::Enabled();
    const TTrace::TSink sink = TTrace::SetSink(&CountFormDestroy);
    TTrace::SetEnabled(true);
    const auto restore = qScopeGuard([traced, sink] {
        TTrace::SetEnabled(traced);
        TTrace::SetSink(sink);
    });
    formDestroyRuns = 0;

    // The store reports appended rows inside the capture's UpdateLogList hand-over.
    int calls = 0;
    QList<bool> accepted;
    TMainForm* raw = form.get();
    const QPointer<TMainForm> alive(raw);
    connect(form->Store(), &TRecordStore::RecordsAppended, raw, [&, raw] {
        if (calls++ > 0)
            return;
        if (deleteLater)
            raw->deleteLater();
        else
            accepted << raw->close();
    });
    QVERIFY(StartCapture(*form));

    if (deleteLater) {
        form.release();
        QTRY_VERIFY(!alive);
        QTRY_VERIFY(ChildGone());
        QCOMPARE(formDestroyRuns.load(), 1);
        return;
    }
    QTRY_VERIFY(!form->isVisible());
    // Inside the hand-over the close is only taken up later.
    QCOMPARE(accepted, QList<bool>{false});
    QVERIFY(!form->Capture()->IsCapturing());
    QVERIFY(form->findChildren<TLogcatThread*>().isEmpty());
    QVERIFY(ChildGone());
    QCOMPARE(formDestroyRuns.load(), 1);
    // A close request that comes after the window has closed changes nothing.
    form->close();
    QCOMPARE(formDestroyRuns.load(), 1);
    form.reset();
    QCoreApplication::processEvents();
    QCOMPARE(formDestroyRuns.load(), 1);
}

void TestCapture::errorInStartIsReported()
{
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    QVERIFY(app);
    QStringList reports;
    const auto previous = app->SetErrorReporter([&reports](const QString& message) { reports << message; });
    const auto restore = qScopeGuard([app, previous] { app->SetErrorReporter(previous); });

    QVERIFY(UseLogcat("out 01-02 10:00:00.000 I/Tag( 1): text\\r\\n\nhang\n"));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    // Recreating the store is Start's first step; make it fail.
    const QMetaObject::Connection failing = connect(form->Store(), &TRecordStore::StoreReset, form.get(),
                                                    [] { throw std::runtime_error("store failed"); });
    QTest::keyClick(form.get(), Qt::Key_F5);
    QCOMPARE(reports, QStringList{QStringLiteral("store failed")});
    QVERIFY(form->isVisible());
    QVERIFY(!form->Capture()->IsCapturing());
    QVERIFY(form->Capture()->actStart->isEnabled());
    QVERIFY(!form->Capture()->actStop->isEnabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(LogcatRuns(), 0);

    // The next Start works.
    disconnect(failing);
    QVERIFY(StartCapture(*form));
    QTRY_COMPARE(form->LogTable()->Model()->rowCount(), 1);
    QVERIFY(Reactivate(*form));
    QSignalSpy ended(form->Capture(), &TCapture::CaptureEnded);
    QTest::keyClick(form.get(), Qt::Key_F6);
    QVERIFY(ended.wait(5000));
    QCOMPARE(reports.size(), 1);
}

void TestCapture::errorInHandOverIsReported()
{
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    QVERIFY(app);
    QStringList reports;
    const auto previous = app->SetErrorReporter([&reports](const QString& message) { reports << message; });
    const auto restore = qScopeGuard([app, previous] { app->SetErrorReporter(previous); });

    QVERIFY(UseLogcat("out 01-02 10:00:00.000 I/Tag( 1): one\\r\\n\n"
                      "out 01-02 10:00:00.000 I/Tag( 1): two\\r\\n\n"
                      "sleep 300\n"
                      "out 01-02 10:00:00.000 I/Tag( 1): three\\r\\n\n"
                      "hang\n"));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    // The table takes in the burst's rows inside the hand-over that closes the
    // update bracket; the first time, a receiver fails there.
    int inserted = 0;
    connect(form->LogTable()->Model(), &QAbstractItemModel::rowsInserted, form.get(), [&inserted] {
        if (inserted++ == 0)
            throw std::runtime_error("view failed");
    });
    QVERIFY(StartCapture(*form));
    QTRY_COMPARE(reports, QStringList{QStringLiteral("view failed")});

    // The capture thread was released and goes on: the next burst arrives.
    QTRY_COMPARE(form->LogTable()->Model()->rowCount(), 3);
    QVERIFY(form->Capture()->IsCapturing());
    QVERIFY(!form->LogTable()->IsTableView_BeginUpdating());
    QVERIFY(Reactivate(*form));
    QSignalSpy ended(form->Capture(), &TCapture::CaptureEnded);
    QTest::keyClick(form.get(), Qt::Key_F6);
    QVERIFY(ended.wait(5000));
    QVERIFY(form->Capture()->actStart->isEnabled());
    QCOMPARE(reports.size(), 1);
}

void TestCapture::appColumnShowsNames()
{
    QByteArray ps = "[shell ps]\n"
                    "out USER     PID   PPID  VSIZE  RSS     WCHAN    PC         NAME\\r\\n\n"
                    "out system    100   1     123456 7890 ffffffff 00000000 S com.example.first\\r\\n\n"
                    "out system    200   1     123456 7890 ffffffff 00000000 S system_server\\r\\n\n";
    for (int pid = 400; pid < 410; ++pid)
        ps += "out root " + QByteArray::number(pid) + " 2 0 0 ffffffff 00000000 S kworker\\r\\n\n";
    // The first lines arrive before any name is known; the ticks go on until
    // the refresh has delivered.
    QVERIFY(m_bridge.SetScenario(OneDevice + ps +
                                 "[logcat]\n"
                                 "out 01-02 10:00:00.000 I/First(  100): one\\r\\n\n"
                                 "out 01-02 10:00:00.001 I/Second(  200): two\\r\\n\n"
                                 "tick forever 50 01-02 10:00:00.002 I/Tick(  200): tick {n}\\r\\n\n"));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    QVERIFY(StartCapture(*form));

    const QAbstractItemModel* model = form->LogTable()->Model();
    const int app = int(LogField::App);
    const auto shown = [model, app](int row) { return model->index(row, app).data().toString(); };
    const auto named = [model, &shown] {
        return model->rowCount() > 2 && shown(model->rowCount() - 1) == QLatin1String("system_server");
    };
    QTRY_VERIFY_WITH_TIMEOUT(named(), 10000);
    // The rows that came before the listing got their names from it too.
    QCOMPARE(shown(0), QStringLiteral("com.example.first"));
    QCOMPARE(shown(1), QStringLiteral("system_server"));
    QCOMPARE(model->headerData(app, Qt::Horizontal).toString().toLower(), QStringLiteral("app"));

    QVERIFY(Reactivate(*form));
    QSignalSpy ended(form->Capture(), &TCapture::CaptureEnded);
    QTest::keyClick(form.get(), Qt::Key_F6);
    QVERIFY(ended.wait(5000));
    QCOMPARE(m_bridge.ArgLogLines().count(R"(["-s","emulator-5554","shell","ps"])"), 1);
}

void TestCapture::levelReachesTheBridgeChecked_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QByteArray>("filterSpec");
    QTest::addColumn<QString>("status"); // what the status bar says of the level
    QTest::newRow("warning") << QStringLiteral("W") << QByteArray("*:W") << QStringLiteral("레벨 W 이상");
    // A level edited into the settings by hand must not add to the log filter argument.
    QTest::newRow("filter smuggled in") << QStringLiteral("S *:V") << QByteArray("*:V") << QString();
    QTest::newRow("empty") << QString() << QByteArray("*:V") << QString();
}

void TestCapture::levelReachesTheBridgeChecked()
{
    QFETCH(QString, level);
    QFETCH(QByteArray, filterSpec);
    QFETCH(QString, status);
    QVERIFY(UseLogcat("out 01-02 10:00:00.000 I/First( 100): one\\r\\n\nhang\n"));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    form->Config()->FilteringLogOutput = level;
    QVERIFY(StartCapture(*form));
    QTRY_COMPARE(form->LogTable()->Model()->rowCount(), 1);
    const QByteArray expected = R"(["-s","emulator-5554","logcat","-v","time",")" + filterSpec + R"("])";
    QVERIFY2(m_bridge.ArgLogLines().contains(expected), m_bridge.ArgLogLines().join('\n').constData());
    // The bar names a level other than V; a change in the chooser waits for the next Start.
    auto* chooser = form->findChild<QComboBox*>(QStringLiteral("cxBarEditFiltering"));
    QVERIFY(chooser);
    const int error = chooser->findData(QStringLiteral("E"));
    chooser->setCurrentIndex(error);
    Q_EMIT chooser->activated(error);
    QCOMPARE(form->CaptureLevel(), QStringLiteral("E"));
    const auto statusText = [&form] {
        form->LogStatusBar()->UpdateNow();
        return form->LogStatusBar()->Text();
    };
    const QString text = statusText();
    QVERIFY2(status.isEmpty() ? !text.contains(QStringLiteral("레벨")) : text.contains(status),
             qPrintable(text));
    form->Capture()->actStop->trigger();
    QTRY_VERIFY(!form->Capture()->IsCapturing());
    QVERIFY(!statusText().contains(QStringLiteral("레벨")));
}

int main(int argc, char** argv)
{
    MainFormFixture::UseLargeOffscreenScreen();
    TApplication app(argc, argv);
    TestCapture test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

namespace {

// The device's log before it goes away: the last two lines share a time.
const QByteArray FirstRun = "out 01-02 10:00:00.000 I/A( 7): one\\r\\n\n"
                            "out 01-02 10:00:01.000 E/AndroidRuntime( 7): FATAL EXCEPTION: main\\r\\n\n"
                            "out 01-02 10:00:01.000 I/A( 7): three\\r\\n\n"
                            "hang\n";
// What `-T` replays: the stored lines of that time, then one new line.
const QByteArray ResumedRun = "[logcat -v time -T]\n"
                              "out --------- beginning of main\\r\\n\n"
                              "out 01-02 10:00:01.000 E/AndroidRuntime( 7): FATAL EXCEPTION: main\\r\\n\n"
                              "out 01-02 10:00:01.000 I/A( 7): three\\r\\n\n"
                              "out 01-02 10:00:02.000 I/A( 7): four\\r\\n\n"
                              "hang\n";

QString StatusText(TMainForm& form)
{
    form.LogStatusBar()->UpdateNow();
    return form.LogStatusBar()->Text();
}

} // namespace

// The device goes away (its logcat ends by itself), the window waits for it,
// and when a listing shows it ready the capture goes on in the same table from
// the last record's time: nothing twice, the gap marked, the status bar
// telling each state.
void TestCapture::reconnectGoesOnInTheSameTable()
{
    QVERIFY(UseLogcat(FirstRun));
    const auto form = NewForm();
    form->Capture()->AutoReconnectAction()->setChecked(true);
    QVERIFY(form->Config()->AutoReconnect);
    QVERIFY(ShowAndList(*form));
    QVERIFY(StartCapture(*form));
    QTRY_COMPARE(form->Store()->RecordCount(), 3);
    QVERIFY(Reactivate(*form));
    QTRY_COMPARE(StatusText(*form),
                 QStringLiteral("표시 3 / 전체 3 | E 1   F 0 | 크래시 1 | emulator-5554 · 캡처 중"));

    // Gone: the listing finds no device, the capture waits; Stop stays on.
    QVERIFY(m_bridge.SetScenario(NoDevice + ResumedRun));
    QSignalSpy ended(form->Capture(), &TCapture::CaptureEnded);
    const qint64 pid = TFakeBridge::ReadPid(PidFile());
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY(ended.count() > 0 || ended.wait(20000));
    QVERIFY(form->Capture()->IsWaitingToReconnect());
    QVERIFY(form->Capture()->actStop->isEnabled());
    QTRY_VERIFY(!form->DeviceList()->IsRefreshing());
    // The bar tells how long the wait has lasted, and counts on.
    const QRegularExpression waiting(QStringLiteral(
        "^표시 3 / 전체 3 \\| E 1   F 0 \\| 크래시 1 \\| emulator-5554 · 재연결 대기 중 0:(\\d\\d)$"));
    QTRY_VERIFY(waiting.match(StatusText(*form)).hasMatch());
    const int firstSeconds = waiting.match(StatusText(*form)).captured(1).toInt();
    QTRY_VERIFY_WITH_TIMEOUT(waiting.match(StatusText(*form)).captured(1).toInt() > firstSeconds, 5000);

    // Back: the next listing (every 2 s while waiting) resumes it.
    QVERIFY(m_bridge.SetScenario(OneDevice + ResumedRun));
    QTRY_COMPARE_WITH_TIMEOUT(form->Store()->RecordCount(), 5, 15000);
    QVERIFY(form->Capture()->IsCapturing());
    QVERIFY(!form->Capture()->IsWaitingToReconnect());
    QCOMPARE(form->Store()->Field(TRecordIndex{2}, LogField::Text), QStringLiteral("three"));
    const QString separator = form->Store()->Field(TRecordIndex{3}, LogField::Text);
    QVERIFY2(QRegularExpression(QStringLiteral("^--------- 연결 끊김 \\d\\d:\\d\\d:\\d\\d, 다시 연결 "
                                               "\\d\\d:\\d\\d:\\d\\d$"))
                 .match(separator)
                 .hasMatch(),
             qPrintable(separator));
    QCOMPARE(form->Store()->Field(TRecordIndex{4}, LogField::Text), QStringLiteral("four"));
    QVERIFY(m_bridge.ArgLogLines().contains(
        R"(["-s","emulator-5554","logcat","-v","time","-T","01-02 10:00:01.000","*:V"])"));
    QCOMPARE(form->Store()->CrashStartCount(), 1);

    // The resumed capture's first burst showed the loading notice again.
    QVERIFY(Reactivate(*form));
    QTest::keyClick(form.get(), Qt::Key_F6);
    QVERIFY(ended.wait(10000));
    QVERIFY(!form->Capture()->IsWaitingToReconnect());
    QTRY_COMPARE(StatusText(*form), QStringLiteral("표시 5 / 전체 5 | E 1   F 0 | 크래시 1 | 중지됨"));
}

void TestCapture::reconnectWaitEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop") << "stop";
    QTest::newRow("another device chosen") << "device";
    QTest::newRow("switch turned off") << "switch";
    QTest::newRow("Start of a new capture") << "start";
}

// Whatever ends the wait, a later listing with the device resumes nothing.
void TestCapture::reconnectWaitEnds()
{
    QFETCH(QString, how);
    const QByteArray twoDevices = "[devices]\n"
                                  "out List of devices attached\\r\\n\n"
                                  "out emulator-5554\\tdevice\\r\\n\n"
                                  "out emulator-5556\\tdevice\\r\\n\n"
                                  "out \\r\\n\n";
    QVERIFY(m_bridge.SetScenario(twoDevices + "[logcat]\npidfile " + QFile::encodeName(PidFile()) + '\n' +
                                 "out 01-02 10:00:00.000 I/A( 7): one\\r\\n\nexit 1\n"));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    // The listing at the capture's end finds no device, so the wait goes on.
    QVERIFY(m_bridge.SetScenario(NoDevice + "[logcat]\nout 01-02 10:00:00.000 I/A( 7): one\\r\\n\nexit 1\n"));
    form->Capture()->AutoReconnectAction()->setChecked(true);
    QSignalSpy ended(form->Capture(), &TCapture::CaptureEnded);
    QVERIFY(StartCapture(*form));
    QVERIFY(ended.wait(10000));
    QVERIFY(form->Capture()->IsWaitingToReconnect());
    QTRY_VERIFY(!form->DeviceList()->IsRefreshing());
    QVERIFY(Reactivate(*form));

    QVERIFY(m_bridge.SetScenario(twoDevices + "[logcat]\nhang\n"));
    if (how == QLatin1String("stop")) {
        QTest::keyClick(form.get(), Qt::Key_F6);
        QVERIFY(!form->Capture()->actStop->isEnabled());
    } else if (how == QLatin1String("device")) {
        // Only the other device is listed; the user picks it.
        QVERIFY(m_bridge.SetScenario("[devices]\nout List of devices attached\\r\\n\n"
                                     "out emulator-5556\\tdevice\\r\\n\n"));
        QSignalSpy listed(form->DeviceList(), &TDeviceList::RefreshFinished);
        form->DeviceList()->actRefreshDevice->trigger();
        QVERIFY(listed.wait(5000));
        QVERIFY(form->Capture()->IsWaitingToReconnect());
        QRadioButton* other = nullptr;
        for (QRadioButton* b : form->DeviceList()->cxBarDeviceList()->findChildren<QRadioButton*>())
            if (b->text() == QLatin1String("emulator-5556"))
                other = b;
        QVERIFY(other);
        QTest::mouseClick(other, Qt::LeftButton);
        QVERIFY(m_bridge.SetScenario(twoDevices + "[logcat]\nhang\n"));
    } else if (how == QLatin1String("switch")) {
        form->Capture()->AutoReconnectAction()->trigger();
        QVERIFY(!form->Config()->AutoReconnect);
    } else {
        // Start needs a listed device to act on: the other one is, and is selected.
        QVERIFY(m_bridge.SetScenario("[devices]\nout List of devices attached\\r\\n\n"
                                     "out emulator-5556\\tdevice\\r\\n\n[logcat]\nhang\n"));
        QSignalSpy listed(form->DeviceList(), &TDeviceList::RefreshFinished);
        form->DeviceList()->actRefreshDevice->trigger();
        QVERIFY(listed.wait(5000));
        QVERIFY(form->Capture()->IsWaitingToReconnect());
        // The table holds the other device's rows: the user is asked first.
        const auto question = DeviceCommandsFixture::AnswerNextQuestion(QMessageBox::Yes);
        form->Capture()->actStartExecute();
        QVERIFY(question->asked);
        QVERIFY(form->Capture()->IsCapturing());
        QVERIFY(m_bridge.SetScenario(twoDevices + "[logcat]\nhang\n"));
    }
    QVERIFY(!form->Capture()->IsWaitingToReconnect());
    const int runs = int(m_bridge.ArgLogLines().size());
    QSignalSpy refreshed(form->DeviceList(), &TDeviceList::RefreshFinished);
    form->DeviceList()->actRefreshDevice->trigger();
    QVERIFY(refreshed.wait(5000));
    const QList<QByteArray> args = m_bridge.ArgLogLines().mid(runs);
    QVERIFY2(std::none_of(args.begin(), args.end(), [](const QByteArray& a) { return a.contains("\"-T\""); }),
             args.join('\n').constData());
    if (how == QLatin1String("start"))
        form->Capture()->actStopExecute();
    QTRY_VERIFY(!form->Capture()->IsCapturing());
}

// The device never comes back: when the wait runs out the user is told, and
// a closing row marks where the capture ended.
void TestCapture::reconnectWaitRunsOut()
{
    QVERIFY(
        m_bridge.SetScenario(OneDevice + "[logcat]\nout 01-02 10:00:00.000 I/A( 7): one\\r\\n\nexit 1\n"));
    const auto form = NewForm();
    QVERIFY(ShowAndList(*form));
    QVERIFY(m_bridge.SetScenario(NoDevice));
    form->Capture()->AutoReconnectAction()->setChecked(true);
    form->Capture()->SetReconnectWaitLimit(3000);
    form->Alerts()->SetDisplayTime(60000);
    const int alertsBefore = int(form->Alerts()->Windows().size());
    QSignalSpy ended(form->Capture(), &TCapture::CaptureEnded);
    QVERIFY(StartCapture(*form));
    QVERIFY(ended.wait(10000));
    QVERIFY(form->Capture()->IsWaitingToReconnect());

    QTRY_VERIFY_WITH_TIMEOUT(!form->Capture()->IsWaitingToReconnect(), 15000);
    QVERIFY(!form->Capture()->actStop->isEnabled());
    QTRY_COMPARE(form->Alerts()->Windows().size(), alertsBefore + 1);
    const TAlertWindow* alert = form->Alerts()->Windows().constLast();
    QCOMPARE(alert->Caption(), QStringLiteral("자동 재연결"));
    QVERIFY2(alert->Text().contains(QStringLiteral("emulator-5554")), qPrintable(alert->Text()));
    QCOMPARE(form->Store()->RecordCount(), 2);
    const QString last = form->Store()->Field(TRecordIndex{1}, LogField::Text);
    QVERIFY2(QRegularExpression(QStringLiteral("^--------- 재연결 대기 종료 \\d\\d:\\d\\d:\\d\\d$"))
                 .match(last)
                 .hasMatch(),
             qPrintable(last));
    QTRY_VERIFY(StatusText(*form).startsWith(QStringLiteral("표시 2 / 전체 2 |")) &&
                StatusText(*form).endsWith(QStringLiteral("중지됨")));
}

// A flood of single records: the bar redraws at most every 250 ms while it
// lasts, and shows the final counts once the events run.
void TestCapture::statusBarKeepsUpWithoutRedrawingEachRecord()
{
    const auto form = NewForm();
    TLogStatusBar* bar = form->LogStatusBar();
    form->Store()->CreateFieldList();
    const int before = bar->UpdateCount();
    QElapsedTimer flood;
    flood.start();
    for (int i = 0; i < 5000; ++i)
        QVERIFY(form->Store()->AppendLogLine(
            QStringLiteral("01-02 10:00:00.000 %1/T( 7): line %2").arg(i % 10 == 0 ? 'E' : 'I').arg(i)));
    // Every append announced itself; the redraws stay within the bar's pace
    // (one at once, then one per 250 ms at most, however slow the machine).
    const qint64 elapsed = flood.elapsed();
    QVERIFY2(bar->UpdateCount() - before <= 1 + elapsed / TLogStatusBar::MinUpdateMs,
             qPrintable(QStringLiteral("%1 redraws in %2 ms").arg(bar->UpdateCount() - before).arg(elapsed)));
    QTRY_COMPARE(bar->Text(), QStringLiteral("표시 5,000 / 전체 5,000 | E 500   F 0 | 크래시 0 | 중지됨"));
    // The tooltip tells the memory the table takes, against the text.
    QVERIFY2(QRegularExpression(QStringLiteral("^메모리 \\d+(\\.\\d)? MB \\(텍스트의 \\d+\\.\\d\\d배\\)$"))
                 .match(bar->toolTip())
                 .hasMatch(),
             qPrintable(bar->toolTip()));
}

// Under a filter the E, F and crash counts are those of the rows shown,
// beside the stored ones; several selected rows are counted.
void TestCapture::statusBarCountsShownRowsAndSelection()
{
    const auto form = NewForm();
    TRecordStore* store = form->Store();
    store->CreateFieldList();
    store->AppendLogLine("01-02 10:00:00.000 E/AndroidRuntime( 7): FATAL EXCEPTION: main");
    store->AppendLogLine("01-02 10:00:00.000 E/AndroidRuntime( 7): at x");
    store->AppendLogLine("01-02 10:00:00.000 F/libc( 8): Fatal signal 6");
    store->AppendLogLine("01-02 10:00:00.000 E/Other( 9): plain");
    store->AppendLogLine("01-02 10:00:00.000 I/Other( 9): fine");
    QCOMPARE(StatusText(*form), QStringLiteral("표시 5 / 전체 5 | E 3   F 1 | 크래시 2 | 중지됨"));

    TFilterCriteria other;
    other.AddItem(TFilterItem{LogField::Tag, FilterOperator::Equal, QStringLiteral("Other"), {}, {}});
    other.active = true;
    form->LogTable()->SetCriteria(other);
    QCOMPARE(StatusText(*form),
             QStringLiteral("표시 2 / 전체 5 | E 1 / 3   F 0 / 1 | 크래시 0 / 2 | 중지됨"));
    // Rows that come in are counted as they come.
    store->AppendLogLine("01-02 10:00:00.000 F/Other( 9): worse");
    QCOMPARE(StatusText(*form),
             QStringLiteral("표시 3 / 전체 6 | E 1 / 3   F 1 / 2 | 크래시 0 / 2 | 중지됨"));

    form->LogTable()->SetCriteria(TFilterCriteria());
    form->LogTable()->View()->SelectRows(1, 4);
    QCOMPARE(StatusText(*form), QStringLiteral("표시 6 / 전체 6 | 선택 4 | E 3   F 2 | 크래시 2 | 중지됨"));
    form->LogTable()->View()->SelectRows(2, 2);
    QVERIFY(!StatusText(*form).contains(QStringLiteral("선택")));
}

// In a narrow pane the bar shows whole sections, the most important first,
// and its tooltip gives everything it dropped.
void TestCapture::narrowStatusBarShowsWholeSections()
{
    const auto form = NewForm();
    TRecordStore* store = form->Store();
    store->CreateFieldList();
    store->AppendLogLine("01-02 10:00:00.000 E/AndroidRuntime( 7): FATAL EXCEPTION: main");
    store->AppendLogLine("01-02 10:00:00.000 I/Other( 9): fine");
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    TLogStatusBar* bar = form->LogStatusBar();
    bar->UpdateNow();
    const QString all = bar->Text();
    const auto section = [bar](const char* name) { return bar->findChild<QLabel*>(QLatin1String(name)); };
    const auto shown = [&] {
        QStringList names;
        for (const char* name : {"StatusRows", "StatusLevels", "StatusCrashes", "StatusCapture"})
            if (section(name)->isVisible())
                names << QLatin1String(name);
        return names.join(QLatin1Char(' '));
    };
    const int rowsWidth = section("StatusRows")->sizeHint().width();
    const int stateWidth = section("StatusCapture")->sizeHint().width();

    bar->resize(2000, bar->height());
    QCOMPARE(shown(), QStringLiteral("StatusRows StatusLevels StatusCrashes StatusCapture"));
    QVERIFY2(!bar->toolTip().contains(QStringLiteral(" | ")), qPrintable(bar->toolTip()));

    // Room for the rows and the state only: the counts go, whole.
    bar->resize(rowsWidth + stateWidth + 16 + 24 + 10, bar->height());
    QCOMPARE(shown(), QStringLiteral("StatusRows StatusCapture"));
    QCOMPARE(bar->Text(), all);
    QVERIFY2(bar->toolTip().startsWith(all + QLatin1Char('\n')), qPrintable(bar->toolTip()));

    // Narrower than anything: the rows still show.
    bar->resize(20, bar->height());
    QCOMPARE(shown(), QStringLiteral("StatusRows"));
    bar->resize(2000, bar->height());
    QCOMPARE(shown(), QStringLiteral("StatusRows StatusLevels StatusCrashes StatusCapture"));
}

#include "tst_capture.moc"
