// Application names: the pid table, the reading of process listings, and the
// coordinator that refreshes names through the fake bridge while records are
// appended.

#include "fakeadbfixture.h"
#include "logcat/appnamelisting.h"
#include "logcat/appnames.h"
#include "logcat/appnametable.h"
#include "logcat/recordstore.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <climits>
#include <csignal>

namespace {

// These are the column headers of the two ps formats the tests feed. The first line of a listing
// is skipped whatever it holds, as the row "header and empty lines skipped" shows with pid 5.
const QString ToolboxHeader = QStringLiteral("USER     PID   PPID  VSIZE  RSS     WCHAN    PC         NAME");
const QString ToyboxHeader =
    QStringLiteral("USER           PID  PPID     VSZ    RSS WCHAN            ADDR S NAME");

// A toolbox line: eight columns, then the name.
QString Proc(const QString& user, int pid, const QString& name)
{
    // The name lands in the ninth field, after user, pid, parent pid 1, two sizes, wchan, pc and
    // state S. For example, Proc("root", 1, "/init") gives "root 1 1 123456 7890 ffffffff 00000000
    // S /init".
    return QStringLiteral("%1 %2 1 123456 7890 ffffffff 00000000 S %3").arg(user).arg(pid).arg(name);
}

// The listing as a scenario prints it: `lines` with `eol` after each.
QByteArray ScenarioOut(const QStringList& lines, const QByteArray& eol = "\\r\\n")
{
    // Each listing line becomes an "out" line of the scenario. eol is written as backslash
    // escapes, not raw bytes, so each scenario line ends only at the '\n' appended after it.
    QByteArray out;
    for (const QString& line : lines)
        out += "out " + line.toUtf8() + eol + '\n';
    return out;
}

// Twelve processes: more than the fallback threshold.
QStringList FullListing()
{
    // Pids 100, 200 and 210 are the ones the record tests expect names for. Pids 300 to 302, 999,
    // 4321 and 5555 are not listed.
    QStringList lines{ToolboxHeader, Proc("root", 1, "/init"), Proc("system", 100, "com.example.first"),
                      Proc("system", 200, "system_server"), Proc("u0_a7", 210, "com.example:remote")};
    for (int i = 0; i < 8; ++i)
        lines << Proc("root", 400 + i, QStringLiteral("kworker%1").arg(i));
    return lines;
}

QByteArray Line(int pid, const QByteArray& text)
{
    // The pid is right-justified to five characters. For example, Line(100, "one") gives "01-15
    // 13:45:07.123 I/Tag(  100): one".
    return "01-15 13:45:07.123 I/Tag(" + QByteArray::number(pid).rightJustified(5) + "): " + text;
}

QString LastApp(const TRecordStore& store)
{
    // Callers append a record first, since the index is RecordCount() - 1.
    return store.Field(TRecordIndex{quint32(store.RecordCount() - 1)}, LogField::App);
}

} // namespace

class TestAppNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listing_data();
    void listing();
    void tableMarking();
    void lookupOutsideTable_data();
    void lookupOutsideTable();
    void namesReachRecords();
    void allProcessesFallback_data();
    void allProcessesFallback();
    void shutdownWhilePsHangs();
    void processNotes_data();
    void processNotes();
    void namesFromActivityManager();

private:
    // Gives names the fake bridge's folder and a fixed serial through callbacks; the lambda
    // captures dir by value, so it outlives Setup.
    void Setup(TAppNames& names) const;
    // Setup, a fresh table, and `store` opened with the names attached: a capture's start.
    void StartCapture(TAppNames& names, TRecordStore& store) const;

    // The fake adb used by every test. Its argument log is cleared before each test in init, and
    // it records arguments because initTestCase asked it to.
    TFakeBridge m_bridge;
    // A hanging fake writes its pid to this file, so cleanup can kill it if a test leaves it
    // running.
    QString m_pidFile;
};

void TestAppNames::initTestCase()
{
    QVERIFY(m_bridge.IsValid());
    // Stops the whole class early, with TFakeBridge::Missing as the message, if the fake bridge
    // cannot be found.
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    m_pidFile = m_bridge.FilePath(QStringLiteral("ps.pid"));
    m_bridge.LogArguments();
}

void TestAppNames::init()
{
    m_bridge.ClearArgLog();
    QFile::remove(m_pidFile);
    // A refresh that has to be abandoned with this warning turns into a failure of the coming
    // test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("did not end in time")));
}

