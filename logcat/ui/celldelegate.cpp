/*
 * Draws log table cells from at most MaxShownChars characters of their text, so a very long
 * message is never laid out in full.
 */
#include "logcat/ui/celldelegate.h"

TCellDelegate::TCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString TCellDelegate::ShownText(const QString& text)
{
    if (text.size() <= MaxShownChars)
        return text;
    qsizetype cut = MaxShownChars;
    // If the last kept character is the first half of a surrogate pair, the cut moves one back,
    // giving 3999 characters plus the ellipsis instead of half a character.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

void TCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->text.size() > MaxShownChars)
        option->text = ShownText(option->text);
}
