#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The notice shown while a log file loads: the file's name, how far the load
// is, and "취소". A small frameless window that stays on top of its owner,
// centred on it, in the info box's look. Main thread only.
class TLoadProgressForm : public QWidget
{
    Q_OBJECT
public:
    TLoadProgressForm(QWidget* owner, const QString& caption, const QString& fileName);

    // 0..100, or -1 when the size is not known (a pipe): then `bytes` read.
    void SetProgress(int percent, qint64 bytes);
    int Percent() const { return m_percent; }
    QPushButton* CancelButton() const { return m_cancel; }

Q_SIGNALS:
    void CancelClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_percent = 0;
};
