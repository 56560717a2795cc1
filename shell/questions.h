#pragma once

#include <QString>

class QWidget;

// Which answer Enter gives.
enum class DefaultAnswer
{
    Yes,
    No,
};

// Asks a modal Yes/No question with the question icon; true when the user
// answers Yes. Escape and closing the box answer No; Enter gives
// `defaultAnswer`. Main thread only.
bool AskYesNo(QWidget* parent, const QString& title, const QString& text,
              DefaultAnswer defaultAnswer = DefaultAnswer::Yes);
