/*
 * Drives the ribbon, its groups and buttons, the backstage and the glyph set inside a window built
 * like the main form. THost stacks a TRibbon over a filler client area. BuildSampleRibbon fills
 * two tabs with large, small, widget and menu buttons whose actions carry captions, hints and
 * shortcuts, and GroupsSettled and VerifyGroupsFit check the resulting layout. The tests check
 * that buttons mirror their actions, that screen tips and caption wrapping follow fixed rules,
 * that a narrow window compacts groups from the right, and that the backstage covers the window
 * below the tabs. Many checks wait with QTRY, because layouts apply their sizes in the event loop.
 */
#include "app/backstage.h"
#include "app/historypage.h"
#include "app/ribbon.h"
#include "shell/glyphs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <memory>

namespace {
// Every glyph name the ribbon uses. everyGlyphLoads checks each one, and unknownGlyphIsNull
// requires TGlyphs::Names to have exactly as many entries. The entries here are distinct, so
// together the two tests pin Names to this set.
const QStringList kGlyphNames{"start",
                              "stop",
                              "reconnect",
                              "refresh",
                              "install",
                              "reinstall",
                              "uninstall",
                              "clear-logcat",
                              "autoscroll",
                              "column-auto-width",
                              "cell-auto-height",
                              "grid-pane",
                              "browser",
                              "data-window",
                              "data-window-narrow",
                              "data-window-wide",
                              "load",
                              "save",
                              "filter",
                              "columns",
                              "best-fit",
                              "clear-table",
                              "theme",
                              "exit",
                              "delete-registry",
                              "new-editor",
                              "cafe",
                              "driver",
                              "history",
                              "copy",
                              "delete-row",
                              "editor",
                              "web-external",
                              "back",
                              "forward",
                              "blank-page",
                              "paste-editor",
                              "run",
                              "clear-filter"};

// The window the main form would be: a ribbon on top of a client area.
struct THost
{
    // Owns ribbon and client through Qt parenting. The raw pointers below stay valid for as long
    // as the host lives.
    QWidget window;
    TRibbon* ribbon = nullptr;
    QWidget* client = nullptr;

