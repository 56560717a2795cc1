/*
 * Stores, compiles, describes and serialises the table's filter criteria, a tree of AND/OR groups
 * whose leaves are column, operator and value items. Save writes the tree through TWriter as a
 * byte stream: a version byte, an active byte, then each group with big-endian counts and
 * length-prefixed UTF-8 text. Load reads it back through TReader and replaces the criteria only
 * when the whole stream parses. TFilterMatcher compiles the tree once into TNode, dropping empty
 * groups and items on unknown columns and preparing UTF-8 values, LIKE patterns, integers and
 * sorted lists, then tests records and block sketches against it. Text renders the tree in words,
 * and the filter string wraps Save's bytes as "Hex:" digits.
 */
#include "logcat/filtercriteria.h"

#include "base/trigramsketch.h"

#include "base/text.h"
#include "logcat/recordstore.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Load accepts versions 1 up to this value; a 0 or a larger version byte makes it return false.
constexpr quint8 StreamVersion = 1;
constexpr quint8 EntryItem = 1;
constexpr quint8 EntryGroup = 2;
constexpr int MaxDepth = 64; // a deeper tree is taken for a damaged stream
// Relies on InList being the last enumerator; Load rejects any operator byte at or above this
// count.
constexpr int OperatorCount = int(FilterOperator::InList) + 1;

// Recurses through nested groups, so a tree made only of empty groups gives false.
bool HasItem(const TFilterGroup& group)
{
    for (const auto& entry : group.items) {
        if (std::holds_alternative<TFilterItem>(entry) || HasItem(std::get<TFilterGroup>(entry)))
            return true;
    }
    return false;
}

// Decimal integers, optionally signed; nothing else (no blanks, no '+').
std::optional<qint64> ParseInteger(QByteArrayView bytes)
{
    // At most 18 digits are allowed, so n * 10 + digit can never overflow qint64 (whose maximum
    // has 19 digits). Example: "-42" sets negative, starts at i = 1 and gives -42; "" and "-"
    // alone give nullopt.
    qsizetype i = 0;
    const bool negative = !bytes.isEmpty() && bytes[0] == '-';
    if (negative)
        ++i;
    if (i == bytes.size() || bytes.size() - i > 18)
        return std::nullopt;
    qint64 n = 0;
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return negative ? -n : n;
}

// The decimal text of a record number, in a buffer of the caller's.
QByteArrayView RecIdText(quint32 recid, char (&buffer)[16])
{
    // Writes digits backwards from the end of the buffer; a quint32 has at most 10 digits, so 16
    // bytes always suffice. Example: 305 writes '5', '0', '3' and returns the view "305"; the
    // do-while gives "0" for zero.
    char* end = buffer + sizeof buffer;
    char* p = end;
    do {
        *--p = char('0' + recid % 10);
        recid /= 10;
    } while (recid != 0);
    return QByteArrayView(p, end - p);
}

// --- stream -----------------------------------------------------------------

class TWriter
{
public:
    void U8(quint8 v) { m_bytes.append(char(v)); }
    // Big-endian: 258 is written as the bytes 00 00 01 02, the order TReader::U32 rebuilds.
    void U32(quint32 v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.append(char((v >> shift) & 0xFF));
    }
    void Text(const QString& s)
    {
        // The length prefix counts UTF-8 bytes, not QChars, since that is what the reader slices.
        const QByteArray utf8 = s.toUtf8();
        U32(quint32(utf8.size()));
        m_bytes.append(utf8);
    }
    // Layout: a join byte (1 for OR, 0 for AND), the entry count, then per entry a kind byte; an
    // item carries column, operator, value, display text, a value count and the values; a group
    // recurses.
    void Group(const TFilterGroup& group)
    {
        U8(group.join == FilterJoin::Or ? 1 : 0);
        U32(quint32(group.items.size()));
        for (const auto& entry : group.items) {
            if (const auto* item = std::get_if<TFilterItem>(&entry)) {
                U8(EntryItem);
                U8(quint8(item->column));
                U8(quint8(item->op));
                Text(item->value);
                Text(item->displayText);
                U32(quint32(item->values.size()));
                for (const QString& v : item->values)
                    Text(v);
            } else {
                U8(EntryGroup);
                Group(std::get<TFilterGroup>(entry));
            }
        }
    }
    QByteArray Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Every read checks what is left; the first failure sticks and later reads
// give zeros, so the caller checks Ok() once per step.
class TReader
{
public:
    // Keeps a reference: the array must outlive the reader, as Load's stream parameter does.
    explicit TReader(const QByteArray& bytes) : m_bytes(bytes) {}

    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_pos == m_bytes.size(); }
    qsizetype Left() const { return m_bytes.size() - m_pos; }
    void Fail() { m_ok = false; }

