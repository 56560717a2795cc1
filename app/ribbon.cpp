/*
 * Draws and lays out a ribbon bar by hand: an application button and a tab bar share the top
 * strip, a stacked widget below holds one page per tab, and a chevron at the right folds the pages
 * away. Relayout places every part from the strip and page heights that RibbonLook derives from
 * the font, so the ribbon pins its own face and restores it after style changes. The application
 * button toggles a backstage widget, which is moved onto the top-level window and kept sized below
 * the strip through an event filter. FitGroups makes groups on the current page compact, right to
 * left, until they fit.
 */
#include "app/ribbon.h"

#include "app/backstage.h"
#include "app/ribbonlook.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int TabTop = 3; // gap above the tabs and the application button

// The rounded-top outline of a tab, open at the bottom.
QPainterPath TabOutline(const QRectF& r, qreal radius)
{
    // Starts at the bottom left and ends at the bottom right without closing, so a stroked outline
    // has no bottom edge; fills call closeSubpath first.
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
    path.lineTo(r.right(), r.bottom());
    return path;
}

// Tabs drawn as ribbon tabs: the current one is joined to the page below.
class TRibbonTabBar : public QTabBar
{
public:
    explicit TRibbonTabBar(QWidget* parent) : QTabBar(parent)
    {
        // No base line, no stretching and no scroll buttons: each tab keeps exactly the width
        // tabSizeHint gives.
        setDrawBase(false);
        setExpanding(false);
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
        setFocusPolicy(Qt::NoFocus);
        // Tracking makes mouseMoveEvent arrive without a pressed button, which the hover highlight
        // needs.
        setMouseTracking(true);
    }

    // Cleared while the backstage is open, so no tab is drawn as current then.
    void SetJoined(bool joined)
    {
        m_joined = joined;
        update();
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        const QFontMetrics fm(font());
        // At least 44 wide, else the text plus 18 of padding: a caption 40 px wide gives 58. One
        // pixel taller than the strip, matching the height Relayout gives the bar.
        return {std::max(44, fm.horizontalAdvance(tabText(index)) + 18), RibbonLook::TabStripHeight(fm) + 1};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font());
        for (int i = 0; i < count(); ++i) {
            const QRect r = tabRect(i);
            // Half-pixel offsets put one-pixel lines on pixel centres; the shape starts TabTop
            // down and runs to the bar's bottom.
            const QRectF shape(r.left() + 0.5, TabTop + 0.5, r.width() - 1, height() - TabTop);
            const bool current = m_joined && i == currentIndex();
            if (current) {
                QLinearGradient g(shape.topLeft(), shape.bottomLeft());
                const QColor page = RibbonLook::Colors().pageTop;
                // The top is a shade off the page colour, darker on a light page and lighter on a
                // dark one, and the bottom is the page colour itself, so the tab blends into the
                // page.
                g.setColorAt(0, page.lightness() > 128 ? page.darker(101) : page.lighter(108));
                g.setColorAt(1, page);
                // The fill runs one pixel lower than the outline, covering the row where the tab
                // meets the page.
                QPainterPath fill = TabOutline(shape.adjusted(0, 0, 0, 1), 3);
                fill.closeSubpath();
                p.fillPath(fill, g);
                p.setPen(RibbonLook::Border());
                p.drawPath(TabOutline(shape, 3));
                p.setPen(QColor(255, 255, 255, page.lightness() > 128 ? 220 : 40));
                p.drawPath(TabOutline(shape.adjusted(1, 1, -1, 0), 2));
            } else if (i == m_hover && isTabEnabled(i)) {
                QLinearGradient g(shape.topLeft(), shape.bottomLeft());
                g.setColorAt(0, QColor(255, 255, 255, 150));
                g.setColorAt(1, QColor(255, 255, 255, 40));
                // The hover shape stops one pixel short of the bottom, leaving the border row
                // below untouched.
                QPainterPath fill = TabOutline(shape.adjusted(0, 0, 0, -1), 3);
                fill.closeSubpath();
                p.fillPath(fill, g);
                p.setPen(RibbonLook::Colors().separator);
                p.drawPath(TabOutline(shape.adjusted(0, 0, 0, -1), 3));
            }
            p.setPen(RibbonLook::Text());
            p.drawText(QRect(r.left(), TabTop, r.width(), height() - TabTop - 1),
                       Qt::AlignCenter | Qt::TextSingleLine, tabText(i));
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        SetHover(tabAt(event->position().toPoint()));
        QTabBar::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        SetHover(-1);
        QTabBar::leaveEvent(event);
    }

private:
    void SetHover(int index)
    {
        if (index != m_hover) {
            m_hover = index;
            update();
        }
    }

