#pragma once

#include "app/ribbonbutton.h"

#include <QList>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QMenu;

// One group of a ribbon page: a row of buttons and widgets, left to right,
// with the group's caption centred below and a thin separator to its right.
// Buttons are bound to actions the caller owns. Main thread only.
class TRibbonGroup : public QWidget
{
    Q_OBJECT
public:
    explicit TRibbonGroup(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }

    // A large button: 32 px glyph above its caption.
    TRibbonButton* AddLargeButton(QAction* action);
    // A large button with a drop-down menu (not owned); Split keeps the
    // glyph part for the action itself.
    TRibbonButton* AddLargeButton(QAction* action, QMenu* dropDown,
                                  TRibbonButton::DropDown mode = TRibbonButton::DropDown::Split);

    // Small buttons stacked in columns of up to three, filled top down. A
    // QWidgetAction contributes its widget in place of a button. With
    // showCaptions false the buttons show their glyphs only.
    QList<TRibbonButton*> AddSmallButtons(const QList<QAction*>& actions, bool showCaptions = true);

    // Compact: the small buttons added with captions show their glyphs only
    // (their tooltips still name them), so that the group needs less width.
    // The ribbon makes groups compact, right to left, while its page is
    // narrower than the groups want.
    void SetCompact(bool compact);
    bool IsCompact() const { return m_compact; }
    // Whether SetCompact(true) would make the group narrower.
    bool CanCompact() const { return !m_captioned.isEmpty(); }

    // Any widget (a radio group, a combo box); the group takes ownership.
    // The row is ContentHeight() high.
    void AddWidget(QWidget* widget);

    // A thin vertical line between items of the group.
    void AddSeparator();

    // Height available to the items of a group with the given font.
    static int ContentHeight(const QFontMetrics& fm);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void AddItem(QWidget* item, Qt::Alignment alignment = Qt::AlignTop);
    void UpdateMargins();

    QString m_caption;
    QHBoxLayout* m_row = nullptr;
    QList<TRibbonButton*> m_captioned; // small buttons that show their captions unless compact
    bool m_compact = false;
};
