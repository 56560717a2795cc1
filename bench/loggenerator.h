/*
 * Makes seeded, repeatable logcat text. The constructor draws a tag list, 80 pids and their app
 * names from one mt19937_64, and ProcessListing reports those pids. Generate then draws every
 * header and message from the same engine. Its clock lives in members, so each call goes on where
 * the last one stopped. The same seed with the same sequence of calls yields byte-identical
 * output.
 */
#pragma once

// The benchmarks' input: `logcat -v time` (or `-v threadtime`) text made in
// memory, the same for every benchmark and every run.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// Deterministic logcat text. Realistic enough that the parser does the work
// it does on a device: padded pids, ~300 tags, mostly 100-150 character
// messages, some long JSON payloads, some Korean, a few TABs.
class TLogGenerator
{
public:
    explicit TLogGenerator(quint64 seed) : m_random(seed)
    {
        static const char* const parts[] = {
            "Activity", "Manager", "Window",  "Input",    "Audio",   "Surface", "Flinger",
            "Wifi",     "Connect", "Package", "System",   "Server",  "Blue",    "Camera",
            "Media",    "Codec",   "Sensor",  "Location", "Power",   "Battery", "Network",
            "Policy",   "Gnss",    "Telecom", "Sync",     "Account", "Job",     "Scheduler"};
        const int n = int(std::size(parts));
        // Each tag joins parts[i % n] with parts[(i / n + i) % n]. For example, i=28 gives
        // "ActivityManager". Duplicates are dropped, and the loop runs until 300 distinct tags
        // exist.
        for (int i = 0; int(m_tags.size()) < 300; ++i) {
            std::string tag = std::string(parts[i % n]) + parts[(i / n + i) % n];
            if (i >= n * n / 2)
                tag += std::to_string(i);
            if (std::find(m_tags.begin(), m_tags.end(), tag) == m_tags.end())
                m_tags.push_back(tag);
        }
        for (int i = 0; i < 80; ++i) {
            // These draws come after none from the tag loop, so the pids depend only on the seed:
            // each one falls in 100..32099.
            m_pids.push_back(int(100 + Next(32000)));
            m_apps.push_back(i < 10 ? "system_server" : "com.example.app" + std::to_string(i));
        }
    }

    // `adb shell ps` output naming every pid of the log.
    QStringList ProcessListing() const
    {
        QStringList lines{QStringLiteral("USER     PID   PPID  VSIZE  RSS     WCHAN    PC         NAME")};
        for (size_t i = 0; i < m_pids.size(); ++i)
            lines << QStringLiteral("u0_a%1 %2 1 123456 7890 ffffffff 00000000 S %3")
                         .arg(i)
                         .arg(m_pids[i])
                         .arg(QString::fromStdString(m_apps[i]));
        return lines;
    }

    // The next `lines` lines; the clock goes on from the lines made before.
    std::string Generate(qsizetype lines, bool threadTime = false)
    {
        static const char* const words[] = {
            "start",      "proc",          "activity", "display",  "window",  "focus",     "changed",
            "binder",     "transaction",   "failed",   "received", "intent",  "broadcast", "service",
            "connected",  "timeout",       "returned", "package",  "install", "surface",   "buffer",
            "frame",      "dropped",       "vsync",    "layer",    "token",   "uid=10123", "pid=4711",
            "0x7f3a9c10", "state=RESUMED", "null",     "true",     "false",   "ms"};
        static const char* const korean[] = {"결제",     "완료", "되었습니다", "사용자", "로그인", "실패",
                                             "네트워크", "연결", "화면",       "전환",   "요청",   "응답"};
        std::string out;
        out.reserve(size_t(lines) * 170);
        int& ms = m_ms;
        int& sec = m_sec;
        int& hour = m_hour;
        char head[128];
        for (qsizetype i = 0; i < lines; ++i) {
            // Each line moves the clock forward 0 to 3 ms. The starting state prints as
            // 13:45:07.123: hour 13, sec 2700/60 = 45, ms 7123 giving 07 and .123.
            ms += int(Next(4));
            if (ms >= 60000) {
                ms -= 60000;
                if (++sec >= 3600) {
                    sec = 0;
                    hour = (hour + 1) % 24;
                }
            }
            const quint64 l = Next(100);
            // Out of 100 draws the levels split as V 10, D 40, I 30, W 12, E 7 and F 1.
            const char level = l < 10 ? 'V' : l < 50 ? 'D' : l < 80 ? 'I' : l < 92 ? 'W' : l < 99 ? 'E' : 'F';
            const size_t p = size_t(Next(m_pids.size()));
            const std::string& tag = m_tags[size_t(Next(m_tags.size()))];
            // In threadtime the tid is the pid plus p % 7, and the tag is left-padded to 8
            // characters. In time format the pid sits in a 5-wide field inside parentheses after
            // the tag.
            const int n =
                threadTime
                    ? std::snprintf(head, sizeof head, "01-15 %02d:%02d:%02d.%03d %5d %5d %c %-8s: ", hour,
                                    sec / 60, ms / 1000, ms % 1000, m_pids[p], m_pids[p] + int(p % 7), level,
                                    tag.c_str())
                    : std::snprintf(head, sizeof head, "01-15 %02d:%02d:%02d.%03d %c/%s(%5d): ", hour,
                                    sec / 60, ms / 1000, ms % 1000, level, tag.c_str(), m_pids[p]);
            out.append(head, size_t(n));

            // Out of 1000 draws, kinds 0-3 give JSON, 4-33 give Korean, 34-229 give 20-59 byte
            // messages, and the rest give 100-150 byte messages.
            const quint64 kind = Next(1000);
            if (kind < 4) {
                // A JSON payload of 1-4 KB.
                const size_t target = size_t(1024 + Next(3072));
                out += "response={\"items\":[";
                const size_t start = out.size();
                // Items are appended until the payload reaches target, so it can overshoot target
                // by one item.
                for (int k = 0; out.size() - start < target; ++k)
                    out += "{\"id\":" + std::to_string(k) + ",\"name\":\"" + words[Next(std::size(words))] +
                           "\",\"value\":" + std::to_string(Next(100000)) + "},";
                out += "{}]}";
            } else if (kind < 34) {
                AppendWords(out, korean, std::size(korean), 40 + Next(40));
            } else {
                const size_t length = kind < 230 ? 20 + Next(40) : 100 + Next(51);
                AppendWords(out, words, std::size(words), length);
                // Only the word messages reach here, so the TAB tail goes on kinds 97, 194, …,
                // 970: ten in every 1000.
                if (kind % 97 == 0)
                    out += "\tcol2\tcol3";
            }
            // Time format ends each line with CRLF, while threadtime ends it with a bare LF.
            out += threadTime ? "\n" : "\r\n";
        }
        return out;
    }

private:
    // Returns a value in [0, bound). A bound of zero would divide by zero, but every caller passes
    // a positive bound.
    quint64 Next(quint64 bound) { return m_random() % bound; }

    void AppendWords(std::string& out, const char* const* words, size_t count, size_t length)
    {
        const size_t start = out.size();
        // The length counts bytes appended to out, separators included. The loop ends once that
        // count reaches length, so the result can overshoot by up to one word.
        while (out.size() - start < length) {
            if (out.size() > start)
                out += ' ';
            out += words[Next(count)];
        }
    }

    std::mt19937_64 m_random;
    int m_ms = 7123;
    int m_sec = 45 * 60;
    int m_hour = 13;
    std::vector<std::string> m_tags;
    std::vector<int> m_pids;
    std::vector<std::string> m_apps;
};
