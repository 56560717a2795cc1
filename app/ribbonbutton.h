#pragma once

#include <QMenu>
#include <QPointer>
#include <QToolButton>

class QAction;

// A ribbon button bound to one action: caption, glyph, enabled, checked and
// visible state follow the action, and its tooltip is a screen tip (the caption in
// bold as title, with the shortcut, and the action's tooltip text as hint
// below). A checkable action shows as a toggle. Main thread only.
class TRibbonButton : public QToolButton
{
    Q_OBJECT
public:
    enum class Size
    {
        Large, // 32 px glyph above a caption of up to two lines
        Small, // 16 px glyph with the caption to its right
    };
    enum class DropDown
    {
        None,
        Split, // the glyph runs the action, the caption part opens the menu
        Menu,  // the whole button opens the menu
    };

    // An action without text gives a glyph-only button, so does
    // SetCaptionShown(false). An action that carries a menu opens it (Menu).
    TRibbonButton(QAction* action, Size size, QWidget* parent = nullptr);

    Size ButtonSize() const { return m_size; }
    void SetCaptionShown(bool shown);
    bool IsCaptionShown() const { return m_captionShown; }

    // The menu is not owned; it must outlive the button or be its child.
    void SetDropDown(QMenu* menu, DropDown mode);
    DropDown DropDownMode() const { return m_dropDown; }
    QMenu* DropDownMenu() const { return m_menu; }

    // The caption as it is drawn: one line, or two when a large caption wraps.
    QStringList CaptionLines() const;

    // Rich text of the screen tip for an action; empty when it has neither
    // caption nor hint.
    static QString ScreenTip(const QAction* action);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString Caption() const;
    bool ShowsCaption() const;
    bool HasArrow() const { return m_dropDown != DropDown::None; }
    QRect MenuPartRect() const; // split buttons: the part that opens the menu
    void SyncFromAction();

    Size m_size;
    DropDown m_dropDown = DropDown::None;
    QPointer<QMenu> m_menu;
    bool m_captionShown = true;
    bool m_menuOpen = false;
    bool m_mouseOverMenuPart = false;
};