void TestAppNames::cleanup()
{
    // A fake left hanging by a test is ended here, by its own pid.
    const qint64 pid = TFakeBridge::ReadPid(m_pidFile);
    // kill with 0 or a negative pid would signal a whole process group, so only a positive pid is
    // sent SIGKILL.
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
}

void TestAppNames::Setup(TAppNames& names) const
{
    const QString dir = TFakeBridge::AdbPath();
    names.SetAdbPathSource([dir] { return dir; });
    names.SetDeviceNameSource([] { return QStringLiteral("emulator-5554"); });
}

void TestAppNames::StartCapture(TAppNames& names, TRecordStore& store) const
{
    Setup(names);
    // Creates the pid table. Without it LookupApp returns 0 and marks nothing, as
    // lookupOutsideTable checks.
    names.InitArrayAppList();
    store.CreateFieldList();
    store.SetAppLookup(&names);
}

void TestAppNames::listing_data()
{
    QTest::addColumn<QStringList>("lines");
    // "pid=name" for every pid the listing must set; "pid=" is assigned without name.
    QTest::addColumn<QStringList>("assigned");
    // Pids the listing must leave unassigned.
    QTest::addColumn<QList<int>>("unassigned");
    // stoppedAt is the index of the line that ended the update, or -1 when the whole listing was
    // read. In both stopping rows the bad line sits at index 2, and pid 11 after it stays
    // unassigned.
    QTest::addColumn<int>("stoppedAt");

    // Pids 0 and 2 appear nowhere in this listing and must remain unassigned.
    QTest::newRow("toolbox") << QStringList{ToolboxHeader, Proc("root", 1, "/init"),
                                            Proc("system", 345, "system_server"),
                                            Proc("u0_a45", 1234, "com.example.app")}
                             << QStringList{"1=/init", "345=system_server", "1234=com.example.app"}
                             << QList<int>{0, 2} << -1;
    QTest::newRow("toybox, ps -A")
        << QStringList{ToyboxHeader, "root             1     0 10782796  11576 do_epoll_wait       0 S init",
                       "u0_a12        4321   601 14578432 102400 SyS_epoll_wait      0 S com.example.my_app",
                       "shell         9876  9870 10751200   3412 0                   0 R ps"}
        << QStringList{"1=init", "4321=com.example.my_app", "9876=ps"} << QList<int>{} << -1;
    // There is no header here, yet the first line, pid 5, is still skipped. The empty lines are
    // passed over without stopping the update.
    QTest::newRow("header and empty lines skipped")
        << QStringList{Proc("root", 5, "first.line"), QString(), Proc("root", 6, "b"), QString()}
        << QStringList{"6=b"} << QList<int>{5} << -1;
    QTest::newRow("process suffix cut at ':'")
        << QStringList{ToolboxHeader, Proc("u0_a7", 210, "com.example:remote")}
        << QStringList{"210=com.example"} << QList<int>{} << -1;
    QTest::newRow("'_' kept in the name")
        << QStringList{ToolboxHeader, Proc("system", 345, "system_server"),
                       Proc("u0_a9", 77, "com.example.my_app")}
        << QStringList{"345=system_server", "77=com.example.my_app"} << QList<int>{} << -1;
    QTest::newRow("a pid that is no number stops the update")
        << QStringList{ToolboxHeader, Proc("root", 10, "a.b"), "error: device offline",
                       Proc("root", 11, "c.d")}
        << QStringList{"10=a.b"} << QList<int>{11} << 2;
    QTest::newRow("a line of one word stops it too")
        << QStringList{ToolboxHeader, Proc("root", 10, "a.b"), "garbage", Proc("root", 11, "c.d")}
        << QStringList{"10=a.b"} << QList<int>{11} << 2;
    // 1000000 lies past the table, 999999 is its last pid, and the twenty-digit pid overflows int.
    // All three lines are skipped without ending the update, unlike the non-numeric pid rows
    // above.
    QTest::newRow("pids outside the table skipped")
        << QStringList{ToolboxHeader, Proc("root", 1000000, "too.big"), Proc("root", 999999, "last.pid"),
                       "root 99999999999999999999 1 1 1 x 0 S huge", Proc("root", 12, "after")}
        << QStringList{"999999=last.pid", "12=after"} << QList<int>{} << -1;
    // é, the Korean letters and the emoji act as separators here. A name ends before them, and
    // both the pid 502 and the name "name" are read from what follows them.
    QTest::newRow("characters above 255 belong to no word")
        << QStringList{ToolboxHeader, Proc("u0_a3", 500, QStringLiteral("com.example.\uD55C\uAE00")),
                       Proc("u0_a4", 501, QStringLiteral("caf\u00E9.app")),
                       QStringLiteral("u0_a5 \uD55C502 1 1 1 x 0 S \U0001F600name")}
        << QStringList{"500=com.example.", "501=caf", "502=name"} << QList<int>{} << -1;
    // A line with only user, pid and parent pid still assigns pid 42, with an empty name.
    QTest::newRow("missing name: assigned without one")
        << QStringList{ToolboxHeader, "root 42 1"} << QStringList{"42="} << QList<int>{} << -1;
}

