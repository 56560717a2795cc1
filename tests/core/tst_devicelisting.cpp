#include "adb/devicelisting.h"

#include <QTest>

class TestDeviceListing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitLines_data();
    void splitLines();
    void parse_data();
    void parse();
    void rawOutputEndToEnd();
};

void TestDeviceListing::splitLines_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\nc") << QStringList{"a", "b", "c"};
    QTest::newRow("lf") << QByteArray("x\ny\n") << QStringList{"x", "y"};
    QTest::newRow("lone cr ends a line") << QByteArray("p\rq") << QStringList{"p", "q"};
    QTest::newRow("cr cr lf") << QByteArray("p\r\r\nq\r\n") << QStringList{"p", "", "q"};
    QTest::newRow("blank lines kept") << QByteArray("\n\r\n") << QStringList{"", ""};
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
    QTest::newRow("server notices") << QStringList{"* daemon not running; starting now at tcp:5037",
                                                   "* daemon started successfully", header,
                                                   "emulator-5554\tdevice"}
                                    << QStringList{"emulator-5554"};
    QTest::newRow("indented notice") << QStringList{"  * daemon started", "\t* x"} << QStringList{};
    QTest::newRow("header inside other text")
        << QStringList{"adb: List of devices attached:"} << QStringList{};
    QTest::newRow("text without tab gives empty serial")
        << QStringList{"error: protocol fault"} << QStringList{QString()};
    QTest::newRow("serial trimmed, control characters too")
        << QStringList{" \x01 emulator-5554 \tdevice\r", "\x1f\t\x7f"}
        << QStringList{"emulator-5554", QString()};
    QTest::newRow("only control characters") << QStringList{"\x1f\t\x02", "\x00"} << QStringList{};
    QTest::newRow("first tab splits") << QStringList{"a b\tdevice\tusb:1-1"} << QStringList{"a b"};
    QTest::newRow("unauthorized and long form")
        << QStringList{"0123456789ABCDEF\tunauthorized", "192.168.0.7:5555      device product:x model:y"}
        << QStringList{"0123456789ABCDEF", QString()};
    QTest::newRow("non-breaking space is not trimmed")
        << QStringList{QString::fromUtf8("\xC2\xA0") + "x\tdevice"}
        << QStringList{QString::fromUtf8("\xC2\xA0x")};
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
    QCOMPARE(ParseDeviceListing(SplitOutputLines(out)), (QStringList{"emulator-5554", "emulator-5556"}));
}

QTEST_GUILESS_MAIN(TestDeviceListing)
#include "tst_devicelisting.moc"
