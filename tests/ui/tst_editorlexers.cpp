// The editors' highlighting: how the JSON lexer cuts a line, in source text
// and in the JSON view's unescaped text; the view's colours after a document
// too long to highlight; one font for every style of every lexer.

#include "datawindowfixture.h"

#include "tools/ui/datawindow.h"
#include "tools/ui/editview.h"
#include "tools/ui/jsonlexer.h"
#include "tools/ui/sourceeditors.h"
#include "tools/ui/treetool.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// One letter per style, so that a line's styles read as a string.
const char StyleLetters[] = "dnspeko";

// Styles a line with the lexer, one style byte per input byte, and maps each byte to its letter;
// for example, "[1" gives "on".
QString Letters(const QByteArray& line, TJsonLexer::Dialect dialect)
{
    QByteArray styles(line.size(), '\0');
    TJsonLexer::StyleLine(line.constData(), line.size(), dialect, styles.data());
    QString letters;
    for (char style : styles)
        letters += QLatin1Char(StyleLetters[int(style)]);
    return letters;
}

// The styles Scintilla holds for a line of an editor, after it styled all of it.
QString ShownLetters(TEditView* view, int line)
{
    // Styles the whole document first, so the styles read back are not left over from an earlier
    // or partial pass.
    view->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    const long from = view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long to = view->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    QString letters;
    for (long at = from; at < to; ++at) {
        const long style = view->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, at);
        // A style outside the lexer's range shows as ?, so a style from another lexer fails the
        // comparison visibly.
        letters += style >= 0 && style < TJsonLexer::StyleCount ? QLatin1Char(StyleLetters[style])
                                                                : QLatin1Char('?');
    }
    return letters;
}

// Sets the editor's text and runs the tool's conversion; returns true if ConversionFinished came
// during the trigger or within the wait.
bool Convert(TTreeTool* tool, TEditView* editor, const QString& text)
{
    editor->SetTextAndHome(text);
    QSignalSpy finished(tool, &TTreeTool::ConversionFinished);
    tool->actConvert->trigger();
    // count() is checked first because a conversion that ends inside trigger has already signalled
    // before wait could see it.
    return finished.count() == 1 || finished.wait(60000);
}

} // namespace

class TestEditorLexers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void jsonLines_data();
    void jsonLines();
    void jsonViewKeepsItsColours();
    void oneFontForEveryStyle_data();
    void oneFontForEveryStyle();
};

void TestEditorLexers::jsonLines_data()
{
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("styles");
    // d default, n number, s string, p name, e escape, k keyword, o operator
    QTest::newRow("source: escaped quotes stay in the string")
        << false << QByteArray(R"("title":"Case \"Pro\"",)") << "ppppppposssssseessseeso";
    QTest::newRow("source: escaped backslash before the closing quote")
        << false << QByteArray(R"({"p":"C:\\"})") << "opppossseeso";
    QTest::newRow("source: unclosed string runs to the line end") << false << QByteArray(R"(["ab)") << "osss";
    QTest::newRow("source: numbers, keywords and a stray word")
        << false << QByteArray("[1.5e3,-2,true,null,x]") << "onnnnnonnokkkkokkkkodo";
    // The view writes inner quotes bare, so everything from the value's first quote to its last
    // stays s.
    QTest::newRow("view: quotes written unescaped")
        << true << QByteArray(R"(  "title":"Case "Pro"",)") << "ddppppppposssssssssssso";
    // A trailing backslash in the view is text and does not escape the closing quote.
    QTest::newRow("view: a value that ends in a backslash")
        << true << QByteArray(R"(  "p":"C:\")") << "ddppposssss";
    // A quote inside a name does not end it; the name runs to the quote before the colon.
    QTest::newRow("view: a name holding a quote") << true << QByteArray(R"(  "a"b":1,)") << "ddpppppono";
    QTest::newRow("view: the escapes it writes")
        << true << QByteArray(R"("a":"x\ny\u0041")") << "ppposseeseeeeees";
    QTest::newRow("view: an array element with quotes")
        << true << QByteArray(R"(    "say "hi"",)") << "ddddsssssssssso";
    QTest::newRow("view: nesting opens on the member's line")
        << true << QByteArray(R"(  "k":[)") << "ddpppoo";
    // An empty line gives an empty string.
    QTest::newRow("empty line") << true << QByteArray() << "";
}

