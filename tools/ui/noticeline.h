#pragma once

#include <QStyle>
#include <QWidget>

class QLabel;

// A one-line notice under a tool's input row: an icon and a text that is cut
// with "…" where the line is too narrow, the whole text in its tooltip.
// Hidden while it has no text. Main thread only.
class TNoticeLine : public QWidget
{
    Q_OBJECT
public:
    TNoticeLine(QStyle::StandardPixmap icon, QWidget* parent = nullptr);

    // Shows `text`, or hides the line when it is empty.
    void SetNotice(const QString& text);
    QString Notice() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Elide();

    QStyle::StandardPixmap m_iconKind;
    QLabel* m_icon = nullptr;
    QLabel* m_label = nullptr;
    QString m_text;
};
