#pragma once

#include "base/likepattern.h"
#include "logcat/logrecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

class TRecordStore;

// Operators of a criteria item. The table's commands add the first four; the
// rest are what a filter builder offers. Text comparisons are case-sensitive;
// LIKE uses TLikePattern ('%' any run, '_' one character). Less/Greater compare
// numerically when both sides are integers (recid, pid), else by text.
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
class TFilterCriteria
{
public:
    TFilterGroup root;
    bool active = false;

    bool IsEmpty() const { return root.items.empty(); }
    // True when these criteria hide rows: active and not empty.
    bool Filters() const { return active && !IsEmpty(); }
    // Removes every item and sets the root's join to AND (`InitTableViewFilter`).
    void Reset();
    // Adds one item to the root group.
    void AddItem(const TFilterItem& item);

    // Whether `record` passes (true whenever Filters() is false). Reads the
    // stored UTF-8 bytes; no string per record for text operators.
    bool Matches(const TRecordStore& store, TRecordIndex record) const;

    // The criteria in words, as the filter panel shows them, e.g.
    // "[tag] = Foo AND ([level] = E OR [text] LIKE %timeout%)";
    // "<필터가 없습니다>" when empty.
    QString Text() const;

    // Our own versioned byte stream (first byte: the format version) of the
    // groups, items and the active switch. Load replaces *this only when the
    // whole stream is understood; an item on a column that does not exist is
    // dropped. Returns false (and leaves *this alone) for a stream that is
    // truncated, malformed or from a newer version.
    QByteArray Save() const;
    bool Load(const QByteArray& stream);

    // The settings' `FilterString`: empty, or "Hex:" and two upper-case hex
    // digits per byte of Save(). Decoding gives nullopt for a value that is
    // not hex; a value shorter than six characters gives no bytes (and
    // restores nothing).
    QString ToFilterString() const;
    static std::optional<QByteArray> DecodeFilterString(const QString& value);
};

// Human-readable name of an operator as the panel and the builder show it
// ("=", "<>", "LIKE", "NOT LIKE", "<", "<=", ">", ">=", "포함", ...).
QString FilterOperatorText(FilterOperator op);