void TestEditorLexers::jsonLines()
{
    QFETCH(bool, readable);
    QFETCH(QByteArray, line);
    QFETCH(QString, styles);
    QCOMPARE(Letters(line, readable ? TJsonLexer::Dialect::Readable : TJsonLexer::Dialect::Source), styles);
}

void TestEditorLexers::jsonViewKeepsItsColours()
{
    TFakeDataWindowHost host;
    TDataWindow window(&host);
    // A new source editor supplies the text that the JSON tool converts.
    window.SourceEditors()->actNewSourceEditor->trigger();
    TEditView* editor = window.SourceEditors()->ActiveEditView();
    TTreeTool* json = window.JsonTool();
    TEditView* view = json->EditView;
    const QString small = QStringLiteral(R"({"title":"Case \"Pro\"","n":1})");
    const QString line1 = QStringLiteral("ddppppppposssssssssssso");
    const QString line2 = QStringLiteral("ddpppon");

    QVERIFY(Convert(json, editor, small));
    QCOMPARE(view->Lines().value(1), QStringLiteral(R"(  "title":"Case "Pro"",)"));
    QCOMPARE(ShownLetters(view, 1), line1);
    QCOMPARE(ShownLetters(view, 2), line2);
    // The string is drawn in its own colour on the editor's background.
    const long stringFore =
        view->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, long(TJsonLexer::String));
    QVERIFY(stringFore !=
            view->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, long(TJsonLexer::Default)));
    QCOMPARE(view->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, long(TJsonLexer::String)),
             view->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, long(TJsonLexer::Default)));

    // A value too long to lay out is shown broken and plain; the next
    // document, and the filtered one, are coloured again.
    QVERIFY(Convert(json, editor,
                    QStringLiteral("{\"big\":\"%1\"}").arg(QString(TEditView::LongLineLimit + 10, u'x'))));
    QVERIFY(view->ShowsLongLines());
    QVERIFY(Convert(json, editor, small));
    QVERIFY(!view->ShowsLongLines());
    QCOMPARE(ShownLetters(view, 1), line1);
    QCOMPARE(ShownLetters(view, 2), line2);
    json->edtFilterList->setText(QStringLiteral("title"));
    QCOMPARE(view->Lines(), QStringList{QStringLiteral(R"(  "title":"Case "Pro"",)")});
    QCOMPARE(ShownLetters(view, 0), line1);
    json->edtFilterList->clear();
    QCOMPARE(ShownLetters(view, 1), line1);
}

void TestEditorLexers::oneFontForEveryStyle_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("markup typed into a plain editor")
        << QStringLiteral("<b>y</b> <?php x ?> <!-- c --> &amp;");
    QTest::newRow("a document with a script")
        << QStringLiteral("<a><script>var x = 1;</script><![CDATA[z]]></a>");
    QTest::newRow("json") << QStringLiteral("{\"a\":[1,true,\"\\n\"]}");
}

void TestEditorLexers::oneFontForEveryStyle()
{
    QFETCH(QString, text);
    TFakeDataWindowHost host;
    TSourceEditors editors(&host);
    editors.actNewSourceEditor->trigger();
    TEditView* editor = editors.ActiveEditView();
    editor->SetTextAndHome(QStringLiteral("plain"));
    // A new editor starts out plain, so the language change below comes from the typed text.
    QCOMPARE(editor->Language(), EditLanguage::Plain);
    // Typed, so that the language follows the text after a pause.
    editor->selectAll();
    editor->replaceSelectedText(text);
    QTRY_VERIFY(editor->Language() != EditLanguage::Plain);
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);

    // The default style's size and font face are the reference that every used style must match.
    const long size = editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL,
                                            long(QsciScintillaBase::STYLE_DEFAULT));
    QVERIFY(size > 0);
    // Zero-filled buffers of equal length, so the two faces compare as whole buffers.
    QByteArray defaultFace(64, '\0');
    editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, long(QsciScintillaBase::STYLE_DEFAULT),
                          defaultFace.data());
    QSet<long> used;
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (long at = 0; at < length; ++at)
        used.insert(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, at));
    // More than two distinct styles shows that the lexer really styled the text.
    QVERIFY(used.size() > 2);
    for (long style : used) {
        QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL, style), size);
        QByteArray face(64, '\0');
        editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, style, face.data());
        QCOMPARE(face, defaultFace);
    }
}

QTEST_MAIN(TestEditorLexers)
#include "tst_editorlexers.moc"
