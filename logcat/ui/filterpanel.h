#pragma once

#include <QWidget>

class QCheckBox;
class QToolButton;
class TFilterCriteria;
class TFilterPanelText;

// The filter box above the table's rows, always shown: the customise button
// ("필터 사용자정의...") that opens the filter builder, a check box for the
// criteria's active switch, and the criteria in words (cut to the width,
// with the whole text as tooltip). It only shows and reports; the owner
// changes the criteria. Main thread only.
class TFilterPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TFilterPanel(QWidget* parent = nullptr);

    // Shows the criteria: the switch's state and TFilterCriteria::Text().
    void SetCriteria(const TFilterCriteria& criteria);

    QCheckBox* ActiveBox() const { return m_active; }
    QToolButton* CustomizeButton() const { return m_customize; }
    // The criteria text as shown (before cutting to the width).
    QString Text() const;

Q_SIGNALS:
    // The user ticked or cleared the box.
    void ActiveToggled(bool active);
    // The customise button, or a double click on the text.
    void CustomizeRequested();

private:
    QToolButton* m_customize;
    QCheckBox* m_active;
    TFilterPanelText* m_text;
};
