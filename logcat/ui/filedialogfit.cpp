/*
 * Sizes a file dialog before it runs and, after it closes, hides its visible completion popups and
 * reports the size to keep.
 */
#include "logcat/ui/filedialogfit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

namespace FileDialogFit {

void Prepare(QFileDialog& dialog, QSize remembered)
{
    dialog.setMinimumSize(MinimumSize);
    // expandedTo takes the larger of each dimension, so an empty size gives MinimumSize.
    dialog.resize(remembered.expandedTo(MinimumSize));
}

QSize Finish(QFileDialog& dialog)
{
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (QAbstractItemView* popup = completer->popup(); popup && popup->isVisible())
            popup->hide();
    }
    return dialog.size();
}

} // namespace FileDialogFit
