// Going on after a reconnect: the time to resume from, the replay that is
// skipped, and the separator record.

#include "logcat/capturerestart.h"
#include "logcat/captureresume.h"
#include "logcat/recordstore.h"

#include <QTest>

namespace {

// Builds a batch from a list of lines, in order.
TLogLines LinesOf(const QList<QByteArray>& list)
{
    TLogLines lines;
    for (const QByteArray& line : list)
        lines.Append(line);
    return lines;
}

// Copies the lines of a batch back into a list for comparing.
QList<QByteArray> ListOf(const TLogLines& lines)
{
    QList<QByteArray> list;
    for (qsizetype i = 0; i < lines.Count(); ++i)
        list << lines.Line(i).toByteArray();
    return list;
}

} // namespace

class TestCaptureResume : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replaySkipped_data();
    void replaySkipped();
    void lastTimeFollowsBatches();
    void separatorLine();
    void restartPausesGrowAndGiveUp();
    void endReason_data();
    void endReason();
};

// Each row gives the records stored before the reconnect, the lines the device replays afterwards,
// and the lines the filter must keep.
void TestCaptureResume::replaySkipped_data()
{
    QTest::addColumn<QList<QByteArray>>("stored");
    QTest::addColumn<QList<QByteArray>>("replay");
    QTest::addColumn<QList<QByteArray>>("kept");

    const QByteArray a = "01-02 10:00:00.000 I/A( 1): a";
    const QByteArray b = "01-02 10:00:01.000 I/B( 2): b";
    const QByteArray c = "01-02 10:00:01.000 I/C( 3): c";
    const QByteArray d = "01-02 10:00:01.000 I/D( 4): d";
    const QByteArray e = "01-02 10:00:02.000 I/E( 5): e";
    const QByteArray begin = "--------- beginning of main";

    // Stored records b and c share the last time stamp, so their replayed copies and the leading
    // "beginning of" line are dropped, and d and e are kept.
    QTest::newRow("the records of the last time are replayed")
        << QList<QByteArray>{a, b, c} << QList<QByteArray>{begin, b, c, d, e} << QList<QByteArray>{d, e};
    QTest::newRow("a record of that time not stored yet is new")
        << QList<QByteArray>{a, b} << QList<QByteArray>{b, c, e} << QList<QByteArray>{c, e};
    // Each stored record of the last time cancels one replayed copy, so two stored b records
    // absorb two of the three replayed ones and the third is kept.
    QTest::newRow("two equal records stored, one replayed twice, a third is new")
        << QList<QByteArray>{a, b, b} << QList<QByteArray>{b, b, b, e} << QList<QByteArray>{b, e};
    QTest::newRow("older records are dropped")
        << QList<QByteArray>{a, b} << QList<QByteArray>{a, b, e} << QList<QByteArray>{e};
    QTest::newRow("the same text from another pid is new")
        << QList<QByteArray>{a, b} << QList<QByteArray>{"01-02 10:00:01.000 I/B( 9): b", e}
        << QList<QByteArray>{"01-02 10:00:01.000 I/B( 9): b", e};
    QTest::newRow("a TAB is compared as stored")
        << QList<QByteArray>{a, "01-02 10:00:01.000 I/B( 2): x\ty"}
        << QList<QByteArray>{"01-02 10:00:01.000 I/B( 2): x\ty", e} << QList<QByteArray>{e};
    // A line that has no time ends the replay, so that line and every line after it, even b, are
    // kept.
    QTest::newRow("a line without a time ends the replay")
        << QList<QByteArray>{a, b} << QList<QByteArray>{"error: device offline", b}
        << QList<QByteArray>{"error: device offline", b};
    QTest::newRow("once new lines came, equal ones are new too")
        << QList<QByteArray>{a, b} << QList<QByteArray>{e, b} << QList<QByteArray>{e, b};
    // With nothing stored there is nothing to match, so even the "beginning of" line is kept.
    QTest::newRow("nothing stored: nothing skipped")
        << QList<QByteArray>{} << QList<QByteArray>{begin, a} << QList<QByteArray>{begin, a};
}

void TestCaptureResume::replaySkipped()
{
    QFETCH(QList<QByteArray>, stored);
    QFETCH(QList<QByteArray>, replay);
    QFETCH(QList<QByteArray>, kept);

    TRecordStore store;
    store.CreateFieldList();
    TCaptureResume resume;
    store.AppendLines(LinesOf(stored));
    // The filter learns the last stored time and its records from the store before Resumed starts
    // the replay; both times given to Resumed are the same here, since only the filtering is
    // checked.
    resume.NoteStored(store);
    const QDateTime now = QDateTime::currentDateTime();
    resume.Resumed(now, now);

    // Line by line: a replay may come in any number of batches.
    QList<QByteArray> out;
    for (const QByteArray& line : replay) {
        TLogLines fresh;
        // Each line goes in as its own batch, so the filter's matching must carry over from one
        // batch to the next.
        resume.Filter(LinesOf({line}), fresh);
        out << ListOf(fresh);
    }
    QCOMPARE(out, kept);
    // Wherever lines were kept, the replay must have ended by the last line.
    QVERIFY(!resume.Replaying() || kept.isEmpty());
}

