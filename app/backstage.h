#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// The view behind the ribbon's application button: a navigation column of
// pages at the left and the current page, under its caption, at the right.
// Pages may be hidden from the navigation. Esc asks to close the view
// (closeRequested); whoever shows it decides. Main thread only.
class TBackstage : public QWidget
{
    Q_OBJECT
public:
    explicit TBackstage(QWidget* parent = nullptr);

    // Adds a page (the backstage takes ownership) and returns its index.
    // The first visible page added becomes current.
    int AddPage(const QString& caption, QWidget* page);
    int PageCount() const;
    QWidget* Page(int index) const;
    QString PageCaption(int index) const;

    // A hidden page keeps its index but has no entry in the navigation;
    // hiding the current page moves to the first visible one.
    void SetPageVisible(int index, bool visible);
    bool IsPageVisible(int index) const;

    void SetCurrentPage(int index);
    int CurrentPage() const;

    // Takes the ribbon's colours of the current look and repaints.
    void ApplyColors();
    // The colour of a checked navigation entry's text on its accent band.
    static QColor CheckedTextColor();

    // The navigation entry of a page, for keyboard and tests.
    QAbstractButton* NavigationButton(int index) const;

Q_SIGNALS:
    void closeRequested();
    void currentPageChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int NavigationWidth() const;
    void UpdateFonts();

    QVBoxLayout* m_navigation = nullptr;
    QButtonGroup* m_buttons = nullptr;
    QLabel* m_heading = nullptr;
    QStackedWidget* m_pages = nullptr;
    QList<QString> m_captions;
    QList<bool> m_visible;
    int m_current = -1;
};