void TestAppNames::listing()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, assigned);
    QFETCH(QList<int>, unassigned);
    QFETCH(int, stoppedAt);

    TAppNameTable table;
    table.InitArrayAppList();
    const AppNameListing::TApplyResult result = AppNameListing::ApplyProcessListing(lines, table);
    QCOMPARE(result.stoppedAt, stoppedAt);
    QCOMPARE(result.assigned, int(assigned.size()));
    // section(…, 1) keeps everything after the first '=', so an entry such as "42=" checks a
    // name-less assignment.
    for (const QString& entry : assigned) {
        const int pid = entry.section(QLatin1Char('='), 0, 0).toInt();
        QVERIFY2(table.IsAssigned(pid), qPrintable(entry));
        QCOMPARE(QString::fromUtf8(table.AppName(pid)), entry.section(QLatin1Char('='), 1));
    }
    for (const int pid : unassigned)
        QVERIFY2(!table.IsAssigned(pid), qPrintable(QString::number(pid)));
}

void TestAppNames::tableMarking()
{
    TAppNameTable table;
    // marked starts true, so each check shows that LookupAndMark cleared it rather than leaving it
    // untouched.
    bool marked = true;
    // Absent before the first InitArrayAppList: nothing is marked.
    QCOMPARE(table.LookupAndMark(100, marked), TAppNameTable::NoName);
    QVERIFY(!marked);
    QVERIFY(!table.IsAssigned(100));

    table.InitArrayAppList();
    // The first lookup of an unnamed pid reports it as marked, and the second does not. This
    // single mark is what lets one new pid start one refresh in namesReachRecords.
    QCOMPARE(table.LookupAndMark(100, marked), TAppNameTable::NoName);
    QVERIFY(marked);
    QCOMPARE(table.LookupAndMark(100, marked), TAppNameTable::NoName);
    QVERIFY(!marked); // a pid asks once
    // Negative pids, PidCount itself and the int extremes are all out of range: they get no mark
    // and no assignment.
    for (const int pid : {-1, INT_MIN, TAppNameTable::PidCount, INT_MAX}) {
        QCOMPARE(table.LookupAndMark(pid, marked), TAppNameTable::NoName);
        QVERIFY(!marked);
        QVERIFY(!table.Assign(pid, "x"));
        QVERIFY(!table.IsAssigned(pid));
    }

    QVERIFY(table.Assign(100, "com.example.a"));
    QVERIFY(table.Assign(0, "com.example.b"));
    // Pids 100 and PidCount - 1 share a name that is stored once. NameCount is therefore 2, and
    // both lookups return the same id a.
    QVERIFY(table.Assign(TAppNameTable::PidCount - 1, "com.example.a"));
    const quint32 a = table.LookupAndMark(100, marked);
    QVERIFY(a != TAppNameTable::NoName);
    QCOMPARE(table.Name(a), QByteArray("com.example.a"));
    QCOMPARE(table.LookupAndMark(TAppNameTable::PidCount - 1, marked), a); // one copy of a name
    QCOMPARE(table.NameCount(), 2u);
    // Three pages in use, not a million entries.
    QVERIFY2(table.MemoryUsage() < 64 * 1024, qPrintable(QString::number(table.MemoryUsage())));

    // Reinitialising empties the pids and their names. Drop then removes the table, after which
    // lookups behave as they did before the first init.
    table.InitArrayAppList();
    QVERIFY(!table.IsAssigned(100));
    QCOMPARE(table.NameCount(), 0u);
    table.Assign(5, "x");
    table.Drop();
    QVERIFY(!table.Exists());
    QVERIFY(!table.IsAssigned(5));
    QCOMPARE(table.LookupAndMark(5, marked), TAppNameTable::NoName);
    QVERIFY(!marked);
}

