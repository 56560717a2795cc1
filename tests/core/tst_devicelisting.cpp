/*
 * Qt test cases pin down how raw bridge output becomes device serials and entries, and how
 * long-running and one-shot bridge children are driven. Byte output is first cut into lines by
 * SplitOutputLines, then ParseDeviceListing or ReadDeviceLine pick devices out of those lines.
 * TTrackDevicesReader decodes the length-framed stream of track-devices, and TDeviceTracker
 * restarts that stream with growing pauses. RunDeviceListing runs a single listing under a size
 * and time limit. The bridge-backed cases share one TFakeBridge: each one loads a script through
 * UseScenario before starting the code under test.
 */
#include "adb/commandrunner.h"
#include "adb/devicelisting.h"
#include "adb/devicetracker.h"
#include "base/linecutter.h"
#include "fakeadbfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>

class TestDeviceListing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitLines_data();
    void splitLines();
    void parse_data();
    void parse();
    void rawOutputEndToEnd();
    void longForm_data();
    void longForm();
    void trackFrames_data();
    void trackFrames();
    void trackFramesAnySlicing();
    void trackerHandsOverListings();
    void trackerRestartsWithGrowingPause_data();
    void trackerRestartsWithGrowingPause();
    void trackerNudgeRevivesAtOnce();
    void runListing_data();
    void runListing();
    void runListingWithoutBridge();
    void runListingPastTimeLimit();

private:
    void UseScenario(const QByteArray& script);

    // Shared by every test that runs a bridge; its scenario file is replaced by each UseScenario
    // call, so a scenario lasts only until the next call.
    TFakeBridge m_bridge;
};

// A failing check here marks the test failed but returns only from this helper, so the caller
// keeps running.
void TestDeviceListing::UseScenario(const QByteArray& script)
{
    QVERIFY(m_bridge.IsValid());
    QVERIFY2(TFakeBridge::Present(), TFakeBridge::Missing);
    // Copied because replace edits in place and script is const; every PIDFILE word becomes the
    // path the fake writes its process id to.
    QByteArray text = script;
    QVERIFY(m_bridge.SetScenario(text.replace("PIDFILE", QFile::encodeName(m_bridge.PidPath()))));
}

void TestDeviceListing::splitLines_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\nc") << QStringList{"a", "b", "c"};
    QTest::newRow("lf") << QByteArray("x\ny\n") << QStringList{"x", "y"};
    // A CR that is not followed by LF still ends a line, so "p\rq" yields two lines.
    QTest::newRow("lone cr ends a line") << QByteArray("p\rq") << QStringList{"p", "q"};
    // CR CR LF is a lone CR followed by a CRLF, which gives one empty line between p and q; the
    // final CRLF adds no trailing empty line.
    QTest::newRow("cr cr lf") << QByteArray("p\r\r\nq\r\n") << QStringList{"p", "", "q"};
    QTest::newRow("blank lines kept") << QByteArray("\n\r\n") << QStringList{"", ""};
    // The length 6 is given explicitly because the literal holds a NUL; text after the NUL is
    // dropped.
    QTest::newRow("stops at nul") << QByteArray("a\nb\0c\n", 6) << QStringList{"a", "b"};
    QTest::newRow("utf8") << QByteArray("\xEA\xB0\x80\r\n") << QStringList{QString::fromUtf8("\xEA\xB0\x80")};
}

void TestDeviceListing::splitLines()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitOutputLines(output), lines);
}

