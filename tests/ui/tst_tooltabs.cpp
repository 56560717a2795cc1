// The data window's tool tabs with real content: split and join with the
// target editor's filter and copy commands, the JSON and XML views with their
// trees, filters, copy commands and refusals, and the settings behind the
// URL tab.

#include "datawindowfixture.h"

#include "shell/alertmanager.h"
#include "tools/ui/datawindow.h"
#include "tools/ui/editview.h"
#include "tools/ui/noticeline.h"
#include "tools/ui/sourceeditors.h"
#include "tools/ui/texttreemodel.h"
#include "tools/ui/treetool.h"
#include "tools/ui/urltool.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

namespace {

const QString Example = QStringLiteral("http://host/app?a=1&b=x%20y");

// A data window with its first editor page, as after start-up.
struct TTools
{
    TTools()
    {
        window.SourceEditors()->actNewSourceEditor->trigger();
        window.LoadSettings();
    }
    TEditView* Editor() const { return window.SourceEditors()->ActiveEditView(); }
    TUrlTool* Url() const { return window.UrlTool(); }
    TTreeTool* Json() const { return window.JsonTool(); }
    TTreeTool* Xml() const { return window.XmlTool(); }

    TFakeDataWindowHost host;
    TDataWindow window{&host};
};

QStringList Lines(const QString& text)
{
    return text.split(QStringLiteral("\r\n"));
}

// Runs a conversion and waits until the view shows its result.
bool Convert(TTreeTool* tool, TEditView* editor, const QString& text)
{
    editor->SetTextAndHome(text);
    QSignalSpy finished(tool, &TTreeTool::ConversionFinished);
    tool->actConvert->trigger();
    return finished.count() == 1 || finished.wait(60000);
}

// "name=value" of every node the tree shows, depth-first, indented by level.
QStringList Shown(const TTextTreeModel* model, const QModelIndex& parent = {}, int depth = 0)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex name = model->index(row, TTextTreeModel::NameColumn, parent);
        const QModelIndex value = model->index(row, TTextTreeModel::ValueColumn, parent);
        rows << QString(depth * 2, u' ') + name.data().toString() + u'=' + value.data().toString();
        // Children hang off the first column, as in any tree model.
        rows += Shown(model, name.siblingAtColumn(0), depth + 1);
    }
    return rows;
}

} // namespace

class TestToolTabs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabsInOrder();
    void split_data();
    void split();
    void targetFilterAndJoin();
    void filteredTargetIsReadOnly();
    void perValue();
    void joinThatCannotEncode();
    void enablingRules();
    void targetCopyCommands();
    void urlInputsFromAndToTheSettings();
    void jsonView();
    void jsonRefusals();
    void jsonFilter();
    void xmlView();
    void xmlRefusalEmptiesBothViews();
    void viewCopyCommands_data();
    void viewCopyCommands();
    void conversionRunsInTheBackground();
    void longLinesThroughTheTools();
};

void TestToolTabs::tabsInOrder()
{
    TTools tools;
    QTabWidget* tabs = tools.window.ToolTabs();
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("URL 변환"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("JSON 보기"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("XML 보기"));
    for (TTreeTool* tool : {tools.Json(), tools.Xml()}) {
        QCOMPARE(tool->pcView->tabText(0), QStringLiteral("     문자     "));
        QCOMPARE(tool->pcView->tabText(1), QStringLiteral("     트리     "));
        tool->pcView->setCurrentIndex(1);
    }
    tabs->setCurrentIndex(2);
    tools.window.SelectFirstPages();
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tools.Json()->pcView->currentIndex(), 0);
    QCOMPARE(tools.Xml()->pcView->currentIndex(), 0);
    QCOMPARE(tools.Json()->actConvert->objectName(), QStringLiteral("actConvertJSON"));
    QCOMPARE(tools.Xml()->edtFilterList->objectName(), QStringLiteral("edtFilterXmlList"));
}