// Each row pairs a table state with a pid that LookupApp cannot use. The scenario would answer ps,
// yet no refresh may start.
void TestAppNames::lookupOutsideTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("pid");
    QTest::newRow("never created") << "none" << 100;
    QTest::newRow("dropped") << "dropped" << 100;
    QTest::newRow("negative pid") << "created" << -5;
    QTest::newRow("pid past the table") << "created" << 1000000;
}

void TestAppNames::lookupOutsideTable()
{
    QFETCH(QString, table);
    QFETCH(int, pid);
    QVERIFY(m_bridge.SetScenario("[shell ps]\n" + ScenarioOut(FullListing())));
    TAppNames names;
    Setup(names);
    if (table != QLatin1String("none"))
        names.InitArrayAppList();
    if (table == QLatin1String("dropped"))
        names.DropAppList();
    TRecordStore store;
    store.CreateFieldList();
    bool later = true;
    // later starts true, so the check shows that LookupApp set it to false.
    QCOMPARE(names.LookupApp(pid, store, later), 0u);
    QVERIFY(!later);
    QVERIFY(!names.IsRefreshing());
    QVERIFY(!names.Table().IsAssigned(pid));
    // No TAppNameTable child thread means no refresh was ever started, not merely that one has
    // finished.
    QVERIFY(names.findChildren<TAppNameThread*>().isEmpty());
}

void TestAppNames::namesReachRecords()
{
    // CR CR LF, as older devices print it: the empty lines between are skipped.
    QVERIFY(m_bridge.SetScenario("[shell ps]\nsleep 200\n" + ScenarioOut(FullListing(), "\\r\\r\\n")));
    TAppNames names;
    TRecordStore store;
    StartCapture(names, store);
    QSignalSpy ended(&names, &TAppNames::RefreshEnded);
    QSignalSpy updated(&names, &TAppNames::NamesUpdated);

    // The first record of a new pid has no name yet and starts the refresh;
    // another new pid meanwhile only marks itself.
    QVERIFY(store.AppendLogLine(Line(100, "one")));
    QCOMPARE(LastApp(store), QString());
    // The scenario's sleep keeps ps running, so the refresh is still in progress while the next
    // four records arrive.
    QVERIFY(names.IsRefreshing());
    TAppNameThread* refresh = names.AppNameThread();
    QCOMPARE(refresh->DeviceName(), QStringLiteral("emulator-5554"));
    for (const int pid : {300, 100, 301, 302})
        QVERIFY(store.AppendLogLine(Line(pid, "early")));
    // The thread is the same one, and there is only one child. Pids 300, 301 and 302 marked
    // themselves without starting a second refresh, and 100 had already asked.
    QCOMPARE(names.AppNameThread(), refresh);
    QCOMPARE(names.findChildren<TAppNameThread*>().size(), 1);

    QVERIFY(ended.wait(10000));
    QCOMPARE(updated.count(), 1);
    QVERIFY(!names.IsRefreshing());
    // The QPointer becomes null once the thread object is deleted; QTRY_VERIFY polls for that.
    const QPointer<TAppNameThread> gone(refresh);
    QTRY_VERIFY(!gone); // frees itself
    // Exactly one adb call was made: plain ps with the serial from Setup. A full listing makes no
    // ps -A follow.
    QCOMPARE(m_bridge.ArgLogLines(), QList<QByteArray>{R"(["-s","emulator-5554","shell","ps"])"});

    // Later records get the names; a pid first seen now that the refresh
    // listed needs no refresh; one marked during it and not listed stays empty.
    QVERIFY(store.AppendLogLine(Line(100, "two")));
    QCOMPARE(LastApp(store), QStringLiteral("com.example.first"));
    QVERIFY(store.AppendLogLine(Line(200, "three")));
    QCOMPARE(LastApp(store), QStringLiteral("system_server"));
    // Pid 210 is listed as com.example:remote, so its name is cut at ':'.
    QVERIFY(store.AppendLogLine(Line(210, "four")));
    QCOMPARE(LastApp(store), QStringLiteral("com.example"));
    QVERIFY(store.AppendLogLine(Line(300, "five")));
    // Pid 300 was marked during the refresh and is missing from the listing. Its record stays
    // empty, and since it is already marked it starts no refresh, so the run count stays 1.
    QCOMPARE(LastApp(store), QString());
    QVERIFY(!names.IsRefreshing());
    QCOMPARE(m_bridge.Runs(), 1);
    // The records appended before the listing got their names from it too.
    QCOMPARE(store.Field(TRecordIndex{0}, LogField::App), QStringLiteral("com.example.first"));
    // Indexes 0 and 2 are pid 100's records. Index 1 is pid 300, the first of the early batch.
    QCOMPARE(store.Field(TRecordIndex{2}, LogField::App), QStringLiteral("com.example.first"));
    QCOMPARE(store.Field(TRecordIndex{1}, LogField::App), QString());
    QCOMPARE(store.UnnamedPids().size(), 3u); // 300, 301, 302: not listed, still waiting

    // A recreated store has its own name ids: the cached ones must not leak in.
    store.CreateFieldList();
    // Interning another app first shifts this store's ids, so a cached id from before would show
    // the wrong name.
    QVERIFY(store.InternApp("some.other.app") != 0);
    QVERIFY(store.AppendLogLine(Line(200, "again")));
    QCOMPARE(LastApp(store), QStringLiteral("system_server"));
    // A second store sharing the same names gets pid 100's name through its own ids.
    TRecordStore second;
    second.CreateFieldList();
    second.SetAppLookup(&names);
    QVERIFY(second.AppendLogLine(Line(100, "elsewhere")));
    QCOMPARE(LastApp(second), QStringLiteral("com.example.first"));

    // The next unmarked pid after the refresh ended starts the next one.
    QVERIFY(store.AppendLogLine(Line(999, "new")));
    // Pid 999 was never marked, so its first record starts a second ps run.
    QVERIFY(names.IsRefreshing());
    QVERIFY(ended.wait(10000));
    QCOMPARE(m_bridge.Runs(), 2);

    // A new capture starts from an empty table.
    names.InitArrayAppList();
    // After InitArrayAppList, pid 100 is unknown again. Its first record is empty and starts a
    // refresh; the record after the refresh gets the name.
    store.CreateFieldList();
    QVERIFY(store.AppendLogLine(Line(100, "fresh")));
    QCOMPARE(LastApp(store), QString());
    QVERIFY(ended.wait(10000));
    QVERIFY(store.AppendLogLine(Line(100, "fresh")));
    QCOMPARE(LastApp(store), QStringLiteral("com.example.first"));
}

