#pragma once

#include <QString>

// The minimum levels a capture can ask for, lowest first: V (verbose),
// D, I, W, E, F and S (silent). Pure functions, any thread.

// True when `text` is exactly one of the letters V D I W E F S, upper case.
bool IsLevelLetter(const QString& text);

// `text` when it is a level letter, else "V": the level a capture uses when the
// stored one is missing or broken.
QString ValidLevelLetter(const QString& text);
