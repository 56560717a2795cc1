#pragma once

#include <QString>

class QWidget;

// Asks a modal Yes/No question with the question icon; true when the user
// answers Yes. Escape and closing the box answer No. Main thread only.
bool AskYesNo(QWidget* parent, const QString& title, const QString& text);
