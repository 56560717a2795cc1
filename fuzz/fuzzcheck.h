#pragma once

// What the fuzz targets share: a check that aborts with its condition (the
// fuzzer keeps the input that failed it), and a reader that takes the input
// apart into a few values.

#include "base/text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// A folder for the files a target writes and reads back, for the whole run.
// It lies in memory where the system has a memory file system: the writers
// under test sync what they save, and a disk's sync at every input slows a
// target down to a few inputs a second.
inline const QTemporaryDir& ScratchFolder()
{
    static const QTemporaryDir folder = [] {
        const QFileInfo memory(QStringLiteral("/dev/shm"));
        if (memory.isDir() && memory.isWritable())
            return QTemporaryDir(QDir(memory.filePath()).filePath(QStringLiteral("tessaview-fuzz-XXXXXX")));
        return QTemporaryDir();
    }();
    FUZZ_CHECK(folder.isValid());
    return folder;
}

// Cuts the input into parts: a byte for a choice, the text up to the next
// NUL for a string (so a seed file stays readable: "part\0part\0rest").
class TFuzzInput
{
public:
    TFuzzInput(const uint8_t* data, size_t size) : m_data(reinterpret_cast<const char*>(data)), m_size(size)
    {
    }

    // The next byte, 0 when none is left.
    uint8_t Byte()
    {
        if (m_pos >= m_size)
            return 0;
        return uint8_t(m_data[m_pos++]);
    }
    // The bytes up to the next NUL (which is consumed) or to the end.
    QByteArrayView Part()
    {
        const size_t start = m_pos;
        while (m_pos < m_size && m_data[m_pos] != '\0')
            ++m_pos;
        const QByteArrayView part(m_data + start, qsizetype(m_pos - start));
        if (m_pos < m_size)
            ++m_pos;
        return part;
    }
    QString TextPart() { return QString::fromUtf8(Part()); }
    bool AtEnd() const { return m_pos >= m_size; }
    // Everything not read yet.
    QByteArrayView Rest()
    {
        const QByteArrayView rest(m_data + m_pos, qsizetype(m_size - m_pos));
        m_pos = m_size;
        return rest;
    }

private:
    const char* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Whether `bytes` are well-formed UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF).
inline bool IsValidUtf8(QByteArrayView bytes)
{
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const uint8_t b = uint8_t(bytes[i]);
        int extra = 0;
        uint32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const uint8_t c = uint8_t(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (c & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Characters as the log fields count them: a well-formed sequence is one,
// and so is each byte that begins none.
inline qsizetype FieldCharacters(QByteArrayView bytes)
{
    qsizetype count = 0;
    for (const char *p = bytes.data(), *end = p + bytes.size(); p < end; p += Utf8CharLength(p, end))
        ++count;
    return count;
}