void TestCaptureResume::lastTimeFollowsBatches()
{
    TRecordStore store;
    store.CreateFieldList();
    TCaptureResume resume;
    // Before any record has been noted, the last time is empty.
    QCOMPARE(resume.LastTime(), QString());

    // The records of one time stamp over two batches, and a store emptied
    // between them (the command line's capture prints and empties it).
    store.AppendLogLine("01-02 10:00:01.000 I/B( 2): b");
    resume.NoteStored(store);
    // The store is emptied between the two notes, yet the record b noted first must still be
    // remembered, as the filter below drops both b and c.
    store.RemoveAll();
    store.AppendLogLine("01-02 10:00:01.000 I/C( 3): c");
    store.AppendLogLine("--------- beginning of system");
    // The separator line and the line without a time leave the last time at c's time stamp.
    store.AppendLogLine("garbage that has no time");
    resume.NoteStored(store);
    QCOMPARE(resume.LastTime(), QStringLiteral("01-02 10:00:01.000"));
    const QDateTime now = QDateTime::currentDateTime();
    resume.Resumed(now, now);
    TLogLines fresh;
    resume.Filter(LinesOf({"01-02 10:00:01.000 I/B( 2): b", "01-02 10:00:01.000 I/C( 3): c",
                           "01-02 10:00:01.500 I/N( 3): new"}),
                  fresh);
    QCOMPARE(ListOf(fresh), QList<QByteArray>{"01-02 10:00:01.500 I/N( 3): new"});

    // A later time replaces the records kept.
    store.AppendLogLine("01-02 10:00:03.000 I/Z( 1): z");
    // A record with a later time makes its own time the last one, replacing the records kept for
    // the earlier time.
    resume.NoteStored(store);
    QCOMPARE(resume.LastTime(), QStringLiteral("01-02 10:00:03.000"));
    // Reset forgets both the last time and its records.
    resume.Reset();
    QCOMPARE(resume.LastTime(), QString());
}

void TestCaptureResume::separatorLine()
{
    const QDateTime lost(QDate(2026, 1, 2), QTime(9, 5, 7));
    const QDateTime back(QDate(2026, 1, 2), QTime(9, 6, 30));
    // Only the clock times appear in the separator, as hh:mm:ss; the date is not printed.
    const QByteArray line = TCaptureResume::SeparatorLine(lost, back);
    QCOMPARE(QString::fromUtf8(line), QStringLiteral("--------- 연결 끊김 09:05:07, 다시 연결 09:06:30"));
    // It becomes one separator record, kept as printed.
    TRecordStore store;
    store.CreateFieldList();
    QVERIFY(store.AppendLogLine(line));
    QCOMPARE(store.Field(TRecordIndex{0}, LogField::Text), QString::fromUtf8(line));
    // The separator is stored whole as its text, with no time of its own.
    QCOMPARE(store.Field(TRecordIndex{0}, LogField::Time), QString());
}

// Starts that bring nothing new: pauses of 1, 2, 4, 8, 16 s, and the fifth
// such start in a row ends the capture. One with a new record starts over.
void TestCaptureResume::restartPausesGrowAndGiveUp()
{
    TCaptureRestart restart;
    restart.Started();
    restart.RecordsArrived(); // the first capture brought the log
    // Ended returns true while the capture should start logcat again; after a start that brought
    // records, the pause is 1000 ms.
    QVERIFY(restart.Ended());
    QList<int> pauses{restart.PauseMs()};
    for (int start = 1; start <= 4; ++start) {
        restart.Started();
        QVERIFY(restart.Ended());
        pauses << restart.PauseMs();
    }
    // Each start in a row that brings nothing doubles the pause: 1000, 2000, 4000, 8000, 16000 ms.
    QCOMPARE(pauses, (QList<int>{1000, 2000, 4000, 8000, 16000}));

    // A start with a new record resets pause and count.
    restart.Started();
    restart.RecordsArrived();
    QVERIFY(restart.Ended());
    QCOMPARE(restart.PauseMs(), 1000);
    QCOMPARE(restart.FruitlessStarts(), 0);
    // MaxFruitlessStarts - 1 fruitless starts still go on; the next one makes Ended return false.
    for (int start = 1; start < TCaptureRestart::MaxFruitlessStarts; ++start) {
        restart.Started();
        QVERIFY(restart.Ended());
    }
    restart.Started();
    QVERIFY(!restart.Ended());

    // Only log records count as new: adb's own messages do not.
    TLogLines lines;
    lines.Append(QByteArray("error: closed"));
    lines.Append(QByteArray("--------- beginning of main"));
    // adb's error line and the "beginning of" separator are not log records, so they do not count
    // as new.
    QVERIFY(!TCaptureRestart::HoldsLogRecord(lines));
    lines.Append(QByteArray("01-02 10:00:00.000 I/Tag( 12): text"));
    QVERIFY(TCaptureRestart::HoldsLogRecord(lines));
}

void TestCaptureResume::endReason_data()
{
    QTest::addColumn<QByteArray>("lastLine");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");
    // A last line from adb starting "error:" is the reason itself; otherwise the reason falls back
    // to "adb logcat exit" and the exit code, or to just "adb logcat" when the exit code is -1.
    QTest::newRow("adb's error") << QByteArray("error: device offline") << 1 << "error: device offline";
    QTest::newRow("a record is no reason")
        << QByteArray("01-02 10:00:00.000 I/Tag( 12): text") << 0 << "adb logcat exit 0";
    QTest::newRow("nothing printed") << QByteArray() << 255 << "adb logcat exit 255";
    QTest::newRow("killed, nothing printed") << QByteArray() << -1 << "adb logcat";
}

void TestCaptureResume::endReason()
{
    QFETCH(QByteArray, lastLine);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    QCOMPARE(TCaptureRestart::EndReason(lastLine, exitCode), reason);
}

QTEST_GUILESS_MAIN(TestCaptureResume)
#include "tst_captureresume.moc"
