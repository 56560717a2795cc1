/*
 * Tests ConvertXml, which turns XML text into a flat TTextTreeNode tree and a re-indented CRLF
 * text, together with Outline, FilterTree, XmlErrorNotice and ResolveXmlReferences. Conversion
 * rows compare the tree's Outline and the text against expected strings. Error rows check the
 * status, the notice the window shows, the error column, and that nothing was produced. Other
 * slots check the nesting bound at MaxNestingDepth, a document of more than 50 million characters,
 * and case-insensitive filtering of the tree.
 */
#include "tools/textfilter.h"
#include "tools/xmlview.h"
#include "treeoutline.h"

#include <QTest>

class TstXmlView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void convert_data();
    void convert();
    void readerErrors_data();
    void readerErrors();
    void nestingBound();
    void large();
    void filterTree();
    void references_data();
    void references();
};

namespace {

// ConvertXml ends every line of its text with CRLF, including the last one, so expected texts are
// built the same way.
QString Lines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

void TstXmlView::convert_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("outline");
    QTest::addColumn<QString>("text");

    // In an Outline each node is name=value, indented two spaces per depth. Attributes sit under a
    // 속성 node and text under an unnamed node, so b=t has the child =t.
    QTest::newRow("worked example") << "<a x='1'><b>t</b><c/></a>"
                                    << "a=\n  속성=\n    x=1\n  b=t\n    =t\n  c="
                                    << Lines({"<a x=\"1\">", "  <b>t</b>", "  <c />", "</a>"});
    // Text before the first < and after the root element appears in neither the tree nor the text.
    QTest::newRow("text before the first <") << "resp: <r v=\"2\">ok</r> tail"
                                               << "r=ok\n  속성=\n    v=2\n  =ok" << Lines({"<r v=\"2\">ok</r>"});
    // References are resolved exactly once, so &amp;amp; ends as &amp;, and the output text writes
    // the resolved quotes without escaping them.
    QTest::newRow("references resolved once") << "<r a='&quot;q&quot; &amp;amp;'>a &lt; b &amp;lt; &#65;</r>"
                                               << "r=a < b &lt; A\n  속성=\n    a=\"q\" &amp;\n  =a < b &lt; A"
                                               << Lines({"<r a=\"\"q\" &amp;\">a < b &lt; A</r>"});
    // Attributes keep their source order rather than being sorted; an element holding only
    // elements has an empty value.
    QTest::newRow("attributes in order, first child")
        << "<r z='1' a='2'><k/></r>" << "r=\n  속성=\n    z=1\n    a=2\n  k="
        << Lines({"<r z=\"1\" a=\"2\">", "  <k />", "</r>"});
    // The comment, CDATA section, processing instruction and trailing text each become a child
    // node; the instruction node takes its target as its name.
    QTest::newRow("comments, CDATA, PI and text are nodes")
        << "<r><!--note--><![CDATA[<raw>]]><?pi data?>tail</r>" << "r=<raw>\n  =note\n  =<raw>\n  pi=data\n  =tail"
        // Mixed content is laid out as the reader does it.
        << Lines({"<r>", "  <!--note--><![CDATA[<raw>]]><?pi data?>tail</r>"});
    QTest::newRow("declaration, comment and doctype at the top")
        << "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<!-- top --><!DOCTYPE r>\n<r>한글</r>"
        << "r=한글\n  =한글"
        << Lines({"<?xml version=\"1.0\" encoding=\"euc-kr\"?>", "<!-- top -->", "<!DOCTYPE r>", "<r>한글</r>"});
    // &#10; becomes a real line break and the CR LF in the text becomes one LF in the tree, while
    // the output text breaks its lines at both.
    QTest::newRow("line breaks in text and attributes")
        << "<r a='1&#10;2'>x\r\ny</r>" << "r=x\ny\n  속성=\n    a=1\n2\n  =x\ny"
        << Lines({"<r a=\"1", "2\">x", "y</r>"});
    QTest::newRow("namespaces keep their prefix") << "<p:r xmlns:p='u'><p:c/></p:r>"
                                                   << "p:r=\n  속성=\n    xmlns:p=u\n  p:c="
                                                   << Lines({"<p:r xmlns:p=\"u\">", "  <p:c />", "</p:r>"});
}

void TstXmlView::convert()
{
    QFETCH(QString, xml);
    QFETCH(QString, outline);
    QFETCH(QString, text);
    const TConversion result = ConvertXml(xml);
    QVERIFY2(result.status == ConversionStatus::Converted, qPrintable(result.error));
    QCOMPARE(Outline(result.tree), outline);
    QCOMPARE(result.text, text);
}

