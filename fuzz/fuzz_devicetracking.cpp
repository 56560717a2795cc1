// What the bridge says about its devices: the frames of `adb track-devices -l`
// and the lines of `adb devices -l`. The frame reader yields the same listings
// and ends in the same state however the stream is sliced; every entry has a
// trimmed serial and state, and a listing's serials, ready
// devices and entries agree with reading its lines one by one.
#include "fuzzcheck.h"

#include "adb/devicelisting.h"

namespace {

void CheckEntry(const TDeviceEntry& entry)
{
    FUZZ_CHECK(!entry.serial.isEmpty());
    FUZZ_CHECK(entry.serial == entry.serial.trimmed());
    FUZZ_CHECK(entry.state == entry.state.trimmed());
    FUZZ_CHECK(entry.model == entry.model.trimmed());
    FUZZ_CHECK(entry.Ready() == (entry.state == QLatin1String("device")));
    FUZZ_CHECK(!DeviceLabel(entry.serial, entry.model).isEmpty());
}

void CheckLines(const QStringList& lines)
{
    const TDeviceEntries entries = ParseDeviceEntries(lines);
    TDeviceEntries oneByOne;
    for (const QString& line : lines) {
        TDeviceEntry entry;
        if (ReadDeviceLine(line, entry))
            oneByOne.append(entry);
    }
    FUZZ_CHECK(entries == oneByOne);
    const QStringList serials = ParseDeviceListing(lines);
    const QStringList ready = ReadyDevices(lines);
    FUZZ_CHECK(serials.size() == entries.size());
    qsizetype readyCount = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        CheckEntry(entries[i]);
        FUZZ_CHECK(serials[i] == entries[i].serial);
        if (entries[i].Ready()) {
            FUZZ_CHECK(readyCount < ready.size() && ready[readyCount] == entries[i].serial);
            ++readyCount;
        }
    }
    FUZZ_CHECK(readyCount == ready.size());
}

void CheckFrames(QByteArrayView stream, uint8_t slice)
{
    TTrackDevicesReader whole;
    whole.Feed(stream);
    const QList<TDeviceEntries> expected = whole.Take();
    FUZZ_CHECK(whole.Take().isEmpty());

    TTrackDevicesReader sliced;
    QList<TDeviceEntries> got;
    const qsizetype step = qsizetype(slice % 17) + 1;
    for (qsizetype at = 0; at < stream.size(); at += step) {
        sliced.Feed(stream.sliced(at, std::min(step, stream.size() - at)));
        got += sliced.Take();
    }
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK(sliced.Broken() == whole.Broken());
    FUZZ_CHECK(sliced.Pending() == whole.Pending());
    if (whole.Broken())
        FUZZ_CHECK(whole.Pending() == 0);
    else
        FUZZ_CHECK(whole.Pending() < 4 + 0x10000);
    for (const TDeviceEntries& listing : expected)
        for (const TDeviceEntry& entry : listing)
            CheckEntry(entry);

    sliced.Reset();
    FUZZ_CHECK(!sliced.Broken() && sliced.Pending() == 0 && sliced.Take().isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzInput input(data, size);
    const uint8_t which = input.Byte();
    const QByteArrayView rest = input.Rest();
    if (which % 2 == 0)
        CheckFrames(rest, which / 2);
    else
        CheckLines(QString::fromUtf8(rest).split(u'\n'));
    return 0;
}
