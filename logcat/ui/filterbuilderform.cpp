/*
 * Lays out the filter builder dialog: a framed TFilterControl that takes the spare height, Open
 * and Save on the left of the button row, OK, Cancel and Apply on the right. The buttons only
 * raise signals or close the dialog; applying, opening and saving are done by whoever handles the
 * signals.
 */
#include "logcat/ui/filterbuilderform.h"

#include "shell/localizer.h"
#include "logcat/ui/filtercontrol.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The localizer's hints are "short|long"; a tooltip takes the long part.
QString LongHint(const char* id)
{
    const QString hint = TLocalizer::Text(id);
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace

TFilterBuilderForm::TFilterBuilderForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FilterBuilderForm"));
    setWindowTitle(TLocalizer::Text("cxSFilterControlDialogCaption"));
    resize(600, 400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_control = new TFilterControl(frame);
    frameLayout->addWidget(m_control);
    layout->addWidget(frame, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_open = new QPushButton(TLocalizer::Text("cxSFilterControlDialogActionOpenCaption"), this);
    m_open->setToolTip(LongHint("cxSFilterControlDialogActionOpenHint"));
    m_save = new QPushButton(TLocalizer::Text("cxSFilterControlDialogActionSaveCaption"), this);
    m_save->setToolTip(LongHint("cxSFilterControlDialogActionSaveHint"));
    m_ok = new QPushButton(TLocalizer::Text("cxSFilterControlDialogActionOkCaption"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(TLocalizer::Text("cxSFilterControlDialogActionCancelCaption"), this);
    m_apply = new QPushButton(TLocalizer::Text("cxSFilterControlDialogActionApplyCaption"), this);
    // Only OK stays auto-default, so a focused Open, Save, Cancel or Apply does not take the Enter
    // key over from OK.
    for (QPushButton* button : {m_open, m_save, m_ok, m_cancel, m_apply}) {
        button->setMinimumWidth(80);
        if (button != m_ok)
            button->setAutoDefault(false);
    }
    buttons->addWidget(m_open);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);

    // The tree's first control is a button that changes it; the dialog starts on OK.
    m_ok->setFocus();

    // OK asks for the criteria to be applied before it accepts, so handlers connected directly run
    // while the dialog is still open.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        Q_EMIT ApplyRequested();
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Apply emits the same request but leaves the dialog open.
    connect(m_apply, &QPushButton::clicked, this, &TFilterBuilderForm::ApplyRequested);
    connect(m_open, &QPushButton::clicked, this, &TFilterBuilderForm::OpenRequested);
    connect(m_save, &QPushButton::clicked, this, &TFilterBuilderForm::SaveRequested);
}
