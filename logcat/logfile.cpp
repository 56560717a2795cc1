#include "logcat/logfile.h"

#include "logcat/filesource.h"
#include "logcat/recordstore.h"
#include "logcat/tablerows.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr qsizetype WriteBufferSize = qsizetype(1) << 20;
constexpr char Separator[] = "--------- ";
constexpr qsizetype SeparatorLength = sizeof Separator - 1;

#ifdef _WIN32
// UTF-8 <-> the ANSI code page, through UTF-16, a whole buffer at a time.
QByteArray Convert(QByteArrayView bytes, UINT from, UINT to)
{
    if (bytes.isEmpty())
        return {};
    const int wide = MultiByteToWideChar(from, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring utf16(size_t(wide), L'\0');
    MultiByteToWideChar(from, 0, bytes.data(), int(bytes.size()), utf16.data(), wide);
    const int narrow = WideCharToMultiByte(to, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    QByteArray out(narrow, Qt::Uninitialized);
    WideCharToMultiByte(to, 0, utf16.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
}
#endif

} // namespace

#ifdef _WIN32
QByteArrayView TLogFileDecoder::Feed(QByteArrayView block)
{
    if (!m_started && !block.isEmpty()) {
        m_started = true;
        m_utf8 = block.startsWith("\xEF\xBB\xBF");
    }
    if (m_utf8)
        return block;
    const qsizetype lastLf = block.lastIndexOf('\n');
    if (lastLf < 0) {
        m_carry.append(block.data(), block.size());
        return {};
    }
    m_carry.append(block.data(), lastLf + 1);
    m_decoded = Convert(m_carry, CP_ACP, CP_UTF8);
    m_carry = block.sliced(lastLf + 1).toByteArray();
    return m_decoded;
}

QByteArrayView TLogFileDecoder::Finish()
{
    m_decoded = Convert(m_carry, CP_ACP, CP_UTF8);
    m_carry.clear();
    return m_decoded;
}

bool TLogFileDecoder::PassesThrough(TFileSource& file)
{
    if (GetACP() == CP_UTF8)
        return true;
    char start[3];
    const qsizetype n = qsizetype(qMin<qint64>(sizeof start, file.Size()));
    return file.Read(0, start, n) && QByteArrayView(start, n).startsWith("\xEF\xBB\xBF");
}
#else
QByteArrayView TLogFileDecoder::Feed(QByteArrayView block)
{
    return block;
}

QByteArrayView TLogFileDecoder::Finish()
{
    return {};
}

bool TLogFileDecoder::PassesThrough(TFileSource&)
{
    return true;
}
#endif

TLogFileWriter::TLogFileWriter(QIODevice& out) : m_out(out), m_buffer(WriteBufferSize, Qt::Uninitialized) {}

TLogFileWriter::~TLogFileWriter() = default;

void TLogFileWriter::Write(const TRecordStore& store, TRecordIndex record)
{
    if (m_failed)
        return;
    if (m_cursorStore != &store) {
        // A save walks the rows once: the blocks on screen stay in the cache.
        m_cursor = std::make_unique<TRecordCursor>(store, TRecordCursor::Pass);
        m_cursorStore = &store;
    }
    Write(m_cursor->At(record));
}

void TLogFileWriter::Write(const TRecordRef& record)
{
    if (m_failed)
        return;
    m_line.resize(0); // keeps its room for the next line
    AppendLine(record, m_lines == 0, m_line);
    Put(m_line);
    ++m_lines;
}

void TLogFileWriter::Write(const TRecordStore& store, std::span<const TRecordIndex> records)
{
    // A window of rows costs its lines in memory, and every block its rows
    // touch one decompression: about 64 MiB of text a window.
    const qsizetype perRecord = store.RecordCount() > 0 ? store.TextBytes() / store.RecordCount() + 16 : 64;
    const size_t window = size_t(std::clamp<qsizetype>((qsizetype(64) << 20) / perRecord, 4096, 1 << 20));
    // Rows in record order (a table not sorted) are read in block order as
    // they come: each line straight out.
    if (std::is_sorted(records.begin(), records.end())) {
        for (const TRecordIndex record : records) {
            if (m_failed)
                break;
            Write(store, record);
        }
        return;
    }
    // The window's lines go into one buffer, in the order they are read, and
    // out in the rows' order: one allocation a window, not one a line.
    QByteArray lines;
    std::vector<std::pair<qsizetype, qsizetype>> spans; // of each row's line in `lines`
    for (size_t begin = 0; begin < records.size() && !m_failed; begin += window) {
        const std::span<const TRecordIndex> part =
            records.subspan(begin, std::min(window, records.size() - begin));
        lines.resize(0);
        lines.reserve(qsizetype(part.size()) * (perRecord + 16));
        spans.assign(part.size(), {0, 0});
        const bool firstOfAll = m_lines == 0;
        store.ReadInBlockOrder(part, [&](size_t i, const TRecordRef& record) {
            const qsizetype start = lines.size();
            AppendLine(record, firstOfAll && i == 0, lines);
            spans[i] = {start, lines.size() - start};
        });
        for (const auto& [start, size] : spans) {
            Put(QByteArrayView(lines.constData() + start, size));
            ++m_lines;
        }
    }
}

void TLogFileWriter::AppendLine(const TRecordRef& record, bool first, QByteArray& out)
{
    const QByteArrayView text = record.Utf8(LogField::Text);
    const bool separator = text.startsWith(QByteArrayView(Separator, SeparatorLength));
    // A separator row holds nothing but its text (a buffer start, a reconnect
    // gap); written with empty fields around it, it would load back as a record
    // of level " " instead of a separator.
    const bool textOnly = separator && record.Utf8(LogField::Time).isEmpty() &&
                          record.Utf8(LogField::Level).isEmpty() && record.Utf8(LogField::Tag).isEmpty() &&
                          record.Utf8(LogField::Pid).isEmpty();
    if (textOnly || (first && separator)) {
        out.append(text);
    } else {
        out.append(record.Utf8(LogField::Time));
        out.append(" ");
        out.append(record.Utf8(LogField::Level));
        out.append("/");
        out.append(record.Utf8(LogField::Tag));
        out.append("(");
        out.append(record.Utf8(LogField::Pid));
        out.append("): ");
        out.append(text);
    }
    out.append("\r\n");
}

void TLogFileWriter::Put(QByteArrayView bytes)
{
    if (m_used + bytes.size() > m_buffer.size()) {
        // A buffer ends between fields, never inside a character, so each encodes on its own.
        if (!Flush())
            return;
        if (bytes.size() > m_buffer.size()) {
            WriteOut(bytes);
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_used, bytes.data(), size_t(bytes.size()));
    m_used += bytes.size();
}

bool TLogFileWriter::Flush()
{
    if (m_failed)
        return false;
    const qsizetype used = std::exchange(m_used, 0);
    return used == 0 || WriteOut(QByteArrayView(m_buffer.constData(), used));
}

bool TLogFileWriter::WriteOut(QByteArrayView bytes)
{
    if (m_failed)
        return false;
#ifdef _WIN32
    const QByteArray encoded = Convert(bytes, CP_UTF8, CP_ACP);
    bytes = encoded;
#endif
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_out.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            m_failed = true;
            m_error = m_out.errorString();
            return false;
        }
        done += qsizetype(n);
    }
    return true;
}

bool WriteLogRows(const TRecordStore& store, const TTableRows& rows, QIODevice& out, QString& error)
{
    TLogFileWriter writer(out);
    std::vector<TRecordIndex> records(size_t(rows.Count()));
    for (qsizetype row = 0; row < rows.Count(); ++row)
        records[size_t(row)] = rows.RecordAt(row);
    writer.Write(store, records);
    if (!writer.Flush()) {
        error = writer.ErrorString();
        return false;
    }
    return true;
}

bool SaveFileSafely(const QString& path, const TFileContentWriter& write, QString& error)
{
    QString target = path;
    const QFileInfo given(path);
    // A link stays a link: what it points to is written.
    if (given.isSymLink() && !given.symLinkTarget().isEmpty())
        target = given.symLinkTarget();
    const QFileInfo info(target);
    if (info.isDir()) {
        error = qt_error_string(EISDIR);
        return false;
    }
    if (info.exists() && !info.isFile()) {
        // A pipe or a device cannot be replaced by a renamed file.
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            error = file.errorString();
            return false;
        }
        if (!write(file, error))
            return false;
        file.close();
        if (file.error() != QFileDevice::NoError) {
            error = file.errorString();
            return false;
        }
        return true;
    }

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    if (!write(file, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
