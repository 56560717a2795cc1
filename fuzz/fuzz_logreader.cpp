// A log file in any form through format detection, the format readers and
// the store, then out through the command-line printers: the same records
// whatever the chunks, every field within its cut, recids increasing, and
// the TSV and JSON lines read back to the stored values.
#include "fuzzcheck.h"

#include "base/text.h"
#include "cli/recordprinter.h"
#include "logcat/logformat.h"
#include "logcat/logreader.h"
#include "logcat/recordstore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

namespace {

// Every LogFormat the reader takes; an input byte modulo the array size picks one.
constexpr LogFormat Formats[] = {
    LogFormat::Auto, LogFormat::Time,   LogFormat::ThreadTime, LogFormat::Brief, LogFormat::Process,
    LogFormat::Tag,  LogFormat::Thread, LogFormat::Raw,        LogFormat::Long,  LogFormat::Bugreport};

// What one pass of the reader leaves behind: its records, the format it ended on, and whether it
// decided on one.
struct TRead
{
    TRecordBatch batch;
    LogFormat format = LogFormat::Auto;
    bool decided = false;
};

// The data is fed in chunk-sized slices, with the last slice shorter. Finish runs after all of
// them so a final line without LF still becomes a record. chunk must be at least 1, or pos never
// advances.
TRead Read(QByteArrayView data, LogFormat format, qsizetype chunk)
{
    TRead read;
    TLogReader reader(format);
    for (qsizetype pos = 0; pos < data.size(); pos += chunk)
        reader.Feed(data.sliced(pos, std::min(chunk, data.size() - pos)), read.batch);
    reader.Finish(read.batch);
    read.format = reader.Format();
    read.decided = reader.Decided();
    return read;
}

// The printed lines of the store, as one text.
QByteArray Print(const TRecordStore& store, RecordFormat format)
{
    char* buffer = nullptr;
    size_t size = 0;
    // buffer and size are valid only after fclose. TOutput is scoped so it is gone before the
    // stream closes, and the text is copied out before free.
    FILE* file = open_memstream(&buffer, &size);
    FUZZ_CHECK(file);
    {
        TOutput out(file);
        PrintRecords(store, format, out);
        FUZZ_CHECK(out.Flush());
    }
    std::fclose(file);
    QByteArray text(buffer, qsizetype(size));
    std::free(buffer);
    return text;
}

// Reverses the TSV printer's escapes; nullopt for one it never writes.
std::optional<QByteArray> UnescapeTsv(QByteArrayView value)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // The printer escapes every control byte and DEL, so no raw byte below 0x20 or equal to
        // 0x7F may appear.
        FUZZ_CHECK(uchar(c) >= 0x20 && c != 0x7F);
        if (c != '\\') {
            bytes += c;
            continue;
        }
        // A lone trailing backslash is not something the printer writes.
        if (++i >= value.size())
            return std::nullopt;
        switch (value[i]) {
        case 't':
            bytes += '\t';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 'n':
            bytes += '\n';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x':
        case 'u': {
            const bool c1 = value[i] == 'u';
            if (c1) {
                if (i + 2 >= value.size() || value[i + 1] != '0' || value[i + 2] != '0')
                    return std::nullopt;
                i += 2;
                bytes += '\xC2';
            }
            if (i + 2 >= value.size() || HexDigitValue(uchar(value[i + 1])) < 0 ||
                HexDigitValue(uchar(value[i + 2])) < 0)
                return std::nullopt;
            // Two hex digits make one byte: "7f" gives 7*16+15 = 127.
            bytes += char(HexDigitValue(uchar(value[i + 1])) * 16 + HexDigitValue(uchar(value[i + 2])));
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return bytes;
}

// Recids must strictly increase in index order. Every cut field, App included, must stay within
// its cut.
void CheckStore(const TRecordStore& store)
{
    quint32 lastRecId = 0;
    for (qsizetype r = 0; r < store.RecordCount(); ++r) {
        const TRecordIndex index{quint32(r)};
        const quint32 recid = store.RecId(index);
        const TRecordRef record = store.Read(index);
        FUZZ_CHECK(r == 0 || recid > lastRecId);
        lastRecId = recid;
        FUZZ_CHECK(FieldCharacters(record.Utf8(LogField::Level)) <= LogFieldCut::Level);
        FUZZ_CHECK(FieldCharacters(record.Utf8(LogField::Time)) <= LogFieldCut::Time);
        FUZZ_CHECK(FieldCharacters(record.Utf8(LogField::Pid)) <= LogFieldCut::Pid);
        FUZZ_CHECK(FieldCharacters(record.Utf8(LogField::Tag)) <= LogFieldCut::Tag);
        FUZZ_CHECK(FieldCharacters(record.Utf8(LogField::App)) <= LogFieldCut::App);
    }
}

constexpr LogField PrintedFields[] = {LogField::Level, LogField::Time, LogField::Pid,
                                      LogField::App,   LogField::Tag,  LogField::Text};

void CheckTsv(const TRecordStore& store)
{
    const QByteArray text = Print(store, RecordFormat::Tsv);
    FUZZ_CHECK(text.isEmpty() || text.endsWith('\n'));
    // chopped(1) drops the final LF, so split gives no empty trailing element, and an empty print
    // gives no lines.
    const QList<QByteArray> lines = text.isEmpty() ? QList<QByteArray>() : text.chopped(1).split('\n');
    FUZZ_CHECK(lines.size() == store.RecordCount());
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const TRecordIndex index{quint32(r)};
        const QList<QByteArray> values = lines[r].split('\t');
        const TRecordRef record = store.Read(index);
        // The columns are recid plus the six PrintedFields in order. Tabs inside values are
        // escaped, so splitting on a tab yields exactly 7 columns.
        FUZZ_CHECK(values.size() == 7);
        FUZZ_CHECK(values[0] == QByteArray::number(store.RecId(index)));
        for (int f = 0; f < 6; ++f) {
            const std::optional<QByteArray> value = UnescapeTsv(values[f + 1]);
            FUZZ_CHECK(value);
            FUZZ_CHECK(*value == record.Utf8(PrintedFields[f]));
        }
    }
}

void CheckJson(const TRecordStore& store)
{
    const QByteArray text = Print(store, RecordFormat::Json);
    // JSON output is likewise one object per line, one line per record.
    const QList<QByteArray> lines = text.isEmpty() ? QList<QByteArray>() : text.chopped(1).split('\n');
    FUZZ_CHECK(lines.size() == store.RecordCount());
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const TRecordIndex index{quint32(r)};
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(lines[r], &error);
        FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isObject());
        const QJsonObject object = document.object();
        const TRecordRef record = store.Read(index);
        // A missing or non-integer recid reads as -1, which no quint32 recid can equal.
        FUZZ_CHECK(object.value(QLatin1String("recid")).toInteger(-1) == store.RecId(index));
        for (const LogField field : PrintedFields) {
            const QJsonValue value = object.value(QLatin1String(LogFieldName(field)));
            FUZZ_CHECK(value.isString());
            const QByteArrayView stored = record.Utf8(field);
            // Control characters come back as they were; only invalid UTF-8 is replaced.
            if (IsValidUtf8(stored))
                FUZZ_CHECK(value.toString() == QString::fromUtf8(stored));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzInput input(data, size);
    const LogFormat format = Formats[input.Byte() % std::size(Formats)];
    const qsizetype chunk = 1 + input.Byte();
    const QByteArrayView file = input.Rest();

    // The whole read takes the file as one slice (at least 1 byte so the loop ends); the other
    // read takes slices of 1 to 256 bytes. Both must agree on format, decision and every record.
    const TRead whole = Read(file, format, std::max<qsizetype>(file.size(), 1));
    const TRead pieces = Read(file, format, chunk);
    FUZZ_CHECK(whole.format == pieces.format && whole.decided == pieces.decided);
    FUZZ_CHECK(whole.batch.Count() == pieces.batch.Count());
    for (qsizetype i = 0; i < whole.batch.Count(); ++i) {
        FUZZ_CHECK(whole.batch.Record(i) == pieces.batch.Record(i));
        FUZZ_CHECK(whole.batch.Format(i) == pieces.batch.Format(i));
        FUZZ_CHECK(!whole.batch.Record(i).isEmpty());
    }
    // A format given explicitly, other than Auto or Bugreport, must remain the reader's format.
    if (format != LogFormat::Auto && format != LogFormat::Bugreport)
        FUZZ_CHECK(whole.format == format);

    TRecordStore store;
    store.CreateFieldList();
    store.AppendRecords(whole.batch);
    // The store may keep fewer records than the batch holds, never more.
    FUZZ_CHECK(store.RecordCount() <= whole.batch.Count());
    CheckStore(store);
    CheckTsv(store);
    CheckJson(store);

    // The first lines alone, as detection sees them.
    TLogLines lines;
    // Detection sees only the first 12 LF-cut lines, and must name a concrete format even for an
    // empty file.
    for (const QByteArray& line : QByteArray(file.data(), file.size()).split('\n').mid(0, 12))
        lines.Append(line);
    const LogFormat detected = TLogReader::Detect(lines);
    FUZZ_CHECK(detected != LogFormat::Auto);
    return 0;
}
