// The package listing, the package filter, the name rule for uninstall and
// the reading of install and uninstall output.

#include "adb/commandoutput.h"
#include "adb/packagelisting.h"
#include "fakeadbfixture.h"

#include <QTest>

// Qt Test runs each slot once for every row its _data slot adds and fetches that row's columns by
// name; initTestCase runs first, and if it fails the rest are skipped.
class TstPackageListing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void readLine_data();
    void readLine();
    void filter_data();
    void filter();
    void listKeepsIndexesAcrossRemoval();
    void packageNames_data();
    void packageNames();
    void successLines_data();
    void successLines();
    void failureReason_data();
    void failureReason();
    void displayLines_data();
    void displayLines();
    void runListing_data();
    void runListing();

private:
    // One fake bridge serves the whole object: runListing sets its scenario and clears its
    // argument log for each row, so no row leans on the one before.
    TFakeBridge m_bridge;
};

// If the fake binary is absent, QVERIFY2 reports TFakeBridge::Missing and the object's tests do
// not run.
void TstPackageListing::initTestCase()
{
    QVERIFY(m_bridge.IsValid());
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
}

// Each row is one piece of runner output, with the names ReadPackageListLine must add for it, in
// order.
void TstPackageListing::readLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("names");
    // The runner hands lines over cut at LF, the CRs before it still there.
    QTest::newRow("CR LF") << "package:com.example.app\r" << QStringList{"com.example.app"};
    QTest::newRow("CR CR LF") << "package:com.android.phone\r\r" << QStringList{"com.android.phone"};
    QTest::newRow("LF only") << "package:android" << QStringList{"android"};
    QTest::newRow("blanks around") << "  package:  com.example.app \t" << QStringList{"com.example.app"};
    // A lone CR ends a line inside the piece, so one piece can give two names.
    QTest::newRow("lone CRs end lines") << "package:a.b\rpackage:c.d\r" << QStringList{"a.b", "c.d"};
    // This line has "package:" only further in, not at its start, so it gives no name.
    QTest::newRow("bridge error mentioning package:")
        << "Error: could not access the Package Manager. package: down\r" << QStringList();
    QTest::newRow("shell error") << "/system/bin/sh: pm: not found\r" << QStringList();
    QTest::newRow("prefix alone") << "package:\r" << QStringList();
    QTest::newRow("blank") << "\r" << QStringList();
    QTest::newRow("non-ASCII kept") << QString::fromUtf8("package:kr.앱.테스트\r") << QStringList{"kr.앱.테스트"};
}

void TstPackageListing::readLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, names);
    // The list starts with one entry, so the check shows that names are appended and the old entry
    // is kept: "package:a.b", CR, "package:c.d", CR must leave {before, a.b, c.d}.
    QStringList read{QStringLiteral("before")};
    ReadPackageListLine(line, read);
    QCOMPARE(read, QStringList{QStringLiteral("before")} + names);
}

// Each row gives the names in list order, the filter text, whether system packages are excluded,
// and the names that must come through, also in list order.
void TstPackageListing::filter_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("excludeSystem");
    QTest::addColumn<QStringList>("shown");

    const QStringList three{"com.android.phone", "com.example.app", "android"};
    QTest::newRow("system packages hidden") << three << "" << true << QStringList{"com.example.app"};
    QTest::newRow("text, system shown") << three << "example" << false << QStringList{"com.example.app"};
    // Matching keeps letter case, so "Example" is not found in the all-lower-case names.
    QTest::newRow("letter case kept") << three << "Example" << false << QStringList();
    QTest::newRow("nothing asked: everything, in order") << three << "" << false << three;
    QTest::newRow("text and system together")
        << QStringList{"com.android.example", "com.example.app", "com.other"} << "example" << true
        << QStringList{"com.example.app"};

    // The eight patterns: two whole names, six prefixes ending in a dot.
    const QStringList systemish{"android",          "android.tts",      "android.ttsx",     "androidx.core",
                                "com.android",      "com.android.x",    "com.google.gms",   "com.googlex.a",
                                "com.samsung.notes", "com.sec.gallery", "com.skt.tmap",     "com.sktelecom.app",
                                "com.sktx.app",     "Com.Android.x"};
    // Six of the fourteen names come through. "android.ttsx" is not taken by a whole-name pattern.
    // "androidx.core" and "com.android" lack the dot that a prefix pattern ends in.
    // "Com.Android.x" differs in letter case.
    QTest::newRow("system patterns")
        << systemish << "" << true
        << QStringList{"android.ttsx", "androidx.core", "com.android", "com.googlex.a", "com.sktx.app",
                       "Com.Android.x"};

    const QStringList apps{"com.example.app", "com.exa.mple", "org.sample", "kr.앱.결제"};
    // The text may match anywhere in the name, and % stands for any run: "xa%p" finds x, a, m, p
    // in com.example.app and x, a, dot, m, p in com.exa.mple, while org.sample has no "xa".
    QTest::newRow("% is any run") << apps << "xa%p" << false << QStringList{"com.example.app", "com.exa.mple"};
    // _ stands for exactly one character: "xa_p" needs one character between a and p, which
    // com.example.app has (m) and com.exa.mple does not (it has a dot and m).
    QTest::newRow("_ is one character") << apps << "xa_p" << false << QStringList{"com.example.app"};
    QTest::newRow("_ needs a character of its own") << apps << "앱._결" << false << QStringList();
    QTest::newRow("Korean text") << apps << "앱.결" << false << QStringList{"kr.앱.결제"};
    // _ takes 앱 as one character, even though Matches is also given the name as UTF-8 bytes, in
    // which 앱 takes three.
    QTest::newRow("_ matches one Korean character") << apps << "kr._." << false << QStringList{"kr.앱.결제"};
    QTest::newRow("no match") << apps << "zzz" << false << QStringList();
}

