// Package filter benchmark: the package window filters its whole list again
// at every keystroke.
//
//   bench_packagefilter [PACKAGES]     (default 20000)
//
// Generates a listing of realistic package names (a fifth of them system
// packages), then types a few search texts one character at a time, with the
// system packages hidden and shown, and times each keystroke's filter (the
// compiled LIKE pattern and one match per name). The floor is, in the same
// run, finding the typed text in every name with memmem. Target: 20 ms a
// keystroke for 20,000 packages.

#include "adb/packagelisting.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double TargetMs = 20.0;
constexpr int Repeats = 5;

QStringList MakeNames(int count)
{
    std::mt19937_64 random(20240611);
    const auto pick = [&random](const std::vector<const char*>& from) {
        return QString::fromLatin1(from[random() % from.size()]);
    };
    const std::vector<const char*> system{
        "com.android.", "com.google.android.", "com.samsung.android.", "com.sec.",
        "com.skt.",     "com.sktelecom."};
    const std::vector<const char*> vendors{"com.example.", "com.kakao.",      "com.naver.",
                                           "kr.co.",       "net.daum.",       "org.mozilla.",
                                           "com.coupang.", "viva.republica.", "io.github."};
    const std::vector<const char*> words{"shop",  "map",    "talk", "camera",   "music",
                                         "sync",  "widget", "pay",  "bank",     "game",
                                         "photo", "mail",   "note", "launcher", "keyboard"};
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        const bool isSystem = random() % 5 == 0;
        QString name = isSystem ? pick(system) : pick(vendors);
        name += pick(words) + QString::number(i);
        if (random() % 3 == 0)
            name += QLatin1Char('.') + pick(words);
        if (random() % 10 == 0)
            name += QStringLiteral(".debug");
        names << name;
    }
    names.prepend(QStringLiteral("android"));
    return names;
}

struct TTiming
{
    double medianMs = 0;
    double p95Ms = 0;
    double worstMs = 0;
    qsizetype shown = 0;
};

template <class TFilterOnce> TTiming TimeKeystrokes(const QStringList& texts, TFilterOnce filterOnce)
{
    std::vector<double> times;
    TTiming timing;
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        for (const QString& text : texts) {
            for (qsizetype typed = 1; typed <= text.size(); ++typed) {
                QElapsedTimer clock;
                clock.start();
                timing.shown += filterOnce(text.left(typed));
                times.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
        }
    }
    std::sort(times.begin(), times.end());
    timing.medianMs = times[times.size() / 2];
    timing.p95Ms = times[times.size() * 95 / 100];
    timing.worstMs = times.back();
    return timing;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const QStringList names = MakeNames(count);
    TPackageList list;
    QElapsedTimer loadClock;
    loadClock.start();
    list.Append(names);
    const double loadMs = double(loadClock.nsecsElapsed()) / 1e6;

    // What a user types: a word, a package prefix, a wildcard.
    const QStringList texts{QStringLiteral("camera"), QStringLiteral("com.kakao.talk"),
                            QStringLiteral("pay%debug"), QStringLiteral("s_op")};
    std::vector<std::string> utf8;
    for (const QString& name : names)
        utf8.push_back(name.toStdString());

    std::printf("packages: %lld (loaded with their system flags in %.2f ms)\n", (long long)list.Count(),
                loadMs);
    for (const bool excludeSystem : {true, false}) {
        const TTiming filter = TimeKeystrokes(texts, [&](const QString& text) {
            return list.Filter(TPackageFilter(text, excludeSystem)).size();
        });
        // The floor: the typed text found in every name, nothing compiled, no wildcards.
        const TTiming floor = TimeKeystrokes(texts, [&](const QString& text) {
            const std::string needle = text.toStdString();
            qsizetype found = 0;
            for (const std::string& name : utf8)
                found += memmem(name.data(), name.size(), needle.data(), needle.size()) != nullptr;
            return found;
        });
        std::printf(
            "%s: keystroke median %.3f ms, 95%% %.3f ms, worst %.3f ms; floor (memmem) median %.3f ms, "
            "worst %.3f ms; ratio %.1fx; target %.0f ms a keystroke: %s\n",
            excludeSystem ? "system packages hidden" : "system packages shown ", filter.medianMs,
            filter.p95Ms, filter.worstMs, floor.medianMs, floor.worstMs,
            floor.medianMs > 0 ? filter.medianMs / floor.medianMs : 0.0, TargetMs,
            filter.p95Ms <= TargetMs ? "met" : "MISSED");
        // Printed so that neither loop can be left out.
        std::printf("  rows shown over all keystrokes: %lld (floor: %lld names hold the text)\n",
                    (long long)filter.shown, (long long)floor.shown);
    }
    return 0;
}