    bool m_joined = true;
    int m_hover = -1;
};

// The coloured button at the left of the tabs.
class TRibbonAppButton : public QToolButton
{
public:
    explicit TRibbonAppButton(QWidget* parent) : QToolButton(parent)
    {
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        setText(QStringLiteral("파일"));
    }

    void SetOpen(bool open)
    {
        m_open = open;
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(BoldFont());
        // Measured with the bold face it is painted in: at least 56 wide, else text plus 28; the
        // height matches the geometry Relayout gives it.
        return {std::max(56, fm.horizontalAdvance(text()) + 28), RibbonLook::TabStripHeight(fm) - TabTop + 1};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor top = RibbonLook::AccentTop();
        QColor bottom = RibbonLook::AccentBottom();
        // Pressed or open divides both gradient stops' brightness by 1.12; hover lightens them
        // instead.
        if (isDown() || m_open) {
            top = top.darker(112);
            bottom = bottom.darker(112);
        } else if (underMouse()) {
            top = top.lighter(115);
            bottom = bottom.lighter(112);
        }
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
        QPainterPath fill = TabOutline(shape, 3);
        fill.closeSubpath();
        QLinearGradient g(shape.topLeft(), shape.bottomLeft());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.fillPath(fill, g);
        p.setPen(bottom.darker(125));
        p.drawPath(TabOutline(shape, 3));
        p.setPen(QColor(255, 255, 255, 70));
        p.drawPath(TabOutline(shape.adjusted(1, 1, -1, 0), 2));
        p.setFont(BoldFont());
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(0, 0, 0, -1), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    QFont BoldFont() const
    {
        QFont f = font();
        f.setBold(true);
        return f;
    }

    bool m_open = false;
};

// The chevron that folds the ribbon down to its tabs and back.
class TRibbonMinimizeButton : public QToolButton
{
public:
    explicit TRibbonMinimizeButton(QWidget* parent) : QToolButton(parent)
    {
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        SetMinimized(false);
    }

    void SetMinimized(bool minimized)
    {
        m_minimized = minimized;
        setToolTip(minimized ? QStringLiteral("리본 펼치기") : QStringLiteral("리본 최소화"));
        update();
    }