void TstPackageListing::filter()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QFETCH(bool, excludeSystem);
    QFETCH(QStringList, shown);

    TPackageList list;
    list.Append(names);
    // One filter serves both paths below: the list's Filter, which returns indexes in list order,
    // and Matches on a bare name.
    const TPackageFilter filter(text, excludeSystem);
    QStringList got;
    for (const qsizetype index : list.Filter(filter))
        got << list.Name(index);
    QCOMPARE(got, shown);
    // The filter gives the same answer without the remembered system flag.
    for (const QString& name : names)
        QCOMPARE(filter.Matches(name.toUtf8()), shown.contains(name));
}

void TstPackageListing::listKeepsIndexesAcrossRemoval()
{
    TPackageList list;
    list.Append(QStringList{"android", "com.a", "com.b", "com.android.c", "com.d"});
    QCOMPARE(list.IndexOf(QStringLiteral("com.b")), 2);
    list.RemoveAt(list.IndexOf(QStringLiteral("com.b")));
    QCOMPARE(list.IndexOf(QStringLiteral("com.b")), -1);
    QCOMPARE(list.Count(), 4);
    // The system flag moved along with its name.
    QCOMPARE(list.Filter(TPackageFilter(QString(), true)), (QList<qsizetype>{1, 3}));
    QCOMPARE(list.Name(3), QStringLiteral("com.d"));
}

// The valid rows use only ASCII letters, digits, underscores and dots; each invalid row is empty
// or holds a character outside that set.
void TstPackageListing::packageNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "com.example.app" << true;
    QTest::newRow("underscore, digits, capitals") << "Com.my_app2.V9" << true;
    QTest::newRow("one letter") << "a" << true;
    QTest::newRow("option -k") << "-k" << false;
    QTest::newRow("option --user") << "--user" << false;
    QTest::newRow("leading dash") << "-com.example" << false;
    QTest::newRow("dash inside") << "com.ex-ample" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "com.example app" << false;
    QTest::newRow("shell separator") << "com.a;reboot" << false;
    QTest::newRow("quote") << "com.a'b" << false;
    QTest::newRow("control") << "com.a\x1b" << false;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("com.앱") << false;
    QTest::newRow("full-width dash") << QString::fromUtf8("－k") << false;
}

void TstPackageListing::packageNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(IsValidPackageName(name), valid);
}

// A success line is the word success on its own, in any ASCII letter case, with surrounding blanks
// and trailing CRs ignored.
void TstPackageListing::successLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("success");
    QTest::newRow("Success") << "Success" << true;
    QTest::newRow("CR CR") << "Success\r\r" << true;
    QTest::newRow("lower case") << "success\r" << true;
    QTest::newRow("upper case, blanks") << "  SUCCESS \t" << true;
    QTest::newRow("more after it") << "Success!" << false;
    QTest::newRow("longer word") << "Successful" << false;
    QTest::newRow("failure") << "Failure [DELETE_FAILED_INTERNAL_ERROR]" << false;
    QTest::newRow("inside a line") << "adb: Success" << false;
    // Unicode case folding maps U+017F to s, so this row requires that only ASCII letters fold.
    QTest::newRow("long s is no ASCII s") << QString::fromUtf8("\u017Fuccess") << false;
    QTest::newRow("empty") << "" << false;
}

