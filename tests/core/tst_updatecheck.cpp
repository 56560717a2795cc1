/*
 * Tests the update-check helpers directly with Qt Test data tables: version comparison, reading
 * the version document and picking newer versions, the RC4 stream and settings cipher, refusing
 * unsafe document paths, building the download file name, and the two-hour check interval. Each
 * _data slot fills a table, and the paired slot reads one row at a time with QFETCH, so adding a
 * case means adding one newRow line. The version tests feed ReadVersionDocument into NewerVersions
 * against a local version of 1.2.0.0. No network or settings file is touched.
 */
#include "updatecheck/downloadplan.h"
#include "updatecheck/rc4.h"
#include "updatecheck/settingscipher.h"
#include "updatecheck/versiondocument.h"
#include "updatecheck/versiontext.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QTest>

// QTEST_GUILESS_MAIN runs each private slot in declaration order, and a slot ending in _data
// supplies the rows for the slot of the same name without it.
class TestUpdateCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compareVersionText_data();
    void compareVersionText();
    void newerVersions_data();
    void newerVersions();
    void documentReadsFirstConfigurationDepthFirst();
    void hugeAndDeepDocumentsEndBounded();
    void rc4KnownVectors_data();
    void rc4KnownVectors();
    void settingsCipherRoundTripAndDamage();
    void documentPathRefusals_data();
    void documentPathRefusals();
    void downloadFileStaysInFolder_data();
    void downloadFileStaysInFolder();
    void twoHourRule_data();
    void twoHourRule();
};

void TestUpdateCheck::compareVersionText_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("result");
    QTest::newRow("equal") << "1.2.0.0" << "1.2.0.0" << 0;
    // The sign is the reverse of a plain a minus b: -1 means the first argument is newer, 1 means
    // the second is.
    QTest::newRow("first newer") << "1.3.0.0" << "1.2.0.0" << -1;
    QTest::newRow("second newer") << "1.2.0.0" << "1.2.0.1" << 1;
    // Parts compare as integers, so 10 beats 9 here, where a text comparison would put "1.10"
    // before "1.9".
    QTest::newRow("numbers, not text") << "1.10.0.0" << "1.9.0.0" << -1;
    QTest::newRow("blanks around parts") << " 1 . 2 .0. 0" << "1.2.0.0" << 0;
    QTest::newRow("empty is 0.0.0.0") << "" << "0.0.0.0" << 0;
    QTest::newRow("empty older than anything") << "" << "0.0.0.1" << 1;
    QTest::newRow("missing parts count 0") << "1.2" << "1.2.0.0" << 0;
    // Only four parts are read, so the trailing 9 changes nothing.
    QTest::newRow("a fifth part is ignored") << "1.2.0.0.9" << "1.2.0.0" << 0;
    QTest::newRow("a part that is no number is 0") << "1.x.0.0" << "1.0.0.0" << 0;
    QTest::newRow("a part too large is 0") << "1.99999999999999999999" << "1.0" << 0;
}

void TestUpdateCheck::compareVersionText()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, result);
    QCOMPARE(CompareVersionText(a, b), result);
    // Checking the swapped order too keeps the comparison antisymmetric, so one expected value
    // tests both directions.
    QCOMPARE(CompareVersionText(b, a), -result);
}

void TestUpdateCheck::newerVersions_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("newer");
    QTest::newRow("a newer version") << QByteArray(R"(<Update><Configuration Status="ok"/>
        <Application Version="1.3.0.0"/></Update>)") << QStringList{"1.3.0.0"};
    QTest::newRow("the same version") << QByteArray(R"(<Update><Application Version="1.2.0.0"/></Update>)")
                                      << QStringList{};
    QTest::newRow("first carries the local version, second a newer one")
        << QByteArray(R"(<U><Application Version="1.2.0.0"/><Application Version="1.4.0.0"/></U>)") << QStringList{};
    QTest::newRow("first older: nothing, whatever follows")
        << QByteArray(R"(<U><Application Version="1.0.0.0"/><Application Version="1.4.0.0"/></U>)") << QStringList{};
    // Once the first Application is newer, every newer version anywhere in the tree is collected,
    // including the nested one, then sorted ascending with duplicates dropped.
    QTest::newRow("the newer ones, sorted, once each")
        << QByteArray(R"(<U><Application Version="1.4.0.0"/><Application Version="1.0.0.0"/>
            <a><Application Version="1.3.0.0"/></a><Application Version="1.4.0.0"/></U>)")
        << QStringList{"1.3.0.0", "1.4.0.0"};
    // An Application without a Version attribute is not the deciding first one; the next element
    // takes its place.
    QTest::newRow("first without a version does not stop it")
        << QByteArray(R"(<U><Application/><Application Version="2.0.0.0"/></U>)") << QStringList{"2.0.0.0"};
    // A five-part text is passed over here, even though CompareVersionText accepts it by ignoring
    // the fifth part.
    QTest::newRow("versions that are no version texts are passed over")
        << QByteArray(R"(<U><Application Version="abc"/><Application Version="9.9.9.9.9"/></U>)") << QStringList{};
    QTest::newRow("no Application") << QByteArray("<U/>") << QStringList{};
    QTest::newRow("malformed") << QByteArray(R"(<U><Application Version="9.0.0.0"></U>)") << QStringList{};
    QTest::newRow("not XML") << QByteArray("\x00\xff garbage", 11) << QStringList{};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestUpdateCheck::newerVersions()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, newer);
    QCOMPARE(NewerVersions(ReadVersionDocument(xml), QStringLiteral("1.2.0.0")), newer);
}