    THost()
    {
        // The width the sample ribbon is laid out for, which sampleRibbonFits checks.
        window.resize(1223, 560);
        auto* layout = new QVBoxLayout(&window);
        // Zero margins and spacing make the ribbon exactly as wide as the window;
        // narrowWindowCompactsFromTheRight compares the two after resizing.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        ribbon = new TRibbon(&window);
        layout->addWidget(ribbon);
        client = new QWidget(&window);
        // The client fills its own background, so any part the ribbon leaves uncovered shows in
        // grabbed pictures.
        client->setAutoFillBackground(true);
        QPalette palette = client->palette();
        palette.setColor(QPalette::Window, QColor(0xF2, 0xF5, 0xF9));
        client->setPalette(palette);
        // Stretch 1 gives all spare height to the client, so the ribbon keeps its own height; the
        // minimize test measures that height.
        layout->addWidget(client, 1);
    }
};

// The tooltip is set only for a non-empty hint. Otherwise QAction reports its text as the tooltip,
// which screen tips treat like a missing hint. An empty shortcut and checkable false are set
// explicitly, to clear and to default.
QAction* MakeAction(QObject* owner, const QString& text, const QString& glyph, const QString& hint = {},
                    const QKeySequence& shortcut = {}, bool checkable = false)
{
    auto* action = new QAction(TGlyphs::Icon(glyph), text, owner);
    if (!hint.isEmpty())
        action->setToolTip(hint);
    action->setShortcut(shortcut);
    action->setCheckable(checkable);
    return action;
}

// The ribbon of the main window with placeholder actions carrying the real
// captions, hints and glyphs.
void BuildSampleRibbon(TRibbon* ribbon, QObject* owner)
{
    // AddTab returns the tab's index, which every AddGroup call below needs.
    const int home = ribbon->AddTab(QStringLiteral("  홈  "));
    const int about = ribbon->AddTab(QStringLiteral("About"));

    TRibbonGroup* device = ribbon->AddGroup(home, QStringLiteral("디바이스"));
    // A plain widget holding one radio button per serial, with the first checked; it goes into the
    // group as-is.
    auto* devices = new QWidget;
    devices->setToolTip(QStringLiteral("연결된 디바이스 리스트입니다."));
    auto* deviceRows = new QVBoxLayout(devices);
    deviceRows->setContentsMargins(4, 2, 6, 2);
    deviceRows->setSpacing(2);
    for (const char* serial : {"emulator-5554", "R58M41ABCDE"})
        deviceRows->addWidget(new QRadioButton(QString::fromLatin1(serial), devices));
    // Set through the property system, because the layout item hands back a plain QWidget.
    deviceRows->itemAt(0)->widget()->setProperty("checked", true);
    deviceRows->addStretch(1);
    device->AddWidget(devices);
    // An empty caption makes a glyph-only small button; its screen tip is the hint followed by the
    // shortcut.
    device->AddSmallButtons(
        {MakeAction(owner, {}, "refresh", QStringLiteral("디바이스 리스트를 갱신합니다."), Qt::Key_F3)});
    device->AddSmallButtons(
        {MakeAction(owner, QStringLiteral("앱설치"), "install", QStringLiteral("앱설치")),
         MakeAction(owner, QStringLiteral("앱제거"), "uninstall", QStringLiteral("앱제거"))});
    device->AddSmallButtons(
        {MakeAction(owner, QStringLiteral("로그제거"), "clear-logcat",
                    QStringLiteral("디바이스의 로그를 제거합니다.")),
         MakeAction(owner, QStringLiteral("앱 재설치"), "reinstall", QStringLiteral("앱 재설치"))});

    TRibbonGroup* run = ribbon->AddGroup(home, QStringLiteral("동작"));
    run->AddLargeButton(MakeAction(owner, QStringLiteral("시작"), "start",
                                   QStringLiteral("LOGCAT 캡처를 시작합니다."), Qt::Key_F5));
    QAction* stop = MakeAction(owner, QStringLiteral("중지"), "stop",
                               QStringLiteral("LOGCAT 캡처를 중지합니다."), Qt::Key_F6);
    // Stop starts disabled, as it is before any capture.
    stop->setEnabled(false);
    run->AddLargeButton(stop);

    TRibbonGroup* options = ribbon->AddGroup(home, QStringLiteral("옵션"));
    options->AddLargeButton(MakeAction(owner, QStringLiteral("그리드 창"), "grid-pane"));
    options->AddLargeButton(MakeAction(owner, QStringLiteral("브라우저 창"), "browser",
                                       QStringLiteral("브라우저 창을 보이거나 숨깁니다."), Qt::Key_F8, true));
    QAction* data = MakeAction(owner, QStringLiteral("데이터 창"), "data-window",
                               QStringLiteral("데이터 창을 보이거나 숨깁니다."), Qt::Key_F9, true);
    // Checkable and already checked, so the on look is painted from the start.
    data->setChecked(true);
    options->AddLargeButton(data);
    options->AddSmallButtons({MakeAction(owner, QStringLiteral("테이터창 축소"), "data-window-narrow",
                                         QStringLiteral("테이터창 넓이를 축소합니다."), Qt::Key_F11),
                              MakeAction(owner, QStringLiteral("테이터창 확대"), "data-window-wide",
                                         QStringLiteral("테이터창 넓이를 확대합니다."), Qt::Key_F12)});
    QAction* autoScroll = MakeAction(owner, QStringLiteral("자동스크롤"), "autoscroll",
                                     QStringLiteral("그리드를 자동스크롤 합니다."), Qt::Key_F4, true);
    autoScroll->setChecked(true);
    options->AddSmallButtons(
        {autoScroll,
         MakeAction(owner, QStringLiteral("셀넓이자동"), "column-auto-width",
                    QStringLiteral("셀넓이를 자동으로 창 크기에 맞게 조절합니다."), {}, true),
         MakeAction(owner, QStringLiteral("셀높이자동"), "cell-auto-height",
                    QStringLiteral("셀 내용에 따라 높이가 자동으로 변합니다."), {}, true)});

    TRibbonGroup* grid = ribbon->AddGroup(home, QStringLiteral("그리드"));
    grid->AddLargeButton(
        MakeAction(owner, QStringLiteral("열기"), "load", QStringLiteral("Logcat 데이터를 로드합니다.")));
    grid->AddLargeButton(
        MakeAction(owner, QStringLiteral("저장"), "save", QStringLiteral("데이터를 파일로 저장합니다.")));
    grid->AddLargeButton(MakeAction(owner, QStringLiteral("필터"), "filter",
                                    QStringLiteral("필터 컨트롤을 보이거나 숨김니다."), {}, true));
    // A QWidgetAction lets a small-button slot hold a whole row: glyph, label and a fixed 54-pixel
    // combo box.
    auto* columns = new QWidgetAction(owner);
    auto* columnRow = new QWidget;
    auto* columnLayout = new QHBoxLayout(columnRow);
    columnLayout->setContentsMargins(3, 1, 2, 1);
    columnLayout->setSpacing(4);
    auto* columnLabel = new QLabel(columnRow);
    columnLabel->setPixmap(TGlyphs::Icon("columns").pixmap(16, 16));
    columnLayout->addWidget(columnLabel);
    columnLayout->addWidget(new QLabel(QStringLiteral("컬럼"), columnRow));
    auto* columnBox = new QComboBox(columnRow);
    columnBox->setFixedWidth(54);
    columnBox->setToolTip(QStringLiteral("표시할 컬럼을 선택합니다."));
    columnLayout->addWidget(columnBox);
    columns->setDefaultWidget(columnRow);
    grid->AddSmallButtons({columns,
                           MakeAction(owner, QStringLiteral("컬럼 최적화"), "best-fit",
                                      QStringLiteral("그리드의 컬럼 넓이를 최적화 합니다.")),
                           MakeAction(owner, QStringLiteral("데이터 제거"), "clear-table",
                                      QStringLiteral("그리드의 모든 데이터를 제거합니다."), Qt::Key_F2)});

    TRibbonGroup* system = ribbon->AddGroup(home, QStringLiteral("시스템"));
    auto* themeMenu = new QMenu;
    // Parented to the ribbon with its own window flags kept, so it still opens as a popup but is
    // deleted with the ribbon.
    themeMenu->setParent(ribbon, themeMenu->windowFlags());
    for (const char* look : {"Flat", "Standard", "UltraFlat", "Office11", "Native"})
        themeMenu->addAction(QString::fromLatin1(look))->setCheckable(true);
    // Asking for DropDown::Menu makes the whole button open the menu instead of splitting it.
    system->AddLargeButton(MakeAction(owner, QStringLiteral("테마"), "theme",
                                      QStringLiteral("취향에 맞게 창 테마를 변경하세요.")),
                           themeMenu, TRibbonButton::DropDown::Menu);
    auto* exitMenu = new QMenu;
    exitMenu->setParent(ribbon, exitMenu->windowFlags());
    exitMenu->addAction(MakeAction(owner, QStringLiteral("저장정보 초기화 후 종료"), "delete-registry",
                                   QStringLiteral("저장정보를 초기화 후 종료합니다."), {}, true));
    // A menu passed without a mode gives a split button, as splitAndMenuButtons checks.
    system->AddLargeButton(
        MakeAction(owner, QStringLiteral("종료"), "exit", QStringLiteral("프로그램을 종료합니다.")),
        exitMenu);

    TRibbonGroup* links = ribbon->AddGroup(about, QStringLiteral("링크"));
    links->AddLargeButton(
        MakeAction(owner, QStringLiteral("네이버 카페"), "cafe", QStringLiteral("네이버 카페")));
    TRibbonGroup* drivers = ribbon->AddGroup(about, QStringLiteral("드라이버 다운로드 링크"));
    // Each entry becomes a small button with the address as its hint.
    const QList<QPair<QString, QString>> makers{
        {"HTC", "https://www.htc.com/support/"},
        {"KT Tech", "https://www.kttech.co.kr/"},
        {"LG Mobile", "https://www.lge.co.kr/support/"},
        {"Motorola", "https://motorola-global-portal.custhelp.com/"},
        {"Pantech", "https://www.pantech.co.kr/"},
        {"Samsung", "https://developer.samsung.com/android-usb-driver"},
        {"SK Telesys", "https://www.sktelesys.com/"},
        {"Sony Ericsson", "https://developer.sony.com/"},
        {"Google USB Driver", "https://developer.android.com/studio/run/win-usb"}};
    QList<QAction*> driverActions;
    for (const auto& [maker, address] : makers)
        driverActions << MakeAction(owner, maker, "driver", address);
    // All entries are added in one call, so the group arranges them together.
    drivers->AddSmallButtons(driverActions);
}

// Page 0 shows the release history. Page 1 is added hidden, so page 0 is current and the second
// navigation button is not shown.
TBackstage* BuildBackstage()
{
    auto* backstage = new TBackstage;
    backstage->AddPage(QStringLiteral("History"), new THistoryPage);
    const int settings = backstage->AddPage(QStringLiteral("환경설정"), new QWidget);
    backstage->SetPageVisible(settings, false);
    return backstage;
}

// Renders the widget off screen into an image, to compare looks or to save pictures.
QImage Grab(QWidget* widget)
{
    return widget->grab().toImage();
}
// Whether every group and button of the tab has its wanted size (the layouts
// apply a change in the event loop).
bool GroupsSettled(TRibbon* ribbon, int tab)
{
    // Returns false at the first group narrower than its hint or the first button not at its hint
    // size. It is meant for QTRY_VERIFY, which polls until the layouts have applied a resize.
    for (TRibbonGroup* group : ribbon->Groups(tab)) {
        if (group->width() < group->sizeHint().width())
            return false;
        for (TRibbonButton* button : group->findChildren<TRibbonButton*>()) {
            if (button->size() != button->sizeHint())
                return false;
        }
    }
    return true;
}

// Every group of the tab at its full width, inside the ribbon, apart from
// its neighbours, and every button at its own size inside its group: nothing
// squeezed, clipped or overlapping.
void VerifyGroupsFit(TRibbon* ribbon, int tab)
{
    // QVERIFY inside this helper only returns from the helper, so callers check
    // QTest::currentTestFailed before going on.
    const QList<TRibbonGroup*> groups = ribbon->Groups(tab);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        TRibbonGroup* group = groups[i];
        QVERIFY2(group->width() >= group->sizeHint().width(), qPrintable(group->Caption()));
        // The group's right edge, mapped into ribbon coordinates, must not pass the ribbon's
        // width; otherwise the group is clipped.
        QVERIFY2(group->mapTo(ribbon, QPoint(group->width(), 0)).x() <= ribbon->width(),
                 qPrintable(group->Caption()));
        // A strict comparison: neighbouring groups may not even share an edge pixel.
        if (i > 0)
            QVERIFY(groups[i - 1]->geometry().right() < group->geometry().left());
        for (TRibbonButton* button : group->findChildren<TRibbonButton*>()) {
            QVERIFY2(button->size() == button->sizeHint(), qPrintable(button->text()));
            // The button's rectangle in group coordinates has to lie fully inside the group.
            const QRect inGroup(button->mapTo(group, QPoint(0, 0)), button->size());
            QVERIFY2(group->rect().contains(inGroup), qPrintable(button->text()));
        }
    }
}
} // namespace