void TstXmlView::readerErrors_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<ConversionStatus>("status");
    // As the window shows it (XmlErrorNotice), and the column of the place.
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("column");

    // Empty or blank input is NothingToConvert rather than an error, with column 0.
    QTest::newRow("empty") << "" << ConversionStatus::NothingToConvert << "" << 0;
    QTest::newRow("blank") << " \r\n\t" << ConversionStatus::NothingToConvert << "" << 0;
    QTest::newRow("plain text") << "no markup here" << ConversionStatus::ReaderError << NoRootElementText
                                << 0;
    QTest::newRow("comment only") << "x <!-- c -->" << ConversionStatus::ReaderError << NoRootElementText
                                  << 0;
    // The place is counted in the editor's text, before the cut.
    QTest::newRow("mismatched end tag") << "log line\n<a>\n<b></a>" << ConversionStatus::ReaderError
                                        << "XML 오류: 3행 Start-end tags mismatch" << 6;
    QTest::newRow("after Korean, CR LF") << "로그\r\n<가>값</나>" << ConversionStatus::ReaderError
                                         << "XML 오류: 2행 Start-end tags mismatch" << 7;
    // Where the text ends, after its last character.
    QTest::newRow("truncated") << "<a>\n<b>x</b>\n"
                               << ConversionStatus::ReaderError << "XML 오류: 2행 Start-end tags mismatch"
                               << 9;
    QTest::newRow("bad attribute") << "<a x=1/>" << ConversionStatus::ReaderError
                                   << "XML 오류: 1행 Error parsing element attribute" << 6;
    // "<a>x" is four characters, so the NUL sits at column 5.
    QTest::newRow("NUL inside") << QString(QStringLiteral("<a>x") + QChar(0) + QStringLiteral("y</a>"))
                                << ConversionStatus::ReaderError << "XML 오류: 1행 Start-end tags mismatch"
                                << 5;
}

void TstXmlView::readerErrors()
{
    QFETCH(QString, xml);
    QFETCH(ConversionStatus, status);
    QFETCH(QString, notice);
    QFETCH(int, column);
    const TConversion result = ConvertXml(xml);
    QCOMPARE(result.status, status);
    if (status == ConversionStatus::ReaderError)
        QCOMPARE(XmlErrorNotice(result), notice);
    // The column is checked on every row, and it is 0 where there is no reader error.
    QCOMPARE(result.errorColumn, column);
    // Nothing of a rejected text is shown: no repaired copy, no tree.
    QCOMPARE(result.tree.Count(), 0);
    QCOMPARE(result.text, QString());
}

void TstXmlView::nestingBound()
{
    const auto nested = [](int depth) {
        QString xml;
        for (int i = 0; i < depth; ++i)
            xml += QStringLiteral("<e a='%1'>").arg(i);
        for (int i = 0; i < depth; ++i)
            xml += QStringLiteral("</e>");
        return xml;
    };
    const TConversion deepest = ConvertXml(nested(MaxNestingDepth));
    QCOMPARE(deepest.status, ConversionStatus::Converted);
    // Each e gives three nodes: the element, its 속성 group and its attribute a.
    QCOMPARE(deepest.tree.Count(), 3 * MaxNestingDepth);
    // The last node is the deepest element's attribute, whose value is MaxNestingDepth - 1.
    QCOMPARE(deepest.tree.nodes.back().value, QString::number(MaxNestingDepth - 1));
    // The innermost element is indented 2 * (MaxNestingDepth - 1) spaces; the literal 999 holds
    // only while MaxNestingDepth is 1000.
    QVERIFY(deepest.text.contains(QString(2 * (MaxNestingDepth - 1), u' ') + QStringLiteral("<e a=\"999\" />")));

    // One past the bound and far past it both give TooDeep with an empty tree and empty text.
    for (const int depth : {MaxNestingDepth + 1, 10000}) {
        const TConversion tooDeep = ConvertXml(nested(depth));
        QCOMPARE(tooDeep.status, ConversionStatus::TooDeep);
        QVERIFY(tooDeep.text.isEmpty());
        QCOMPARE(tooDeep.tree.Count(), 0);
    }
    // Markup that looks like more tags inside comments, CDATA, instructions,
    // quotes and the document type does not count as depth.
    QString tricky = QStringLiteral("<!DOCTYPE e [<!ELEMENT e ANY><!ATTLIST e a CDATA \"<x>\">]>");
    // Each pass opens one e and adds a self-closed leaf, so MaxNestingDepth - 1 levels of e stay
    // within the bound once the tag-like text is ignored.
    for (int i = 0; i < MaxNestingDepth - 1; ++i)
        tricky += QStringLiteral("<e a='<x>' b=\"/>\"><!-- <x><x> --><![CDATA[<y><y>]]><?p <z>?><leaf/>");
    tricky += QStringLiteral("</e>").repeated(MaxNestingDepth - 1);
    const TConversion deepTricky = ConvertXml(tricky);
    QVERIFY2(deepTricky.status == ConversionStatus::Converted, qPrintable(deepTricky.error));
    QCOMPARE(deepTricky.tree.nodes.back().name, QStringLiteral("leaf"));
    // The e elements take depths 0 to MaxNestingDepth - 2, so the innermost leaf sits at
    // MaxNestingDepth - 1.
    QCOMPARE(deepTricky.tree.nodes.back().depth, MaxNestingDepth - 1);

    // Unclosed, and deep: refused for its depth before anything is written.
    QCOMPARE(ConvertXml(QString(200000, u'x').replace(QStringLiteral("x"), QStringLiteral("<a>"))).status,
             ConversionStatus::TooDeep);
}

