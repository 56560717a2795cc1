#pragma once

#include <QString>

// What the column feature needs from the main window: the settings it reads
// at start and writes back, and a place for notices. Main thread only.
class IColumnsHost
{
public:
    virtual ~IColumnsHost() = default;
    // The settings' SelectColumn: the shown columns' bits as decimal text, "" when never saved.
    virtual QString SelectColumn() const = 0;
    virtual void SetSelectColumn(const QString& value) = 0;
    // The settings' ColumnWidth: seven widths joined by ',', "" when never saved.
    virtual QString ColumnWidth() const = 0;
    virtual void SetColumnWidth(const QString& value) = 0;
    virtual bool ColumnAutoWidth() const = 0;
    virtual void SetColumnAutoWidth(bool on) = 0;
    virtual bool CellAutoHeight() const = 0;
    virtual void SetCellAutoHeight(bool on) = 0;
    // A self-closing, non-modal notice.
    virtual void ShowAlert(const QString& caption, const QString& text) = 0;
};
