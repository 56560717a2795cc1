#pragma once

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

class QHeaderView;
class QLineEdit;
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
    // What the sort mark takes at the right end of a sorted section (the
    // button stands left of it).
    static constexpr int SortMarkRoom = 14;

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
    // The header's viewport, whose events are watched. Events reach the
    // filter while the header is being destroyed too, when it is no
    // QHeaderView any more: they are told apart by this plain widget pointer.
    QPointer<QWidget> m_viewport;
    std::vector<QToolButton*> m_buttons;
    int m_hoverSection = -1;
};

// The drop-down of a column's values: "(모두)", "(사용자 정의...)" and the
// values in case-insensitive order (numbers by value), each shown on one line
// and cut when long. With more than SearchFrom values a search box at the top
// narrows the list to the values that contain its text (any case); Enter in
// it chooses the first value left, Down goes into the list. A click or Enter
// chooses; Esc or a click outside closes. Rows have one height every time.
// Frees itself when closed.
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
    static constexpr int SearchFrom = 20;

    TFilterValueList(const QStringList& values, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    // The search box; null for a short list.
    QLineEdit* SearchBox() const { return m_search; }
    // The height of every row.
    int RowHeight() const;
    // Marks the value the column is filtered on, if it is listed.
    void SetCurrentValue(const QString& value);
    // Chooses a row as a click would.
    void Choose(int row);
    // Shows the list below `anchor` (global), at least `width` wide.
    void Popup(const QPoint& anchor, int width);

Q_SIGNALS:
    void Chosen(TFilterValueList::Choice choice, const QString& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ItemChosen(QListWidgetItem* item);
    void Search(const QString& text);
    int FirstShownValueRow() const;

    QListWidget* m_list;
    QLineEdit* m_search = nullptr;
};