void TstPackageListing::successLines()
{
    QFETCH(QString, line);
    QFETCH(bool, success);
    QCOMPARE(IsSuccessLine(line), success);
}

// FailureReason gives the text from "Failure" onward when a line has it, otherwise the last line
// that is not blank, and an empty string for no lines.
void TstPackageListing::failureReason_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("reason");
    QTest::newRow("failure after the client's words")
        << QStringList{"Performing Streamed Install",
                       "adb: failed to install /tmp/x.apk: Failure [INSTALL_FAILED_INVALID_APK]"}
        << "Failure [INSTALL_FAILED_INVALID_APK]";
    QTest::newRow("failure line, CR CR") << QStringList{"Failure [INSTALL_FAILED_OLDER_SDK]\r\r", ""}
                                         << "Failure [INSTALL_FAILED_OLDER_SDK]";
    QTest::newRow("last line that says something")
        << QStringList{"Performing Streamed Install", "adb: device offline", "  "} << "adb: device offline";
    QTest::newRow("no output") << QStringList() << "";
}

void TstPackageListing::failureReason()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, reason);
    QCOMPARE(FailureReason(lines), reason);
}

// DisplayLines splits at lone CRs, drops trailing CRs and blank lines, and keeps leading
// whitespace such as a tab.
void TstPackageListing::displayLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("CR CR LF") << "Success\r\r" << QStringList{"Success"};
    QTest::newRow("lone CRs") << "[ 10%]\r[100%]\r" << QStringList{"[ 10%]", "[100%]"};
    QTest::newRow("tab kept") << "\tpkg: /data/local/tmp/x.apk\r" << QStringList{"\tpkg: /data/local/tmp/x.apk"};
    QTest::newRow("blank") << "\r" << QStringList();
}

void TstPackageListing::displayLines()
{
    QFETCH(QString, line);
    QFETCH(QStringList, shown);
    QCOMPARE(DisplayLines(line), shown);
}

// Each row gives the fake bridge's script, the bridge path, the time limit for RunPackageListing,
// and what the listing must report.
void TstPackageListing::runListing_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("adbPath");
    QTest::addColumn<int>("timeLimit");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("error");

    const QString fake = TFakeBridge::AdbPath();
    QTest::newRow("line ends mixed")
        << QByteArray("out package:com.a\\r\\npackage:android\\r\\r\\npackage:com.b\\npackage:com.c\n") << fake << 30
        << true << false << QStringList{"com.a", "android", "com.b", "com.c"} << QString();
    // With a time limit of 1 the run stops at the hang: started and timedOut are both set, and the
    // two names read before it are kept.
    QTest::newRow("names so far at the time limit")
        << QByteArray("out package:com.a\\r\\npackage:com.b\\r\\n\nhang\n") << fake << 1 << true << true
        << QStringList{"com.a", "com.b"} << QString();
    QTest::newRow("bridge cannot start") << QByteArray("out package:com.a\\r\\n\n") << "/nonexistent/folder/" << 30
                                         << false << false << QStringList() << QString();
    // Output larger than the capture buffer gives no names at all, and the runner's error text in
    // their place.
    QTest::newRow("1 MiB of output") << QByteArray("out package:com.a\\r\\n\nbig 1048576 x\n") << fake << 30 << true
                                     << false << QStringList() << "DSiExecuteAndCapture: Buffer full!";
}

void TstPackageListing::runListing()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, adbPath);
    QFETCH(int, timeLimit);
    QFETCH(bool, started);
    QFETCH(bool, timedOut);
    QFETCH(QStringList, names);
    QFETCH(QString, error);

    // The scenario is keyed by the command the listing runs; logging is switched on only around
    // the call, so the log holds this row's arguments alone.
    QVERIFY(m_bridge.SetScenario("[pm list packages]\n" + script));
    m_bridge.ClearArgLog();
    m_bridge.LogArguments();
    const TPackageListing listing = RunPackageListing(adbPath, QStringLiteral("emulator-5554"), timeLimit);
    TFakeBridge::StopLoggingArguments();
    QCOMPARE(listing.started, started);
    QCOMPARE(listing.timedOut, timedOut);
    QCOMPARE(listing.names, names);
    QCOMPARE(listing.error, error);
    // Only a started run reaches the fake bridge, which logs its arguments as one array: the
    // serial after -s, then the shell command.
    if (started)
        QCOMPARE(m_bridge.ArgLogLines(),
                 QList<QByteArray>{R"(["-s","emulator-5554","shell","pm","list","packages"])"});
}

QTEST_GUILESS_MAIN(TstPackageListing)
#include "tst_packagelisting.moc"