void TestDeviceListing::parse_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("serials");

    const QString header = QStringLiteral("List of devices attached");
    QTest::newRow("two devices, any state")
        << QStringList{header, "emulator-5554\tdevice", "R58M12345\toffline", ""}
        << QStringList{"emulator-5554", "R58M12345"};
    QTest::newRow("header only") << QStringList{header, ""} << QStringList{};
    QTest::newRow("no lines") << QStringList{} << QStringList{};
    // Lines starting with '*' are server notices and are skipped even when they come before the
    // header.
    QTest::newRow("server notices") << QStringList{"* daemon not running; starting now at tcp:5037",
                                                   "* daemon started successfully", header,
                                                   "emulator-5554\tdevice"}
                                    << QStringList{"emulator-5554"};
    // Notices are still recognised after leading blanks or tabs.
    QTest::newRow("indented notice") << QStringList{"  * daemon started", "\t* x"} << QStringList{};
    // Only a line that is exactly the header is treated as the header; this one is neither header
    // nor device.
    QTest::newRow("header inside other text")
        << QStringList{"adb: List of devices attached:"} << QStringList{};
    QTest::newRow("bridge messages are no devices")
        << QStringList{"error: protocol fault", "adb: unknown command"} << QStringList{};
    // Blanks and low control characters are trimmed from the serial but 0x7f is not, so the last
    // line keeps it; the middle line trims to an empty serial and is dropped.
    QTest::newRow("serial trimmed, control characters too")
        << QStringList{" \x01 emulator-5554 \tdevice\r", "\x1f\t\x7f", "\x7f\toffline"}
        << QStringList{"emulator-5554", "\x7f"};
    // What a listing holds when the server fails to start: stderr is merged in.
    QTest::newRow("a failed server start lists no device")
        << QStringList{"* daemon not running; starting now at tcp:5037",
                       "ADB server didn't ACK",
                       "Full server startup log: /tmp/adb.0.log",
                       "Server had pid: 4711",
                       "--- adb starting (pid 4711) ---",
                       "12-13 14:02:11.120  4711  4711 I adb     : main.cpp:63 Android Debug Bridge version "
                       "1.0.41",
                       "* failed to start daemon",
                       "error: cannot connect to daemon"}
        << QStringList{};
    // Lines left with nothing after trimming give no device.
    QTest::newRow("only control characters") << QStringList{"\x1f\t\x02", "\x00"} << QStringList{};
    // When a tab is present, only the text before the first tab is the serial, so the inner blank
    // stays.
    QTest::newRow("first tab splits") << QStringList{"a b\tdevice\tusb:1-1"} << QStringList{"a b"};
    // Both the short tab form and the long blank-padded form are accepted in the same listing.
    QTest::newRow("unauthorized and long form")
        << QStringList{"0123456789ABCDEF\tunauthorized", "192.168.0.7:5555      device product:x model:y"}
        << QStringList{"0123456789ABCDEF", "192.168.0.7:5555"};
    // Only ASCII blanks are trimmed; a non-breaking space stays part of the serial.
    QTest::newRow("non-breaking space is not trimmed")
        << QStringList{QString::fromUtf8("\xC2\xA0") + "x\tdevice"}
        << QStringList{QString::fromUtf8("\xC2\xA0x")};
    // No de-duplication happens: the same serial in two states appears twice.
    QTest::newRow("duplicates kept") << QStringList{"s\tdevice", "s\toffline"} << QStringList{"s", "s"};
}

void TestDeviceListing::parse()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, serials);
    QCOMPARE(ParseDeviceListing(lines), serials);
}

void TestDeviceListing::rawOutputEndToEnd()
{
    const QByteArray out = "* daemon not running; starting now at tcp:5037\r\n"
                           "* daemon started successfully\r\n"
                           "List of devices attached\n"
                           "emulator-5554\tdevice\r\r\n"
                           "emulator-5556\toffline\r\n"
                           "\r\n";
    // Runs the splitter and the parser in sequence on mixed CRLF, LF and CR CR LF output, as one
    // bridge run would produce it.
    QCOMPARE(ParseDeviceListing(SplitOutputLines(out)), (QStringList{"emulator-5554", "emulator-5556"}));
}