    QSize sizeHint() const override { return {20, 18}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (isDown())
            RibbonLook::PaintFace(p, rect(), RibbonLook::Face::Pressed);
        else if (underMouse())
            RibbonLook::PaintFace(p, rect(), RibbonLook::Face::Hot);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(RibbonLook::Text(), 1.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        // dy flips the arrow: minimized gives points at y-1.5, y+1.5, y-1.5, a V pointing down to
        // unfold; otherwise it points up.
        const qreal dy = m_minimized ? 1.5 : -1.5;
        p.drawPolyline(
            QList<QPointF>{{c.x() - 3.5, c.y() - dy}, {c.x(), c.y() + dy}, {c.x() + 3.5, c.y() - dy}});
    }

private:
    bool m_minimized = false;
};
} // namespace

TRibbon::TRibbon(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* appButton = new TRibbonAppButton(this);
    m_appButton = appButton;
    connect(appButton, &QAbstractButton::clicked, this, [this] { SetBackstageVisible(!m_backstageVisible); });

    m_tabBar = new TRibbonTabBar(this);
    m_pages = new QStackedWidget(this);
    // -1 comes when the bar has no tabs; the pages are left alone then, but the signal still goes
    // out.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0) {
            m_pages->setCurrentIndex(tab);
            // Only the current page is fitted, so a page is fitted again each time it is shown.
            FitGroups();
        }
        Q_EMIT currentTabChanged(tab);
    });
    // Any click on the bar closes the backstage, whatever the tab.
    connect(m_tabBar, &QTabBar::tabBarClicked, this, [this] { SetBackstageVisible(false); });
    connect(m_tabBar, &QTabBar::tabBarDoubleClicked, this, [this](int tab) {
        if (tab >= 0)
            SetMinimized(!m_minimized);
    });

    auto* minimizeButton = new TRibbonMinimizeButton(this);
    m_minimizeButton = minimizeButton;
    connect(minimizeButton, &QAbstractButton::clicked, this, [this] { SetMinimized(!m_minimized); });

    // A clean sans face for the captions whatever face the window uses;
    // setFont() overrides it.
    QFont face = font();
    const QStringList faces{QStringLiteral("NanumGothic"), QStringLiteral("Malgun Gothic"),
                            QStringLiteral("맑은 고딕"), face.family()};
    // The first of them that is installed names the face in the style sheet below.
    const auto installed = std::find_if(
        faces.cbegin(), faces.cend(), [](const QString& family) { return QFontDatabase::hasFamily(family); });
    // Falls back to the widget's own family when none of the listed faces is installed.
    face.setFamily(installed != faces.cend() ? *installed : face.family());
    face.setFamilies(faces);
    face.setPixelSize(12);
    m_face = face;
    setFont(face);
    // The tabs and the pages hold their face in a style sheet of their own:
    // a change of the application's style sheet resolves every inherited
    // font anew, from whatever the parents had at that moment, and the
    // ribbon's sizes would follow the window's face. The backstage is not
    // among them: it sizes its heading and entries itself.
    const QString faceRule = QStringLiteral("* { font-family: \"%1\"; font-size: %2px; }")
                                 .arg(face.family())
                                 .arg(face.pixelSize());
    for (QWidget* part : {static_cast<QWidget*>(m_tabBar), static_cast<QWidget*>(m_appButton),
                          static_cast<QWidget*>(m_pages)})
        part->setStyleSheet(faceRule);
    UpdateHeight();
}

int TRibbon::StripHeight() const
{
    return RibbonLook::TabStripHeight(fontMetrics());
}

QRect TRibbon::PageRect() const
{
    return {2, StripHeight(), width() - 4, RibbonLook::PageHeight(fontMetrics())};
}

int TRibbon::AddTab(const QString& caption)
{
    auto* page = new QWidget(m_pages);
    // Each page is a row ending in a stretch; AddGroup inserts before it, so groups pack from the
    // left.
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(0);
    row->addStretch(1);
    // The page goes in before the tab: adding the first tab emits currentChanged with 0, and the
    // handler switches to page 0, which must already exist. Page and tab indices stay equal.
    m_pages->addWidget(page);
    const int tab = m_tabBar->addTab(caption);
    Relayout();
    return tab;
}

int TRibbon::TabCount() const
{
    return m_tabBar->count();
}

QString TRibbon::TabCaption(int tab) const
{
    return m_tabBar->tabText(tab);
}

int TRibbon::CurrentTab() const
{
    return m_tabBar->currentIndex();
}

void TRibbon::SetCurrentTab(int tab)
{
    if (tab >= 0 && tab < m_tabBar->count())
        m_tabBar->setCurrentIndex(tab);
}

TRibbonGroup* TRibbon::AddGroup(int tab, const QString& caption)
{
    QWidget* page = m_pages->widget(tab);
    if (!page)
        return nullptr;
    // The cast holds because AddTab gave every page a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(page->layout());
    auto* group = new TRibbonGroup(caption, page);
    row->insertWidget(row->count() - 1, group);
    return group;
}

QList<TRibbonGroup*> TRibbon::Groups(int tab) const
{
    QWidget* page = m_pages->widget(tab);
    QList<TRibbonGroup*> groups;
    if (!page)
        return groups;
    auto* row = page->layout();
    for (int i = 0; i < row->count(); ++i) {
        // The stretch has no widget, so the cast skips it; groups come out left to right.
        if (auto* group = qobject_cast<TRibbonGroup*>(row->itemAt(i)->widget()))
            groups << group;
    }
    return groups;
}

void TRibbon::SetApplicationButtonText(const QString& text)
{
    m_appButton->setText(text);
    Relayout();
}

QAbstractButton* TRibbon::ApplicationButton() const
{
    return m_appButton;
}

