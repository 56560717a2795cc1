// The line parsers of every log format, the `-v time` one first: whatever the
// line, the fields lie inside it (or the time buffer), keep their cuts and
// never split a character.
#include "fuzzcheck.h"

#include "logcat/logformat.h"
#include "logcat/logparser.h"
#include "logcat/logrecord.h"

namespace {

// An empty field counts as inside anything, because its data pointer may be null or point
// anywhere; otherwise the field's first byte and its one-past-last byte must both fall within
// whole. For example, whole at 100 with size 10 and a field at 105 with size 5 ends at 110, which
// equals whole's end, so it passes.
bool Inside(QByteArrayView field, QByteArrayView whole)
{
    return field.isEmpty() ||
           (field.data() >= whole.data() && field.data() + field.size() <= whole.data() + whole.size());
}

// Every field must point into the line itself. The one exception is time, which may instead point
// into the record's own timeBuffer, so a parser can build a time there. Each field's character
// count must stay within its LogFieldCut.
void CheckFields(const TParsedLine& out, QByteArrayView line, bool wellFormed)
{
    const QByteArrayView timeBuffer(out.timeBuffer, qsizetype(sizeof out.timeBuffer));
    FUZZ_CHECK(Inside(out.text, line));
    FUZZ_CHECK(Inside(out.level, line));
    FUZZ_CHECK(Inside(out.pid, line));
    FUZZ_CHECK(Inside(out.tag, line));
    FUZZ_CHECK(Inside(out.time, line) || Inside(out.time, timeBuffer));
    FUZZ_CHECK(FieldCharacters(out.level) <= LogFieldCut::Level);
    FUZZ_CHECK(FieldCharacters(out.time) <= LogFieldCut::Time);
    FUZZ_CHECK(FieldCharacters(out.pid) <= LogFieldCut::Pid);
    FUZZ_CHECK(FieldCharacters(out.tag) <= LogFieldCut::Tag);
    // The flag must be exactly "not a separator and the text holds a tab", so it can be neither
    // set spuriously nor missed.
    FUZZ_CHECK(out.textHasTab == (!out.separator && out.text.contains('\t')));
    if (out.separator)
        FUZZ_CHECK(out.level.isEmpty() && out.time.isEmpty() && out.pid.isEmpty() && out.tag.isEmpty());
    // A cut falls between characters: well-formed input gives well-formed fields.
    if (wellFormed) {
        for (const QByteArrayView field : {out.level, out.time, out.pid, out.tag, out.text})
            FUZZ_CHECK(IsValidUtf8(field));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView line(reinterpret_cast<const char*>(data), qsizetype(size));
    // Checked once on the whole line: fields must be valid UTF-8 only when the line they were cut
    // from was.
    const bool wellFormed = IsValidUtf8(line);

    TParsedLine timeLine;
    // The `-v time` parser may refuse only an empty line; any other bytes must give fields.
    const bool parsed = ParseLogLine(line, timeLine);
    if (parsed)
        CheckFields(timeLine, line, wellFormed);
    else
        FUZZ_CHECK(line.isEmpty());

    for (const LogFormat format :
         {LogFormat::Auto, LogFormat::Time, LogFormat::ThreadTime, LogFormat::Brief, LogFormat::Process,
          LogFormat::Tag, LogFormat::Thread, LogFormat::Raw, LogFormat::Long, LogFormat::Bugreport}) {
        TParsedLine out;
        const bool made = ParseLogRecord(format, line, out);
        // Every format, Auto and Raw included, makes a record from any non-empty line and none
        // from an empty one.
        FUZZ_CHECK(made == !line.isEmpty());
        if (!made)
            continue;
        CheckFields(out, line, wellFormed);
        // The result is not checked here; the call only runs the fit test on every input for every
        // format.
        LineFitsFormat(format, line);
    }
    // Raw accepts any line that has at least one byte.
    FUZZ_CHECK(LineFitsFormat(LogFormat::Raw, line) == !line.isEmpty());
    return 0;
}