void TestToolTabs::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("decode");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("keep delimiters") << Example << true << false
                                     << QStringList{"http://host/app?", "a=1&", "b=x%20y"};
    QTest::newRow("drop delimiters") << Example << false << false << QStringList{"http://host/app", "a=1", "b=x%20y"};
    QTest::newRow("decode") << Example << false << true << QStringList{"http://host/app", "a=1", "b=x y"};
    QTest::newRow("every line, blank ones kept")
        << QStringLiteral("a?b\r\n   \r\nc&d") << true << false << QStringList{"a?", "b", "", "c&", "d"};
    QTest::newRow("Korean survives decoding")
        << QStringLiteral("q=가%20나&r=%EB%8B%A4") << false << true << QStringList{"q=가 나", "r=다"};
}

void TestToolTabs::split()
{
    QFETCH(QString, text);
    QFETCH(bool, keep);
    QFETCH(bool, decode);
    QFETCH(QStringList, lines);
    TTools tools;
    tools.Url()->chkDelimiter->setChecked(keep);
    tools.Url()->chkUrlDecode->setChecked(decode);
    tools.Editor()->SetTextAndHome(text);
    QVERIFY(tools.Url()->actSplit->isEnabled());
    tools.Url()->actSplit->trigger();
    QCOMPARE(Lines(tools.Url()->TargetText()), lines);
    QCOMPARE(Lines(tools.Url()->EditViewTarget->text()), lines);
    // Enabled again once split is done.
    QVERIFY(tools.Url()->actSplit->isEnabled());
}

