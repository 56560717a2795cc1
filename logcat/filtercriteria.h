#pragma once

#include "base/likepattern.h"
#include "logcat/logrecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

class TRecordRef;
class TRecordStore;
class TTrigramSketch;

// Operators of a criteria item. The table's commands add the first four; the
// rest are what a filter builder offers. Every comparison is case-sensitive
// and reads the field's UTF-8 bytes (recid as its decimal text); '=' and '<>'
// compare whole values; LIKE uses TLikePattern ('%' any run, '_' one
// character). On recid and pid, Less/Greater compare numerically when both
// sides are integers; otherwise, and on the other columns, by text (UTF-8
// bytes, which is code point order). Blank means an empty value.
enum class FilterOperator
{
    Equal,
    NotEqual,
    Like,
    NotLike,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Contains,
    NotContains,
    BeginsWith,
    EndsWith,
    Blank,    // value ignored
    NotBlank, // value ignored
    InList,   // values in TFilterItem::values
};

enum class FilterJoin
{
    And,
    Or,
};

// One condition: a column, an operator, the value and the text shown for it.
struct TFilterItem
{
    LogField column = LogField::Text;
    FilterOperator op = FilterOperator::Equal;
    QString value;
    QString displayText;
    QStringList values; // InList only
    friend bool operator==(const TFilterItem&, const TFilterItem&) = default;
};

// A group of conditions and groups, joined by AND or OR.
struct TFilterGroup
{
    FilterJoin join = FilterJoin::And;
    std::vector<std::variant<TFilterItem, TFilterGroup>> items;
    friend bool operator==(const TFilterGroup&, const TFilterGroup&) = default;
};

// The table's filter criteria: a root group (AND at start) and an active
// switch. They filter only while active and not empty. Plain data plus
// evaluation and (de)serialisation; main thread, no signals (the owner of
// the table says when they changed).
//
// An empty group (nested or the root) sets no condition: its parent skips it.
class TFilterCriteria
{
public:
    TFilterGroup root;
    bool active = false;

    // True when no group holds an item (empty groups do not count).
    bool IsEmpty() const;
    // True when these criteria hide rows: active and not empty.
    bool Filters() const { return active && !IsEmpty(); }
    // Removes every item and sets the root's join to AND (`InitTableViewFilter`).
    // Leaves the active switch alone.
    void Reset();
    // Adds one item to the root group; the switch and the other items stay.
    void AddItem(const TFilterItem& item);

    // Whether `record` passes (true whenever Filters() is false). Compiles
    // the criteria on every call: to test many records, use TFilterMatcher.
    bool Matches(const TRecordStore& store, TRecordIndex record) const;

    // The criteria in words, as the filter panel shows them, e.g.
    // "[tag] = Foo AND ([level] = E OR [text] LIKE %timeout%)"; an item shows
    // its displayText, or its value when that is empty. "<필터가 없습니다>"
    // when empty. Says nothing about the switch.
    QString Text() const;

    // Our own versioned byte stream (first byte: the format version) of the
    // groups, items and the active switch. Load replaces *this only when the
    // whole stream is understood; an item on a column that does not exist is
    // dropped. Returns false (and leaves *this alone) for a stream that is
    // truncated, malformed or from a newer version.
    QByteArray Save() const;
    bool Load(const QByteArray& stream);

    // The settings' `FilterString`: empty, or "Hex:" and two upper-case hex
    // digits per byte of Save(). Criteria equal to a default-constructed
    // TFilterCriteria give the empty value. Decoding gives nullopt for a value
    // that is not hex (an odd digit at the end included); a value shorter than
    // six characters gives no bytes (and restores nothing). Past the first
    // four characters, which are not looked at, hex digits of either case are
    // taken.
    QString ToFilterString() const;
    static QString EncodeFilterString(const QByteArray& stream); // empty stream: empty value
    static std::optional<QByteArray> DecodeFilterString(const QString& value);

    friend bool operator==(const TFilterCriteria&, const TFilterCriteria&) = default;
};

// Criteria compiled for evaluation: patterns, numbers and lists are prepared
// once here, so testing a record builds no string for any operator. A copy of
// the criteria is not kept; the matcher does not change when they do.
// Immutable after construction; evaluate on the store's thread. Cheap to copy.
class TFilterMatcher
{
public:
    TFilterMatcher() = default; // passes everything
    explicit TFilterMatcher(const TFilterCriteria& criteria);

    // False when every record passes (criteria off or empty).
    bool Filters() const { return bool(m_root); }
    // O(items x field length). The first reads the record's block through the
    // store's cache; loops read records with a TRecordCursor and use the second.
    bool Matches(const TRecordStore& store, TRecordIndex record) const;
    bool Matches(const TRecordRef& record) const;
    // As TFilterExpression's: whether a block's sketch can rule the criteria
    // out for every record of the block, and whether it does for this one.
    bool UsesSketches() const;
    bool MayMatchIn(const TTrigramSketch& sketch) const;

    struct TNode;

private:
    std::shared_ptr<const TNode> m_root;
};

// Human-readable name of an operator as the panel and the builder show it
// ("=", "<>", "LIKE", "NOT LIKE", "<", "<=", ">", ">=", "포함", ...).
QString FilterOperatorText(FilterOperator op);
