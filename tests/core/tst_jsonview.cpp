/*
 * Tests ConvertJson, which turns text holding JSON into an indented readable text and a tree of
 * named nodes, as well as its refusals, error positions, nesting bound and a large input. Each
 * case checks the status first, then compares the text, or the tree rendered by Outline as
 * "name=value" lines indented two spaces per depth. The filter tests run FilterTree over a
 * converted tree, and FilterLines and FilterKey over plain text.
 */
#include "tools/jsonview.h"
#include "tools/textfilter.h"
#include "treeoutline.h"

#include <QTest>

class TstJsonView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readableText_data();
    void readableText();
    void tree_data();
    void tree();
    void numbers_data();
    void numbers();
    void refused_data();
    void refused();
    void errorPlace_data();
    void errorPlace();
    void nestingBound();
    void large();
    void filterTree_data();
    void filterTree();
    void filterLines_data();
    void filterLines();
};

namespace {

// Joins with CR LF, the line end the readable text uses, with no break after the last line.
QString Lines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

void TstJsonView::readableText_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");

    // Each level indents two spaces, commas follow all but the last element, and an empty
    // container stays on one line as "[]".
    QTest::newRow("worked example") << "[1,[2,true],[],null]"
                                    << Lines({"[", "  1,", "  [", "    2,", "    true", "  ],", "  [],", "  null", "]"});
    // Members keep document order, and name and value are joined by ':' without blanks.
    QTest::newRow("members in document order")
        << R"({"z":1,"a":{"y":[],"b":{}},"m":[{"k":false}]})"
        << Lines({"{", R"(  "z":1,)", R"(  "a":{)", R"(    "y":[],)", R"(    "b":{})", "  },", R"(  "m":[)",
                  "    {", R"(      "k":false)", "    }", "  ]", "}"});
    QTest::newRow("strings unescaped but control characters")
        << R"({"q\"n":"say \"hi\" \\ \/ \u00e9 \u0001\u001f\b\t\n\f\r 가"})"
        << Lines({"{", R"(  "q"n":"say "hi" \ / é \u0001\u001F\b\t\n\f\r 가")", "}"});
    // Text before the first bracket is skipped, and the first '[' or '{' starts the value.
    QTest::newRow("prefix before the first bracket") << R"(resp={"k":[1,2]})"
                                                      << Lines({"{", R"(  "k":[)", "    1,", "    2", "  ]", "}"});
    QTest::newRow("[ before {") << "x[{}]" << Lines({"[", "  {}", "]"});
    // Only the first value is converted; whatever follows it is dropped.
    QTest::newRow("text after the value ignored") << R"({"a":1} tail {"b":2})" << Lines({"{", R"(  "a":1)", "}"});
    QTest::newRow("surrounding blanks") << "\r\n\t {} \n" << "{}";
    // Without any bracket the whole trimmed text is read as one value, and a number is reformatted
    // (1.50 becomes 1.5).
    QTest::newRow("no bracket: used whole") << R"("only")" << R"("only")";
    QTest::newRow("a number alone") << "  1.50  " << "1.5";
    QTest::newRow("empty object") << "{}" << "{}";
}

void TstJsonView::readableText()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    const TConversion result = ConvertJson(json);
    QCOMPARE(result.status, ConversionStatus::Converted);
    QCOMPARE(result.text, text);
}

void TstJsonView::tree_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("outline");

    // Arrays show their element count, as in "(2)", and each element is named "Object". Objects,
    // true and null inside arrays, and an empty array all show an empty value.
    QTest::newRow("worked example")
        << R"({"a":1,"b":{"c":"x y"},"d":[true,null],"e":[]})"
        << "a=1\nb=\n  c=x y\nd=(2)\n  Object=\n  Object=\ne=";
    QTest::newRow("member after a prefix") << R"(resp={"k":[1,2]})" << "k=(2)\n  Object=\n  Object=";
    QTest::newRow("array at the top") << R"([{"a":"v"},[1,2,3],"s"])"
                                      << "Object=\n  a=v\nObject=(3)\n  Object=\n  Object=\n  Object=\nObject=";
    // true and false become True and False, null becomes empty, strings are unescaped, and 1e21
    // becomes 1E21.
    QTest::newRow("values as text") << R"({"t":true,"f":false,"n":null,"s":"q\"\\","x":1e21,"o":{}})"
                                    << "t=True\nf=False\nn=\ns=q\"\\\nx=1E21\no=";
    QTest::newRow("nested arrays") << R"({"m":[[1],[]]})" << "m=(2)\n  Object=(1)\n    Object=\n  Object=";
    // A scalar or an empty array at the top gives a tree with no nodes.
    QTest::newRow("scalar at the top") << "42" << "";
    QTest::newRow("empty array at the top") << "[]" << "";
}

