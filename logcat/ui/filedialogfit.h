#pragma once

#include <QSize>

class QFileDialog;

// The log files' open and save dialog, sized and closed as a user expects.
// Main thread only.
namespace FileDialogFit {

// Big enough for the name, size and date columns in full.
constexpr QSize MinimumSize(900, 560);

// Before the dialog runs: the size the user left it at (`remembered`; an
// empty size for none), never below MinimumSize.
void Prepare(QFileDialog& dialog, QSize remembered);
// After it closed: a file-name completion list still open goes with it (it
// would stay over the window, which then takes no keys), and the size to
// remember is returned.
QSize Finish(QFileDialog& dialog);

} // namespace FileDialogFit