void TestDeviceListing::longForm_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isDevice");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("ready");

    // Long form: the serial is padded with blanks before the state, and the model is read from the
    // model: word.
    QTest::newRow("emulator, padded to 22 columns")
        << "emulator-5554          device product:sdk_gphone model:Pixel_7 device:emu64 transport_id:1"
        << true << "emulator-5554"
        << "device"
        << "Pixel_7" << true;
    QTest::newRow("usb device")
        << "R58M12345ABC           device usb:1-1 product:a52 model:SM_A525F device:a52q" << true
        << "R58M12345ABC"
        << "device"
        << "SM_A525F" << true;
    QTest::newRow("unauthorized has no model")
        << "R58M12345ABC           unauthorized usb:1-1 transport_id:4" << true << "R58M12345ABC"
        << "unauthorized"
        << "" << false;
    QTest::newRow("offline has no model")
        << "emulator-5556          offline transport_id:3" << true << "emulator-5556"
        << "offline"
        << "" << false;
    QTest::newRow("serial longer than the padding")
        << "adb-R58M12345-abcdef._adb-tls-connect._tcp. device product:x model:Galaxy transport_id:9" << true
        << "adb-R58M12345-abcdef._adb-tls-connect._tcp."
        << "device"
        << "Galaxy" << true;
    // A state may contain blanks; the whole text up to the usb: word, brackets included, becomes
    // the state.
    QTest::newRow("state with blanks")
        << "0123456789ABCDEF       no permissions (user in plugdev group; are your udev rules wrong?); see "
           "[http://developer.android.com/tools/device.html] usb:1-1 transport_id:2"
        << true << "0123456789ABCDEF"
        << "no permissions (user in plugdev group; are your udev rules wrong?); see "
           "[http://developer.android.com/tools/device.html]"
        << "" << false;
    QTest::newRow("connect device with port")
        << "127.0.0.1:6520         device product:fake model:Fake device:fake" << true << "127.0.0.1:6520"
        << "device"
        << "Fake" << true;
    QTest::newRow("short form") << "emulator-5554\tdevice" << true << "emulator-5554"
                                << "device"
                                << "" << true;
    // A line with no state word is rejected; when ReadDeviceLine returns false, the fields are not
    // checked.
    QTest::newRow("serial without state") << "lonely" << false << ""
                                          << ""
                                          << "" << false;
    // Text whose second word is not a state a device can be in is no device, so bridge messages
    // are rejected.
    QTest::newRow("unknown state word") << "ADB server didn't ACK" << false << ""
                                        << ""
                                        << "" << false;
    QTest::newRow("bootloader") << "0123456789ABCDEF       bootloader usb:1-1" << true << "0123456789ABCDEF"
                                << "bootloader"
                                << "" << false;
    // A trailing CR is not kept in the last word, so the model reads "M".
    QTest::newRow("CR left by the runner")
        << "emulator-5554          device model:M\r" << true << "emulator-5554"
        << "device"
        << "M" << true;
    QTest::newRow("header") << "List of devices attached" << false << ""
                            << ""
                            << "" << false;
    QTest::newRow("notice") << "* daemon started successfully" << false << ""
                            << ""
                            << "" << false;
    QTest::newRow("error message") << "error: cannot connect to daemon" << false << ""
                                   << ""
                                   << "" << false;
}

void TestDeviceListing::longForm()
{
    QFETCH(QString, line);
    QFETCH(bool, isDevice);
    TDeviceEntry entry;
    // The return value says whether the line is a device; the entry is compared only when it is
    // one.
    QCOMPARE(ReadDeviceLine(line, entry), isDevice);
    if (!isDevice)
        return;
    QTEST(entry.serial, "serial");
    QTEST(entry.state, "state");
    QTEST(entry.model, "model");
    // According to these rows, Ready is true only for the state "device".
    QTEST(entry.Ready(), "ready");
}

namespace {

// Prefixes a payload with its length as four zero-padded lowercase hex digits; the 84-byte Pixel
// line becomes "0054" followed by the line.
QByteArray Frame(const QByteArray& payload)
{
    return QByteArray::number(payload.size(), 16).rightJustified(4, '0') + payload;
}

// Each listing as "serial/state/model" words, to compare at a glance.
QStringList Shown(const QList<TDeviceEntries>& listings)
{
    QStringList shown;
    for (const TDeviceEntries& listing : listings) {
        QStringList devices;
        for (const TDeviceEntry& e : listing)
            devices << e.serial + "/" + e.state + "/" + e.model;
        shown << devices.join(' ');
    }
    return shown;
}

// Payloads reused by the frame tests; each ends in LF, as the stream's listings do.
const QByteArray Pixel =
    "emulator-5554          device product:fake model:Pixel_7 device:fake transport_id:1\n";
const QByteArray Offline = "emulator-5556          offline transport_id:3\n";

} // namespace