void TestToolTabs::targetFilterAndJoin()
{
    TTools tools;
    TUrlTool* url = tools.Url();
    tools.Editor()->SetTextAndHome(Example);
    url->chkUrlDecode->setChecked(true);
    url->actSplit->trigger();
    const QStringList all{"http://host/app?", "a=1&", "b=x y"};
    QCOMPARE(Lines(url->TargetText()), all);

    // Capitals in the filter match lower-case letters in the lines only.
    url->edtFilterTarget->setText(QStringLiteral("A=1"));
    QVERIFY(url->ShowsFilteredTarget());
    QCOMPARE(url->EditViewTarget->text(), QStringLiteral("a=1&"));
    QCOMPARE(Lines(url->TargetText()), all);

    // Join takes every line of the output, whatever the filter shows, and is
    // one step that Ctrl+Z takes back.
    tools.Editor()->SetTextAndHome(QStringLiteral("before join"));
    url->actJoin->trigger();
    QCOMPARE(tools.Editor()->text(), QStringLiteral("http://host/app?a=1&b=x%20y"));
    QTest::keyClick(tools.Editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(tools.Editor()->text(), QStringLiteral("before join"));
    QTest::keyClick(tools.Editor(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(tools.Editor()->text(), QStringLiteral("http://host/app?a=1&b=x%20y"));
    url->chkUrlEncode->setChecked(false);
    url->actJoin->trigger();
    QCOMPARE(tools.Editor()->text(), QStringLiteral("http://host/app?a=1&b=x y"));
    url->edtJoin->setText(QStringLiteral("&"));
    url->actJoin->trigger();
    QCOMPARE(tools.Editor()->text(), QStringLiteral("http://host/app?&a=1&b=x y&"));

    // A filter that hides every line disables join, though the output holds lines.
    url->edtFilterTarget->setText(QStringLiteral("zzz"));
    QVERIFY(url->EditViewTarget->text().isEmpty());
    QVERIFY(!url->actJoin->isEnabled());

    // Split applies the filter to its new output.
    tools.Editor()->SetTextAndHome(QStringLiteral("zzz?yyy&zzz2"));
    url->actSplit->trigger();
    QCOMPARE(Lines(url->EditViewTarget->text()), (QStringList{"zzz?", "zzz2"}));
    QVERIFY(url->actJoin->isEnabled());

    // Clearing the filter shows the whole output again.
    url->actClearTargetEdit->trigger();
    QVERIFY(url->edtFilterTarget->text().isEmpty());
    QVERIFY(!url->ShowsFilteredTarget());
    QCOMPARE(Lines(url->EditViewTarget->text()), (QStringList{"zzz?", "yyy&", "zzz2"}));
}

// An edit in the filtered lines would be lost to join, which reads every
// line: while the box filters, the lines shown are read-only, and a line
// under the box says so.
void TestToolTabs::filteredTargetIsReadOnly()
{
    TTools tools;
    TUrlTool* url = tools.Url();
    tools.Editor()->SetTextAndHome(Example);
    url->actSplit->trigger();
    QVERIFY(!url->EditViewTarget->isReadOnly());
    QVERIFY(url->TargetFilterNotice->isHidden());

    url->edtFilterTarget->setText(QStringLiteral("a=1"));
    QVERIFY(url->EditViewTarget->isReadOnly());
    QVERIFY(!url->TargetFilterNotice->isHidden());
    QCOMPARE(url->TargetFilterNotice->Notice(),
             QStringLiteral("검색 결과는 편집할 수 없습니다. 편집하려면 검색 문자열을 지우세요."));
    url->EditViewTarget->setCursorPosition(0, 4);
    QTest::keyClicks(url->EditViewTarget, QStringLiteral("23"));
    QCOMPARE(url->EditViewTarget->text(), QStringLiteral("a=1&"));
    // Another filter, or a new split under it, keeps it read-only.
    url->edtFilterTarget->setText(QStringLiteral("b="));
    QVERIFY(url->EditViewTarget->isReadOnly());
    url->actSplit->trigger();
    QVERIFY(url->EditViewTarget->isReadOnly());

    // Without the filter the whole output edits, and join takes the edit.
    url->actClearTargetEdit->trigger();
    QVERIFY(!url->EditViewTarget->isReadOnly());
    QVERIFY(url->TargetFilterNotice->isHidden());
    url->EditViewTarget->setCursorPosition(1, 3);
    QTest::keyClicks(url->EditViewTarget, QStringLiteral("23"));
    url->chkUrlEncode->setChecked(false);
    url->actJoin->trigger();
    QCOMPARE(tools.Editor()->text(), QStringLiteral("http://host/app?a=123&b=x%20y"));
    url->edtFilterTarget->setText(QStringLiteral("b="));
    url->edtFilterTarget->clear();
    QVERIFY(!url->EditViewTarget->isReadOnly());
}

// "값 단위 인코딩": split and join value by value, the other inputs set aside.
void TestToolTabs::perValue()
{
    TTools tools;
    TUrlTool* url = tools.Url();
    QVERIFY(!url->chkPerValue->isChecked());
    QCOMPARE(url->chkPerValue->text(), QStringLiteral("값 단위 인코딩"));
    url->chkPerValue->setChecked(true);
    for (QWidget* input :
         std::initializer_list<QWidget*>{url->edtDelimiter1, url->edtDelimiter2, url->chkDelimiter,
                                         url->chkUrlDecode, url->edtJoin, url->chkUrlEncode})
        QVERIFY2(!input->isEnabled(), qPrintable(input->objectName()));

    const QString address =
        QStringLiteral("http://h/s?q=a+b%2Bc&next=http%3A%2F%2Fx%2F%3Fa%3D1%26b%3D2&k=%EA%B0%80#top");
    tools.Editor()->SetTextAndHome(address);
    url->actSplit->trigger();
    QCOMPARE(Lines(url->TargetText()),
             (QStringList{"http://h/s?", "q=a b+c&", "next=http://x/?a=1&b=2&", "k=가", "#top"}));
    // A plus typed into a value is a plus in the URL.
    url->EditViewTarget->setCursorPosition(3, 0);
    QTest::keyClick(url->EditViewTarget, Qt::Key_End);
    QTest::keyClicks(url->EditViewTarget, QStringLiteral("+z"));
    url->actJoin->trigger();
    QCOMPARE(
        tools.Editor()->text(),
        QStringLiteral("http://h/s?q=a%20b%2Bc&next=http%3A%2F%2Fx%2F%3Fa%3D1%26b%3D2&k=%EA%B0%80%2Bz#top"));

    url->chkPerValue->setChecked(false);
    QVERIFY(url->edtDelimiter1->isEnabled() && url->chkUrlEncode->isEnabled());
}

void TestToolTabs::joinThatCannotEncode()
{
    TTools tools;
    TUrlTool* url = tools.Url();
    tools.Editor()->SetTextAndHome(QStringLiteral("a=1&b=2"));
    url->actSplit->trigger();
    tools.Editor()->SetTextAndHome(QStringLiteral("kept"));
    url->actJoin->trigger();
    QCOMPARE(tools.host.alerts,
             QStringList{QStringLiteral("오류|") + TAlertManager::ErrorText(QStringLiteral("Protocol field is empty"))});
    QCOMPARE(tools.Editor()->text(), QStringLiteral("kept"));
    QVERIFY(url->actJoin->isEnabled());
}

void TestToolTabs::enablingRules()
{
    TFakeDataWindowHost host;
    TDataWindow window(&host);
    TUrlTool* url = window.UrlTool();
    // No editor yet: the update rules leave the commands as they are.
    const bool splitBefore = url->actSplit->isEnabled();
    url->actSplitUpdate();
    url->actJoinUpdate();
    QCOMPARE(url->actSplit->isEnabled(), splitBefore);

    TSourceEditors* editors = window.SourceEditors();
    editors->actNewSourceEditor->trigger();
    QVERIFY(!url->actSplit->isEnabled());
    QVERIFY(!url->actJoin->isEnabled());
    editors->ActiveEditView()->SetTextAndHome(QStringLiteral(" \r\n\t "));
    QVERIFY(!url->actSplit->isEnabled());
    editors->ActiveEditView()->SetTextAndHome(QStringLiteral(" x "));
    QVERIFY(url->actSplit->isEnabled());
    url->actSplit->trigger();
    QVERIFY(url->actJoin->isEnabled());

    // A new, empty editor becomes active: split follows it.
    editors->actNewSourceEditor->trigger();
    QVERIFY(!url->actSplit->isEnabled());
    editors->pcSource()->setCurrentIndex(0);
    QVERIFY(url->actSplit->isEnabled());
}

void TestToolTabs::targetCopyCommands()
{
    TTools tools;
    TUrlTool* url = tools.Url();
    url->pmTargetEditorPopup();
    QVERIFY(!url->actTargetEditorCopy->isEnabled());
    QVERIFY(!url->actTargetEditorCopyAll->isEnabled());

    tools.Editor()->SetTextAndHome(Example);
    url->actSplit->trigger();
    url->pmTargetEditorPopup();
    QVERIFY(!url->actTargetEditorCopy->isEnabled());
    QVERIFY(url->actTargetEditorCopyAll->isEnabled());

    url->EditViewTarget->setSelection(1, 0, 1, 3);
    url->pmTargetEditorPopup();
    QVERIFY(url->actTargetEditorCopy->isEnabled());
    url->actTargetEditorCopy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a=1"));

    url->actTargetEditorCopyAll->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), url->TargetText());
    QVERIFY(!url->EditViewTarget->hasSelectedText());
    int line = -1;
    int index = -1;
    url->EditViewTarget->getCursorPosition(&line, &index);
    QCOMPARE(QPoint(index, line), QPoint(0, 0));

    // Copy all copies what the view shows.
    url->edtFilterTarget->setText(QStringLiteral("b="));
    url->actTargetEditorCopyAll->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b=x%20y"));
}

void TestToolTabs::urlInputsFromAndToTheSettings()
{
    TFakeDataWindowHost host;
    host.urlInputs = {
        QStringLiteral("#"), QStringLiteral(";"), QStringLiteral(" "), false, true, false, true};
    TDataWindow window(&host);
    window.LoadSettings();
    TUrlTool* url = window.UrlTool();
    QCOMPARE(url->edtDelimiter1->text(), QStringLiteral("#"));
    QCOMPARE(url->edtDelimiter2->text(), QStringLiteral(";"));
    QCOMPARE(url->edtJoin->text(), QStringLiteral(" "));
    QVERIFY(!url->chkDelimiter->isChecked());
    QVERIFY(url->chkUrlDecode->isChecked());
    QVERIFY(!url->chkUrlEncode->isChecked());
    QVERIFY(url->chkPerValue->isChecked());
    QVERIFY(!url->edtJoin->isEnabled());
    // One character each.
    QCOMPARE(url->edtDelimiter1->maxLength(), 1);
    QCOMPARE(url->edtJoin->maxLength(), 1);

    url->edtDelimiter1->setText(QStringLiteral("?"));
    url->edtJoin->clear();
    url->chkDelimiter->setChecked(true);
    url->chkUrlEncode->setChecked(true);
    url->chkPerValue->setChecked(false);
    window.SaveSettings();
    QCOMPARE(host.urlInputs.delimiter1, QStringLiteral("?"));
    QCOMPARE(host.urlInputs.delimiter2, QStringLiteral(";"));
    QVERIFY(host.urlInputs.join.isEmpty());
    QVERIFY(host.urlInputs.keepDelimiter);
    QVERIFY(host.urlInputs.urlDecode);
    QVERIFY(host.urlInputs.urlEncode);
    QVERIFY(!host.urlInputs.perValue);
}

void TestToolTabs::jsonView()
{
    TTools tools;
    TTreeTool* json = tools.Json();
    // A log message with a prefix converts from its first bracket.
    QVERIFY(Convert(json, tools.Editor(), QStringLiteral("resp={\"k\":[1,2],\"s\":\"a\\\"b\\\\c\",\"t\":true}")));
    QCOMPARE(json->FullText(), QStringLiteral("{\r\n  \"k\":[\r\n    1,\r\n    2\r\n  ],\r\n  \"s\":\"a\"b\\c\",\r\n"
                                              "  \"t\":true\r\n}"));
    QCOMPARE(json->EditView->text(), json->FullText());
    QCOMPARE(json->EditView->Language(), EditLanguage::ReadableJson);
    QCOMPARE(Shown(json->TreeModel()),
             (QStringList{"k=(2)", "  Object=", "  Object=", "s=a\"b\\c", "t=True"}));
    // Every node is expanded.
    const QModelIndex k = json->TreeModel()->index(0, 0);
    QVERIFY(json->tlTree->isExpanded(k));
    QVERIFY(tools.host.alerts.isEmpty());

    // An array at the top gives an "Object" node per element.
    QVERIFY(Convert(json, tools.Editor(), QStringLiteral("[{\"a\":[]},2]")));
    QCOMPARE(Shown(json->TreeModel()), (QStringList{"Object=", "  a=", "Object="}));
}

void TestToolTabs::jsonRefusals()
{
    TTools tools;
    TTreeTool* json = tools.Json();
    QVERIFY(Convert(json, tools.Editor(), QStringLiteral("{\"a\":1}")));

    // Nothing to convert: a notice, and the views keep what they show.
    QVERIFY(Convert(json, tools.Editor(), QStringLiteral(" \r\n ")));
    QCOMPARE(tools.host.alerts, QStringList{QStringLiteral("오류|변환할 문자열이 없습니다.")});
    QCOMPARE(Shown(json->TreeModel()), QStringList{"a=1"});

    // Text that is not JSON empties both views, and the line under the
    // filter box says where the reader stopped in the editor's own text.
    tools.host.alerts.clear();
    QVERIFY(json->ConversionNotice->isHidden());
    const QString broken = QStringLiteral("resp:\r\n{\"a\":1,\r\n \"b\" 2}");
    QVERIFY(Convert(json, tools.Editor(), broken));
    QVERIFY(tools.host.alerts.isEmpty());
    QVERIFY(json->FullText().isEmpty());
    QCOMPARE(json->TreeModel()->rowCount(), 0);
    QVERIFY(!json->ConversionNotice->isHidden());
    QCOMPARE(
        json->ConversionNotice->Notice(),
        QStringLiteral("JSON 오류: 3행 6열 syntax error while parsing object separator - unexpected number "
                       "literal; expected ':'"));
    QCOMPARE(tools.Editor()->text(), broken);
    // Nothing to convert keeps the views, and the notice with them; a good
    // conversion takes the notice away.
    QVERIFY(Convert(json, tools.Editor(), QStringLiteral(" ")));
    QVERIFY(!json->ConversionNotice->isHidden());
    tools.host.alerts.clear();
    QVERIFY(Convert(json, tools.Editor(), QStringLiteral("[1]")));
    QVERIFY(json->ConversionNotice->isHidden());

    // Nesting 10,000 deep is refused with a notice; nothing overflows.
    QVERIFY(Convert(json, tools.Editor(), QString(10000, u'[') + QString(10000, u']')));
    QCOMPARE(tools.host.alerts.size(), 1);
    QVERIFY(tools.host.alerts.first().startsWith(QStringLiteral("오류|")));
    QVERIFY(json->FullText().isEmpty());
    QCOMPARE(json->TreeModel()->rowCount(), 0);
}

void TestToolTabs::jsonFilter()
{
    TTools tools;
    TTreeTool* json = tools.Json();
    QVERIFY(Convert(json, tools.Editor(),
                    QStringLiteral("{\"a\":1,\"b\":{\"c\":\"x y\",\"d\":\"zz\"},\"e\":[true,null],\"Cap\":\"C\"}")));

    // The tree ignores case ("Object" holds a c too); the text matches the
    // filter's lower-case form only.
    json->edtFilterList->setText(QStringLiteral("C"));
    QCOMPARE(Shown(json->TreeModel()),
             (QStringList{"b=", "  c=x y", "e=(2)", "  Object=", "  Object=", "Cap=C"}));
    QVERIFY(json->ShowsFilteredText());
    QCOMPARE(Lines(json->EditView->text()), QStringList{"    \"c\":\"x y\","});

    // A top-level node stays by its own name, without the children that do not match.
    json->edtFilterList->setText(QStringLiteral("d"));
    QCOMPARE(Shown(json->TreeModel()), (QStringList{"b=", "  d=zz"}));

    // A node in between does not stay by its own name; a new conversion
    // applies the filter that the box holds.
    json->edtFilterList->setText(QStringLiteral("r"));
    QVERIFY(Convert(json, tools.Editor(), QStringLiteral("{\"q\":{\"r\":{\"s\":1}},\"t\":\"r\"}")));
    QCOMPARE(Shown(json->TreeModel()), QStringList{"t=r"});

    json->actClearFilterEdit->trigger();
    QVERIFY(json->edtFilterList->text().isEmpty());
    QVERIFY(!json->ShowsFilteredText());
    QCOMPARE(Shown(json->TreeModel()), (QStringList{"q=", "  r=", "    s=1", "t=r"}));
    QCOMPARE(json->EditView->text(), json->FullText());
}

void TestToolTabs::xmlView()
{
    TTools tools;
    TTreeTool* xml = tools.Xml();
    QVERIFY(Convert(xml, tools.Editor(), QStringLiteral("log: <a x='1'><b>t &lt; u</b><c/></a>")));
    QCOMPARE(Shown(xml->TreeModel()),
             (QStringList{"a=", "  속성=", "    x=1", "  b=t < u", "    =t < u", "  c="}));
    QCOMPARE(xml->EditView->Language(), EditLanguage::Xml);
    const QStringList lines = Lines(xml->FullText());
    QVERIFY2(lines.contains(QStringLiteral("  <b>t < u</b>")), qPrintable(xml->FullText()));
    QVERIFY(tools.host.alerts.isEmpty());

    // The filter keeps the lines and the nodes that hold it.
    xml->edtFilterList->setText(QStringLiteral("x"));
    QCOMPARE(Shown(xml->TreeModel()), (QStringList{"a=", "  속성=", "    x=1"}));
    QCOMPARE(Lines(xml->EditView->text()), QStringList{"<a x=\"1\">"});
}

// A rejected document leaves no stale tree and no silently repaired text:
// both views empty, and the notice names the line.
void TestToolTabs::xmlRefusalEmptiesBothViews()
{
    TTools tools;
    TTreeTool* xml = tools.Xml();
    QVERIFY(Convert(xml, tools.Editor(), QStringLiteral("<r>v</r>")));
    QVERIFY(xml->TreeModel()->rowCount() > 0);
    const QString mismatched = QStringLiteral("<list>\r\n  <item>a</itm>\r\n</list>");
    QVERIFY(Convert(xml, tools.Editor(), mismatched));
    const QString notice = QStringLiteral("XML 오류: 2행 Start-end tags mismatch");
    QCOMPARE(tools.host.alerts, QStringList{QStringLiteral("변환중 오류가 발행하였습니다.|") + notice});
    QCOMPARE(xml->TreeModel()->rowCount(), 0);
    QVERIFY(xml->FullText().isEmpty());
    QVERIFY(xml->EditView->text().isEmpty());
    QCOMPARE(xml->ConversionNotice->Notice(), notice);
    QCOMPARE(tools.Editor()->text(), mismatched);

    tools.host.alerts.clear();
    QVERIFY(Convert(xml, tools.Editor(), QStringLiteral("<r>v</r>")));
    QVERIFY(xml->ConversionNotice->isHidden());
    QVERIFY(Convert(xml, tools.Editor(), QStringLiteral("plain text, no element")));
    QCOMPARE(tools.host.alerts,
             QStringList{QStringLiteral("변환중 오류가 발행하였습니다.|No root element found in xml")});
    QCOMPARE(xml->TreeModel()->rowCount(), 0);

    tools.host.alerts.clear();
    QVERIFY(Convert(xml, tools.Editor(), QStringLiteral("   ")));
    QCOMPARE(tools.host.alerts, QStringList{QStringLiteral("오류|변환할 문자열이 없습니다.")});
}

void TestToolTabs::viewCopyCommands_data()
{
    QTest::addColumn<bool>("isJson");
    QTest::newRow("JSON") << true;
    QTest::newRow("XML") << false;
}

void TestToolTabs::viewCopyCommands()
{
    QFETCH(bool, isJson);
    TTools tools;
    TTreeTool* tool = isJson ? tools.Json() : tools.Xml();
    tool->pmEditorPopup();
    QVERIFY(!tool->actEditorCopy->isEnabled());
    QVERIFY(!tool->actEditorCopyAll->isEnabled());

    QVERIFY(Convert(tool, tools.Editor(), isJson ? QStringLiteral("{\"a\":[1,2]}") : QStringLiteral("<a><b/></a>")));
    tool->pmEditorPopup();
    QVERIFY(!tool->actEditorCopy->isEnabled());
    QVERIFY(tool->actEditorCopyAll->isEnabled());
    tool->actEditorCopyAll->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), tool->FullText());

    tool->EditView->setSelection(0, 0, 0, 1);
    tool->pmEditorPopup();
    QVERIFY(tool->actEditorCopy->isEnabled());
    tool->actEditorCopy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), tool->FullText().left(1));

    // A filter that matches nothing leaves an empty view: nothing to copy.
    tool->edtFilterList->setText(QStringLiteral("nothing matches"));
    tool->pmEditorPopup();
    QVERIFY(!tool->actEditorCopy->isEnabled());
    QVERIFY(!tool->actEditorCopyAll->isEnabled());
}

