#include "logcat/ui/logstatusbar.h"

#include "logcat/recordstore.h"
#include "logcat/ui/capture.h"
#include "logcat/ui/logtablemodel.h"
#include "shell/contrast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTimer>

namespace {

QString Count(qsizetype n)
{
    return QLocale(QLocale::English).toString(qlonglong(n));
}

QLabel* NewSection(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TLogStatusBar::TLogStatusBar(TRecordStore* store, TLogTableModel* model, TCapture* capture, QWidget* parent)
    : QFrame(parent), m_store(store), m_model(model), m_capture(capture), m_rows(NewSection(this)),
      m_levels(NewSection(this)), m_crashes(NewSection(this)), m_state(NewSection(this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("LogStatusBar"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(24);
    layout->addWidget(m_rows);
    layout->addWidget(m_levels);
    layout->addWidget(m_crashes);
    layout->addStretch(1);
    layout->addWidget(m_state);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_rows->setObjectName(QStringLiteral("StatusRows"));
    m_levels->setObjectName(QStringLiteral("StatusLevels"));
    m_crashes->setObjectName(QStringLiteral("StatusCrashes"));
    m_state->setObjectName(QStringLiteral("StatusCapture"));

    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TLogStatusBar::UpdateNow);

    connect(store, &TRecordStore::RecordsAppended, this, &TLogStatusBar::Changed);
    connect(store, &TRecordStore::StoreReset, this, &TLogStatusBar::Changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TLogStatusBar::Changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TLogStatusBar::Changed);
    connect(model, &QAbstractItemModel::modelReset, this, &TLogStatusBar::Changed);
    connect(capture, &TCapture::StateChanged, this, &TLogStatusBar::Changed);
    UpdateNow();
}

QSize TLogStatusBar::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void TLogStatusBar::Changed()
{
    if (m_timer->isActive())
        return;
    const qint64 since = m_sinceUpdate.elapsed();
    if (since >= MinUpdateMs)
        UpdateNow();
    else
        m_timer->start(int(MinUpdateMs - since));
}

void TLogStatusBar::UpdateNow()
{
    m_timer->stop();
    m_sinceUpdate.start();
    ++m_updates;

    m_rows->setText(QStringLiteral("표시 %1 / 전체 %2").arg(Count(m_model->rowCount()), Count(m_store->RecordCount())));
    m_levels->setText(QStringLiteral("E %1   F %2").arg(Count(m_store->ErrorCount()), Count(m_store->FatalCount())));
    const qsizetype crashes = m_store->CrashStartCount();
    m_crashes->setText(QStringLiteral("크래시 %1").arg(Count(crashes)));
    m_crashAlarm = crashes > 0;
    ColorCrashes();

    const QString device = m_capture->CaptureDevice();
    QString state;
    if (m_capture->IsWaitingToReconnect()) {
        const qint64 seconds = m_capture->WaitedMs() / 1000;
        state = QStringLiteral("재연결 대기 중 %1:%2")
                    .arg(seconds / 60)
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    } else if (m_capture->IsCapturing())
        state = QStringLiteral("캡처 중");
    else
        state = QStringLiteral("중지됨");
    m_state->setText(device.isEmpty() ? state : device + QStringLiteral(" · ") + state);
}

QColor TLogStatusBar::CrashColor(const QPalette& palette)
{
    return Contrast::Readable(QColor(220, 0, 0), palette.color(QPalette::Active, QPalette::Window));
}

void TLogStatusBar::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ColorCrashes();
}

void TLogStatusBar::ColorCrashes()
{
    m_crashes->setStyleSheet(
        m_crashAlarm ? QStringLiteral("color: %1; font-weight: bold;").arg(CrashColor(palette()).name())
                     : QString());
}

QString TLogStatusBar::Text() const
{
    return QStringList{m_rows->text(), m_levels->text(), m_crashes->text(), m_state->text()}.join(
        QStringLiteral(" | "));
}
