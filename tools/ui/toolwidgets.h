#pragma once

#include <QString>

class QAction;
class QFormLayout;
class QFrame;
class QLineEdit;
class QToolButton;
class QWidget;

// Controls that the tool tabs share, so that the three tabs look alike.
// Main thread only.
namespace ToolWidgets {

// A one-character input, as narrow as the character needs.
QLineEdit* CharacterEdit(const QString& name, QWidget* parent);
// A push button bound to a command, its glyph to the right of the caption.
QToolButton* RunButton(QAction* action, const QString& name, QWidget* parent);
// A thin horizontal line between groups of controls.
QFrame* Separator(QWidget* parent);
// A search box with the hint "검색 문자열을 입력하세요." and a clear button
// bound to `clear`.
QLineEdit* FilterEdit(const QString& name, QAction* clear, QWidget* parent);
void SetFormSpacing(QFormLayout* form);

} // namespace ToolWidgets