void TestDeviceListing::trackFrames_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("listings");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<qsizetype>("pending");

    QTest::newRow("one device") << Frame(Pixel) << QStringList{"emulator-5554/device/Pixel_7"} << false
                                << qsizetype(0);
    // An empty frame is a listing with no devices, which Shown renders as one empty string.
    QTest::newRow("no device is 0000") << QByteArray("0000") << QStringList{""} << false << qsizetype(0);
    QTest::newRow("a change after another")
        << Frame(Pixel) + Frame(Pixel + Offline) + QByteArray("0000")
        << QStringList{"emulator-5554/device/Pixel_7", "emulator-5554/device/Pixel_7 emulator-5556/offline/",
                       ""}
        << false << qsizetype(0);
    // "000A" is 10 bytes (s1, tab, device, LF); upper-case hex digits are accepted too.
    QTest::newRow("upper-case hex") << QByteArray("000A") + "s1\tdevice\n"
                                    << QStringList{"s1/device/"} << false << qsizetype(0);
    // Only 30 bytes of an 88-byte frame: nothing is handed out and all 30 wait in Pending for more
    // input.
    QTest::newRow("incomplete frame waits")
        << Frame(Pixel).left(30) << QStringList{} << false << qsizetype(30);
    QTest::newRow("incomplete header waits") << QByteArray("00") << QStringList{} << false << qsizetype(2);
    // The first four bytes are not hex, so the reader marks itself broken and keeps nothing
    // pending.
    QTest::newRow("text that is no frame breaks the stream")
        << QByteArray("List of devices attached\n") << QStringList{} << true << qsizetype(0);
    // Listings decoded before the bad header are still handed out; "zz00" then breaks the stream.
    QTest::newRow("frames before the damage count")
        << Frame(Pixel) + "zz00" << QStringList{"emulator-5554/device/Pixel_7"} << true << qsizetype(0);
    // A payload that holds only empty lines still counts as one listing with no devices.
    QTest::newRow("length past the payload's lines")
        << Frame(QByteArray("\n\n")) << QStringList{""} << false << qsizetype(0);
}

void TestDeviceListing::trackFrames()
{
    QFETCH(QByteArray, stream);
    TTrackDevicesReader reader;
    reader.Feed(stream);
    QTEST(Shown(reader.Take()), "listings");
    QTEST(reader.Broken(), "broken");
    QTEST(reader.Pending(), "pending");
    // Take drains what it returns, so a second call finds nothing.
    QVERIFY(reader.Take().isEmpty());
}

void TestDeviceListing::trackFramesAnySlicing()
{
    const QByteArray stream = Frame(Pixel) + QByteArray("0000") + Frame(Offline + Pixel);
    const QStringList expected{"emulator-5554/device/Pixel_7", "",
                               "emulator-5556/offline/ emulator-5554/device/Pixel_7"};
    // Tries every chunk size from one byte up to the whole stream, so headers and payloads get
    // split at every offset.
    for (qsizetype step = 1; step <= stream.size(); ++step) {
        TTrackDevicesReader reader;
        QList<TDeviceEntries> listings;
        for (qsizetype at = 0; at < stream.size(); at += step) {
            // The last slice is shortened to the bytes that remain.
            reader.Feed(QByteArrayView(stream).sliced(at, qMin(step, stream.size() - at)));
            listings += reader.Take();
        }
        QCOMPARE(Shown(listings), expected);
        // Once every byte is fed, no partial frame may be left over.
        QCOMPARE(reader.Pending(), 0);
    }
}

// The stream's frames come over as listings, the newest of a burst last; a
// child that keeps running keeps the stream alive.
void TestDeviceListing::trackerHandsOverListings()
{
    // The escaped \\n reaches the fake as LF, so the 0054 header matches the 84-byte payload; hang
    // keeps the child alive after the empty frame.
    UseScenario(
        "[track-devices]\n"
        "out 0054emulator-5554          device product:fake model:Pixel_7 device:fake transport_id:1\\n\n"
        "sleep 200\nout 0000\nhang\n");
    // The tracker asks this callable for the bridge location each time it starts.
    TDeviceTracker tracker([] { return TFakeBridge::AdbPath(); });
    QSignalSpy changed(&tracker, &TDeviceTracker::ListingChanged);
    tracker.Start();
    // The first emission carries the Pixel listing and the second the empty one sent 200 ms later.
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 10000);
    const auto first = changed.at(0).at(0).value<TDeviceEntries>();
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().model, QStringLiteral("Pixel_7"));
    QVERIFY(changed.at(1).at(0).value<TDeviceEntries>().isEmpty());
    QVERIFY(tracker.IsStreaming());
    // One start only: a child that is still alive is never restarted.
    QCOMPARE(tracker.Starts(), 1);
    tracker.Stop();
    QVERIFY(!tracker.IsStreaming());
}