    quint8 U8()
    {
        if (!m_ok || Left() < 1) {
            m_ok = false;
            return 0;
        }
        return quint8(m_bytes[m_pos++]);
    }
    quint32 U32()
    {
        if (!m_ok || Left() < 4) {
            m_ok = false;
            return 0;
        }
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | quint8(m_bytes[m_pos++]);
        return v;
    }
    QString Text()
    {
        const quint32 size = U32();
        // The announced size is checked against what is left before a view is built, so a damaged
        // length cannot read past the end.
        if (!m_ok || qsizetype(size) > Left()) {
            m_ok = false;
            return QString();
        }
        const QByteArrayView utf8(m_bytes.constData() + m_pos, qsizetype(size));
        m_pos += size;
        // A stateless decoder reports invalid UTF-8 through hasError, which fails the whole read.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = decoder(utf8);
        if (decoder.hasError())
            m_ok = false;
        return s;
    }
    bool Group(TFilterGroup& group, int depth)
    {
        // Bounds recursion on a damaged or hostile stream; the root is depth 0.
        if (depth > MaxDepth)
            return false;
        const quint8 join = U8();
        if (join > 1)
            return false;
        group.join = join == 1 ? FilterJoin::Or : FilterJoin::And;
        const quint32 count = U32();
        // Every entry takes at least one byte: a larger count is damage, and
        // must not make us reserve room for it.
        if (!m_ok || qsizetype(count) > Left())
            return false;
        for (quint32 i = 0; i < count; ++i) {
            const quint8 kind = U8();
            if (kind == EntryItem) {
                TFilterItem item;
                const quint8 column = U8();
                const quint8 op = U8();
                item.value = Text();
                item.displayText = Text();
                const quint32 values = U32();
                // Each value costs at least its four-byte length prefix, so more values than
                // Left() / 4 is damage. Example: with 10 bytes left at most 2 values are accepted.
                if (!m_ok || op >= OperatorCount || qsizetype(values) > Left() / 4)
                    return false;
                for (quint32 v = 0; v < values && m_ok; ++v)
                    item.values << Text();
                if (!m_ok)
                    return false;
                item.op = FilterOperator(op);
                // An item on a column this build does not know is read in full, keeping the stream
                // aligned, and then dropped.
                item.column = LogField(column);
                if (column < LogFieldCount)
                    group.items.emplace_back(std::move(item));
            } else if (kind == EntryGroup) {
                TFilterGroup child;
                if (!Group(child, depth + 1))
                    return false;
                group.items.emplace_back(std::move(child));
            } else {
                return false;
            }
        }
        // Catches a failure in the last entry's reads that the per-entry checks above did not
        // test.
        return m_ok;
    }

private:
    // Position and failure flag: the first failed read sets m_ok false and every later read
    // returns zero or empty.
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// --- text -----------------------------------------------------------------

QString ItemText(const TFilterItem& item)
{
    // Example: "[tag] = Foo"; Blank and NotBlank show no value, InList shows "(a, b)", others the
    // display text or else the value.
    QString text = QLatin1Char('[') + QLatin1String(LogFieldName(item.column)) + QLatin1String("] ") +
                   FilterOperatorText(item.op);
    switch (item.op) {
    case FilterOperator::Blank:
    case FilterOperator::NotBlank:
        return text;
    case FilterOperator::InList:
        return text + QLatin1String(" (") + item.values.join(QLatin1String(", ")) + QLatin1Char(')');
    default:
        return text + QLatin1Char(' ') + (item.displayText.isEmpty() ? item.value : item.displayText);
    }
}

// Entries that say nothing (empty groups) are left out; a nested group with
// more than one entry is bracketed.
QString GroupText(const TFilterGroup& group, bool nested)
{
    QStringList parts;
    for (const auto& entry : group.items) {
        if (const auto* item = std::get_if<TFilterItem>(&entry)) {
            parts << ItemText(*item);
        } else {
            const QString inner = GroupText(std::get<TFilterGroup>(entry), true);
            if (!inner.isEmpty())
                parts << inner;
        }
    }
    const QString joined =
        parts.join(group.join == FilterJoin::Or ? QLatin1String(" OR ") : QLatin1String(" AND "));
    // A nested group with one entry is shown without brackets; the root never gets them.
    return nested && parts.size() > 1 ? QLatin1Char('(') + joined + QLatin1Char(')') : joined;
}

} // namespace

