#pragma once

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;
class QPlainTextEdit;

// The notice window of install and reinstall: the package file (lblAPK) above
// the bridge's output (mmMessage in the group "진행상황": standard output and
// error in the order they came, long lines wrapped), filled line by line
// while the command runs, and how it ended. Not modal, stays on top, centred over its owner when
// shown. Closing only hides it; the command that uses it deletes it. Main
// thread only.
class TMessageForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 513;
    static constexpr int ClientHeight = 356;

    explicit TMessageForm(QWidget* owner);

    QLabel* const lblAPK;
    QPlainTextEdit* const mmMessage;

    // The package file's path; the label elides it in the middle when it is
    // too long and shows it whole as its tip.
    void SetPackageFile(const QString& path);
    QString PackageFile() const { return m_packageFile; }
    // Appends lines at the end, in one edit, and keeps the end in view.
    void AppendLines(const QStringList& lines);
    // The memo's lines.
    QStringList Lines() const;
    // Shows how the command ended under the output, in red for a failure.
    void SetOutcome(const QString& text, bool failed);
    QString Outcome() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ElidePackageFile();

    QGroupBox* m_group;
    QLabel* m_outcome;
    QString m_packageFile;
};
