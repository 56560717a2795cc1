#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// Hands out one shared QString per distinct short UTF-8 text, so that the
// member and element names repeated all over a big document cost one
// allocation each instead of one per node. Not thread-safe; one per
// conversion.
class TStringInterner
{
public:
    // Keeps at most `capacity` distinct texts.
    explicit TStringInterner(size_t capacity) : m_capacity(capacity) {}

    QString Get(std::string_view utf8)
    {
        if (utf8.size() > MaxLength)
            return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        const auto found = m_strings.find(utf8);
        if (found != m_strings.end())
            return found->second;
        QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        // Past the cap the text is not kept: a document of unique names
        // should not grow a second copy of itself here.
        if (m_strings.size() < m_capacity)
            m_strings.emplace(std::string(utf8), text);
        return text;
    }

    static constexpr size_t MaxLength = 64;

private:
    size_t m_capacity;
    struct THash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, QString, THash, std::equal_to<>> m_strings;
};