void TestDeviceListing::trackerRestartsWithGrowingPause_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("reason");

    // Stderr text from a child that exits becomes the reason given with StreamEnded.
    QTest::newRow("the server went away")
        << QByteArray("[track-devices]\nerr error: protocol fault (couldn't read status)\\n\nexit 1\n")
        << QStringLiteral("error: protocol fault (couldn't read status)");
    // Unframed output ends the stream even though the child keeps running.
    QTest::newRow("output that is no frame")
        << QByteArray("[track-devices]\nout List of devices attached\\n\nhang\n")
        << QStringLiteral("track-devices: unreadable output");
    // No script and a folder that does not exist, so every start fails; no reason is compared for
    // this row.
    QTest::newRow("adb missing") << QByteArray() << QString();
}

// Every end without a listing doubles the pause (1, 2, 4 s ...); a listing
// that arrives starts it at 1 s again.
void TestDeviceListing::trackerRestartsWithGrowingPause()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, reason);
    UseScenario(script);
    // The trailing separator makes the value look like a folder inside a directory that is
    // missing.
    const QString folder = script.isEmpty()
                               ? m_bridge.FilePath(QStringLiteral("no-such-folder")) + QDir::separator()
                               : TFakeBridge::AdbPath();
    TDeviceTracker tracker([folder] { return folder; });
    // Shrinks real pauses to 2% so that three restarts fit in the timeout; NextPauseMs is still
    // reported unscaled.
    tracker.SetPauseScale(0.02);
    QSignalSpy ended(&tracker, &TDeviceTracker::StreamEnded);
    tracker.Start();
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() >= 3, 20000);
    if (!reason.isEmpty())
        QCOMPARE(ended.first().at(0).toString(), reason);
    tracker.Stop();
    QVERIFY(tracker.Starts() >= 3);
    // After n ends with no listing the pause is FirstPauseMs shifted left n times, capped at
    // LongestPauseMs; after 3 ends it is eight times the first pause.
    QCOMPARE(tracker.NextPauseMs(),
             qMin(TDeviceTracker::FirstPauseMs << ended.size(), TDeviceTracker::LongestPauseMs));
    const int starts = tracker.Starts();
    // Stop must also cancel the restart that was waiting, so no start happens during this wait.
    QTest::qWait(200);
    QCOMPARE(tracker.Starts(), starts);

    // A stream that lists something starts the pauses afresh.
    UseScenario("[track-devices]\nout 0000\nexit 1\n");
    TDeviceTracker listing([] { return TFakeBridge::AdbPath(); });
    listing.SetPauseScale(0.02);
    QSignalSpy listingEnded(&listing, &TDeviceTracker::StreamEnded);
    listing.Start();
    QTRY_VERIFY_WITH_TIMEOUT(listingEnded.size() >= 3, 20000);
    listing.Stop();
    // Each run lists before it ends: the listing resets the pause to FirstPauseMs and the end
    // doubles it once, so it stays at twice the first however many ends occur.
    QCOMPARE(listing.NextPauseMs(), 2 * TDeviceTracker::FirstPauseMs);
}

void TestDeviceListing::trackerNudgeRevivesAtOnce()
{
    UseScenario("[track-devices]\nexit 1\n");
    TDeviceTracker tracker([] { return TFakeBridge::AdbPath(); });
    QSignalSpy ended(&tracker, &TDeviceTracker::StreamEnded);
    tracker.Start();
    // The pause is unscaled here, so the next start is still waiting when Nudge is called.
    QVERIFY(ended.wait(10000));
    // Waiting 1 s for its next start; a USB notice does not wait.
    QCOMPARE(tracker.Starts(), 1);
    UseScenario("[track-devices]\nout 0000\nhang\n");
    QSignalSpy changed(&tracker, &TDeviceTracker::ListingChanged);
    // Nudge starts the stream synchronously, since Starts is checked right after the call without
    // waiting.
    tracker.Nudge();
    QCOMPARE(tracker.Starts(), 2);
    QVERIFY(changed.wait(5000));
    // A living stream is left alone.
    tracker.Nudge();
    // Nudge while the stream is running leaves Starts unchanged.
    QCOMPARE(tracker.Starts(), 2);
}

