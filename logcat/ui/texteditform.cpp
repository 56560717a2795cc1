/*
 * Asks for one line of text in a fixed-size dialog: "추가" accepts it and "닫기" rejects it, so the
 * caller reads the outcome from exec() and the text from Text(). SetText fills in a starting
 * value, and showing the dialog centres it on its owner's window.
 */
#include "logcat/ui/texteditform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <limits>

TTextEditForm::TTextEditForm(const QString& caption, const QString& label, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TextEditForm"));
    setWindowTitle(caption);
    setFixedSize(ClientWidth, ClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* prompt = new QLabel(label, this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtText"));
    // Values come from log records, which may be far longer than a line edit's default limit.
    m_edit->setMaxLength(std::numeric_limits<int>::max());
    prompt->setBuddy(m_edit);
    row->addWidget(prompt);
    row->addWidget(m_edit, 1);
    layout->addLayout(row);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_add = new QPushButton(QStringLiteral("추가"), this);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    // Enter in the edit triggers "추가", that is accept.
    m_add->setDefault(true);
    m_close = new QPushButton(QStringLiteral("닫기"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    // Without this, focusing "닫기" would make it the default, and Enter would then cancel.
    m_close->setAutoDefault(false);
    for (QPushButton* button : {m_add, m_close})
        button->setMinimumWidth(88);
    buttons->addWidget(m_add);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

QString TTextEditForm::Text() const
{
    return m_edit->text();
}

void TTextEditForm::SetText(const QString& text)
{
    m_edit->setText(text);
    // With the text selected, typing replaces the given value rather than appending to it.
    m_edit->selectAll();
}

void TTextEditForm::showEvent(QShowEvent* event)
{
    if (QWidget* owner = parentWidget()) {
        QRect frame = geometry();
        // Centres on the owner's top-level window, so a child widget given as parent still yields
        // a window-centred dialog.
        frame.moveCenter(owner->window()->geometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
    // Focus goes to the edit after the base handler runs, so typing starts there even if a button
    // had the focus.
    m_edit->setFocus();
}