void TRibbon::SetBackstage(TBackstage* backstage)
{
    if (backstage == m_backstage)
        return;
    // The old backstage is hidden and cut loose from the ribbon's slots before the new one is
    // taken.
    if (m_backstage) {
        SetBackstageVisible(false);
        disconnect(m_backstage, nullptr, this, nullptr);
    }
    m_backstage = backstage;
    if (backstage) {
        // held by the ribbon until it is first shown in the window
        if (!backstage->parentWidget())
            backstage->setParent(this);
        // An explicit font, which it keeps after being moved onto the window.
        backstage->setFont(font());
        backstage->hide();
        connect(backstage, &TBackstage::closeRequested, this, [this] { SetBackstageVisible(false); });
    }
}

void TRibbon::SetBackstageVisible(bool visible)
{
    if (!m_backstage)
        visible = false;
    if (visible == m_backstageVisible)
        return;
    m_backstageVisible = visible;
    static_cast<TRibbonAppButton*>(m_appButton)->SetOpen(visible);
    static_cast<TRibbonTabBar*>(m_tabBar)->SetJoined(!visible);
    if (visible) {
        QWidget* host = window();
        // Moved onto the top-level window so it can cover everything below the strip, not just the
        // ribbon.
        if (m_backstage->parentWidget() != host)
            m_backstage->setParent(host);
        m_backstageHost = host;
        // The filter lets eventFilter re-place it whenever the window resizes.
        host->installEventFilter(this);
        PlaceBackstage();
        m_backstage->raise();
        m_backstage->show();
        m_backstage->setFocus(Qt::OtherFocusReason);
    } else {
        if (m_backstage)
            m_backstage->hide();
        if (m_backstageHost)
            m_backstageHost->removeEventFilter(this);
        m_backstageHost = nullptr;
    }
    update();
    Q_EMIT backstageVisibleChanged(visible);
}

void TRibbon::PlaceBackstage()
{
    if (!m_backstage || !m_backstageHost)
        return;
    QWidget* host = m_backstageHost;
    // The top is the strip's bottom in the host's coordinates: a ribbon at y 30 with a 26 px strip
    // gives 56. When the ribbon is its own window no mapping is needed.
    const int top = host == this ? StripHeight() : mapTo(host, QPoint(0, StripHeight())).y();
    // Full host width; a host shorter than top gives height 0, not a negative one.
    m_backstage->setGeometry(0, top, host->width(), std::max(0, host->height() - top));
}

bool TRibbon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_backstageHost && event->type() == QEvent::Resize)
        PlaceBackstage();
    return QWidget::eventFilter(watched, event);
}

void TRibbon::SetMinimized(bool minimized)
{
    if (minimized == m_minimized)
        return;
    m_minimized = minimized;
    static_cast<TRibbonMinimizeButton*>(m_minimizeButton)->SetMinimized(minimized);
    m_pages->setVisible(!minimized);
    UpdateHeight();
    Relayout();
    update();
    Q_EMIT minimizedChanged(minimized);
}

void TRibbon::UpdateHeight()
{
    // Minimized keeps a 1 px page, the border line paintEvent draws: a 26 px strip and 90 px page
    // give 118, minimized 29.
    const int page = m_minimized ? 1 : RibbonLook::PageHeight(fontMetrics());
    setFixedHeight(StripHeight() + page + 2);
    updateGeometry();
}

QSize TRibbon::sizeHint() const
{
    // The strip wants the app button and tabs plus 40; the pages' hint plus 6 wins when wider. The
    // height is whatever UpdateHeight fixed.
    const int strip = m_appButton->sizeHint().width() + m_tabBar->sizeHint().width() + 40;
    return {std::max(strip, m_pages->sizeHint().width() + 6), height()};
}

QSize TRibbon::minimumSizeHint() const
{
    return {m_appButton->sizeHint().width() + 40, height()};
}