void TstJsonView::tree()
{
    QFETCH(QString, json);
    QFETCH(QString, outline);
    const TConversion result = ConvertJson(json);
    QCOMPARE(result.status, ConversionStatus::Converted);
    QCOMPARE(Outline(result.tree), outline);
}

void TstJsonView::numbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");

    // Numbers keep at most 15 significant digits. A 16-digit integer is rounded into exponent form
    // with a capital E, as in 1.23456789012346E15.
    QTest::newRow("integer") << "1" << "1";
    QTest::newRow("fraction") << "1.5" << "1.5";
    QTest::newRow("trailing zeros") << "1.500" << "1.5";
    QTest::newRow("whole float") << "2.0" << "2";
    QTest::newRow("negative") << "-0.25" << "-0.25";
    QTest::newRow("15 digits") << "123456789012345" << "123456789012345";
    QTest::newRow("16 digits") << "1234567890123456" << "1.23456789012346E15";
    QTest::newRow("big integer") << "1234567890123456789" << "1.23456789012346E18";
    QTest::newRow("unsigned 64") << "18446744073709551615" << "1.84467440737096E19";
    QTest::newRow("big exponent") << "1e21" << "1E21";
    // This 16-digit value needs only one significant digit, so it prints as 1E15.
    QTest::newRow("1E15") << "1000000000000000" << "1E15";
    QTest::newRow("small fixed") << "0.0001" << "0.0001";
    // 0.0001 stays fixed, while 0.00001 switches to exponent form as 1E-5.
    QTest::newRow("small exponent") << "0.00001" << "1E-5";
    QTest::newRow("negative exponent") << "-1.5e-100" << "-1.5E-100";
    QTest::newRow("rounded") << "0.1234567890123456789" << "0.123456789012346";
}

void TstJsonView::numbers()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    // Each number is wrapped as member n, so it is the first tree node and appears in the text on
    // its own line.
    const TConversion result = ConvertJson(QStringLiteral("{\"n\":%1}").arg(number));
    QCOMPARE(result.status, ConversionStatus::Converted);
    QCOMPARE(result.text, Lines({"{", "  \"n\":" + text, "}"}));
    QCOMPARE(result.tree.nodes.at(0).value, text);
    QString local = text;
    local.replace(u'.', u',');
    // The second argument, a comma, replaces the decimal point in the tree value, so "1.5" becomes
    // "1,5".
    QCOMPARE(ConvertJson(QStringLiteral("{\"n\":%1}").arg(number), u',').tree.nodes.at(0).value, local);
}

void TstJsonView::refused_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<ConversionStatus>("status");

    const QChar nul(0);
    // Input that is empty, or only blanks and control characters, is NothingToConvert, not an
    // error.
    QTest::newRow("empty") << "" << ConversionStatus::NothingToConvert;
    QTest::newRow("blanks and controls") << " \r\n\t\x01" << ConversionStatus::NothingToConvert;
    QTest::newRow("syntax error") << R"({"a":1,})" << ConversionStatus::ReaderError;
    QTest::newRow("cut off") << R"({"a":[1,)" << ConversionStatus::ReaderError;
    // Plain text without a bracket is read as a value and fails as a reader error.
    QTest::newRow("plain text") << "hello" << ConversionStatus::ReaderError;
    QTest::newRow("NUL in a string") << QString(QStringLiteral("{\"a\":\"x") + nul + QStringLiteral("\"}"))
                                     << ConversionStatus::ReaderError;
    QTest::newRow("NUL before the value") << QString(nul + QStringLiteral("x")) << ConversionStatus::ReaderError;
    // A high surrogate escape without its pair is rejected.
    QTest::newRow("lone surrogate escape") << R"(["\ud800"])" << ConversionStatus::ReaderError;
    // 10000 nested arrays exceed the nesting bound and report TooDeep, whereas 50000 unclosed
    // braces report a reader error.
    QTest::newRow("deeper than the bound") << QString(10000, u'[') + QString(10000, u']')
                                           << ConversionStatus::TooDeep;
    QTest::newRow("deep and unclosed") << QString(50000, u'{') << ConversionStatus::ReaderError;
}

