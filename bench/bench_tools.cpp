// Text tools benchmark: the data window's JSON view and split.
//
//   bench_tools [MB]     (default 10: the size of the JSON and XML documents)
//
// Converts a generated JSON document of about MB megabytes the way the JSON
// view does (readable text and tree, from the editor's text) and compares
// with the floor of the reader parsing the same UTF-8 alone. The same for an
// XML document of the same size (no target). Then splits a 1 MB query string
// at "?" and "&", as the tool tab's defaults do and with decoding, and
// compares with the floor of finding every "&" with memchr. Last, the JSON
// document on one line broken into short display lines, as an editor shows
// a line too long to lay out, and joined back, against the floor of copying
// the text once.

#include "tools/jsonview.h"
#include "tools/longlines.h"
#include "tools/splitjoin.h"
#include "tools/xmlview.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>

#include <unistd.h>

#include "benchsupport.h"

using namespace BenchSupport;

namespace {

constexpr int Repeats = 3;

struct TTiming
{
    double seconds = 1e9;
    double cpuSeconds = 1e9;
};

// Best of Repeats runs.
TTiming Best(const std::function<void()>& run)
{
    TTiming best;
    for (int i = 0; i < Repeats; ++i) {
        const double cpuStart = CpuSeconds();
        QElapsedTimer timer;
        timer.start();
        run();
        best.seconds = std::min(best.seconds, double(timer.nsecsElapsed()) / 1e9);
        best.cpuSeconds = std::min(best.cpuSeconds, CpuSeconds() - cpuStart);
    }
    return best;
}

// A log payload as services send it: records with strings (some Korean and
// escaped), integers, floats, booleans, nulls and small nested arrays.
std::string GenerateJson(size_t bytes)
{
    std::mt19937_64 random(20240115);
    static const char* const words[] = {"start",           "결제 완료",   "proc \\\"x\\\"",
                                        "window",          "timeout",     "https://host/a?b=c&d=e",
                                        "\\u00e9t\\u00e9", "line\\nbreak"};
    std::string out = "response={\"status\":\"ok\",\"count\":0,\"items\":[";
    for (int k = 0; out.size() < bytes; ++k) {
        out += "{\"id\":" + std::to_string(k) + ",\"name\":\"" + words[random() % std::size(words)] +
               "\",\"score\":" + std::to_string(double(random() % 1000000) / 997.0) +
               ",\"active\":" + (random() % 2 ? "true" : "false") + ",\"parent\":null,\"tags\":[\"" +
               words[random() % std::size(words)] + "\"," + std::to_string(random() % 100) +
               "],\"geo\":{\"lat\":37.5665,\"lng\":126.978,\"acc\":" + std::to_string(random() % 50) + "}},";
    }
    out += "{}]}";
    return out;
}

std::string GenerateXml(size_t bytes)
{
    std::mt19937_64 random(20240116);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response status=\"ok\"><items>";
    for (int k = 0; out.size() < bytes; ++k) {
        out += "<item id=\"" + std::to_string(k) + "\" active=\"" + (random() % 2 ? "true" : "false") +
               "\"><name>결제 &amp; 완료 " + std::to_string(random() % 1000) + "</name><score>" +
               std::to_string(double(random() % 1000000) / 997.0) +
               "</score><!-- note --><geo lat=\"37.5665\" lng=\"126.978\"/></item>";
    }
    out += "</items></response>";
    return out;
}

QString GenerateQuery(size_t chars)
{
    std::mt19937_64 random(20240117);
    QString out = QStringLiteral("https://api.example.com/v1/collect?");
    for (int k = 0; size_t(out.size()) < chars; ++k)
        out +=
            QStringLiteral("key%1=value%20%2%3&").arg(k).arg(random() % 100000).arg(k % 7 ? "" : "%EA%B0%80");
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_tools [MB]\n");
        return 2;
    }
    const size_t bytes = size_t(megabytes * 1e6);
    std::printf("load average %s on %ld cores\n", LoadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN));

    // JSON view.
    {
        const std::string json = GenerateJson(bytes);
        const QString editorText = QString::fromStdString(json);
        const char* begin = json.data() + json.find('{');
        const char* end = json.data() + json.size();
        const TTiming floor = Best([&] {
            const auto parsed = nlohmann::ordered_json::parse(begin, end);
            if (parsed.is_discarded())
                std::abort();
        });
        TConversion result;
        const TTiming view = Best([&] { result = ConvertJson(editorText); });
        if (result.status != ConversionStatus::Converted) {
            std::printf("ERROR: JSON not converted: %s\n", qPrintable(result.error));
            return 1;
        }
        std::printf("JSON: %.1f MB of text, %lld tree nodes, readable text %.1f MB\n",
                    double(json.size()) / 1e6, qlonglong(result.tree.Count()),
                    double(result.text.size()) * 2 / 1e6);
        std::printf("floor (reader parse of the UTF-8 alone, best of %d): %.3f s, %.0f MB/s\n", Repeats,
                    floor.seconds, double(json.size()) / 1e6 / floor.seconds);
        std::printf("readable text + tree from the editor's text (best of %d): %.3f s, %.0f MB/s, "
                    "%.1fx the floor's time\n",
                    Repeats, view.seconds, double(json.size()) / 1e6 / view.seconds,
                    view.seconds / floor.seconds);
        std::printf("  cpu time %.3f s\n", view.cpuSeconds);
        // On a machine busier than its cores the wall time holds other
        // processes' turns too; the cpu time is this process's alone.
        const double target = megabytes / 10.0;
        std::printf("  target <= %.2f s: wall %s, cpu %s\n", target, Verdict(view.seconds <= target),
                    Verdict(view.cpuSeconds <= target));
    }

    // XML view, for comparison.
    {
        const std::string xml = GenerateXml(bytes);
        const QString editorText = QString::fromStdString(xml);
        const TTiming floor = Best([&] {
            pugi::xml_document document;
            std::string buffer = xml;
            if (!document.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_full,
                                              pugi::encoding_utf8))
                std::abort();
        });
        TConversion result;
        const TTiming view = Best([&] { result = ConvertXml(editorText); });
        if (result.status != ConversionStatus::Converted) {
            std::printf("ERROR: XML not converted: %s\n", qPrintable(result.error));
            return 1;
        }
        std::printf("XML: %.1f MB of text, %lld tree nodes\n", double(xml.size()) / 1e6,
                    qlonglong(result.tree.Count()));
        std::printf("floor (reader parse of the UTF-8 alone, best of %d): %.3f s\n", Repeats, floor.seconds);
        std::printf(
            "readable text + tree from the editor's text (best of %d): %.3f s, %.1fx the floor's time\n",
            Repeats, view.seconds, view.seconds / floor.seconds);
        std::printf("  cpu time %.3f s (no target)\n", view.cpuSeconds);
    }

    // Split of a 1 MB query string.
    {
        const QString query = GenerateQuery(1000000);
        const QByteArray latin = query.toLatin1();
        qsizetype cuts = 0;
        const TTiming floor = Best([&] {
            cuts = 0;
            const char* p = latin.constData();
            const char* end = p + latin.size();
            while (const void* hit = std::memchr(p, '&', size_t(end - p))) {
                ++cuts;
                p = static_cast<const char*>(hit) + 1;
            }
        });
        QStringList pieces;
        const TTiming split = Best([&] { pieces = SplitText(query, TSplitOptions()); });
        QStringList decoded;
        const TTiming splitDecoded = Best([&] {
            decoded = SplitText(query, {QStringLiteral("?"), QStringLiteral("&"), false, true});
        });
        if (pieces.size() != cuts + 1 || decoded.size() != cuts + 1) {
            std::printf("ERROR: %lld and %lld pieces, %lld '&' by memchr\n", qlonglong(pieces.size()),
                        qlonglong(decoded.size()), qlonglong(cuts));
            return 1;
        }
        std::printf("split: %.2f MB query string, %lld pieces\n", double(query.size()) / 1e6,
                    qlonglong(pieces.size()));
        std::printf("floor (memchr for every '&', best of %d): %.4f s\n", Repeats, floor.seconds);
        std::printf("split, delimiters kept (best of %d): %.4f s, %.0fx the floor's time\n", Repeats,
                    split.seconds, split.seconds / floor.seconds);
        std::printf("split, dropped and URL-decoded (best of %d): %.4f s, %.0fx the floor's time\n", Repeats,
                    splitDecoded.seconds, splitDecoded.seconds / floor.seconds);
        const double slowest = std::max(split.seconds, splitDecoded.seconds);
        const double slowestCpu = std::max(split.cpuSeconds, splitDecoded.cpuSeconds);
        std::printf("  cpu time %.4f s\n", slowestCpu);
        std::printf("  target <= 0.100 s: wall %s, cpu %s\n", Verdict(slowest <= 0.1),
                    Verdict(slowestCpu <= 0.1));
    }

    // A JSON document on one line, broken for display and joined back.
    {
        const QString line = QString::fromStdString(GenerateJson(bytes));
        QString copy;
        const TTiming floor = Best([&] { copy = QString(line.constData(), line.size()); });
        TBrokenLines broken;
        const TTiming breaking = Best([&] { broken = BreakLongLines(line, LongLineLimit, LongLinePiece); });
        QString joined;
        const TTiming joining =
            Best([&] { joined = JoinBrokenLines(broken.display, 0, broken.brokenLines); });
        if (joined != line || copy != line) {
            std::printf("ERROR: the joined text is not the original\n");
            return 1;
        }
        std::printf("long line: %.1f MB of text on one line, %lld display lines\n", double(line.size()) / 1e6,
                    qlonglong(broken.brokenLines.size() + 1));
        std::printf("floor (one copy of the text, best of %d): %.4f s\n", Repeats, floor.seconds);
        std::printf("broken for display (best of %d): %.4f s, %.1fx the floor's time; cpu %.4f s\n", Repeats,
                    breaking.seconds, breaking.seconds / floor.seconds, breaking.cpuSeconds);
        std::printf("joined back (best of %d): %.4f s, %.1fx the floor's time; cpu %.4f s\n", Repeats,
                    joining.seconds, joining.seconds / floor.seconds, joining.cpuSeconds);
    }
    return 0;
}
