// The data window converting the same 10 MB JSON again and again, as a user
// does all day: the memory of the process (resident set, and the heap that
// malloc holds and hands out) after each conversion, against the floor of
// the same figure after the first conversion. Repeated conversions must stay
// within 10 % of it. Each figure is taken 2.5 s after the conversion ended. Last, the editor and the views
// are emptied: what the process then keeps is printed too. Runs the real widgets, off screen.

#include "benchsupport.h"

#include "tools/ui/datawindow.h"
#include "tools/ui/datawindowhost.h"
#include "tools/ui/editview.h"
#include "tools/ui/sourceeditors.h"
#include "tools/ui/texttreemodel.h"
#include "tools/ui/treetool.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

using BenchSupport::Verdict;

class THost : public IDataWindowHost
{
public:
    bool FormCreating() const override { return false; }
    bool DataWindowVisible() const override { return true; }
    void ShowDataWindow() override {}
    void ShowBrowserPane() override {}
    QString CopyTableSelection() override { return {}; }
    QString ThemeType() const override { return QStringLiteral("Office11"); }
    QPalette TableLook() const override { return {}; }
    TUrlToolInputs UrlToolInputs() const override { return {}; }
    void SetUrlToolInputs(const TUrlToolInputs&) override {}
    bool WordWrapChecked() const override { return false; }
    void SetWordWrapChecked(bool) override {}
    int SourceEditorHeight() const override { return 0; }
    void SetSourceEditorHeight(int) override {}
    void ShowAlert(const QString& caption, const QString& text) override
    {
        std::printf("alert: %s: %s\n", qPrintable(caption), qPrintable(text));
    }
};

// An array of records as a service returns them, on one line: ids, names
// (some Korean, some escaped), timestamps, nested objects and arrays.
QString GenerateJson(size_t bytes)
{
    std::mt19937_64 random(20261213);
    static const char* const names[] = {"김민수",     "Lee \\\"Jay\\\"",
                                        "주문 #1024", "order-42",
                                        "박서연",     "https://shop.example.com/p?id=7&ref=log",
                                        "caf\\u00e9", "line\\nbreak"};
    static const char* const states[] = {"PAID", "SHIPPED", "CANCELLED", "PENDING"};
    std::string out = "[";
    for (int k = 0; out.size() < bytes; ++k) {
        if (k)
            out += ',';
        out += "{\"id\":" + std::to_string(100000 + k) + ",\"user\":{\"name\":\"" + names[random() % 8] +
               "\",\"age\":" + std::to_string(18 + random() % 60) +
               ",\"vip\":" + (random() % 5 ? "false" : "true") + "},\"state\":\"" + states[random() % 4] +
               "\",\"amount\":" + std::to_string(double(random() % 10000000) / 100.0) +
               ",\"created\":\"2026-12-" + std::to_string(10 + random() % 18) + "T0" +
               std::to_string(random() % 10) + ":12:33.512Z\",\"items\":[{\"sku\":\"A-" +
               std::to_string(random() % 9999) + "\",\"qty\":" + std::to_string(1 + random() % 4) +
               "},{\"sku\":\"B-" + std::to_string(random() % 9999) +
               "\",\"qty\":1}],\"note\":null,\"tags\":[\"" + states[random() % 4] + "\",\"mobile\"]}";
    }
    out += "]";
    return QString::fromStdString(out);
}

struct TMemory
{
    double residentMb = 0;
    double heapInUseMb = 0; // handed out by malloc
    double heapHeldMb = 0;  // taken from the system by malloc
};

TMemory Measure()
{
    TMemory memory;
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    memory.residentMb = double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    memory.heapInUseMb = double(info.uordblks + info.hblkhd) / 1e6;
    memory.heapHeldMb = double(info.arena + info.hblkhd) / 1e6;
#endif
    return memory;
}

// Lets the window do what it does after a conversion for 2.5 s: paint,
// style, free what was handed to deleteLater, give free pages back.
void Settle()
{
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

bool Convert(TTreeTool* tool)
{
    QEventLoop loop;
    bool finished = false;
    const auto connection = QObject::connect(tool, &TTreeTool::ConversionFinished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    tool->actConvert->trigger();
    if (!finished)
        loop.exec();
    QObject::disconnect(connection);
    return finished;
}

void Print(const char* what, const TMemory& m)
{
    std::printf("%-26s resident %7.1f MB, heap in use %7.1f MB, heap held %7.1f MB\n", what, m.residentMb,
                m.heapInUseMb, m.heapHeldMb);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    constexpr int Conversions = 10;
    constexpr double Target = 1.10;

    std::printf("== data window: one 10 MB JSON converted %d times (load %s)\n", Conversions,
                BenchSupport::LoadAverage().c_str());
    THost host;
    TDataWindow window(&host);
    window.Widget()->resize(1200, 900);
    window.Widget()->show();
    window.SourceEditors()->actNewSourceEditor->trigger();
    window.ToolTabs()->setCurrentIndex(1);
    TTreeTool* json = window.JsonTool();
    TEditView* editor = window.SourceEditors()->ActiveEditView();
    {
        const QString text = GenerateJson(size_t(10) << 20);
        std::printf("text: %.1f MB on one line\n", double(text.toUtf8().size()) / 1e6);
        editor->SetTextAndHome(text);
    }
    Settle();
    Print("before the first:", Measure());

    TMemory floor;
    TMemory last;
    double peakResident = 0;
    QElapsedTimer timer;
    for (int i = 1; i <= Conversions; ++i) {
        timer.start();
        if (!Convert(json)) {
            std::printf("conversion %d did not finish\n", i);
            return 1;
        }
        const double seconds = double(timer.elapsed()) / 1000.0;
        Settle();
        last = Measure();
        peakResident = std::max(peakResident, last.residentMb);
        if (i == 1) {
            floor = last;
            std::printf("readable text %.1f MB, %lld tree nodes\n", double(json->FullText().size()) * 2 / 1e6,
                        static_cast<long long>(json->TreeModel()->Tree().Count()));
        }
        char label[64];
        std::snprintf(label, sizeof label, "after conversion %2d (%.1f s):", i, seconds);
        Print(label, last);
    }
    std::printf("floor (after the first conversion): resident %.1f MB, heap in use %.1f MB\n",
                floor.residentMb, floor.heapInUseMb);
    const double residentRatio = last.residentMb / floor.residentMb;
    const double peakRatio = peakResident / floor.residentMb;
    std::printf("after %d conversions: resident %.2fx the floor, at most %.2fx on the way, heap in use %.2fx "
                "(target <= %.2fx): %s\n",
                Conversions, residentRatio, peakRatio, last.heapInUseMb / floor.heapInUseMb, Target,
                Verdict(peakRatio <= Target));

    // The editor and both views emptied.
    editor->SetTextAndHome(QStringLiteral("{}"));
    Convert(json);
    editor->SetTextAndHome(QString());
    Settle();
    Print("emptied:", Measure());
    return 0;
}