void TestAppNames::allProcessesFallback_data()
{
    // psAll is the fake's answer to ps -A. expected100 and expected9876 are the names the table
    // must hold afterwards.
    QTest::addColumn<QByteArray>("psAll");
    QTest::addColumn<QString>("expected100");
    QTest::addColumn<QString>("expected9876");

    // Android 8+: plain ps lists the shell's processes only; ps -A lists all.
    QTest::newRow("ps -A lists more")
        << ScenarioOut(QStringList{ToyboxHeader} + FullListing().mid(1)) << "com.example.first"
        << "";
    // An old toolbox ps takes -A for a process name and lists nothing.
    QTest::newRow("ps -A lists less") << ScenarioOut({ToolboxHeader}) << ""
                                      << "ps";
}

void TestAppNames::allProcessesFallback()
{
    QFETCH(QByteArray, psAll);
    QFETCH(QString, expected100);
    QFETCH(QString, expected9876);
    // Plain ps lists only sh and itself, so the refresh also runs ps -A. In the first row that
    // listing replaces the plain one and 9876 loses its name. In the second row the empty ps -A
    // leaves the plain listing's names.
    QVERIFY(m_bridge.SetScenario(
        "[shell ps]\n" +
        ScenarioOut({ToyboxHeader, "shell         9870     1 10751200   3412 __do_sys_rt_sigsuspend 0 S sh",
                     "shell         9876  9870 10751200   3412 0                   0 R ps"}) +
        "[shell ps -A]\n" + psAll));
    TAppNames names;
    Setup(names);
    names.InitArrayAppList();
    QSignalSpy ended(&names, &TAppNames::RefreshEnded);
    // Starts a refresh directly, with no record store involved.
    names.StartAppNameThread();
    QVERIFY(ended.wait(10000));

    QCOMPARE(m_bridge.ArgLogLines(), (QList<QByteArray>{R"(["-s","emulator-5554","shell","ps"])",
                                                        R"(["-s","emulator-5554","shell","ps","-A"])"}));
    QCOMPARE(QString::fromUtf8(names.Table().AppName(100)), expected100);
    QCOMPARE(QString::fromUtf8(names.Table().AppName(9876)), expected9876);
}