// --- compiled form --------------------------------------------------------------

struct TFilterMatcher::TNode
{
    // An item when `children` is empty and `isGroup` is false.
    bool isGroup = false;
    // Group fields and item fields share one struct; Compile fills only the ones its kind uses.
    FilterJoin join = FilterJoin::And;
    std::vector<TNode> children;

    LogField column = LogField::Text;
    FilterOperator op = FilterOperator::Equal;
    QByteArray value; // UTF-8
    std::optional<qint64> number;
    TLikePattern like;            // LIKE, and contains for a value without wildcards
    std::vector<QByteArray> list; // sorted

    bool Matches(const TRecordRef& record) const
    {
        // One loop serves both joins: OR stops at the first child that matches and gives true, AND
        // stops at the first that fails and gives false; with no stop it gives the opposite.
        // Compile never leaves a group without children.
        if (isGroup) {
            const bool any = join == FilterJoin::Or;
            for (const TNode& child : children) {
                if (child.Matches(record) == any)
                    return any;
            }
            return !any;
        }
        char buffer[16];
        // recid has no stored text, so its decimal digits are formatted into the stack buffer for
        // each test.
        const QByteArrayView field =
            column == LogField::RecId ? RecIdText(record.RecId(), buffer) : record.Utf8(column);
        switch (op) {
        case FilterOperator::Equal:
            return SameBytes(field, value);
        case FilterOperator::NotEqual:
            return !SameBytes(field, value);
        case FilterOperator::Like:
            return like.Matches(field);
        case FilterOperator::NotLike:
            return !like.Matches(field);
        case FilterOperator::Less:
            return Compare(field) < 0;
        case FilterOperator::LessOrEqual:
            return Compare(field) <= 0;
        case FilterOperator::Greater:
            return Compare(field) > 0;
        case FilterOperator::GreaterOrEqual:
            return Compare(field) >= 0;
        case FilterOperator::Contains:
            return Contains(field);
        case FilterOperator::NotContains:
            return !Contains(field);
        case FilterOperator::BeginsWith:
            // An empty value matches every field, since every field begins with zero bytes.
            return field.size() >= value.size() && SameBytes(field.first(value.size()), value);
        case FilterOperator::EndsWith:
            return field.size() >= value.size() && SameBytes(field.last(value.size()), value);
        case FilterOperator::Blank:
            return field.isEmpty();
        case FilterOperator::NotBlank:
            return !field.isEmpty();
        case FilterOperator::InList:
            // Uses the same CompareBytes order that Compile sorted the list with; changing one
            // without the other breaks the search.
            return std::binary_search(list.begin(), list.end(), field,
                                      [](const auto& a, const auto& b) { return CompareBytes(a, b) < 0; });
        }
        // Reached only for an operator value outside the enumeration, which then passes.
        return true;
    }

