/*
 * Keeps a one-line summary of the log under the table, drawn from the store, the table model, the
 * selection and the capture. Every signal it follows goes through Changed, which either redraws at
 * once or arms a single-shot timer, so at most one redraw falls in each MinUpdateMs window.
 * UpdateNow recomputes every text, then Fit decides which labels the current width can hold.
 * Counts over the shown rows grow as rows are inserted and are counted again in full only after a
 * removal or reset. A second timer hides the transient message after MessageMs.
 */
#include "logcat/ui/logstatusbar.h"

#include "logcat/recordstore.h"
#include "logcat/ui/capture.h"
#include "logcat/ui/logtablemodel.h"
#include "shell/contrast.h"

#include <QEvent>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Uses the English locale whatever the system's, so grouping is fixed: 1234567 gives "1,234,567".
QString Count(qsizetype n)
{
    return QLocale(QLocale::English).toString(qlonglong(n));
}

QLabel* NewSection(QWidget* parent)
{
    // Plain text, so a message or device name that contains markup is shown as written.
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TLogStatusBar::TLogStatusBar(TRecordStore* store, TLogTableModel* model, TCapture* capture, QWidget* parent)
    : QFrame(parent), m_store(store), m_model(model), m_capture(capture), m_rows(NewSection(this)),
      m_levels(NewSection(this)), m_crashes(NewSection(this)), m_state(NewSection(this)),
      m_selected(NewSection(this)), m_level(NewSection(this)), m_message(NewSection(this)),
      m_messageTimer(new QTimer(this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("LogStatusBar"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(24);
    layout->addWidget(m_rows);
    layout->addWidget(m_selected);
    layout->addWidget(m_levels);
    layout->addWidget(m_crashes);
    layout->addStretch(1);
    layout->addWidget(m_message);
    layout->addWidget(m_level);
    layout->addWidget(m_state);
    // With no size constraint the layout imposes no minimum on the frame, so the bar can get
    // narrower than its labels and Fit hides what does not fit.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_rows->setObjectName(QStringLiteral("StatusRows"));
    m_levels->setObjectName(QStringLiteral("StatusLevels"));
    m_crashes->setObjectName(QStringLiteral("StatusCrashes"));
    m_state->setObjectName(QStringLiteral("StatusCapture"));
    m_selected->setObjectName(QStringLiteral("StatusSelected"));
    m_level->setObjectName(QStringLiteral("StatusLevel"));
    m_message->setObjectName(QStringLiteral("StatusMessage"));
    // These three start hidden; UpdateNow and ShowMessage set the flags that let Fit show them.
    m_selected->hide();
    m_level->hide();
    m_message->hide();
    m_message->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_messageTimer->setSingleShot(true);
    m_messageTimer->setInterval(MessageMs);
    // Only the flag is cleared when the time is up: Fit hides the label, and Message() returns an
    // empty string from then on.
    connect(m_messageTimer, &QTimer::timeout, this, [this] {
        m_wantMessage = false;
        Fit();
    });

    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TLogStatusBar::UpdateNow);

    connect(store, &TRecordStore::RecordsAppended, this, &TLogStatusBar::Changed);
    connect(store, &TRecordStore::StoreReset, this, &TLogStatusBar::Changed);
    // Counts only the inserted rows while the shown counts are valid; once a removal or reset has
    // marked them dirty, adding to stale totals would be wrong, so they are skipped and the next
    // filtered redraw counts all rows again.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (!m_shownDirty) {
            for (int row = first; row <= last; ++row) {
                const TRecordIndex record = m_model->RecordAt(row);
                const QChar level = m_store->LevelLetter(record);
                m_shownErrors += level == QLatin1Char('E');
                m_shownFatals += level == QLatin1Char('F');
                m_shownCrashes += m_store->IsCrashStart(record);
            }
        }
        Changed();
    });
    const auto recount = [this] {
        m_shownDirty = true;
        Changed();
    };
    connect(model, &QAbstractItemModel::rowsRemoved, this, recount);
    connect(model, &QAbstractItemModel::modelReset, this, recount);
    connect(capture, &TCapture::StateChanged, this, &TLogStatusBar::Changed);
    // Also starts m_sinceUpdate, which Changed reads; before this first redraw the clock has no
    // start.
    UpdateNow();
}

QSize TLogStatusBar::minimumSizeHint() const
{
    // Keeps the height the labels need but asks for no width.
    return QSize(0, sizeHint().height());
}

