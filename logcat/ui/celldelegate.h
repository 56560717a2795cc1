#pragma once

#include <QStyledItemDelegate>

// Draws and measures the log table's cells as the standard delegate does, but
// from at most MaxShownChars characters of a cell's text: a message of a
// megabyte would otherwise be laid out in full at every paint and at every row
// height measure. Main thread only.
class TCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int MaxShownChars = 4000;

    explicit TCellDelegate(QObject* parent = nullptr);

    // The text as a cell shows it: cut after MaxShownChars characters (never
    // inside a surrogate pair) and then ended with an ellipsis.
    static QString ShownText(const QString& text);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
