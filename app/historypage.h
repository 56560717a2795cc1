#pragma once

#include <QWidget>

class QPlainTextEdit;

// The "History" page of the backstage: the program's release notes in a
// read-only editor (EditViewHistory). Main thread only.
class THistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit THistoryPage(QWidget* parent = nullptr);

    QPlainTextEdit* Editor() const { return m_editor; }

    // The release notes held in the program's resources: "{version}"
    // headings, newest first, "[date]" sub-headings and "  * " notes.
    static QString ReleaseNotes();

private:
    QPlainTextEdit* m_editor = nullptr;
};