class TstRibbon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A fixed 12-pixel font makes caption widths and ribbon heights the same on every machine
        // that has this font.
        QFont font(QStringLiteral("NanumGothic"));
        font.setPixelSize(12);
        QApplication::setFont(font);
    }

    void buttonsFollowTheirActions()
    {
        THost host;
        const int tab = host.ribbon->AddTab(QStringLiteral("  홈  "));
        TRibbonGroup* group = host.ribbon->AddGroup(tab, QStringLiteral("옵션"));
        QAction* start = MakeAction(&host.window, QStringLiteral("시작"), "start",
                                    QStringLiteral("LOGCAT 캡처를 시작합니다."), Qt::Key_F5);
        QAction* autoScroll = MakeAction(&host.window, QStringLiteral("자동스크롤"), "autoscroll",
                                         QStringLiteral("그리드를 자동스크롤 합니다."), Qt::Key_F4, true);
        TRibbonButton* large = group->AddLargeButton(start);
        const QList<TRibbonButton*> small = group->AddSmallButtons({autoScroll});
        QCOMPARE(small.size(), 1);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));

        // The tooltip is the screen tip: the bold caption with the shortcut in parentheses, then
        // the hint.
        QVERIFY(large->toolTip().contains(QStringLiteral("<b>시작 (F5)</b>")));
        QVERIFY(large->toolTip().contains(QStringLiteral("LOGCAT 캡처를 시작합니다.")));

        QSignalSpy triggered(start, &QAction::triggered);
        QTest::mouseClick(large, Qt::LeftButton);
        QCOMPARE(triggered.size(), 1);
        // Disabling the action disables the button, and a click on the disabled button does not
        // trigger.
        start->setEnabled(false);
        QVERIFY(!large->isEnabled());
        QTest::mouseClick(large, Qt::LeftButton);
        QCOMPARE(triggered.size(), 1);
        start->setEnabled(true);
        QVERIFY(large->isEnabled());
        start->setVisible(false);
        QVERIFY(!large->isVisible());
        start->setVisible(true);
        QVERIFY(large->isVisible());

        // A new text wraps again at its space into two lines, and the tooltip picks up both the
        // new text and the new hint.
        start->setText(QStringLiteral("캡처 시작"));
        start->setToolTip(QStringLiteral("새 힌트"));
        QCOMPARE(large->CaptionLines(), (QStringList{QStringLiteral("캡처"), QStringLiteral("시작")}));
        QVERIFY(large->toolTip().contains(QStringLiteral("<b>캡처 시작 (F5)</b>")));
        QVERIFY(large->toolTip().contains(QStringLiteral("새 힌트")));

        // a toggle follows its action and looks different when on
        TRibbonButton* toggle = small.first();
        QVERIFY(toggle->isCheckable());
        // The two pictures must differ, so the checked state is visibly painted, not just stored.
        const QImage off = Grab(toggle);
        autoScroll->setChecked(true);
        QVERIFY(toggle->isChecked());
        QVERIFY(Grab(toggle) != off);
        // Clicking the button toggles the action itself, so both end unchecked.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!autoScroll->isChecked());
        QVERIFY(!toggle->isChecked());
    }

    // The rules these rows pin down: the tip is wrapped in <html> with the caption bold. The
    // shortcut goes in parentheses after the caption, or after the hint when there is no caption.
    // The hint follows a <br> unless it is empty or equals the caption. CR LF pairs become <br>,
    // markup characters are escaped, and with nothing at all the tip is empty.
    void screenTip_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("expected");
        QTest::newRow("caption and hint")
            << "종료"
            << "프로그램을 종료합니다." << QKeySequence() << "<html><b>종료</b><br>프로그램을 종료합니다.";
        QTest::newRow("hint equal to caption") << "앱설치"
                                               << "앱설치" << QKeySequence() << "<html><b>앱설치</b>";
        QTest::newRow("no hint") << "그리드 창"
                                 << "" << QKeySequence() << "<html><b>그리드 창</b>";
        QTest::newRow("shortcut") << "데이터 제거"
                                  << "그리드의 모든 데이터를 제거합니다." << QKeySequence(Qt::Key_F2)
                                  << "<html><b>데이터 제거 (F2)</b><br>그리드의 모든 데이터를 제거합니다.";
        // With no caption nothing is bold, and the shortcut follows the hint.
        QTest::newRow("glyph only") << ""
                                    << "디바이스 리스트를 갱신합니다." << QKeySequence(Qt::Key_F3)
                                    << "<html>디바이스 리스트를 갱신합니다. (F3)";
        QTest::newRow("line breaks") << "Filtering Log Output"
                                     << "Verbose, \r\nDebug, \r\nSilent" << QKeySequence()
                                     << "<html><b>Filtering Log Output</b><br>Verbose, <br>Debug, <br>Silent";
        // Angle brackets and ampersands are escaped, so the caption and hint show as typed.
        QTest::newRow("markup is text")
            << "a<b>"
            << "x & y" << QKeySequence() << "<html><b>a&lt;b&gt;</b><br>x &amp; y";
        QTest::newRow("nothing") << ""
                                 << "" << QKeySequence() << "";
    }

    void screenTip()
    {
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, expected);
        // The constructor sets only the text, so without setToolTip the action's tooltip falls
        // back to that text, as in the rows without a hint.
        QAction action(caption);
        if (!hint.isEmpty())
            action.setToolTip(hint);
        action.setShortcut(shortcut);
        QCOMPARE(TRibbonButton::ScreenTip(&action), expected);
    }

    // A large caption wraps at the space into two lines; a small one stays on one line; an empty
    // caption gives no lines.
    void captionsWrapAndGlyphOnlyButtons_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("large");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("short large") << "시작" << true << QStringList{"시작"};
        QTest::newRow("large wraps at the space") << "브라우저 창" << true << QStringList{"브라우저", "창"};
        QTest::newRow("two words") << "네이버 카페" << true << QStringList{"네이버", "카페"};
        QTest::newRow("small never wraps") << "테이터창 축소" << false << QStringList{"테이터창 축소"};
        QTest::newRow("no caption") << "" << false << QStringList{};
    }

    void captionsWrapAndGlyphOnlyButtons()
    {
        QFETCH(QString, caption);
        QFETCH(bool, large);
        QFETCH(QStringList, lines);
        // The icon keeps an empty-caption button non-empty: it becomes glyph-only.
        QAction action(TGlyphs::Icon("refresh"), caption);
        TRibbonButton button(&action, large ? TRibbonButton::Size::Large : TRibbonButton::Size::Small);
        QCOMPARE(button.CaptionLines(), lines);
        const QFontMetrics fm(button.font());
        // Every caption line fits inside the button's hinted width.
        for (const QString& line : lines)
            QVERIFY(fm.horizontalAdvance(line) <= button.sizeHint().width());
        if (!large && caption.isEmpty())
            QCOMPARE(button.sizeHint().width(), button.sizeHint().height());
        if (!large && !caption.isEmpty()) {
            const int withCaption = button.sizeHint().width();
            // Hiding the caption empties the lines and narrows the hint; this is the width a
            // compact group can gain.
            button.SetCaptionShown(false);
            QVERIFY(button.CaptionLines().isEmpty());
            QVERIFY(button.sizeHint().width() < withCaption);
        }
    }

    void tabsAndGroups()
    {
        THost host;
        TRibbon* ribbon = host.ribbon;
        QSignalSpy changed(ribbon, &TRibbon::currentTabChanged);
        // Tabs get consecutive indices from 0, and the first one added becomes current.
        QCOMPARE(ribbon->AddTab(QStringLiteral("  홈  ")), 0);
        QCOMPARE(ribbon->AddTab(QStringLiteral("About")), 1);
        QCOMPARE(ribbon->TabCount(), 2);
        QCOMPARE(ribbon->TabCaption(0), QStringLiteral("  홈  "));
        QCOMPARE(ribbon->CurrentTab(), 0);

        TRibbonGroup* first = ribbon->AddGroup(0, QStringLiteral("디바이스"));
        TRibbonGroup* second = ribbon->AddGroup(0, QStringLiteral("동작"));
        TRibbonGroup* link = ribbon->AddGroup(1, QStringLiteral("링크"));
        // Adding a group to a tab that does not exist returns null, and Groups of an unknown tab
        // is empty.
        QVERIFY(!ribbon->AddGroup(2, QStringLiteral("없음")));
        QCOMPARE(ribbon->Groups(0), (QList<TRibbonGroup*>{first, second}));
        QCOMPARE(ribbon->Groups(1), QList<TRibbonGroup*>{link});
        QVERIFY(ribbon->Groups(5).isEmpty());
        first->AddLargeButton(MakeAction(&host.window, QStringLiteral("시작"), "start"));
        link->AddLargeButton(MakeAction(&host.window, QStringLiteral("네이버 카페"), "cafe"));

        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(first->isVisible());
        // Only the current tab's groups are visible; switching tabs swaps which groups show.
        QVERIFY(!link->isVisible());
        ribbon->SetCurrentTab(1);
        QCOMPARE(ribbon->CurrentTab(), 1);
        QCOMPARE(changed.last().at(0).toInt(), 1);
        QVERIFY(link->isVisible());
        QVERIFY(!first->isVisible());
        // An index out of range is ignored, and the current tab stays 1.
        ribbon->SetCurrentTab(7);
        QCOMPARE(ribbon->CurrentTab(), 1);

        // groups sit side by side, each at least as wide as its caption
        QVERIFY(first->geometry().right() < second->geometry().left());
        QVERIFY(second->width() >= second->fontMetrics().horizontalAdvance(second->Caption()));
        // Groups on one tab share a height, whatever their content.
        QCOMPARE(first->height(), second->height());
    }

    void minimizeByDoubleClickOnATab()
    {
        THost host;
        host.ribbon->AddTab(QStringLiteral("  홈  "));
        TRibbonGroup* group = host.ribbon->AddGroup(0, QStringLiteral("동작"));
        group->AddLargeButton(MakeAction(&host.window, QStringLiteral("시작"), "start"));
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        const int full = host.ribbon->height();
        // The expected height band of a full ribbon with one row of large buttons; the value is
        // printed on failure.
        QVERIFY2(full >= 90 && full <= 130, qPrintable(QString::number(full)));

        auto* tabs = host.ribbon->findChild<QTabBar*>();
        QVERIFY(tabs);
        QSignalSpy minimized(host.ribbon, &TRibbon::minimizedChanged);
        // A double click on a tab toggles minimizing, which leaves little more than the tab row.
        QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QVERIFY(host.ribbon->IsMinimized());
        QVERIFY(host.ribbon->height() < full / 2);
        // QTRY, because the group is hidden after the event loop runs.
        QTRY_VERIFY(!group->isVisible());
        QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QVERIFY(!host.ribbon->IsMinimized());
        // Restoring gives back exactly the earlier height, and each toggle emits minimizedChanged
        // once.
        QCOMPARE(host.ribbon->height(), full);
        QCOMPARE(minimized.size(), 2);
    }

    void splitAndMenuButtons()
    {
        THost host;
        host.ribbon->AddTab(QStringLiteral("  홈  "));
        TRibbonGroup* system = host.ribbon->AddGroup(0, QStringLiteral("시스템"));
        QAction* exit = MakeAction(&host.window, QStringLiteral("종료"), "exit",
                                   QStringLiteral("프로그램을 종료합니다."));
        QAction* reset =
            MakeAction(&host.window, QStringLiteral("저장정보 초기화 후 종료"), "delete-registry",
                       QStringLiteral("저장정보를 초기화 후 종료합니다."), {}, true);
        QMenu exitMenu;
        exitMenu.addAction(reset);
        // A menu passed to AddLargeButton gives a split button. An action that carries its own
        // menu, like theme below, gives a menu button.
        TRibbonButton* exitButton = system->AddLargeButton(exit, &exitMenu);
        QAction* theme = MakeAction(&host.window, QStringLiteral("테마"), "theme");
        QMenu themeMenu;
        themeMenu.addAction(QStringLiteral("Flat"));
        theme->setMenu(&themeMenu);
        TRibbonButton* themeButton = system->AddLargeButton(theme);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));

        QCOMPARE(exitButton->DropDownMode(), TRibbonButton::DropDown::Split);
        QCOMPARE(exitButton->DropDownMenu(), &exitMenu);
        QCOMPARE(themeButton->DropDownMode(), TRibbonButton::DropDown::Menu);
        QCOMPARE(themeButton->DropDownMenu(), &themeMenu);

        QSignalSpy exitRuns(exit, &QAction::triggered);
        // The upper part, 10 pixels down, is the glyph half of the split button; a click there
        // only runs the action.
        QTest::mouseClick(exitButton, Qt::LeftButton, {}, QPoint(exitButton->width() / 2, 10));
        QCOMPARE(exitRuns.size(), 1);

        // the caption part opens the menu; pick its check action there
        int shown = 0;
        // The click on the caption part returns only after the menu closes. The handler therefore
        // posts its own click to run inside the menu's loop, picking the checkable item, which
        // toggles it and closes the menu.
        connect(&exitMenu, &QMenu::aboutToShow, &exitMenu, [&] {
            ++shown;
            QTimer::singleShot(0, &exitMenu, [&] {
                QTest::mouseClick(&exitMenu, Qt::LeftButton, {}, exitMenu.actionGeometry(reset).center());
            });
        });
        QTest::mouseClick(exitButton, Qt::LeftButton, {},
                          QPoint(exitButton->width() / 2, exitButton->height() - 6));
        QCOMPARE(shown, 1);
        QTRY_VERIFY(!exitMenu.isVisible());
        QVERIFY(reset->isChecked());
        // Opening the menu part does not run the button's own action.
        QCOMPARE(exitRuns.size(), 1);

        // a menu button opens its menu wherever it is pressed
        int themeShown = 0;
        connect(&themeMenu, &QMenu::aboutToShow, &themeMenu, [&] {
            ++themeShown;
            // The menu is closed at once from inside its own loop, so the blocking click can
            // return.
            QTimer::singleShot(0, &themeMenu, &QMenu::close);
        });
        QSignalSpy themeRuns(theme, &QAction::triggered);
        QTest::mouseClick(themeButton, Qt::LeftButton, {}, QPoint(themeButton->width() / 2, 10));
        QCOMPARE(themeShown, 1);
        // A menu button opens its menu even from the glyph half, and its action never triggers.
        QCOMPARE(themeRuns.size(), 0);
    }

    void backstageShowsHistory()
    {
        THost host;
        host.ribbon->AddTab(QStringLiteral("  홈  "));
        host.ribbon->AddTab(QStringLiteral("About"));
        TBackstage* backstage = BuildBackstage();
        host.ribbon->SetBackstage(backstage);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(!backstage->isVisible());

        QCOMPARE(backstage->PageCount(), 2);
        QCOMPARE(backstage->CurrentPage(), 0);
        QVERIFY(backstage->IsPageVisible(0));
        QVERIFY(!backstage->IsPageVisible(1));
        // isVisibleTo, because the backstage itself is still hidden.
        QVERIFY(!backstage->NavigationButton(1)->isVisibleTo(backstage));

        QSignalSpy visibility(host.ribbon, &TRibbon::backstageVisibleChanged);
        // The application button toggles the backstage. It is placed inside the host window, not
        // as a separate window.
        QTest::mouseClick(host.ribbon->ApplicationButton(), Qt::LeftButton);
        QVERIFY(host.ribbon->IsBackstageVisible());
        QVERIFY(backstage->isVisible());
        QCOMPARE(backstage->window(), &host.window);
        // it covers the window below the tabs, the ribbon's page included
        const int tabsBottom = host.ribbon->findChild<QTabBar*>()->geometry().bottom();
        QVERIFY(backstage->geometry().top() <= tabsBottom);
        // The top is lower than 10 pixels, so the row holding the tabs and the application button
        // stays uncovered.
        QVERIFY(backstage->geometry().top() > 10);
        QCOMPARE(backstage->geometry().bottom(), host.window.rect().bottom());
        QCOMPARE(backstage->width(), host.window.width());
        QVERIFY(backstage->NavigationButton(0)->isVisible());
        QVERIFY(backstage->NavigationButton(0)->isChecked());
        QCOMPARE(backstage->findChild<QLabel*>()->text(), QStringLiteral("History"));

        auto* editor = backstage->findChild<QPlainTextEdit*>(QStringLiteral("EditViewHistory"));
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QVERIFY(editor->isReadOnly());
        const QString notes = editor->toPlainText();
        // The newest release heading opens the text, and the oldest comes later. The date lines
        // and the indented bullet lines starting with Hangul are checked by pattern.
        const qsizetype newest = notes.indexOf(QStringLiteral("{1.2.0.0}"));
        const qsizetype oldest = notes.indexOf(QStringLiteral("{1.0.0.0}"));
        QVERIFY(newest == 0);
        QVERIFY(oldest > newest);
        QVERIFY(notes.contains(QRegularExpression(QStringLiteral("^\\[20\\d\\d-\\d\\d-\\d\\d\\]$"),
                                                  QRegularExpression::MultilineOption)));
        QVERIFY(notes.contains(
            QRegularExpression(QStringLiteral("^  \\* [가-힣]"), QRegularExpression::MultilineOption)));
        QCOMPARE(notes, THistoryPage::ReleaseNotes());

        // it follows the window's size
        host.window.resize(1000, 600);
        // QTRY, because the backstage follows the window's resize through its events.
        QTRY_COMPARE(backstage->width(), 1000);
        // QRect::bottom is height minus one: 600 gives 599.
        QCOMPARE(backstage->geometry().bottom(), 599);

        // Esc from the editor closes it, the application button opens it again, a tab closes it
        QTest::keyClick(editor, Qt::Key_Escape);
        // Escape from the editor closes the backstage; the application button then opens, closes
        // and opens it again.
        QVERIFY(!host.ribbon->IsBackstageVisible());
        QVERIFY(!backstage->isVisible());
        QTest::mouseClick(host.ribbon->ApplicationButton(), Qt::LeftButton);
        QVERIFY(backstage->isVisible());
        QTest::mouseClick(host.ribbon->ApplicationButton(), Qt::LeftButton);
        QVERIFY(!backstage->isVisible());
        QTest::mouseClick(host.ribbon->ApplicationButton(), Qt::LeftButton);
        QVERIFY(backstage->isVisible());
        auto* tabs = host.ribbon->findChild<QTabBar*>();
        // A click on a tab closes the backstage and also switches to that tab.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QVERIFY(!backstage->isVisible());
        QCOMPARE(host.ribbon->CurrentTab(), 1);
        // Six changes: opened, closed by Escape, opened, closed, opened, closed by the tab.
        QCOMPARE(visibility.size(), 6);

        // hiding the current page moves to a visible one
        backstage->SetPageVisible(1, true);
        // Page 1 is made visible first, so it can become current.
        backstage->SetCurrentPage(1);
        QCOMPARE(backstage->CurrentPage(), 1);
        backstage->SetPageVisible(1, false);
        // Hiding the current page moves the backstage to the visible page 0.
        QCOMPARE(backstage->CurrentPage(), 0);
    }

    void everyGlyphLoads_data()
    {
        QTest::addColumn<QString>("name");
        // One data row per name, so a failure names the glyph.
        for (const QString& name : kGlyphNames)
            QTest::newRow(qPrintable(name)) << name;
    }

    void everyGlyphLoads()
    {
        QFETCH(QString, name);
        QVERIFY(TGlyphs::Names().contains(name));
        const QIcon icon = TGlyphs::Icon(name);
        QVERIFY(!icon.isNull());
        // Each glyph is drawn at both sizes the ribbon uses. More than a tenth of the pixels must
        // be over half opaque: at 16 px that means more than 25 of 256, at 32 px more than 102 of
        // 1024.
        for (int size : {16, 32}) {
            const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(image.size(), QSize(size, size));
            int inked = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    inked += qAlpha(image.pixel(x, y)) > 128;
            QVERIFY2(inked > size * size / 10,
                     qPrintable(QStringLiteral("%1 px at %2").arg(inked).arg(size)));
        }
    }

    void unknownGlyphIsNull()
    {
        // Unknown and empty names give a null icon instead of a blank picture.
        QVERIFY(TGlyphs::Icon(QStringLiteral("no-such-glyph")).isNull());
        QVERIFY(TGlyphs::Icon(QString()).isNull());
        QCOMPARE(TGlyphs::Names().size(), kGlyphNames.size());
    }

    // A window too narrow for every caption makes groups compact from the
    // right (glyphs only) where that gains width, never squeezes one;
    // widening it brings the captions back.
    void narrowWindowCompactsFromTheRight_data()
    {
        // How many pixels the window is made narrower than the ribbon's full hint width, and which
        // groups should turn compact, left to right.
        QTest::addColumn<int>("lessThanFull");
        QTest::addColumn<QStringList>("compact");
        QTest::newRow("room for all") << 0 << QStringList{};
        // 그리드's widest item is the column chooser: glyphs only would gain nothing.
        QTest::newRow("a little short") << 20 << QStringList{"옵션"};
        QTest::newRow("much shorter") << 150 << QStringList{"디바이스", "옵션"};
    }

    void narrowWindowCompactsFromTheRight()
    {
        QFETCH(int, lessThanFull);
        QFETCH(QStringList, compact);
        THost host;
        BuildSampleRibbon(host.ribbon, &host.window);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        // The hint width is where every group shows its captions. With zero margins, the ribbon's
        // width equals the window's.
        const int full = host.ribbon->sizeHint().width();
        host.window.resize(full - lessThanFull, host.window.height());
        QTRY_COMPARE(host.ribbon->width(), full - lessThanFull);

        // Compact groups are gathered in tab order and compared as a joined string, so both the
        // set and the order count.
        QStringList compacted;
        for (TRibbonGroup* group : host.ribbon->Groups(0)) {
            if (group->IsCompact())
                compacted << group->Caption();
        }
        QCOMPARE(compacted.join(","), compact.join(","));
        // Layouts apply compacting in the event loop, so the fit check waits until sizes have
        // settled.
        QTRY_VERIFY(GroupsSettled(host.ribbon, 0));
        VerifyGroupsFit(host.ribbon, 0);

        // 40 pixels beyond the full width leaves room for every caption, so no group may stay
        // compact.
        host.window.resize(full + 40, host.window.height());
        QTRY_COMPARE(host.ribbon->width(), full + 40);
        for (TRibbonGroup* group : host.ribbon->Groups(0))
            QVERIFY2(!group->IsCompact(), qPrintable(group->Caption()));
        QTRY_VERIFY(GroupsSettled(host.ribbon, 0));
        VerifyGroupsFit(host.ribbon, 0);
    }

    // The ribbon as the main window lays it out: nothing squeezed or
    // overlapping at the designed window width. With TESSAVIEW_RIBBON_SHOTS
    // set it also writes pictures of both tabs and of the backstage.
    void sampleRibbonFits()
    {
        THost host;
        BuildSampleRibbon(host.ribbon, &host.window);
        host.ribbon->SetBackstage(BuildBackstage());
        host.ribbon->SetApplicationButtonText(QStringLiteral("Tessaview"));
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));

        // Both tabs are checked. The loop returns on the first failure, because VerifyGroupsFit's
        // QVERIFY only ends the helper.
        for (int tab = 0; tab < host.ribbon->TabCount(); ++tab) {
            host.ribbon->SetCurrentTab(tab);
            QVERIFY(!host.ribbon->Groups(tab).isEmpty());
            VerifyGroupsFit(host.ribbon, tab);
            if (QTest::currentTestFailed())
                return;
        }

        // Pictures are written only when the environment variable is set; the fit checks alone
        // make up the test otherwise.
        if (qEnvironmentVariableIsEmpty("TESSAVIEW_RIBBON_SHOTS"))
            return;
        host.ribbon->SetCurrentTab(0);
        QVERIFY(Grab(host.ribbon).save(QStringLiteral("/tmp/h5_ribbon_home.png")));
        host.ribbon->SetCurrentTab(1);
        QVERIFY(Grab(host.ribbon).save(QStringLiteral("/tmp/h5_ribbon_about.png")));
        host.ribbon->SetCurrentTab(0);
        // hover faces: a small toggle, a large button and the menu part of the split button
        QList<TRibbonButton*> hovered;
        // Picks hover samples by caption. The mouse goes to the lower part of the exit button, so
        // the menu half of the split button shows its hover look.
        for (TRibbonButton* button : host.ribbon->findChildren<TRibbonButton*>()) {
            const QString caption = button->defaultAction()->text();
            if (caption == QStringLiteral("자동스크롤") || caption == QStringLiteral("열기") ||
                caption == QStringLiteral("앱제거"))
                hovered << button;
            if (caption == QStringLiteral("종료"))
                QTest::mouseMove(button, QPoint(button->width() / 2, button->height() - 8));
        }
        for (TRibbonButton* button : hovered)
            button->setAttribute(Qt::WA_UnderMouse, true);
        QVERIFY(Grab(host.ribbon).save(QStringLiteral("/tmp/h5_ribbon_hover.png")));
        for (TRibbonButton* button : hovered)
            button->setAttribute(Qt::WA_UnderMouse, false);
        // Minimized and backstage pictures come last; each state is undone before the next one is
        // set.
        host.ribbon->SetMinimized(true);
        QVERIFY(Grab(host.ribbon).save(QStringLiteral("/tmp/h5_ribbon_minimized.png")));
        host.ribbon->SetMinimized(false);
        host.ribbon->SetBackstageVisible(true);
        QVERIFY(Grab(&host.window).save(QStringLiteral("/tmp/h5_backstage.png")));
    }
};

QTEST_MAIN(TstRibbon)
#include "tst_ribbon.moc"
