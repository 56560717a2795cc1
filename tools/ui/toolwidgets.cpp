/*
 * Factory functions that create and style the small controls the tool pages share; each returns a
 * new widget owned by the given parent, while SetFormSpacing only adjusts an existing form layout.
 */
#include "tools/ui/toolwidgets.h"

#include <QAction>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QToolButton>

namespace ToolWidgets {

QLineEdit* CharacterEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(1);
    edit->setAlignment(Qt::AlignCenter);
    // Two wide characters plus 12 pixels of room, so one character fits whatever the font size.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 12);
    return edit;
}

QToolButton* RunButton(QAction* action, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(14, 14));
    // The glyph follows the caption.
    button->setLayoutDirection(Qt::RightToLeft);
    // Grows with its layout horizontally but keeps its own height.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLineEdit* FilterEdit(const QString& name, QAction* clear, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(QStringLiteral("검색 문자열을 입력하세요."));
    // The clear command shows as a button at the end of the box and runs whatever the command is
    // connected to.
    edit->addAction(clear, QLineEdit::TrailingPosition);
    return edit;
}

void SetFormSpacing(QFormLayout* form)
{
    form->setContentsMargins(8, 6, 8, 8);
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(5);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fields stretch to the form's width unless their size policy is fixed.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
}

} // namespace ToolWidgets