void TestAppNames::shutdownWhilePsHangs()
{
    // The fake writes its pid to m_pidFile and then hangs, so ps never ends on its own.
    QVERIFY(m_bridge.SetScenario("[shell ps]\npidfile " + QFile::encodeName(m_pidFile) + "\nhang\n"));
    TAppNames names;
    TRecordStore store;
    StartCapture(names, store);
    QSignalSpy updated(&names, &TAppNames::NamesUpdated);
    QSignalSpy ended(&names, &TAppNames::RefreshEnded);

    QVERIFY(store.AppendLogLine(Line(100, "one")));
    // Waiting for the pid file ensures the fake is running before Shutdown is called.
    QTRY_VERIFY(QFile::exists(m_pidFile)); // ps is running
    const QPointer<TAppNameThread> thread(names.AppNameThread());
    QVERIFY(thread);

    // Well inside the ps time limit, the thread ends and is gone when
    // Shutdown returns (a thread left running would be reported), and it
    // took its ps along (reaped: a zombie still answers kill(pid, 0)).
    const qint64 psPid = TFakeBridge::ReadPid(m_pidFile);
    QVERIFY(psPid > 0);
    names.Shutdown();
    // The QPointer is checked right after Shutdown with no event processing in between, so the
    // thread must already be deleted.
    QVERIFY(!thread);
    QVERIFY(!names.IsRefreshing());
    // ESRCH means no such process remains, reaped as well as killed; QTRY_VERIFY retries this for
    // a while.
    QTRY_VERIFY(::kill(pid_t(psPid), 0) == -1 && errno == ESRCH);

    // Nothing calls in afterwards, and no lookup starts another refresh.
    QVERIFY(store.AppendLogLine(Line(200, "two")));
    QVERIFY(!names.IsRefreshing());
    // Delivers any queued signal from the ended thread before counting, so a late NamesUpdated or
    // RefreshEnded would be seen.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(updated.count(), 0);
    QCOMPARE(ended.count(), 0);
    // Only the hanging ps ran; the record for pid 200 started no second run.
    QCOMPARE(m_bridge.Runs(), 1);
    names.Shutdown(); // a second call is harmless
}

QTEST_GUILESS_MAIN(TestAppNames)
void TestAppNames::processNotes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("event"); // TAppNames::ProcessEvent
    QTest::addColumn<int>("pid");
    QTest::addColumn<QByteArray>("name");
    // Events are compared as ints.
    const int none = int(TAppNames::ProcessEvent::None);
    const int started = int(TAppNames::ProcessEvent::Started);
    const int died = int(TAppNames::ProcessEvent::Died);
    // The rows cover both start-line forms and the died line with and without a reason. They also
    // include lines that must yield None with pid 0 and an empty name.
    QTest::newRow("start, Android 7 and later")
        << QByteArray("Start proc 4321:com.example.app/u0a61 for activity {com.example.app/.Main}") << started
        << 4321 << QByteArray("com.example.app");
    // A ':' suffix is cut, so the second process reports the package name; likewise, in the died
    // row "system:ui" becomes "system".
    QTest::newRow("start of a second process of the package")
        << QByteArray("Start proc 4400:com.example.app:remote/u0a61 for service") << started << 4400
        << QByteArray("com.example.app");
    QTest::newRow("start, older form")
        << QByteArray("Start proc com.android.phone for added application com.android.phone: pid=950 uid=1001 "
                      "gids={41001}")
        << started << 950 << QByteArray("com.android.phone");
    QTest::newRow("died") << QByteArray("Process com.example.app (pid 4321) has died: fg  TOP ") << died << 4321
                          << QByteArray("com.example.app");
    QTest::newRow("died, no reason") << QByteArray("Process system:ui (pid 801) has died") << died << 801
                                     << QByteArray("system");
    QTest::newRow("killing is no news") << QByteArray("Killing 4321:com.example.app/u0a61 (adj 900): empty") << none
                                        << 0 << QByteArray();
    QTest::newRow("start without a pid") << QByteArray("Start proc com.example.app for activity") << none << 0
                                         << QByteArray();
    // Pid 0 counts as no pid, and a pid too long for int also gives None.
    QTest::newRow("pid zero") << QByteArray("Start proc 0:bad/u0") << none << 0 << QByteArray();
    QTest::newRow("died cut short") << QByteArray("Process com.example.app (pid 4321") << none << 0 << QByteArray();
    QTest::newRow("huge pid") << QByteArray("Start proc 99999999999999:x/u0") << none << 0 << QByteArray();
    QTest::newRow("empty") << QByteArray() << none << 0 << QByteArray();
}

