/*
 * Checks that both sealed forms of TBlockCodec, the compact one from Seal and the quick one from
 * SealQuick, give back their data and refuse damaged blocks. roundTrip checks the form flag, the
 * raw size read from the header, and opening both into a new array and into a caller's buffer,
 * which must be refused when it is one byte short. damagedBlocksFail builds broken copies of one
 * sealed log block and checks that each open fails without writing past the room it was given.
 * Text and noise are generated from fixed rules and a fixed seed, so every run seals the same
 * bytes.
 */
#include "base/blockcodec.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstring>

class TstBlockCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void damagedBlocksFail_data();
    void damagedBlocksFail();
};

namespace {

// Appends log-like lines whose number steps by 7919 modulo 100003 until the text reaches size,
// then cuts it to exactly size, so the last line may be partial; a size of 0 gives an empty array.
QByteArray LogText(qsizetype size)
{
    QByteArray text;
    for (int n = 0; text.size() < size; ++n)
        text += "01-15 13:45:07.123 D/Tag( 1234): message " + QByteArray::number(n * 7919 % 100003) + '\n';
    text.truncate(size);
    return text;
}

// Both sealed forms: every case runs against each.
QByteArray SealAs(bool quick, QByteArrayView raw)
{
    return quick ? TBlockCodec::SealQuick(raw) : TBlockCodec::Seal(raw);
}

const char* FormName(bool quick)
{
    return quick ? "quick" : "compact";
}

QByteArray Noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed makes the noise, and so the sealed sizes, the same on every run.
    QRandomGenerator random(42);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

} // namespace

void TstBlockCodec::roundTrip_data()
{
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("compresses");
    for (const bool quick : {false, true}) {
        const auto row = [quick](const char* name) {
            // addRow returns a reference to the new row, and its address is handed back so each
            // caller can stream the remaining columns after quick; a row is named like "quick,
            // noise".
            return &(QTest::addRow("%s, %s", FormName(quick), name) << quick);
        };
        *row("empty") << QByteArray() << false;
        *row("one byte") << QByteArray("x") << false;
        *row("log text, a MiB") << LogText(qsizetype(1) << 20) << true;
        *row("noise") << Noise(100000) << false;
        *row("NUL bytes") << QByteArray(5000, '\0') << true;
    }
}

void TstBlockCodec::roundTrip()
{
    QFETCH(bool, quick);
    QFETCH(QByteArray, raw);
    QFETCH(bool, compresses);
    const QByteArray sealed = SealAs(quick, raw);
    QCOMPARE(TBlockCodec::IsQuick(sealed), quick);
    QCOMPARE(TBlockCodec::RawSize(sealed), raw.size());
    QCOMPARE(TBlockCodec::Open(sealed, raw.size()), raw);
    // Rows marked as compressing must seal to less than a third of their raw size, and a failure
    // prints the sealed size.
    if (compresses)
        QVERIFY2(sealed.size() < raw.size() / 3, qPrintable(QString::number(sealed.size())));

    // Into a buffer of exactly the raw size, and not into a smaller one.
    QByteArray out(raw.size() + 16, '#');
    // The buffer holds exactly raw.size() bytes for the codec, followed by 16 guard bytes that
    // must stay '#'.
    QVERIFY(TBlockCodec::Open(sealed, out.data(), raw.size()));
    QCOMPARE(out.first(raw.size()), raw);
    QCOMPARE(out.mid(raw.size()), QByteArray(16, '#'));
    // With empty input, raw.size() - 1 would be -1, so the short-buffer checks run only when there
    // is data.
    if (!raw.isEmpty()) {
        QVERIFY(!TBlockCodec::Open(sealed, out.data(), raw.size() - 1));
        // The returning form signals a refused open with a null array, which is what this checks
        // for, not an empty one.
        QVERIFY(TBlockCodec::Open(sealed, raw.size() - 1).isNull());
    }
}

void TstBlockCodec::damagedBlocksFail_data()
{
    QTest::addColumn<QByteArray>("sealed");
    const QByteArray raw = LogText(200000);
    QTest::newRow("nothing") << QByteArray();
    for (const bool quick : {false, true}) {
        const QByteArray good = SealAs(quick, raw);
        // The two forms have headers of different sizes, so truncation and splicing use the header
        // size of the form under test.
        const qsizetype header = quick ? TBlockCodec::QuickHeaderSize : TBlockCodec::HeaderSize;
        // The zstd frame ends in its checksum; the quick form holds it in its header.
        const qsizetype checksum = quick ? 8 : good.size() - 1;
        // Copies the good block and replaces one byte, leaving the original intact for the other
        // rows.
        const auto changed = [&good](qsizetype at, char to) {
            QByteArray bytes = good;
            bytes[at] = to;
            return bytes;
        };
        const auto row = [quick](const char* name) { return &QTest::addRow("%s, %s", FormName(quick), name); };
        *row("header only") << good.first(header);
        *row("header cut short") << good.first(header - 1);
        *row("wrong magic") << changed(0, 'X');
        *row("raw size one more") << changed(4, char(good[4] + 1));
        *row("raw size one less") << changed(4, char(good[4] - 1));
        *row("raw size huge") << changed(7, char(0x7F));
        *row("raw size over the format") << changed(7, char(0xFF));
        *row("truncated data") << good.first(good.size() - 10);
        *row("last byte missing") << good.first(good.size() - 1);
        *row("byte changed in the data") << changed(good.size() / 2, char(good[good.size() / 2] ^ 0x20));
        *row("checksum changed") << changed(checksum, char(good[checksum] ^ 1));
        *row("bytes after the data") << good + "tail";
        *row("twice the data") << good + good.mid(header);
        *row("noise after a header") << good.first(header) + Noise(3000);
    }
    // A quick header on a compact block's data, and the other way round.
    const QByteArray compact = TBlockCodec::Seal(raw);
    const QByteArray quick = TBlockCodec::SealQuick(raw);
    // Each form's data is spliced behind the other form's header; both blends must be refused.
    QTest::newRow("compact data, quick header")
        << quick.first(TBlockCodec::QuickHeaderSize) + compact.mid(TBlockCodec::HeaderSize);
    QTest::newRow("quick data, compact header")
        << compact.first(TBlockCodec::HeaderSize) + quick.mid(TBlockCodec::QuickHeaderSize);
}

void TstBlockCodec::damagedBlocksFail()
{
    QFETCH(QByteArray, sealed);
    // The output is as large as the header claims (when it claims little),
    // so a failure is the codec's own verdict, not a lack of room.
    const qsizetype claimed = TBlockCodec::RawSize(sealed);
    // The room is the claimed raw size when it lies between 0 and 1 MiB, and 1 MiB otherwise; a
    // negative claim from an unreadable header, or a huge one such as the "raw size huge" row,
    // gets 1 << 20 bytes.
    const qsizetype room = claimed >= 0 && claimed <= (qsizetype(1) << 20) ? claimed : 1 << 20;
    QByteArray out(room + 64, '#');
    QVERIFY(!TBlockCodec::Open(sealed, out.data(), room));
    // The 64 guard bytes after the room must stay untouched even when opening fails.
    QCOMPARE(out.mid(room), QByteArray(64, '#'));
    // Opening into a new array with a 1 MiB limit must also refuse, returning null.
    QVERIFY(TBlockCodec::Open(sealed, qsizetype(1) << 20).isNull());
}

QTEST_GUILESS_MAIN(TstBlockCodec)
#include "tst_blockcodec.moc"