    // LIKE '%value%' finds a literal faster than a plain search; a value with
    // a wildcard character in it is searched for as it is.
    // Whether a block's sketch can rule this out for all the block's records.
    bool CanRuleOut() const
    {
        // An OR can be ruled out only when every branch can be; an AND when any one of its
        // children can.
        if (isGroup) {
            const auto can = [](const TNode& c) { return c.CanRuleOut(); };
            return join == FilterJoin::Or ? std::all_of(children.begin(), children.end(), can)
                                          : std::any_of(children.begin(), children.end(), can);
        }
        // Columns the store keeps outside its blocks have no sketch to consult.
        if (!TRecordStore::InBlocks(column))
            return false;
        switch (op) {
        case FilterOperator::Equal:
        case FilterOperator::BeginsWith:
        case FilterOperator::EndsWith:
        case FilterOperator::Contains:
            // The sketch is used only for values of at least three bytes; shorter ones never rule
            // a block out.
            return value.size() >= 3;
        case FilterOperator::Like:
            return !like.RequiredBytes().empty();
        case FilterOperator::InList:
            return !list.empty() &&
                   std::all_of(list.begin(), list.end(), [](const QByteArray& v) { return v.size() >= 3; });
        default:
            return false;
        }
    }

    // False only when no record of a block with this sketch can pass: the
    // item needs bytes in [time] or [text] that the block lacks.
    bool MayMatchIn(const TTrigramSketch& sketch) const
    {
        // Mirrors CanRuleOut: negated and ordering operators fall to the default and never exclude
        // a block, because lacking bytes cannot prove them false.
        if (isGroup) {
            const auto may = [&sketch](const TNode& c) { return c.MayMatchIn(sketch); };
            return join == FilterJoin::Or ? std::any_of(children.begin(), children.end(), may)
                                          : std::all_of(children.begin(), children.end(), may);
        }
        if (!TRecordStore::InBlocks(column))
            return true;
        switch (op) {
        case FilterOperator::Equal:
        case FilterOperator::BeginsWith:
        case FilterOperator::EndsWith:
        case FilterOperator::Contains:
            return sketch.MayContain(value);
        case FilterOperator::Like:
            return std::all_of(like.RequiredBytes().begin(), like.RequiredBytes().end(),
                               [&sketch](const QByteArray& bytes) { return sketch.MayContain(bytes); });
        case FilterOperator::InList:
            // An empty list gives true; CanRuleOut never turns sketches on for one anyway.
            return list.empty() || std::any_of(list.begin(), list.end(), [&sketch](const QByteArray& v) {
                       return sketch.MayContain(v);
                   });
        default:
            return true;
        }
    }

    bool Contains(QByteArrayView field) const
    {
        // Set by Compile only for values without '%' or '_'; a value with them is found by a plain
        // byte search so its wildcards stay literal.
        if (containsByLike)
            return like.Matches(field);
        return std::string_view(field.data(), size_t(field.size()))
                   .find(std::string_view(value.data(), size_t(value.size()))) != std::string_view::npos;
    }
    bool containsByLike = false;

    // The field against the value: numbers on the numeric columns when both
    // are integers, bytes otherwise.
    int Compare(QByteArrayView field) const
    {
        // number is set only for recid and pid ordering items whose value is an integer; a field
        // that does not parse falls back to bytes. Example: pid 900 against 1000 gives -1
        // numerically, though by bytes '9' > '1'.
        if (number) {
            if (const std::optional<qint64> n = ParseInteger(field))
                return *n < *number ? -1 : *n > *number ? 1 : 0;
        }
        return CompareBytes(field, value);
    }
};

