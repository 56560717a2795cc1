#pragma once

#include "logcat/filtercriteria.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QComboBox;
class QRadioButton;

// The custom filter of one column ("사용자 정의 필터"): two conditions, each
// an operator and a value, joined by AND or OR. The second condition is
// unused while its operator is empty. The value boxes offer the column's
// values (cut for the list; the full value is taken) and take any text.
// Main thread only.
class TCustomFilterForm : public QDialog
{
    Q_OBJECT
public:
    struct TCondition
    {
        FilterOperator op = FilterOperator::Equal;
        QString value;
    };

    TCustomFilterForm(LogField column, const QString& columnCaption, const QStringList& values,
                      QWidget* parent = nullptr);

    // Fills the form in (from the column's present conditions).
    void SetConditions(const std::optional<TCondition>& first, const std::optional<TCondition>& second,
                       FilterJoin join);

    // What the form holds: nothing, one condition, or a group of two.
    std::optional<std::variant<TFilterItem, TFilterGroup>> Result() const;

    QComboBox* OperatorBox(int row) const { return row == 0 ? m_op1 : m_op2; }
    QComboBox* ValueBox(int row) const { return row == 0 ? m_value1 : m_value2; }
    QRadioButton* AndButton() const { return m_and; }
    QRadioButton* OrButton() const { return m_or; }

private:
    QComboBox* NewOperatorBox(bool optional);
    QComboBox* NewValueBox(const QStringList& values);
    std::optional<TCondition> Condition(int row) const;
    void UpdateValueBoxes();

    LogField m_column;
    QComboBox* m_op1;
    QComboBox* m_value1;
    QComboBox* m_op2;
    QComboBox* m_value2;
    QRadioButton* m_and;
    QRadioButton* m_or;
};
