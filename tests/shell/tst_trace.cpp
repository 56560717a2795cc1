/*
 * Tests the TRACE_METHOD and TRACE_SCOPE macros through TTracedForm, whose methods trigger them.
 * RecordTrace is installed as the sink and appends each Enter or Exit with its class and method
 * name to the shared vector traced, so whole runs can be compared at once. cleanup turns tracing
 * off, removes the sink and empties the vector after every test, so no state leaks between tests.
 * The tests cover three cases: tracing off sends nothing, tracing on sends nested pairs in call
 * order, and a scope left by its own exception sends no exit.
 */
#include "shell/trace.h"

#include "shelltestmain.h"

#include <QAbstractButton>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TTraceRecord
{
    TraceKind Kind;
    std::string ClassName;
    std::string Method;
    // The defaulted comparison lets the tests compare whole vectors of records with ==.
    bool operator==(const TTraceRecord&) const = default;
};

std::vector<TTraceRecord> traced;

void RecordTrace(TraceKind kind, const char* className, const char* method)
{
    // The const char* names are copied into std::string, so a record does not depend on the
    // caller's pointers.
    traced.push_back({kind, className, method});
}

} // namespace

class TTracedForm : public QObject
{
    Q_OBJECT
public:
    void FormCreate() { TRACE_METHOD(); }
    // The explicit name is what gets recorded, so the records read FormShow and not Renamed.
    void Renamed() { TRACE_SCOPE("FormShow"); }
    void Failing()
    {
        TRACE_METHOD();
        throw std::runtime_error("failed");
    }
    void Nested()
    {
        TRACE_METHOD();
        FormCreate();
    }
    void SwitchedOnInside()
    {
        TRACE_METHOD();
        // Tracing is turned on after this scope's enter was skipped, and the test expects no exit
        // for it either.
        TTrace::SetEnabled(true);
    }
};

class TestTrace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void traceOffSendsNothing();
    void traceSendsEnterAndExit();
    void traceSkipsExitOnException();
};

void TestTrace::cleanup()
{
    TTrace::SetEnabled(false);
    TTrace::SetSink(nullptr);
    traced.clear();
}

void TestTrace::traceOffSendsNothing()
{
    TTrace::SetSink(&RecordTrace);
    QVERIFY(!TTrace::Enabled()); // off from the start
    TTracedForm form;
    form.FormCreate();
    form.Renamed();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, form.Failing());
    // A direct EnterMethod call obeys the disabled flag as well.
    TTrace::EnterMethod("TTracedForm", "Direct");
    QVERIFY(traced.empty());

    // Switched on in the middle: no exit without its enter.
    form.SwitchedOnInside();
    QVERIFY(traced.empty());
}

void TestTrace::traceSendsEnterAndExit()
{
    TTrace::SetSink(&RecordTrace);
    TTrace::SetEnabled(true);
    TTracedForm form;
    form.Nested();
    form.Renamed();
    const std::vector<TTraceRecord> expected = {
        {TraceKind::Enter, "TTracedForm", "Nested"},    {TraceKind::Enter, "TTracedForm", "FormCreate"},
        {TraceKind::Exit, "TTracedForm", "FormCreate"}, {TraceKind::Exit, "TTracedForm", "Nested"},
        {TraceKind::Enter, "TTracedForm", "FormShow"},  {TraceKind::Exit, "TTracedForm", "FormShow"},
    };
    QVERIFY(traced == expected);

    // The default sink writes to the trace category.
    TTrace::SetSink(nullptr);
    // Turns on the category's debug output so the two messages are emitted; ignoreMessage then
    // expects and swallows both of them.
    QLoggingCategory::setFilterRules(QStringLiteral("tessaview.trace.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "Enter TTracedForm.FormCreate");
    QTest::ignoreMessage(QtDebugMsg, "Exit TTracedForm.FormCreate");
    form.FormCreate();
    // An empty rule string returns logging to its defaults for the tests that follow.
    QLoggingCategory::setFilterRules(QString());
}

void TestTrace::traceSkipsExitOnException()
{
    TTrace::SetSink(&RecordTrace);
    TTrace::SetEnabled(true);
    TTracedForm form;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, form.Failing());
    const std::vector<TTraceRecord> expected = {{TraceKind::Enter, "TTracedForm", "Failing"}};
    // Only the Enter is recorded, because the exception left the scope before its exit could be
    // sent.
    QVERIFY(traced == expected);

    // A scope that ends normally while an exception is already unwinding
    // (a destructor doing traced work) still sends its exit.
    traced.clear();
    // The destructor runs during the unwinding of the throw below and calls a traced method.
    struct TCleanup
    {
        TTracedForm* Form;
        ~TCleanup() { Form->FormCreate(); }
    };
    try {
        TCleanup cleanup{&form};
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    const std::vector<TTraceRecord> during = {{TraceKind::Enter, "TTracedForm", "FormCreate"},
                                              {TraceKind::Exit, "TTracedForm", "FormCreate"}};
    // A full pair is expected here, so a scope that merely runs during unwinding is told apart
    // from one left by its own exception.
    QVERIFY(traced == during);
}

TESSAVIEW_SHELL_TEST_MAIN(TestTrace)

#include "tst_trace.moc"