void TstXmlView::large()
{
    // About 50 MB.
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<log>");
    const int count = 340000;
    for (int i = 0; i < count; ++i) {
        xml += QStringLiteral("<rec id=\"%1\" level=\"I\"><tag>T%1</tag><msg>a &lt; b &amp; 한글 "
                              "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                              "x</msg></rec>\n")
                   .arg(i);
    }
    xml += QStringLiteral("</log>");
    QVERIFY(xml.size() > 50'000'000);
    const TConversion result = ConvertXml(xml);
    QCOMPARE(result.status, ConversionStatus::Converted);
    // One node for log, plus eight per rec: rec, its 속성 group, id, level, tag, tag's text, msg and
    // msg's text.
    QCOMPARE(result.tree.Count(), 1 + count * 8);
    // Count() - 2 is the last msg, because the very last node is that msg's text node.
    const TTextTreeNode& lastMsg = result.tree.nodes[size_t(result.tree.Count() - 2)];
    QCOMPARE(lastMsg.name, QStringLiteral("msg"));
    QVERIFY(lastMsg.value.startsWith(QStringLiteral("a < b & 한글 x")));
    // The tag and msg lines are indented four spaces, being two levels below log.
    QVERIFY(result.text.endsWith(QStringLiteral("    <tag>T%1</tag>\r\n").arg(count - 1) +
                                 QStringLiteral("    <msg>") + lastMsg.value +
                                 QStringLiteral("</msg>\r\n  </rec>\r\n</log>\r\n")));
}

void TstXmlView::filterTree()
{
    const TConversion xml = ConvertXml(u"<cfg><srv host='A.example'><port>80</port></srv><name>Kim</name></cfg>");
    QCOMPARE(xml.status, ConversionStatus::Converted);
    // An element's text is a node of its own, so an element is found by its
    // text; nodes in between only show through what lies below them.
    QCOMPARE(Outline(xml.tree, FilterTree(xml.tree, u"EXAMPLE")), QStringLiteral("cfg=\n  srv=\n    속성=\n      host=A.example"));
    QCOMPARE(Outline(xml.tree, FilterTree(xml.tree, u"kim")), QStringLiteral("cfg=\n  name=Kim\n    =Kim"));
    // Matching cfg itself shows only cfg, not the nodes below it.
    QCOMPARE(Outline(xml.tree, FilterTree(xml.tree, u"cfg")), QStringLiteral("cfg="));
    // The 속성 group label is not matched as text.
    QCOMPARE(Outline(xml.tree, FilterTree(xml.tree, u"속성")), QString());
}

void TstXmlView::references_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("resolved");

    QTest::newRow("named") << QByteArray("&amp;&lt;&gt;&apos;&quot;") << QByteArray("&<>'\"");
    QTest::newRow("once") << QByteArray("&amp;lt;") << QByteArray("&lt;");
    QTest::newRow("numeric") << QByteArray("&#65;&#x42;&#X43;&#44032;") << QByteArray("ABC가");
    // &#65534; is resolved and written as UTF-8, while 65535 and anything above it stay as
    // written.
    QTest::newRow("below 65535 only") << QByteArray("&#65534;&#65535;&#x1F600;")
                                      << QByteArray("\xef\xbf\xbe&#65535;&#x1F600;");
    // A number too large to read is left untouched.
    QTest::newRow("huge number") << QByteArray("&#99999999999999999999999;") << QByteArray("&#99999999999999999999999;");
    QTest::newRow("unknown entity") << QByteArray("&nbsp;&") << QByteArray("&nbsp;&");
    QTest::newRow("not a number") << QByteArray("&#;&#x;&#12a;") << QByteArray("&#;&#x;&#12a;");
    // A bare & without a reference is skipped, and the reference after it is still resolved.
    QTest::newRow("bare & before a reference") << QByteArray("a & b &lt; c") << QByteArray("a & b < c");
    QTest::newRow("no ; at all") << QByteArray("&&&amp") << QByteArray("&&&amp");
}

void TstXmlView::references()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, resolved);
    QCOMPARE(ResolveXmlReferences(text), resolved);
}

QTEST_GUILESS_MAIN(TstXmlView)
#include "tst_xmlview.moc"
