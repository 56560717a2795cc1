#include "logcat/ui/textfilter.h"

#include "logcat/recordstore.h"
#include "logcat/ui/textfilterhost.h"
#include "shell/alertmanager.h"
#include "shell/command.h"
#include "shell/errorreport.h"
#include "shell/trace.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

constexpr int TextFilterDelay = 500;

// Suspends the store's notifications for a scope and resumes them also when
// the scope is left by an error. The normal path resumes with Resume(), not in
// the destructor: a receiver of the reset may throw, and that error belongs to
// the caller.
class TSuspendedStore
{
public:
    explicit TSuspendedStore(TRecordStore* store) : m_store(store) { m_store->DisableControls(); }
    ~TSuspendedStore()
    {
        if (!m_store)
            return;
        try {
            m_store->EnableControls();
        } catch (...) {
            // The error that is unwinding is the one to report.
        }
    }
    TSuspendedStore(const TSuspendedStore&) = delete;
    TSuspendedStore& operator=(const TSuspendedStore&) = delete;

    void Resume() { std::exchange(m_store, nullptr)->EnableControls(); }

private:
    TRecordStore* m_store;
};

} // namespace

TTextFilter::TTextFilter(TRecordStore* store, ITextFilterHost* host, QObject* parent)
    : QObject(parent), m_store(store), m_host(host)
{
    Q_ASSERT(store && host);
    m_widget = new QWidget();
    m_widget->setObjectName(QStringLiteral("TextFilterBar"));
    auto* layout = new QHBoxLayout(m_widget);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(6);

    edtFilter = new QLineEdit(m_widget);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    const QString hint = QStringLiteral("text 컬럼의 검색 문자열을 입력하세요.");
    edtFilter->setPlaceholderText(hint);
    edtFilter->setToolTip(hint);
    auto* caption = new QLabel(QStringLiteral("text 필터"), m_widget);
    caption->setObjectName(QStringLiteral("lblFilter"));
    caption->setBuddy(edtFilter);
    layout->addWidget(caption);
    layout->addWidget(edtFilter, 1);

    // Esc clears the box while it has the focus; the button does the same.
    actClearFilterEdit = CreateCommand(this, "actClearFilterEdit", QStringLiteral("비우기"), QString(),
                                       "clear-table", QKeySequence(Qt::Key_Escape));
    actClearFilterEdit->setShortcutContext(Qt::WidgetShortcut);
    connect(actClearFilterEdit, &QAction::triggered, this, &TTextFilter::actClearFilterEditExecute);
    edtFilter->addAction(actClearFilterEdit, QLineEdit::TrailingPosition);

    m_focusFilterEdit = new QAction(this);
    m_focusFilterEdit->setShortcut(QKeySequence::Find);
    m_focusFilterEdit->setShortcutContext(Qt::WindowShortcut);
    connect(m_focusFilterEdit, &QAction::triggered, this, &TTextFilter::FocusFilterEdit);
    m_widget->addAction(m_focusFilterEdit);

    tmrTextFilterEdit = new QTimer(this);
    tmrTextFilterEdit->setObjectName(QStringLiteral("tmrTextFilterEdit"));
    tmrTextFilterEdit->setInterval(TextFilterDelay);
    tmrTextFilterEdit->setSingleShot(true);
    connect(tmrTextFilterEdit, &QTimer::timeout, this, &TTextFilter::tmrTextFilterEditTimer);

    connect(edtFilter, &QLineEdit::textChanged, this, &TTextFilter::edtFilterPropertiesChange);
    connect(edtFilter, &QLineEdit::returnPressed, this, &TTextFilter::edtFilterReturnPressed);
}

TTextFilter::~TTextFilter()
{
    tmrTextFilterEdit->stop();
    // Once the table holds the widget, the table deletes it.
    if (m_widget && !m_widget->parent())
        delete m_widget.data();
}

void TTextFilter::edtFilterPropertiesChange()
{
    TRACE_SCOPE("edtFilterPropertiesChange");
    if (tmrTextFilterEdit->isActive())
        tmrTextFilterEdit->stop();
    tmrTextFilterEdit->start();
}

void TTextFilter::tmrTextFilterEditTimer()
{
    TRACE_SCOPE("tmrTextFilterEditTimer");
    tmrTextFilterEdit->stop();
    // Runs from the event loop: an error is shown, never let through.
    try {
        ApplyTextFilter(edtFilter->text());
    } catch (const std::exception& e) {
        m_host->ShowAlert(QStringLiteral("오류"), TAlertManager::ErrorText(QString::fromUtf8(e.what())));
    } catch (...) {
        m_host->ShowAlert(QStringLiteral("오류"), TAlertManager::ErrorText(UnknownErrorText()));
    }
}

void TTextFilter::ApplyTextFilter(const QString& text)
{
    TSuspendedStore suspended(m_store);
    m_store->SetSearchText(text);
    suspended.Resume();
}

void TTextFilter::actClearFilterEditExecute()
{
    TRACE_SCOPE("actClearFilterEditExecute");
    edtFilter->clear();
}

void TTextFilter::FocusFilterEdit()
{
    edtFilter->setFocus(Qt::ShortcutFocusReason);
    edtFilter->selectAll();
}

void TTextFilter::edtFilterReturnPressed()
{
    if (tmrTextFilterEdit->isActive())
        tmrTextFilterEditTimer();
}