void TestUpdateCheck::documentReadsFirstConfigurationDepthFirst()
{
    // The first Configuration in document order wins, here the one nested in Group, so the later
    // sibling with Status "second" is ignored; the non-ASCII Status must come through the UTF-8
    // declaration intact.
    const TVersionDocument doc = ReadVersionDocument(QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
        <Root><Group><Configuration Status="점검 중" ExecutePathName="a.exe"/></Group>
        <Configuration Status="second"/><Application Version="1.0"/></Root>)"));
    QVERIFY(doc.ok);
    QCOMPARE(doc.status, QStringLiteral("점검 중"));
    QCOMPARE(doc.executePathName, QStringLiteral("a.exe"));
    // Versions are kept as written: "1.0" is not padded to four parts.
    QCOMPARE(doc.versions, QStringList{"1.0"});
}

void TestUpdateCheck::hugeAndDeepDocumentsEndBounded()
{
    // Ten megabytes of one attribute: read, nothing newer.
    QByteArray huge = "<U><Application Version=\"3.0.0.0\" Note=\"";
    // 10 * 1024 * 1024 = 10485760 bytes of x inside one Note attribute, which must not stop the
    // read.
    huge.append(QByteArray(10 * 1024 * 1024, 'x'));
    huge.append("\"/><Application Version=\"1.0.0.0\"/></U>");
    const TVersionDocument big = ReadVersionDocument(huge);
    QVERIFY(big.ok);
    QCOMPARE(NewerVersions(big, QStringLiteral("1.2.0.0")), QStringList{"3.0.0.0"});

    // Ten thousand levels deep: refused, no stack spent on it.
    QByteArray deep;
    for (int i = 0; i < 10000; ++i)
        deep.append("<a>");
    deep.append("<Application Version=\"9.0.0.0\"/>");
    for (int i = 0; i < 10000; ++i)
        deep.append("</a>");
    const TVersionDocument refused = ReadVersionDocument(deep);
    QVERIFY(!refused.ok);
    // A refused document yields no versions, even though it names 9.0.0.0.
    QVERIFY(NewerVersions(refused, QStringLiteral("1.2.0.0")).isEmpty());
}

void TestUpdateCheck::rc4KnownVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipherHex");
    QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext") << QByteArray("bbf316e8d940af0ad3");
    QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray("1021bf0420");
    QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                            << QByteArray("45a01f645fc35b383552544b9bf5");
}

void TestUpdateCheck::rc4KnownVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipherHex);
    // Enciphering and deciphering use separate TRc4 objects, because each one carries its
    // keystream position forward.
    TRc4 encipher(key);
    QCOMPARE(encipher.Process(plain).toHex(), cipherHex);
    TRc4 decipher(key);
    // The stream runs on across calls: two halves give the same bytes.
    const QByteArray cipher = QByteArray::fromHex(cipherHex);
    // Splitting after 3 bytes checks that the keystream position carries across Process calls.
    QByteArray back = decipher.Process(cipher.left(3));
    back += decipher.Process(cipher.mid(3));
    QCOMPARE(back, plain);
}

void TestUpdateCheck::settingsCipherRoundTripAndDamage()
{
    // The key is SHA-1 of the pass phrase (FIPS 180 vector for "abc").
    QCOMPARE(TRc4::KeyFromPassPhrase(QStringLiteral("abc")).toHex(),
             QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));

    // The values cover host-like text, digits, non-ASCII with punctuation and a single character.
    for (const QString& value : {QStringLiteral("ftp.example.org"), QStringLiteral("2121"),
                                 QStringLiteral("비밀번호 p@ss:/word"), QStringLiteral("a")}) {
        const QString stored = EncipherSetting(value);
        QVERIFY(!stored.contains(value));
        // AbortOnBase64DecodingErrors makes the result test false on any non-Base64 character, so
        // the stored form must be pure Base64.
        QVERIFY(QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
        QCOMPARE(DecipherSetting(stored), value);
    }
    // Empty text maps to empty text in both directions. Input that is not Base64, or not Latin-1
    // as in the Korean row, deciphers to an empty string instead of garbage bytes.
    QCOMPARE(EncipherSetting(QString()), QString());
    QCOMPARE(DecipherSetting(QString()), QString());
    QCOMPARE(DecipherSetting(QStringLiteral("not base64 !!")), QString());
    QCOMPARE(DecipherSetting(QStringLiteral("한글")), QString());
}