void TestDeviceListing::runListing_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("error");

    QTest::newRow("notices, header, devices")
        << QByteArray(
               "out * daemon not running; starting now at tcp:5037\\n* daemon started successfully\\n\n"
               "out List of devices attached\\nemulator-5554\\tdevice\\nR58M12345\\toffline\\n\\n\n")
        << QStringList{"* daemon not running; starting now at tcp:5037",
                       "* daemon started successfully",
                       "List of devices attached",
                       "emulator-5554\tdevice",
                       "R58M12345\toffline",
                       ""}
        << QStringList{"emulator-5554", "R58M12345"} << QString();
    QTest::newRow("header only") << QByteArray("out List of devices attached\\r\\n\\r\\n\n")
                                 << QStringList{"List of devices attached", ""} << QStringList{} << QString();
    // A failing bridge still counts as runnable because it printed a line; its stderr becomes part
    // of lines, and error stays empty.
    QTest::newRow("error text on stderr")
        << QByteArray("err adb: error: failed to check server version\\n\nexit 1\n")
        << QStringList{"adb: error: failed to check server version"} << QStringList{} << QString();
    // A bridge that starts but prints nothing counts as unrunnable, the same as one that could not
    // be started.
    QTest::newRow("no output at all")
        << QByteArray("exit 0\n") << QStringList{} << QStringList{} << QString();
    // 1048577 bytes is one more than 1 MiB; lines are dropped and the capture's overflow text
    // becomes error.
    QTest::newRow("past 1 MiB") << QByteArray("out List of devices attached\\n\nbig 1048577 x\n")
                                << QStringList{} << QStringList{}
                                << QStringLiteral("DSiExecuteAndCapture: Buffer full!");
}

// The listing as the window and the command-line tool run it: `devices -l`
// are the only arguments, and what the bridge prints decides the outcome.
void TestDeviceListing::runListing()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, serials);
    QFETCH(QString, error);
    UseScenario(script);
    m_bridge.ClearArgLog();
    m_bridge.LogArguments();
    // Arguments are logged only while this single run takes place.
    const TDeviceListing listing = RunDeviceListing(TFakeBridge::Folder());
    TFakeBridge::StopLoggingArguments();

    QVERIFY(listing.started);
    QCOMPARE(listing.lines, lines);
    QCOMPARE(listing.serials, serials);
    QCOMPARE(listing.error, error);
    // Unrunnable means that neither lines nor an error came back, whether or not the child
    // started.
    QCOMPARE(listing.BridgeUnrunnable(), lines.isEmpty() && error.isEmpty());
    QFile log(m_bridge.ArgLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The fake writes its arguments as one JSON array per run, so exactly one run with two
    // arguments is expected.
    QCOMPARE(log.readAll(), QByteArray("[\"devices\",\"-l\"]\n"));
}

void TestDeviceListing::runListingWithoutBridge()
{
    // The folder does not exist, so nothing is started and the listing is unrunnable.
    const TDeviceListing listing = RunDeviceListing(m_bridge.FilePath(QStringLiteral("no-such-folder")));
    QVERIFY(!listing.started);
    QVERIFY(listing.lines.isEmpty());
    QVERIFY(listing.error.isEmpty());
    QVERIFY(listing.BridgeUnrunnable());
}

// A bridge that never ends (a server that hangs while starting): the lines
// printed before the limit are used; the bridge is left to run.
void TestDeviceListing::runListingPastTimeLimit()
{
    // The fake writes its process id to the path that replaces PIDFILE, prints a listing, and then
    // hangs.
    UseScenario("pidfile PIDFILE\nout * daemon not running\\r\\nList of devices attached\\r\\n"
                "emulator-5554\\tdevice\\r\\n\nhang\n");
    // Counts children left running that have not been reaped yet; the count before the run is the
    // baseline the test returns to.
    const int pendingBefore = PendingReapCount();
    QElapsedTimer timer;
    timer.start();
    // The second argument is the time limit; the elapsed check below confirms the call returns
    // well before the fake would ever exit.
    const TDeviceListing listing = RunDeviceListing(TFakeBridge::Folder(), 1);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(listing.serials, QStringList{"emulator-5554"});
    QVERIFY(listing.error.isEmpty());
    QVERIFY(!listing.BridgeUnrunnable());

    const pid_t pid = pid_t(TFakeBridge::ReadPid(m_bridge.PidPath()));
    QVERIFY(pid > 0);
    // Kills the child left running, so the pending reap it caused can complete.
    QCOMPARE(::kill(pid, SIGKILL), 0);
    // The count returns to its earlier value only after the killed child has been reaped.
    QTRY_COMPARE(PendingReapCount(), pendingBefore);
}

QTEST_GUILESS_MAIN(TestDeviceListing)
#include "tst_devicelisting.moc"