namespace {

// Empty groups are dropped, so evaluation never meets one; returns false when
// nothing is left of `group`.
bool Compile(const TFilterGroup& group, TFilterMatcher::TNode& node)
{
    // The tree can come from code, not only from Load, so columns are range-checked again here.
    node.isGroup = true;
    node.join = group.join;
    for (const auto& entry : group.items) {
        TFilterMatcher::TNode child;
        if (const auto* item = std::get_if<TFilterItem>(&entry)) {
            if (int(item->column) < 0 || int(item->column) >= LogFieldCount)
                continue;
            child.column = item->column;
            child.op = item->op;
            // Every item keeps its value as UTF-8, since fields are read as UTF-8 bytes and
            // compared without conversion.
            child.value = item->value.toUtf8();
            switch (item->op) {
            case FilterOperator::Like:
            case FilterOperator::NotLike:
                child.like = TLikePattern(item->value, TLikePattern::CaseMode::Sensitive);
                break;
            case FilterOperator::Contains:
            case FilterOperator::NotContains:
                // Example: "time out" becomes the pattern "%time out%"; "50%" stays a plain
                // search.
                child.containsByLike =
                    !item->value.contains(QLatin1Char('%')) && !item->value.contains(QLatin1Char('_'));
                if (child.containsByLike)
                    child.like = TLikePattern(QLatin1Char('%') + item->value + QLatin1Char('%'),
                                              TLikePattern::CaseMode::Sensitive);
                break;
            case FilterOperator::Less:
            case FilterOperator::LessOrEqual:
            case FilterOperator::Greater:
            case FilterOperator::GreaterOrEqual:
                // Other columns always compare by bytes, even when both sides look like numbers.
                if (item->column == LogField::RecId || item->column == LogField::Pid)
                    child.number = ParseInteger(child.value);
                break;
            case FilterOperator::InList:
                for (const QString& v : item->values)
                    child.list.push_back(v.toUtf8());
                // Sorted once here so Matches can use a binary search.
                std::sort(child.list.begin(), child.list.end(),
                          [](const QByteArray& a, const QByteArray& b) { return CompareBytes(a, b) < 0; });
                break;
            default:
                break;
            }
        } else if (!Compile(std::get<TFilterGroup>(entry), child)) {
            continue;
        }
        node.children.push_back(std::move(child));
    }
    // False tells the caller to skip this group, so empty groups vanish at every level.
    return !node.children.empty();
}

} // namespace

TFilterMatcher::TFilterMatcher(const TFilterCriteria& criteria)
{
    // Inactive criteria and criteria with no item both leave m_root null, which every query treats
    // as passing everything.
    if (!criteria.active)
        return;
    auto root = std::make_shared<TNode>();
    if (Compile(criteria.root, *root))
        m_root = std::move(root);
}

bool TFilterMatcher::Matches(const TRecordStore& store, TRecordIndex record) const
{
    // Reads the record through the store each call; loops should use the TRecordRef overload.
    return !m_root || m_root->Matches(store.Read(record));
}

bool TFilterMatcher::Matches(const TRecordRef& record) const
{
    return !m_root || m_root->Matches(record);
}

bool TFilterMatcher::UsesSketches() const
{
    return m_root && m_root->CanRuleOut();
}

bool TFilterMatcher::MayMatchIn(const TTrigramSketch& sketch) const
{
    return !m_root || m_root->MayMatchIn(sketch);
}

// --- criteria -------------------------------------------------------------------

bool TFilterCriteria::IsEmpty() const
{
    // Items inside nested groups count; empty groups do not.
    return !HasItem(root);
}

void TFilterCriteria::Reset()
{
    // A fresh group has the AND join and no items; active is not touched.
    root = TFilterGroup();
}

void TFilterCriteria::AddItem(const TFilterItem& item)
{
    root.items.emplace_back(item);
}

