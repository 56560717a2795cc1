// Every text readable in every look and skin. One window goes through the five
// looks and every skin of the shipped file; at each, the contrast of every
// text colour against its background is computed from what the window's parts
// took: the application palette, the ribbon, the log table, the editors and
// their lexers' styles as Scintilla holds them, the History page, the status
// bar's crash count, the filter builder and the notices.

#include "mainformfixture.h"

#include "app/backstage.h"
#include "app/historypage.h"
#include "app/ribbon.h"
#include "app/ribbonlook.h"
#include "logcat/ui/filtercontrol.h"
#include "logcat/ui/logstatusbar.h"
#include "logcat/ui/logtable.h"
#include "logcat/ui/logtablemodel.h"
#include "logcat/ui/logtableview.h"
#include "logcat/ui/tablefilter.h"
#include "shell/contrast.h"
#include "shell/noticecolors.h"
#include "themes/skincontroller.h"
#include "themes/skinfile.h"
#include "themes/thememenu.h"
#include "tools/ui/datawindow.h"
#include "tools/ui/editview.h"
#include "tools/ui/jsonlexer.h"
#include "tools/ui/sourceeditors.h"
#include "tools/ui/treetool.h"
#include "tools/ui/urltool.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>

using namespace MainFormFixture;

namespace {

QString ShippedSkinFile()
{
    return qEnvironmentVariable("TESSAVIEW_TESTDATA") + QStringLiteral("/../../themes/AllSkins.skinres");
}

// Scintilla holds colours as 0xBBGGRR.
QColor FromScintilla(long bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The designed level colours of the light looks.
const QHash<QChar, QColor> DesignedLevels = {{u'D', QColor(0, 0, 170)},
                                             {u'E', QColor(255, 0, 0)},
                                             {u'I', QColor(0, 154, 0)},
                                             {u'W', QColor(255, 154, 0)}};

// Collects the pairs that fall short, so that one look reports all of its faults at once.
class TChecker
{
public:
    void Check(const QString& what, const QColor& text, const QColor& background,
               double least = Contrast::TextRatio)
    {
        ++m_checked;
        const double ratio = Contrast::Ratio(text, background);
        if (ratio < least)
            m_faults << QStringLiteral("%1: %2 on %3 is %4:1, needs %5")
                            .arg(what, text.name(), background.name())
                            .arg(ratio, 0, 'f', 2)
                            .arg(least);
    }
    int Checked() const { return m_checked; }
    QString Faults() const { return m_faults.join(u'\n'); }

private:
    int m_checked = 0;
    QStringList m_faults;
};

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void ratiosAndReadable_data();
    void ratiosAndReadable();
    void everyTextIsReadable_data();
    void everyTextIsReadable();

private:
    QTemporaryDir m_tmp;
    std::unique_ptr<TMainForm> m_form;
};

void TestContrast::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_tmp.isValid());
    QVERIFY(FakeAdbPresent());
    QVERIFY(UseScenario(m_tmp.filePath(QStringLiteral("scenario.txt")), NoDevice));
    QVERIFY(QFile::exists(ShippedSkinFile()));
    SkinFile::SetLocation(ShippedSkinFile());
    m_form = NewForm();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestContrast::cleanupTestCase()
{
    m_form.reset();
    SkinFile::SetLocation(QString());
}

void TestContrast::ratiosAndReadable_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept");
    QTest::newRow("black on white is kept") << QColor(Qt::black) << QColor(Qt::white) << true;
    QTest::newRow("designed red on white is kept") << QColor(220, 0, 0) << QColor(Qt::white) << true;
    QTest::newRow("designed red on a dark bar") << QColor(220, 0, 0) << QColor(0x2B, 0x2F, 0x36) << false;
    QTest::newRow("navy on near-black") << QColor(0, 0, 0x80) << QColor(0x1E, 0x21, 0x27) << false;
    QTest::newRow("yellow on white") << QColor(Qt::yellow) << QColor(Qt::white) << false;
    QTest::newRow("grey on mid grey") << QColor(0x90, 0x90, 0x90) << QColor(0x80, 0x80, 0x80) << false;
}

void TestContrast::ratiosAndReadable()
{
    QFETCH(QColor, wanted);
    QFETCH(QColor, background);
    QFETCH(bool, kept);
    QCOMPARE(qRound(Contrast::Ratio(Qt::black, Qt::white) * 10), 210);
    QCOMPARE(Contrast::Ratio(wanted, wanted), 1.0);
    const QColor readable = Contrast::Readable(wanted, background);
    QVERIFY(Contrast::Ratio(readable, background) >= Contrast::TextRatio);
    QCOMPARE(readable == wanted, kept);
    if (!kept) {
        // It moves away from the background, and no further than it must.
        const bool lighter = Contrast::Luminance(readable) > Contrast::Luminance(wanted);
        QCOMPARE(lighter, Contrast::Ratio(Qt::white, background) >= Contrast::Ratio(Qt::black, background));
    }
}

