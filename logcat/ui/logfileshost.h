#pragma once

#include <QSize>
#include <QString>

class QWidget;

// What the log-file feature needs from the main window. Main thread only.
class ILogFilesHost
{
public:
    virtual ~ILogFilesHost() = default;
    // Stops a running capture at once: nothing it still holds may reach the
    // store that a loaded file replaces. Does nothing when none runs.
    virtual void StopCaptureForLoad() = 0;
    // Drops the pid-to-name table (`FArrAppList`): loaded records get no
    // application name and start no name lookup.
    virtual void DropAppList() = 0;
    // The window dialogs and notices are owned by.
    virtual QWidget* DialogParent() = 0;
    // A self-closing, non-modal notice.
    virtual void ShowAlert(const QString& caption, const QString& text) = 0;
    // The size the user left the open/save dialog at (empty: none yet).
    virtual QSize FileDialogSize() const { return QSize(); }
    virtual void SetFileDialogSize(QSize size) { Q_UNUSED(size); }
};