void TestToolTabs::conversionRunsInTheBackground()
{
    TTools tools;
    TTreeTool* json = tools.Json();
    QString text = QStringLiteral("[");
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("{\"id\":%1,\"name\":\"item %1\"},").arg(i);
    text += QStringLiteral("{}]");
    tools.Editor()->SetTextAndHome(text);
    QSignalSpy finished(json, &TTreeTool::ConversionFinished);
    json->actConvert->trigger();
    // The window goes on while the worker reads; a second request waits for none.
    QVERIFY(json->IsConverting());
    QVERIFY(!json->actConvert->isEnabled());
    json->actConvertExecute();
    QVERIFY(finished.wait(60000));
    QVERIFY(!json->IsConverting());
    QVERIFY(json->actConvert->isEnabled());
    QCOMPARE(json->TreeModel()->rowCount(), 20001);
    QCOMPARE(finished.count(), 1);
}

void TestToolTabs::longLinesThroughTheTools()
{
    TTools tools;
    TUrlTool* url = tools.Url();
    // A query of over a megabyte with one parameter: split gives one long piece.
    QString value;
    for (int i = 0; value.size() < 1024 * 1024; ++i)
        value += QStringLiteral("값%1,").arg(i);
    const QString text = QStringLiteral("http://host/app?q=") + value;
    tools.Editor()->SetTextAndHome(text);
    QVERIFY(tools.Editor()->ShowsLongLines());
    url->chkDelimiter->setChecked(true);
    url->chkUrlDecode->setChecked(false);
    url->actSplit->trigger();
    QVERIFY(url->EditViewTarget->ShowsLongLines());
    QCOMPARE(Lines(url->TargetText()), (QStringList{"http://host/app?", "q=" + value}));

    // The filter's view of the long piece, and back to the whole output.
    url->edtFilterTarget->setText(QStringLiteral("q="));
    QVERIFY(url->ShowsFilteredTarget());
    QVERIFY(url->EditViewTarget->ShowsLongLines());
    QCOMPARE(url->EditViewTarget->text(), "q=" + value);
    url->actClearTargetEdit->trigger();
    QVERIFY(url->EditViewTarget->ShowsLongLines());
    // An editor that goes meanwhile leaves the filter's document alone: it
    // takes short lines again, read-only only for the filter.
    tools.window.SourceEditors()->actNewSourceEditor->trigger();
    tools.window.SourceEditors()->ClosePage(1);
    url->edtFilterTarget->setText(QStringLiteral("host"));
    QVERIFY(!url->EditViewTarget->ShowsLongLines());
    QVERIFY(url->EditViewTarget->LongLineNotice()->isHidden());
    QVERIFY(!url->TargetFilterNotice->isHidden());
    url->actClearTargetEdit->trigger();
    QVERIFY(url->EditViewTarget->ShowsLongLines());
    QVERIFY(!url->EditViewTarget->LongLineNotice()->isHidden());
    url->actTargetEditorCopyAll->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), url->TargetText());

    // Join puts the very text back into the editor.
    tools.Editor()->SetTextAndHome(QString());
    url->chkUrlEncode->setChecked(false);
    url->actJoin->trigger();
    QCOMPARE(tools.Editor()->text(), text);
    QVERIFY(tools.Editor()->ShowsLongLines());

    // JSON on one line, with a string too long for a line of its own.
    TTreeTool* json = tools.Json();
    const QString oneLine = QStringLiteral("{\"v\":\"") + value + QStringLiteral("\",\"n\":1}");
    QVERIFY(Convert(json, tools.Editor(), oneLine));
    QVERIFY(json->EditView->ShowsLongLines());
    QCOMPARE(Lines(json->FullText()), (QStringList{"{", "  \"v\":\"" + value + "\",", "  \"n\":1", "}"}));
    QCOMPARE(Shown(json->TreeModel()), (QStringList{"v=" + value, "n=1"}));
}

QTEST_MAIN(TestToolTabs)

#include "tst_tooltabs.moc"
