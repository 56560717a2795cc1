#pragma once

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

class QHeaderView;
class QListWidget;
class QListWidgetItem;
class QToolButton;

// A small drop-down button at the right end of a horizontal header's sections
// (left of the sort mark): it asks its owner for the column's value list. A
// section shows its button while the mouse is over it, and always when its
// column has conditions (highlighted), so that captions stay readable. Buttons
// follow the sections as they are resized, moved, hidden and scrolled. A press
// on a button never reaches the header, so it does not sort. Main thread only;
// the buttons belong to the header's viewport.
class THeaderFilterButtons : public QObject
{
    Q_OBJECT
public:
    static constexpr int ButtonWidth = 14;
    // What a section needs beside its caption for the button.
    static constexpr int ButtonRoom = ButtonWidth + 3;

    explicit THeaderFilterButtons(QHeaderView* header);

    QToolButton* Button(int section) const;
    // Highlights the buttons of the columns with conditions.
    void SetFiltered(const std::vector<bool>& filtered);
    bool IsFiltered(int section) const;

Q_SIGNALS:
    void DropDownRequested(int section);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SyncButtons();
    void Relayout();
    void SetHoverSection(int section);

    QPointer<QHeaderView> m_header;
    std::vector<QToolButton*> m_buttons;
    int m_hoverSection = -1;
};

// The drop-down of a column's values: "(모두)", "(사용자 정의...)" and the
// values, each shown on one line and cut when long. A click or Enter chooses;
// Esc or a click outside closes. Frees itself when closed.
class TFilterValueList : public QFrame
{
    Q_OBJECT
public:
    enum class Choice
    {
        All,
        Custom,
        Value,
    };

    // The first row a value takes (after "(모두)" and "(사용자 정의...)").
    static constexpr int FirstValueRow = 2;

    TFilterValueList(const QStringList& values, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    // Marks the value the column is filtered on, if it is listed.
    void SetCurrentValue(const QString& value);
    // Chooses a row as a click would.
    void Choose(int row);
    // Shows the list below `anchor` (global), at least `width` wide.
    void Popup(const QPoint& anchor, int width);

Q_SIGNALS:
    void Chosen(TFilterValueList::Choice choice, const QString& value);

private:
    void ItemChosen(QListWidgetItem* item);

    QListWidget* m_list;
};
