/*
 * Builds the custom filter dialog for one column: two rows of an operator box and an editable
 * value box, AND and OR radio buttons between them, then OK and Cancel. Each value box lists the
 * given values as cut previews while the item data keeps the full text, so a long value is shown
 * short but taken whole. UpdateValueBoxes runs at construction and on every operator change.
 * SetConditions fills the rows in, Condition reads one row back and Result turns the rows into one
 * item or a group of two.
 */
#include "logcat/ui/customfilterform.h"

#include "shell/contrast.h"

#include "shell/localizer.h"
#include "logcat/ui/filtercontrol.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// Values in the boxes' lists are cut to this; choosing one still takes all of it.
constexpr int ListedChars = 100;

// Blank and NotBlank test for emptiness, so their value box is disabled and Condition leaves the
// value empty.
bool TakesValue(FilterOperator op)
{
    return op != FilterOperator::Blank && op != FilterOperator::NotBlank;
}

} // namespace

TCustomFilterForm::TCustomFilterForm(LogField column, const QString& columnCaption, const QStringList& values,
                                     QWidget* parent)
    : QDialog(parent), m_column(column)
{
    setObjectName(QStringLiteral("CustomFilterForm"));
    setWindowTitle(TLocalizer::Text("cxSFilterDialogCaption"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* rows = new QLabel(TLocalizer::Text("cxSFilterDialogRows"), this);
    rows->setTextFormat(Qt::PlainText);
    layout->addWidget(rows);
    auto* caption = new QLabel(QLatin1Char('[') + columnCaption + QLatin1Char(']'), this);
    caption->setTextFormat(Qt::PlainText);
    // The tint is chosen by whether the window background is dark, then passed through
    // Contrast::Readable against that same background.
    const QColor captionColor =
        Contrast::Readable(Contrast::IsDark(palette().color(QPalette::Window)) ? QColor(0x8F, 0xD4, 0x8F)
                                                                               : QColor(0x1A, 0x6E, 0x1A),
                           palette().color(QPalette::Window));
    caption->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(captionColor.name()));
    layout->addWidget(caption);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    m_op1 = NewOperatorBox(false);
    m_value1 = NewValueBox(values);
    // The second operator box is the optional one: its leading empty item marks the second
    // condition as unused.
    m_op2 = NewOperatorBox(true);
    m_value2 = NewValueBox(values);
    m_and = new QRadioButton(QStringLiteral("AND"), this);
    m_or = new QRadioButton(QStringLiteral("OR"), this);
    m_and->setChecked(true);
    auto* joins = new QHBoxLayout;
    joins->addWidget(m_and);
    joins->addWidget(m_or);
    joins->addStretch(1);
    grid->addWidget(m_op1, 0, 0);
    grid->addWidget(m_value1, 0, 1);
    grid->addLayout(joins, 1, 0, 1, 2);
    grid->addWidget(m_op2, 2, 0);
    grid->addWidget(m_value2, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(TLocalizer::Text("cxSFilterControlDialogActionOkCaption"),
                                         QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(TLocalizer::Text("cxSFilterControlDialogActionCancelCaption"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The explicit call sets the starting state: the second row starts on its empty item, so its
    // value box and both join buttons begin disabled.
    for (QComboBox* box : {m_op1, m_op2})
        connect(box, &QComboBox::currentIndexChanged, this, &TCustomFilterForm::UpdateValueBoxes);
    UpdateValueBoxes();
    resize(520, sizeHint().height());
    m_value1->setFocus();
}

// Each item's data is the operator's integer value, which UpdateValueBoxes and Condition read
// back; the optional box's extra first item carries -1 for no operator.
QComboBox* TCustomFilterForm::NewOperatorBox(bool optional)
{
    auto* box = new QComboBox(this);
    if (optional)
        box->addItem(QString(), -1);
    // The list operator needs a list of values, which the builder edits.
    for (int i = 0; i < int(FilterOperator::InList); ++i)
        box->addItem(FilterOperatorText(FilterOperator(i)), i);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// Typed text stays in the edit field only (NoInsert), and the maximum length is raised from the
// QLineEdit default of 32767 characters so a long value is not truncated. The box ends with no
// current item and an empty text, so it starts blank instead of on the first value.
QComboBox* TCustomFilterForm::NewValueBox(const QStringList& values)
{
    auto* box = new QComboBox(this);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // The values are offered in the list only: a typed "Audio" must stay
    // "Audio", never be completed to a longer listed value.
    box->setCompleter(nullptr);
    box->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(24);
    for (const QString& value : values)
        box->addItem(FilterValuePreview(value, ListedChars), value);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return box;
}

// The first operator box has no empty item, so its data is always an operator; the second box's -1
// is tested before it is cast to an operator.
void TCustomFilterForm::UpdateValueBoxes()
{
    const auto opOf = [](const QComboBox* box) { return box->currentData().toInt(); };
    m_value1->setEnabled(TakesValue(FilterOperator(opOf(m_op1))));
    const int second = opOf(m_op2);
    m_value2->setEnabled(second >= 0 && TakesValue(FilterOperator(second)));
    m_and->setEnabled(second >= 0);
    m_or->setEnabled(second >= 0);
}

void TCustomFilterForm::SetConditions(const std::optional<TCondition>& first, const std::optional<TCondition>& second,
                                      FilterJoin join)
{
    // For a missing condition findData(-1) finds the second box's empty item; in the first box,
    // which has none, it returns -1 and std::max turns that into the box's first item, as it does
    // for an operator the box does not offer. Values are matched against item data, the full text,
    // not the cut previews.
    const auto fill = [](QComboBox* op, QComboBox* value, const std::optional<TCondition>& condition) {
        op->setCurrentIndex(std::max(0, op->findData(condition ? int(condition->op) : -1)));
        const QString text = condition ? condition->value : QString();
        int listed = text.isEmpty() ? -1 : value->findData(text);
        if (listed < 0 && !text.isEmpty()) {
            // Not among the listed values (or beyond the list's cap): listed
            // as well, so that a long value is shown cut but kept whole.
            value->addItem(FilterValuePreview(text, ListedChars), text);
            listed = value->count() - 1;
        }
        value->setCurrentIndex(listed);
        if (listed < 0)
            value->setEditText(QString());
    };
    fill(m_op1, m_value1, first);
    fill(m_op2, m_value2, second);
    (join == FilterJoin::Or ? m_or : m_and)->setChecked(true);
    UpdateValueBoxes();
}

// Returns nothing when the row's operator is the empty item. Editing the text of an editable box
// keeps its current index, so the full item data is taken only while the shown text still equals
// the chosen item's preview: after picking a 150-character value listed as its first 100
// characters plus an ellipsis, all 150 are taken, but once the user changes that text the typed
// text is taken instead.
std::optional<TCustomFilterForm::TCondition> TCustomFilterForm::Condition(int row) const
{
    const QComboBox* op = OperatorBox(row);
    const QComboBox* value = ValueBox(row);
    const int code = op->currentData().toInt();
    if (code < 0)
        return std::nullopt;
    TCondition condition;
    condition.op = FilterOperator(code);
    if (TakesValue(condition.op)) {
        // A listed value stands for its full text, which the list shows cut.
        const int index = value->currentIndex();
        if (index >= 0 && value->itemText(index) == value->currentText())
            condition.value = value->itemData(index).toString();
        else
            condition.value = value->currentText();
    }
    return condition;
}

// Reads both rows in order; each condition's value doubles as its displayText. A single condition
// is returned as a plain item, two as a group joined by whichever radio button is checked.
std::optional<std::variant<TFilterItem, TFilterGroup>> TCustomFilterForm::Result() const
{
    std::vector<TFilterItem> items;
    for (int row = 0; row < 2; ++row) {
        if (const auto condition = Condition(row)) {
            TFilterItem item;
            item.column = m_column;
            item.op = condition->op;
            item.value = condition->value;
            item.displayText = condition->value;
            items.push_back(item);
        }
    }
    if (items.empty())
        return std::nullopt;
    if (items.size() == 1)
        return items.front();
    TFilterGroup group;
    group.join = m_or->isChecked() ? FilterJoin::Or : FilterJoin::And;
    for (const TFilterItem& item : items)
        group.items.emplace_back(item);
    return group;
}