void TLogStatusBar::Changed()
{
    // A deferred redraw is already armed and will pick up this change too.
    if (m_timer->isActive())
        return;
    // Example: last redraw 100 ms ago arms the timer for the remaining 150 ms; at 300 ms the
    // redraw runs immediately.
    const qint64 since = m_sinceUpdate.elapsed();
    if (since >= MinUpdateMs)
        UpdateNow();
    else
        m_timer->start(int(MinUpdateMs - since));
}

void TLogStatusBar::UpdateNow()
{
    // Stopping the timer keeps a deferred redraw from repeating this one when UpdateNow is called
    // directly.
    m_timer->stop();
    m_sinceUpdate.start();
    ++m_updates;

    m_rows->setText(
        QStringLiteral("표시 %1 / 전체 %2").arg(Count(m_model->rowCount()), Count(m_store->RecordCount())));
    // The store's memory plus that of the model's row list, with the text bytes for the ratio; it
    // appears only in the tooltip.
    m_memoryText = MemoryText(m_store->MemoryUsage() + m_model->Rows().MemoryUsage(), m_store->TextBytes());
    const qsizetype selected = SelectedRowCount();
    m_selected->setText(QStringLiteral("선택 %1").arg(Count(selected)));
    // One selected row shows nothing; the section is wanted from two rows up.
    m_wantSelected = selected > 1;
    // While a filter hides rows, the counts are those of the rows shown,
    // beside those of every stored record.
    const bool filtered = (m_store->Filtered() && !m_store->FilterExpression().trimmed().isEmpty()) ||
                          m_model->Criteria().Filters();
    // A store filter counts only with a non-blank expression. The full recount happens here only
    // while filtered; unfiltered, the shown counts go unused and may stay dirty.
    if (filtered && m_shownDirty)
        CountShownRows();
    // Example: filtered, with 3 of 40 errors shown, gives "3 / 40"; unfiltered just "40".
    const auto count = [filtered](qsizetype shown, qsizetype all) {
        return filtered ? Count(shown) + QStringLiteral(" / ") + Count(all) : Count(all);
    };
    m_levels->setText(
        QStringLiteral("E %1   F %2")
            .arg(count(m_shownErrors, m_store->ErrorCount()), count(m_shownFatals, m_store->FatalCount())));
    // While filtered the alarm follows the crash starts shown, so a filter that hides every crash
    // start also drops the colour.
    const qsizetype crashes = filtered ? m_shownCrashes : m_store->CrashStartCount();
    m_crashes->setText(QStringLiteral("크래시 %1").arg(count(m_shownCrashes, m_store->CrashStartCount())));
    const QString level = m_capture->RunningLevel();
    m_level->setText(QStringLiteral("레벨 %1 이상").arg(level));
    // No running capture (empty level) or level V hides the section.
    m_wantLevel = !level.isEmpty() && level != QLatin1String("V");
    m_crashAlarm = crashes > 0;
    ColorCrashes();

    const QString device = m_capture->CaptureDevice();
    QString state;
    if (m_capture->IsWaitingToReconnect()) {
        // Minutes and zero-padded seconds: 125000 ms waited gives "2:05".
        const qint64 seconds = m_capture->WaitedMs() / 1000;
        state = QStringLiteral("재연결 대기 중 %1:%2")
                    .arg(seconds / 60)
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    } else if (m_capture->IsCapturing())
        state = QStringLiteral("캡처 중");
    else
        state = QStringLiteral("중지됨");
    // The device name leads when known, joined to the state by " · ".
    m_state->setText(device.isEmpty() ? state : device + QStringLiteral(" · ") + state);
    Fit();
}

void TLogStatusBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Runs after the base handling, since Fit reads the new width().
    Fit();
}