void TestAppNames::processNotes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, event);
    QFETCH(int, pid);
    QFETCH(QByteArray, name);
    // Called on the class with text alone, so no table, store or bridge is involved.
    const TAppNames::TProcessNote note = TAppNames::ReadProcessNote(text);
    QCOMPARE(int(note.event), event);
    QCOMPARE(note.pid, pid);
    QCOMPARE(note.name, name);
}

void TestAppNames::namesFromActivityManager()
{
    // The listing names neither 4321 nor anything the log names.
    QVERIFY(m_bridge.SetScenario("[shell ps]\n" + ScenarioOut(FullListing())));
    TAppNames names;
    TRecordStore store;
    StartCapture(names, store);
    QSignalSpy ended(&names, &TAppNames::RefreshEnded);
    // Builds an ActivityManager line from pid 200. This test expects TAppNames to act on the start
    // and death notes in such lines.
    const auto am = [](const QByteArray& text) {
        return "01-15 13:45:07.123 I/ActivityManager(  200): " + text;
    };

    // Pid 4321's first record starts a refresh whose listing does not name it, so the record stays
    // empty until the start note.
    QVERIFY(store.AppendLogLine(Line(4321, "before the start line")));
    QVERIFY(ended.wait(10000));
    QCOMPARE(LastApp(store), QString());
    QVERIFY(store.AppendLogLine(am("Start proc 4321:com.example.app/u0a61 for activity")));
    // The start note names 4321 and also fills in its earlier record at index 0.
    QCOMPARE(store.Field(TRecordIndex{0}, LogField::App), QStringLiteral("com.example.app"));
    QVERIFY(store.AppendLogLine(Line(4321, "after")));
    QCOMPARE(LastApp(store), QStringLiteral("com.example.app"));
    QVERIFY(!names.IsRefreshing());

    // The pid dies and comes back as another process: that one asks for a
    // listing, and its start line names its records, not the old ones.
    QVERIFY(store.AppendLogLine(am("Process com.example.app (pid 4321) has died: cch CEM")));
    // The death note clears the pid's entry, so the next record of 4321 asks for a listing again.
    QVERIFY(!names.Table().IsAssigned(4321));
    QVERIFY(store.AppendLogLine(Line(4321, "reused")));
    QCOMPARE(LastApp(store), QString());
    QVERIFY(names.IsRefreshing());
    QVERIFY(ended.wait(10000));
    QVERIFY(store.AppendLogLine(am("Start proc 4321:com.example.next/u0a70 for service")));
    // Index 4 is the record after the death, named by the new start note. Index 2, written before
    // the death, keeps the old name.
    QCOMPARE(store.Field(TRecordIndex{4}, LogField::App), QStringLiteral("com.example.next"));
    QCOMPARE(store.Field(TRecordIndex{2}, LogField::App), QStringLiteral("com.example.app"));

    // A process that dies unnamed gets its name on its records as it goes.
    QVERIFY(store.AppendLogLine(Line(5555, "unnamed")));
    QVERIFY(ended.wait(10000));
    QCOMPARE(LastApp(store), QString());
    QVERIFY(store.AppendLogLine(am("Process com.example.gone (pid 5555) has died")));
    // Pid 5555 stays unnamed through its refresh; the death note's name is then written onto its
    // record at index 6.
    QCOMPARE(store.Field(TRecordIndex{6}, LogField::App), QStringLiteral("com.example.gone"));

    // A loaded log (no table) learns nothing.
    names.DropAppList();
    // With the table dropped, a start note assigns nothing.
    QVERIFY(store.AppendLogLine(am("Start proc 777:com.example.late/u0a1 for x")));
    QVERIFY(!names.Table().IsAssigned(777));
}

#include "tst_appnames.moc"