bool TFilterCriteria::Matches(const TRecordStore& store, TRecordIndex record) const
{
    // Compiles a whole matcher for one record; cheap only for an occasional test.
    return TFilterMatcher(*this).Matches(store, record);
}

QString TFilterCriteria::Text() const
{
    const QString text = GroupText(root, false);
    return text.isEmpty() ? QStringLiteral("<필터가 없습니다>") : text;
}

QByteArray TFilterCriteria::Save() const
{
    // Version first, so Load can reject a stream from a newer format before reading anything else.
    TWriter writer;
    writer.U8(StreamVersion);
    writer.U8(active ? 1 : 0);
    writer.Group(root);
    return writer.Bytes();
}

bool TFilterCriteria::Load(const QByteArray& stream)
{
    TReader reader(stream);
    const quint8 version = reader.U8();
    // Reader failure or an unknown version leaves *this unchanged.
    if (!reader.Ok() || version == 0 || version > StreamVersion)
        return false;
    const quint8 on = reader.U8();
    TFilterGroup group;
    // Bytes left after the root group count as damage, not as data to ignore.
    if (!reader.Ok() || on > 1 || !reader.Group(group, 0) || !reader.AtEnd())
        return false;
    // Only here, after every check, are root and active replaced.
    root = std::move(group);
    active = on == 1;
    return true;
}

QString TFilterCriteria::ToFilterString() const
{
    // Compares the whole struct, so inactive criteria that still hold items, or an empty root with
    // the OR join, are saved.
    if (*this == TFilterCriteria())
        return QString();
    return EncodeFilterString(Save());
}

QString TFilterCriteria::EncodeFilterString(const QByteArray& stream)
{
    if (stream.isEmpty())
        return QString();
    // Example: a stream 01 00 ... becomes "Hex:0100..." with upper-case digits.
    return QLatin1String("Hex:") + QString::fromLatin1(stream.toHex().toUpper());
}

std::optional<QByteArray> TFilterCriteria::DecodeFilterString(const QString& value)
{
    // Shorter values, "Hex:" alone included, give an empty array, not nullopt; the four-character
    // prefix is never checked.
    if (value.size() < 6)
        return QByteArray();
    const qsizetype digits = value.size() - 4;
    if (digits % 2 != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(digits / 2);
    const auto nibble = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return int(u - '0');
        if (u >= 'A' && u <= 'F')
            return int(u - 'A' + 10);
        if (u >= 'a' && u <= 'f')
            return int(u - 'a' + 10);
        return -1;
    };
    // digits is even, so value[i + 1] is always inside the string.
    for (qsizetype i = 4; i < value.size(); i += 2) {
        const int high = nibble(value[i]);
        const int low = nibble(value[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high << 4 | low));
    }
    return bytes;
}

QString FilterOperatorText(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Equal:
        return QStringLiteral("=");
    case FilterOperator::NotEqual:
        return QStringLiteral("<>");
    case FilterOperator::Like:
        return QStringLiteral("LIKE");
    case FilterOperator::NotLike:
        return QStringLiteral("NOT LIKE");
    case FilterOperator::Less:
        return QStringLiteral("<");
    case FilterOperator::LessOrEqual:
        return QStringLiteral("<=");
    case FilterOperator::Greater:
        return QStringLiteral(">");
    case FilterOperator::GreaterOrEqual:
        return QStringLiteral(">=");
    case FilterOperator::Contains:
        return QStringLiteral("포함");
    case FilterOperator::NotContains:
        return QStringLiteral("포함 안 함");
    case FilterOperator::BeginsWith:
        return QStringLiteral("시작 문자");
    case FilterOperator::EndsWith:
        return QStringLiteral("끝 문자");
    case FilterOperator::Blank:
        return QStringLiteral("비어 있음");
    case FilterOperator::NotBlank:
        return QStringLiteral("비어 있지 않음");
    case FilterOperator::InList:
        return QStringLiteral("IN");
    }
    // Only an operator value outside the enumeration gets here.
    return QString();
}
