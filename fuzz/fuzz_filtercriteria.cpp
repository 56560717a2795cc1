// The filter language and the table's criteria as the settings keep them:
// an expression parses or is refused with EFilterExpression; the search
// box's expression of any text parses and means "the text contains it"; a
// FilterString or criteria stream loads only whole, and what loads saves and
// loads again to the same criteria.
#include "fuzzcheck.h"

#include "base/likepattern.h"
#include "logcat/filtercriteria.h"
#include "logcat/filterexpression.h"
#include "logcat/loglines.h"
#include "logcat/recordstore.h"

namespace {

const TRecordStore& Store()
{
    static TRecordStore* store = [] {
        auto* s = new TRecordStore;
        s->CreateFieldList();
        TLogLines lines;
        for (const char* line :
             {"01-15 13:45:01.123 E/Net(1234): Connection timeout after 30s",
              "01-15 13:45:02.123 W/Net(1234): retry it's fine",
              "01-15 13:45:04.123 E/ActivityManager(200): TIMEOUT waiting for 100%",
              "--------- beginning of main", "01-15 13:45:06.123 D/Ui(300): 연결\t완료", "no shape at all"})
            lines.Append(QByteArrayView(line));
        s->AppendLines(lines);
        return s;
    }();
    return *store;
}

void CheckExpression(const QString& text)
{
    const TRecordStore& store = Store();
    for (const TLikePattern::CaseMode mode :
         {TLikePattern::CaseMode::Sensitive, TLikePattern::CaseMode::Insensitive}) {
        try {
            const TFilterExpression expression = TFilterExpression::Parse(text, mode);
            FUZZ_CHECK(expression.Text() == text && expression.Mode() == mode);
            for (qsizetype r = 0; r < store.RecordCount(); ++r)
                expression.Matches(store, TRecordIndex{quint32(r)});
        } catch (const EFilterExpression&) {
        }

        // Any search text, quotes included, makes a valid expression.
        const TFilterExpression search = TFilterExpression::Parse(TextFilterExpression(text), mode);
        const TLikePattern like(QLatin1Char('%') + text + QLatin1Char('%'), mode);
        for (qsizetype r = 0; r < store.RecordCount(); ++r) {
            const TRecordIndex index{quint32(r)};
            const TRecordRef record = store.Read(index);
            FUZZ_CHECK(search.Matches(store, index) == like.Matches(record.Utf8(LogField::Text)));
        }
    }
}

void CheckLoaded(const TFilterCriteria& criteria)
{
    const QByteArray stream = criteria.Save();
    TFilterCriteria again;
    FUZZ_CHECK(again.Load(stream));
    FUZZ_CHECK(again == criteria);
    FUZZ_CHECK(again.Save() == stream);

    const QString value = criteria.ToFilterString();
    FUZZ_CHECK(value.isEmpty() == (criteria == TFilterCriteria()));
    if (!value.isEmpty()) {
        const std::optional<QByteArray> decoded = TFilterCriteria::DecodeFilterString(value);
        FUZZ_CHECK(decoded && *decoded == stream);
    }

    criteria.Text();
    criteria.IsEmpty();
    const TFilterMatcher matcher(criteria);
    FUZZ_CHECK(matcher.Filters() == criteria.Filters());
    const TRecordStore& store = Store();
    for (qsizetype r = 0; r < store.RecordCount(); ++r) {
        const TRecordIndex index{quint32(r)};
        FUZZ_CHECK(matcher.Matches(store, index) == criteria.Matches(store, index));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    CheckExpression(text);

    // The input as the criteria's own stream.
    TFilterCriteria criteria;
    criteria.active = true;
    const TFilterCriteria before = criteria;
    if (criteria.Load(QByteArray(bytes.data(), bytes.size())))
        CheckLoaded(criteria);
    else
        FUZZ_CHECK(criteria == before);

    // The input as a FilterString value.
    const std::optional<QByteArray> decoded = TFilterCriteria::DecodeFilterString(text);
    if (decoded) {
        TFilterCriteria fromSettings;
        if (fromSettings.Load(*decoded))
            CheckLoaded(fromSettings);
    }

    // Any bytes survive the hex form.
    const QString encoded = TFilterCriteria::EncodeFilterString(QByteArray(bytes.data(), bytes.size()));
    FUZZ_CHECK(encoded.isEmpty() == bytes.isEmpty());
    if (!bytes.isEmpty()) {
        const std::optional<QByteArray> back = TFilterCriteria::DecodeFilterString(encoded);
        FUZZ_CHECK(back && *back == bytes);
    }
    return 0;
}