void TstJsonView::refused()
{
    QFETCH(QString, json);
    QFETCH(ConversionStatus, status);
    const TConversion result = ConvertJson(json);
    QCOMPARE(result.status, status);
    // Every refusal leaves the text and tree empty; an error message is set for each status except
    // NothingToConvert.
    QVERIFY(result.text.isEmpty());
    QCOMPARE(result.tree.Count(), 0);
    QCOMPARE(result.error.isEmpty(), status == ConversionStatus::NothingToConvert);
}

void TstJsonView::errorPlace_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("notice");

    // Line and column are 1-based and counted in the original text, prefix included, followed by
    // the reader's message. '{"a":1,' has 7 characters, so column 8 is just past the end.
    QTest::newRow("end of input")
        << R"({"a":1,)"
        << "JSON 오류: 1행 8열 syntax error while parsing object key - unexpected end "
           "of input; expected string literal";
    // Counted in the editor's text: the prefix and the line breaks before the
    // first bracket, CR LF as one line end, Korean as one column each.
    QTest::newRow("after a prefix, CR LF")
        << "resp=\r\n\r\n{\"이름\":1,\r\n  \"b\" 2}"
        << "JSON 오류: 4행 7열 syntax error while parsing object separator - unexpected number literal; "
           "expected ':'";
    QTest::newRow("lone CR and LF")
        << "[1,\r2,\n3 4]"
        << "JSON 오류: 3행 3열 syntax error while parsing array - unexpected number "
           "literal; expected ']'";
    // The emoji takes two UTF-16 units but counts as one column, so the 'x' is at column 6.
    QTest::newRow("emoji is one column")
        << "[\"😀\" x]"
        << "JSON 오류: 1행 6열 syntax error while parsing array - invalid literal; "
           "last read: '\"😀\" x'; expected ']'";
}

// Where the reader stopped, as the notice under the filter box tells it.
void TstJsonView::errorPlace()
{
    QFETCH(QString, json);
    QFETCH(QString, notice);
    const TConversion result = ConvertJson(json);
    QCOMPARE(result.status, ConversionStatus::ReaderError);
    QCOMPARE(JsonErrorNotice(result), notice);

    // An unterminated string of a megabyte gives a short message all the same.
    const TConversion open = ConvertJson(QStringLiteral("{\"a\":\"") + QString(1 << 20, u'x'));
    QCOMPARE(open.status, ConversionStatus::ReaderError);
    QVERIFY2(open.error.size() < 400, qPrintable(open.error.left(400)));
    QCOMPARE(open.errorLine, 1);
    QCOMPARE(open.errorColumn, (1 << 20) + 7);
}

void TstJsonView::nestingBound()
{
    // nested(d) puts d - 1 arrays around one object, giving d levels of nesting in all.
    const auto nested = [](int depth) {
        return QString(depth - 1, u'[') + QStringLiteral("{\"k\":\"v\"}") + QString(depth - 1, u']');
    };
    const TConversion deepest = ConvertJson(nested(MaxNestingDepth));
    QCOMPARE(deepest.status, ConversionStatus::Converted);
    // One "Object" node for each array, and k.
    QCOMPARE(deepest.tree.Count(), MaxNestingDepth);
    QCOMPARE(deepest.tree.nodes.back().name, QStringLiteral("k"));
    QCOMPARE(deepest.tree.nodes.back().depth, MaxNestingDepth - 1);
    // At MaxNestingDepth levels, the line for k is indented by two spaces per level.
    QVERIFY(deepest.text.contains(QStringLiteral("\r\n") + QString(2 * MaxNestingDepth, u' ') +
                                  QStringLiteral("\"k\":\"v\"\r\n")));

    const TConversion tooDeep = ConvertJson(nested(MaxNestingDepth + 1));
    QCOMPARE(tooDeep.status, ConversionStatus::TooDeep);
    // One level more gives TooDeep, and the message names the bound.
    QVERIFY(tooDeep.error.contains(QString::number(MaxNestingDepth)));
}