void TLogStatusBar::Fit()
{
    // Listed by importance, which differs from the layout's order; Fit only shows or hides, and
    // the layout keeps the positions.
    const struct
    {
        QLabel* label;
        bool wanted;
    } sections[] = {{m_rows, true},         {m_state, true},          {m_message, m_wantMessage},
                    {m_levels, true},       {m_crashes, true},        {m_selected, m_wantSelected},
                    {m_level, m_wantLevel}};
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right();
    const int spacing = layout()->spacing();
    int used = 0;
    bool fits = true;
    for (const auto& section : sections) {
        if (!section.wanted) {
            section.label->hide();
            continue;
        }
        // A section costs its hint width plus one spacing, except the first one counted; unwanted
        // sections cost nothing and do not break the chain.
        const int width = section.label->sizeHint().width() + (used > 0 ? spacing : 0);
        // The first section shows whatever room is left; after one that does
        // not fit, nothing of less importance shows either.
        fits = fits && (used == 0 || used + width <= room);
        // Example: room 300, rows 120, state 100: used 120, then 244; a message of 90 would reach
        // 358, so it hides, and so does every section after it, however narrow.
        section.label->setVisible(fits);
        if (fits)
            used += width;
    }
    // Something dropped: the tooltip gives all of it.
    if (fits) {
        // When everything fits the tooltip carries only the memory text.
        setToolTip(m_memoryText);
        return;
    }
    // Text() leaves the message out, so it is appended here when one is due; the memory text
    // follows on its own line.
    QString all = Text();
    if (m_wantMessage)
        all += QStringLiteral(" | ") + m_message->text();
    setToolTip(all + QLatin1Char('\n') + m_memoryText);
}

QColor TLogStatusBar::CrashColor(const QPalette& palette)
{
    // Reads the active group's Window colour; changeEvent calls this again when the palette
    // changes.
    return Contrast::Readable(QColor(220, 0, 0), palette.color(QPalette::Active, QPalette::Window));
}

void TLogStatusBar::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // The colour is written into the style sheet as a name, so a new palette must rebuild it.
    if (event->type() == QEvent::PaletteChange)
        ColorCrashes();
}

void TLogStatusBar::ColorCrashes()
{
    // Without an alarm the style sheet is cleared and the label falls back to the palette.
    m_crashes->setStyleSheet(
        m_crashAlarm ? QStringLiteral("color: %1; font-weight: bold;").arg(CrashColor(palette()).name())
                     : QString());
}

QString TLogStatusBar::Text() const
{
    // Follows the layout's order, not Fit's; selection and level appear whenever wanted, whether
    // they fit or not, and the message never does.
    QStringList parts{m_rows->text()};
    if (m_wantSelected)
        parts << m_selected->text();
    parts << m_levels->text() << m_crashes->text();
    if (m_wantLevel)
        parts << m_level->text();
    parts << m_state->text();
    return parts.join(QStringLiteral(" | "));
}

void TLogStatusBar::SetSelectionModel(QItemSelectionModel* selection)
{
    // Drops every connection from the old model to this bar; m_selection is a QPointer, so a model
    // already deleted reads null and is skipped.
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = selection;
    if (selection)
        connect(selection, &QItemSelectionModel::selectionChanged, this, &TLogStatusBar::Changed);
    // Redraws (throttled) so the selected count matches the new model.
    Changed();
}

qsizetype TLogStatusBar::SelectedRowCount() const
{
    if (!m_selection)
        return 0;
    // Rows, not cells: ranges may share rows (a block beside another).
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : m_selection->selection())
        spans.emplace_back(range.top(), range.bottom());
    // Sorting by top lets one running `next` skip rows already counted. Example: ranges 2–5 and
    // 4–8 give 4 rows, then 6–8 adds 3, so 7; two blocks on rows 0–3 in different columns give 4,
    // not 8.
    std::sort(spans.begin(), spans.end());
    qsizetype rows = 0;
    int next = 0;
    for (const auto& [top, bottom] : spans) {
        const int from = std::max(top, next);
        if (bottom >= from)
            rows += bottom - from + 1;
        next = std::max(next, bottom + 1);
    }
    return rows;
}

void TLogStatusBar::CountShownRows()
{
    // Clearing the flag lets rowsInserted count incrementally again on top of these totals.
    m_shownDirty = false;
    m_shownErrors = m_shownFatals = m_shownCrashes = 0;
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const TRecordIndex record = m_model->RecordAt(row);
        const QChar level = m_store->LevelLetter(record);
        m_shownErrors += level == QLatin1Char('E');
        m_shownFatals += level == QLatin1Char('F');
        m_shownCrashes += m_store->IsCrashStart(record);
    }
}

void TLogStatusBar::ShowMessage(const QString& text)
{
    // A new message replaces the old and restarts the timer, so it stays MessageMs from this call.
    m_message->setText(text);
    m_wantMessage = true;
    m_messageTimer->start();
    Fit();
}

QString TLogStatusBar::Message() const
{
    // Empty once the timer has run out, though the label keeps its text.
    return m_wantMessage ? m_message->text() : QString();
}
