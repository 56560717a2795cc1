#pragma once

#include <QDialog>

class QPushButton;
class TFilterControl;

// The filter builder as a dialog ("필터빌더"): a TFilterControl, Open and
// Save of a criteria file at the left, OK, Cancel and Apply at the right.
// OK and Apply ask the owner to apply the builder's criteria (OK then
// closes); Open and Save are the owner's to carry out. Main thread only.
class TFilterBuilderForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFilterBuilderForm(QWidget* parent = nullptr);

    TFilterControl* FilterControl() const { return m_control; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* ApplyButton() const { return m_apply; }
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* SaveButton() const { return m_save; }

Q_SIGNALS:
    void ApplyRequested();
    void OpenRequested();
    void SaveRequested();

private:
    TFilterControl* m_control;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_apply;
    QPushButton* m_open;
    QPushButton* m_save;
};