void TestContrast::everyTextIsReadable_data()
{
    QTest::addColumn<QString>("caption");
    for (const char* look : {"Flat", "Standard", "UltraFlat", "Office11", "Native"})
        QTest::newRow(look) << QString::fromLatin1(look);
    const QStringList skins = SkinFile::SkinNames(ShippedSkinFile());
    QVERIFY(skins.size() > 1);
    for (const QString& skin : skins.mid(1))
        QTest::newRow(qPrintable(QStringLiteral("skin ") + skin)) << skin;
}

void TestContrast::everyTextIsReadable()
{
    QFETCH(QString, caption);
    QAction* button = nullptr;
    for (QAction* a : ThemeButtons(m_form->ThemeMenu()))
        if (a->text() == caption)
            button = a;
    QVERIFY(button);
    button->trigger();
    QVERIFY(button->isChecked());
    const bool skin = m_form->Config()->ThemeType == u"Skin";
    TChecker check;

    // The application palette, in the active and inactive groups.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QPalette p = QApplication::palette();
        const auto role = [&p, group](QPalette::ColorRole r) {
            const QColor c = p.color(group, r);
            return c.alpha() == 255 ? c : Contrast::Mix(p.color(group, QPalette::Base), c, c.alphaF());
        };
        const QString g = group == QPalette::Active ? QStringLiteral("active ") : QStringLiteral("inactive ");
        check.Check(g + "Text/Base", role(QPalette::Text), role(QPalette::Base));
        check.Check(g + "Text/AlternateBase", role(QPalette::Text), role(QPalette::AlternateBase));
        check.Check(g + "WindowText/Window", role(QPalette::WindowText), role(QPalette::Window));
        check.Check(g + "ButtonText/Button", role(QPalette::ButtonText), role(QPalette::Button));
        check.Check(g + "HighlightedText/Highlight", role(QPalette::HighlightedText),
                    role(QPalette::Highlight));
        check.Check(g + "ToolTipText/ToolTipBase", role(QPalette::ToolTipText), role(QPalette::ToolTipBase));
        check.Check(g + "PlaceholderText/Base", role(QPalette::PlaceholderText), role(QPalette::Base));
        check.Check(g + "Link/Base", role(QPalette::Link), role(QPalette::Base));
    }

    // The ribbon: tabs on the strip, captions and buttons on the page, the
    // backstage's checked entry on its accent band and its heading.
    const TRibbonColors& ribbon = RibbonLook::Colors();
    for (const QColor& back : {ribbon.stripTop, ribbon.stripBottom, ribbon.pageTop, ribbon.pageBottom})
        check.Check("ribbon text", ribbon.text, back);
    for (const QColor& back : {ribbon.pageTop, ribbon.pageBottom})
        check.Check("ribbon group caption", ribbon.groupCaption, back);
    for (const QColor& face : {ribbon.hot, ribbon.pressed, ribbon.checked})
        if (face.isValid())
            check.Check("ribbon text on a button face", ribbon.text, face);
    check.Check("backstage checked entry", TBackstage::CheckedTextColor(),
                Contrast::Mix(ribbon.accentTop, ribbon.accentBottom, 0.5));
    TBackstage* backstage = m_form->Ribbon()->Backstage();
    QVERIFY(backstage);
    auto* heading = backstage->findChild<QLabel*>(QStringLiteral("BackstageHeading"));
    QVERIFY(heading);
    // Shown, as the user sees it: polished under the look's style sheet.
    m_form->Ribbon()->SetBackstageVisible(true);
    QTRY_VERIFY(heading->isVisible());
    check.Check("backstage heading", heading->palette().color(QPalette::WindowText), ribbon.pageTop);
    m_form->Ribbon()->SetBackstageVisible(false);

    // The log table and its level colours: the designed ones in the light
    // looks, and at least 3:1 on a dark skin (and on a light skin's own).
    // What the rows are drawn on: the viewport's palette.
    const QPalette table = m_form->LogTable()->View()->viewport()->palette();
    const QColor tableBase = table.color(QPalette::Active, QPalette::Base);
    const QColor tableAlternate = table.color(QPalette::Active, QPalette::AlternateBase);
    check.Check("table text", table.color(QPalette::Active, QPalette::Text), tableBase);
    check.Check("table text, even rows", table.color(QPalette::Active, QPalette::Text), tableAlternate);
    check.Check("table selection", table.color(QPalette::Active, QPalette::HighlightedText),
                table.color(QPalette::Active, QPalette::Highlight));
    const TTableLook look = m_form->SkinController()->TableLook();
    if (!skin || m_form->Config()->ThemeName == u"Blue") {
        QCOMPARE(look.levels, DesignedLevels);
    } else {
        for (auto it = look.levels.cbegin(); it != look.levels.cend(); ++it) {
            const QColor level = TLogTableModel::LevelForeground(it.key()).value<QBrush>().color();
            QCOMPARE(level, it.value());
            check.Check(QStringLiteral("level %1").arg(it.key()), level, tableBase, Contrast::MarkRatio);
            check.Check(QStringLiteral("level %1, even rows").arg(it.key()), level, tableAlternate,
                        Contrast::MarkRatio);
        }
    }

    // The editors: their own colours, and every style of every lexer as
    // Scintilla draws it, on the background and on the current line.
    TDataWindow* data = m_form->DataWindow();
    struct TEditorCase
    {
        const char* name;
        TEditView* view;
        EditLanguage language;
    };
    TEditView* active = data->SourceEditors()->ActiveEditView();
    QVERIFY(active);
    const QList<TEditorCase> editors = {
        {"JSON source editor", active, EditLanguage::Json},
        {"XML source editor", active, EditLanguage::Xml},
        {"JSON text view", data->JsonTool()->EditView, EditLanguage::ReadableJson},
        {"XML text view", data->XmlTool()->EditView, EditLanguage::Xml},
        {"URL target", data->UrlTool()->EditViewTarget, EditLanguage::Plain},
    };
    for (const TEditorCase& editor : editors) {
        const QString name = QString::fromLatin1(editor.name);
        TEditView* view = editor.view;
        if (view == active)
            view->SetLanguage(editor.language);
        QCOMPARE(view->Language(), editor.language);
        const TEditorColors& c = view->Colors();
        check.Check(name + " text", c.text, c.background);
        check.Check(name + " text, current line", c.text, c.currentLine);
        check.Check(name + " selection", c.selectionText, c.selection);
        check.Check(name + " line numbers", c.gutterText, c.gutter);
        if (editor.language == EditLanguage::Plain)
            continue;
        const int styles = editor.language == EditLanguage::Xml ? 32 : int(TJsonLexer::StyleCount);
        for (int style = 0; style < styles; ++style) {
            const QColor fore =
                FromScintilla(view->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style));
            const QColor back =
                FromScintilla(view->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, style));
            QCOMPARE(back, c.background);
            check.Check(QStringLiteral("%1 style %2").arg(name).arg(style), fore, back);
            check.Check(QStringLiteral("%1 style %2, current line").arg(name).arg(style), fore,
                        c.currentLine);
        }
    }
    active->SetLanguage(EditLanguage::Plain);

    // The History page takes the editors' colours.
    auto* history = qobject_cast<THistoryPage*>(backstage->Page(0));
    QVERIFY(history);
    const QPalette historyPalette = history->Editor()->palette();
    const QColor page = historyPalette.color(QPalette::Active, QPalette::Base);
    QCOMPARE(page, data->UrlTool()->EditViewTarget->Colors().background);
    check.Check("history text", historyPalette.color(QPalette::Active, QPalette::Text), page);
    check.Check("history version heading", history->HeadingColor(), page);
    check.Check("history date", history->DateColor(), page);

    // The status bar's crash count.
    TLogStatusBar* bar = m_form->LogStatusBar();
    check.Check("crash count", TLogStatusBar::CrashColor(bar->palette()),
                bar->palette().color(QPalette::Window));

    // The filter builder's page and tokens, from the palette it has now.
    TFilterControl* builder = m_form->TableFilter()->cxFilterControl();
    QVERIFY(builder);
    const TFilterControl::TColors filter = TFilterControl::Colors(builder->palette());
    // Its page is the one it is drawn on, light or dark as the look is.
    QVERIFY(builder->styleSheet().contains(
        QStringLiteral("#FilterContent { background: %1").arg(filter.background.name())));
    QCOMPARE(Contrast::IsDark(filter.background),
             Contrast::IsDark(QApplication::palette().color(QPalette::Active, QPalette::Base)));
    for (const QColor& token : filter.Tokens()) {
        check.Check("builder token", token, filter.background);
        check.Check("builder token, hovered", token, filter.hover);
    }
    check.Check("builder footer", filter.footerText, filter.footer);

    // The notices.
    const TNoticeColors notice = TNoticeColors::Current();
    check.Check("notice caption", notice.caption, notice.background);
    check.Check("notice text", notice.text, notice.background);
    check.Check("notice buttons", Contrast::Mix(notice.background, notice.muted, notice.muted.alphaF()),
                notice.background);

    QVERIFY(check.Checked() > 100);
    QVERIFY2(check.Faults().isEmpty(), qPrintable(u'\n' + check.Faults()));
}

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
