#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// A small dialog that asks for one line of text (`TTextEditForm`): a label and
// the edit `edtText`, "추가" (default, Enter: OK) and "닫기" (Esc: Cancel).
// Fixed client area of 744 × 118, centred on its parent when shown. Main
// thread only.
class TTextEditForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 744;
    static constexpr int ClientHeight = 118;

    TTextEditForm(const QString& caption, const QString& label, QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    QLineEdit* edtText() const { return m_edit; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_edit;
    QPushButton* m_add;
    QPushButton* m_close;
};
