#pragma once

#include "tools/ui/editorcolors.h"

#include <QWidget>

class QPlainTextEdit;
class THistoryHighlighter;

// The "History" page of the backstage: the program's release notes in a
// read-only editor (EditViewHistory). Main thread only.
class THistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit THistoryPage(QWidget* parent = nullptr);

    QPlainTextEdit* Editor() const { return m_editor; }

    // The editors' colours of the current look: text, background and
    // selection; version headings and dates take a readable tint of them.
    void SetColors(const TEditorColors& colors);
    QColor HeadingColor() const;
    QColor DateColor() const;

    // The release notes held in the program's resources: "{version}"
    // headings, newest first, "[date]" sub-headings and "  * " notes.
    static QString ReleaseNotes();

private:
    QPlainTextEdit* m_editor = nullptr;
    THistoryHighlighter* m_highlighter = nullptr;
};