void TstJsonView::large()
{
    // About 50 MB: members in order, nothing lost.
    QString json = QStringLiteral("log: {\"items\":[");
    // Each item gives eight nodes: its Object node, id, name, tags, the two tag elements, ok and
    // pad.
    const int count = 400000;
    for (int i = 0; i < count; ++i) {
        json += QStringLiteral("{\"id\":%1,\"name\":\"item %1 \\u00e9\",\"tags\":[\"a\",\"b\"],\"ok\":true,"
                               "\"pad\":\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"},")
                    .arg(i);
    }
    json.chop(1);
    json += QStringLiteral("]}");
    QVERIFY(json.size() > 50'000'000);
    const TConversion result = ConvertJson(json);
    QCOMPARE(result.status, ConversionStatus::Converted);
    // The extra node is "items".
    QCOMPARE(result.tree.Count(), 1 + count * 8);
    QCOMPARE(result.tree.nodes.front().value, QStringLiteral("(%1)").arg(count));
    // In the last item, counting back from the end, the nodes are pad, ok, b, a, tags, and then
    // name at six from the end.
    const TTextTreeNode& lastName = result.tree.nodes[size_t(result.tree.Count() - 6)];
    QCOMPARE(lastName.name, QStringLiteral("name"));
    QCOMPARE(lastName.value, QStringLiteral("item %1 é").arg(count - 1));
    // Members of the last item sit at depth three, indented six spaces, and pad holds 53 x
    // characters.
    QVERIFY(result.text.endsWith(QStringLiteral("\"ok\":true,\r\n      \"pad\":\"%1\"\r\n    }\r\n  ]\r\n}")
                                     .arg(QString(53, u'x'))));
}

void TstJsonView::filterTree_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("outline");

    // An empty filter shows every node.
    QTest::newRow("empty shows all") << "" << "user=\n  name=Kim\n  id=7\nitems=(2)\n  Object=\n    sku=A1\n"
                                              "  Object=\n    sku=B2\nStatus=OK";
    // A match shows its ancestors but not its siblings, so id stays hidden.
    QTest::newRow("nested member by name") << "name" << "user=\n  name=Kim";
    QTest::newRow("by value, any case") << "KIM" << "user=\n  name=Kim";
    // A parent that matches by its own name is shown without its children.
    QTest::newRow("top-level by its own name") << "user" << "user=";
    QTest::newRow("top-level leaf by value") << "ok" << "Status=OK";
    // A node that does not match is shown only as the path to a matching descendant.
    QTest::newRow("in between only by descendants") << "a1" << "items=(2)\n  Object=\n    sku=A1";
    // The "Object" names of array elements are not matched.
    QTest::newRow("name of nodes in between") << "object" << "";
    // The count text "(2)" is matched as the value of items.
    QTest::newRow("top-level value") << "(2)" << "items=(2)";
    QTest::newRow("nothing") << "zzz" << "";
}

void TstJsonView::filterTree()
{
    QFETCH(QString, filter);
    QFETCH(QString, outline);
    const TConversion json =
        ConvertJson(uR"({"user":{"name":"Kim","id":7},"items":[{"sku":"A1"},{"sku":"B2"}],"Status":"OK"})");
    QCOMPARE(json.status, ConversionStatus::Converted);
    // The result holds one flag per tree node, in node order.
    const std::vector<bool> visible = FilterTree(json.tree, filter);
    QCOMPARE(visible.size(), json.tree.nodes.size());
    QCOMPARE(Outline(json.tree, visible), outline);
}

void TstJsonView::filterLines_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("kept");

    // With an empty filter every line is kept, and each line end comes back as CR LF.
    QTest::newRow("empty keeps all") << "" << "Alpha\r\nbeta\r\nGAMMA alpha\r\nÉté\r\n";
    // Only the filter is lowered, not the lines, so "ALPHA" finds "GAMMA alpha" but not "Alpha".
    QTest::newRow("capitals match lower case only") << "ALPHA" << "GAMMA alpha";
    QTest::newRow("exact substring") << " a" << "GAMMA alpha";
    QTest::newRow("non-ASCII is not folded") << "é" << "Été";
    QTest::newRow("none") << "x" << "";
}

void TstJsonView::filterLines()
{
    QFETCH(QString, filter);
    QFETCH(QString, kept);
    QCOMPARE(FilterLines(u"Alpha\r\nbeta\nGAMMA alpha\rÉté\r\n", filter), kept);
    // FilterKey lowers only A to Z. '[' and '@', which border that range, stay as they are, and so
    // do accented capitals.
    QCOMPARE(FilterKey(u"AbZ[@ÉÀ"), QStringLiteral("abz[@ÉÀ"));
}

QTEST_GUILESS_MAIN(TstJsonView)
#include "tst_jsonview.moc"