void TRibbon::Relayout()
{
    const int strip = StripHeight();
    const QSize app = m_appButton->sizeHint();
    // Placed by hand, not by a layout: the app button at x 3 below TabTop, the tab bar 4 px right
    // of it, one pixel taller than the strip.
    m_appButton->setGeometry(3, TabTop, app.width(), strip - TabTop + 1);
    m_tabBar->setGeometry(3 + app.width() + 4, 0, m_tabBar->sizeHint().width(), strip + 1);
    const QSize chevron = m_minimizeButton->sizeHint();
    // The chevron sits 4 px from the right edge, centred between TabTop and the strip bottom:
    // strip 26 and height 18 give y = 3 + (26 - 3 - 18) / 2 = 5.
    m_minimizeButton->setGeometry(width() - 4 - chevron.width(),
                                  TabTop + (strip - TabTop - chevron.height()) / 2, chevron.width(),
                                  chevron.height());
    // One pixel inside the page rectangle, leaving the page border to paintEvent.
    m_pages->setGeometry(PageRect().adjusted(1, 1, -1, -1));
    FitGroups();
    if (m_backstageVisible)
        PlaceBackstage();
}

void TRibbon::FitGroups()
{
    QWidget* page = m_pages->currentWidget();
    // m_fitting stops a call made while a pass is still running.
    if (!page || !page->layout() || m_fitting)
        return;
    m_fitting = true;
    const int room = m_pages->width();
    const QList<TRibbonGroup*> groups = Groups(m_pages->currentIndex());
    // Invalidating first makes the size hint reflect the compact states just set.
    const auto wanted = [page] {
        page->layout()->invalidate();
        return page->layout()->sizeHint().width();
    };
    for (TRibbonGroup* group : groups)
        group->SetCompact(false);
    int width = wanted();
    // Compacts groups from the right until the page fits; a compaction that does not narrow the
    // page is undone at once.
    for (qsizetype i = groups.size() - 1; i >= 0 && width > room; --i) {
        if (!groups[i]->CanCompact())
            continue;
        groups[i]->SetCompact(true);
        // A group whose widest item is no button it can shorten keeps its captions.
        if (const int compact = wanted(); compact < width)
            width = compact;
        else
            groups[i]->SetCompact(false);
    }
    // A group made compact early may not be needed once a group to its left
    // gave more: it gets its captions back where they fit.
    for (qsizetype i = groups.size() - 1; i >= 0 && width <= room; --i) {
        // Runs only once the page fits: with room 500, compacting groups 3 then 2 may go 620 to
        // 600 to 480, and restoring group 3 then gives 500, which fits and is kept.
        if (!groups[i]->IsCompact())
            continue;
        groups[i]->SetCompact(false);
        if (const int full = wanted(); full <= room)
            width = full;
        else
            groups[i]->SetCompact(true);
    }
    m_fitting = false;
}

void TRibbon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    RibbonLook::PaintStripBackground(p, rect());
    // Folded, only the one-pixel border under the strip is drawn in place of the page.
    if (m_minimized) {
        p.fillRect(QRect(2, StripHeight(), width() - 4, 1), RibbonLook::Border());
        return;
    }
    RibbonLook::PaintPage(p, PageRect());
}

void TRibbon::ApplyLook()
{
    // Restores the pinned face only when family or pixel size drifted, sparing a needless font
    // change.
    if (font().family() != m_face.family() || font().pixelSize() != m_face.pixelSize())
        setFont(m_face);
    // Children recompute their hints before height and positions are worked out again.
    for (QWidget* w : findChildren<QWidget*>())
        w->updateGeometry();
    UpdateHeight();
    Relayout();
    update();
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
}

void TRibbon::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The chevron's place and the groups' fit depend on the width.
    Relayout();
}

void TRibbon::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change of the application's style or style sheet resolves the fonts
    // anew, from the window's face: the ribbon keeps its own, and with it
    // every size of the look.
    if (event->type() == QEvent::FontChange && !m_settingFace &&
        (font().family() != m_face.family() || font().pixelSize() != m_face.pixelSize())) {
        // m_settingFace keeps the FontChange that this setFont sends from re-entering this branch.
        m_settingFace = true;
        setFont(m_face);
        m_settingFace = false;
    }
    if (event->type() == QEvent::FontChange) {
        // The backstage is given the ribbon's font again, since it may sit on the window rather
        // than under the ribbon.
        if (m_backstage)
            m_backstage->setFont(font());
        // Any font change moves the strip and page heights, so height and geometry are worked out
        // again.
        UpdateHeight();
        Relayout();
    }
}
