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

QByteArray LogText(qsizetype size)
{
    QByteArray text;
    for (int n = 0; text.size() < size; ++n)
        text += "01-15 13:45:07.123 D/Tag( 1234): message " + QByteArray::number(n * 7919 % 100003) + '\n';
    text.truncate(size);
    return text;
}

QByteArray Noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(42);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

} // namespace

void TstBlockCodec::roundTrip_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("compresses");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("one byte") << QByteArray("x") << false;
    QTest::newRow("log text, a MiB") << LogText(qsizetype(1) << 20) << true;
    QTest::newRow("noise") << Noise(100000) << false;
    QTest::newRow("NUL bytes") << QByteArray(5000, '\0') << true;
}

void TstBlockCodec::roundTrip()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, compresses);
    const QByteArray sealed = TBlockCodec::Seal(raw);
    QCOMPARE(TBlockCodec::RawSize(sealed), raw.size());
    QCOMPARE(TBlockCodec::Open(sealed, raw.size()), raw);
    if (compresses)
        QVERIFY2(sealed.size() < raw.size() / 3, qPrintable(QString::number(sealed.size())));

    // Into a buffer of exactly the raw size, and not into a smaller one.
    QByteArray out(raw.size() + 16, '#');
    QVERIFY(TBlockCodec::Open(sealed, out.data(), raw.size()));
    QCOMPARE(out.first(raw.size()), raw);
    QCOMPARE(out.mid(raw.size()), QByteArray(16, '#'));
    if (!raw.isEmpty()) {
        QVERIFY(!TBlockCodec::Open(sealed, out.data(), raw.size() - 1));
        QVERIFY(TBlockCodec::Open(sealed, raw.size() - 1).isNull());
    }
}

void TstBlockCodec::damagedBlocksFail_data()
{
    QTest::addColumn<QByteArray>("sealed");
    const QByteArray raw = LogText(200000);
    const QByteArray good = TBlockCodec::Seal(raw);
    const auto changed = [&good](qsizetype at, char to) {
        QByteArray bytes = good;
        bytes[at] = to;
        return bytes;
    };
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("header only") << good.first(TBlockCodec::HeaderSize);
    QTest::newRow("wrong magic") << changed(0, 'X');
    QTest::newRow("raw size one more") << changed(4, char(good[4] + 1));
    QTest::newRow("raw size huge") << changed(7, char(0x7F));
    QTest::newRow("raw size over the format") << changed(7, char(0xFF));
    QTest::newRow("truncated frame") << good.first(good.size() - 10);
    QTest::newRow("byte changed in the data") << changed(good.size() / 2, char(good[good.size() / 2] ^ 0x20));
    QTest::newRow("checksum changed") << changed(good.size() - 1, char(good[good.size() - 1] ^ 1));
    QTest::newRow("bytes after the frame") << good + "tail";
    QTest::newRow("two frames") << good + good.mid(TBlockCodec::HeaderSize);
    QTest::newRow("noise after a header") << good.first(TBlockCodec::HeaderSize) + Noise(3000);
}

void TstBlockCodec::damagedBlocksFail()
{
    QFETCH(QByteArray, sealed);
    // The output is as large as the header claims (when it claims little),
    // so a failure is the codec's own verdict, not a lack of room.
    const qsizetype claimed = TBlockCodec::RawSize(sealed);
    const qsizetype room = claimed >= 0 && claimed <= (qsizetype(1) << 20) ? claimed : 1 << 20;
    QByteArray out(room + 64, '#');
    QVERIFY(!TBlockCodec::Open(sealed, out.data(), room));
    QCOMPARE(out.mid(room), QByteArray(64, '#'));
    QVERIFY(TBlockCodec::Open(sealed, qsizetype(1) << 20).isNull());
}

QTEST_GUILESS_MAIN(TstBlockCodec)
#include "tst_blockcodec.moc"