void TestUpdateCheck::documentPathRefusals_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");
    QTest::newRow("plain") << "version.xml" << true;
    QTest::newRow("in a folder") << "pub/tessaview/version.xml" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("backslash absolute") << "\\\\server\\share" << false;
    // A drive prefix without a slash is still refused.
    QTest::newRow("drive") << "C:version.xml" << false;
    QTest::newRow("dot dot") << "pub/../../secret" << false;
    QTest::newRow("dot dot with backslash") << "pub\\..\\x" << false;
    // The CR LF would start a second FTP command line, so control characters are refused.
    QTest::newRow("FTP command smuggled in") << "v.xml\r\nDELE x" << false;
}

void TestUpdateCheck::documentPathRefusals()
{
    QFETCH(QString, path);
    QFETCH(bool, taken);
    // SafeDocumentPath returns an empty string to refuse, so accepted rows must give a non-empty
    // result.
    QCOMPARE(SafeDocumentPath(path).isEmpty(), !taken);
}

void TestUpdateCheck::downloadFileStaysInFolder_data()
{
    QTest::addColumn<QString>("downloadPath");
    QTest::addColumn<QString>("documentPath");
    QTest::addColumn<QString>("expected"); // relative to the base folder; empty = refused
    QTest::newRow("folder and name") << "update/ver.xml" << "pub/version.xml" << "update/ver.xml";
    // A download path ending in a slash names only a folder, so the file name is taken from the
    // document path.
    QTest::newRow("name from the document") << "update/" << "pub/version.xml" << "update/version.xml";
    QTest::newRow("empty: base folder, document's name") << "" << "version.xml" << "version.xml";
    // The name is the last run of characters allowed in a name: % and ? split "ver%sion?.xml",
    // which leaves ".xml".
    QTest::newRow("last run of name characters") << "" << "pub/ver%sion?.xml" << ".xml";
    QTest::newRow("dot dot in the download path") << "../outside.xml" << "version.xml" << "";
    QTest::newRow("dot dot as the document's name") << "" << "pub/.." << "";
    // "%%%" holds no name character, so the last run is "pub" and the file becomes base/pub.
    QTest::newRow("the last run, not the last part") << "" << "pub/%%%" << "pub";
    QTest::newRow("no name at all") << "" << "%%%/" << "";
    // ":dl/" is a plain folder under the base, not a Qt resource path.
    QTest::newRow("a folder starting with a colon is no resource") << ":dl/" << "version.xml" << ":dl/version.xml";
}

void TestUpdateCheck::downloadFileStaysInFolder()
{
    QFETCH(QString, downloadPath);
    QFETCH(QString, documentPath);
    QFETCH(QString, expected);
    // cleanPath normalises the temp folder's separators, so the joined expected path compares
    // exactly.
    const QString base = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/tv-base"));
    const QString file = DownloadFileName(downloadPath, documentPath, base);
    if (expected.isEmpty()) {
        QVERIFY2(file.isEmpty(), qPrintable(file));
        return;
    }
    QCOMPARE(file, base + u'/' + expected);
}

void TestUpdateCheck::twoHourRule_data()
{
    QTest::addColumn<qint64>("minutesAgo");
    QTest::addColumn<bool>("due");
    // The rule is at least 120 minutes: 119 is not due, 120 is.
    QTest::newRow("1:59") << qint64(119) << false;
    QTest::newRow("2:00") << qint64(120) << true;
    QTest::newRow("one minute") << qint64(1) << false;
    QTest::newRow("a day") << qint64(24 * 60) << true;
    // A last check in the future counts as due, so a clock that was set back does not block
    // checking.
    QTest::newRow("in the future") << qint64(-60) << true;
}

void TestUpdateCheck::twoHourRule()
{
    QFETCH(qint64, minutesAgo);
    QFETCH(bool, due);
    // A fixed moment keeps the rows independent of when the test runs.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
    QCOMPARE(UpdateCheckDue(DateTimeToDays(now.addSecs(-60 * minutesAgo)), DateTimeToDays(now)), due);
    // The default of the settings (1 January 2012) makes the first start check.
    QVERIFY(UpdateCheckDue(40909.0, DateTimeToDays(now)));
    // Pins the day number of the settings default, tying the 40909.0 above to that moment at
    // midnight.
    QCOMPARE(DateTimeToDays(QDateTime(QDate(2012, 1, 1), QTime(0, 0))), 40909.0);
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
