#pragma once

#include "base/likepattern.h"
#include "logcat/logrecord.h"

#include <QString>

#include <memory>
#include <stdexcept>

class TRecordRef;
class TRecordStore;
class TTrigramSketch;

// Thrown for an expression outside the language below; what() says where.
class EFilterExpression : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The record store's filter language, enough for what the program sets:
//   expr    := term { OR term }
//   term    := factor { AND factor }
//   factor  := NOT factor | '(' expr ')' | compare
//   compare := '[' field ']' ( LIKE | NOT LIKE | '=' | '<>' ) literal
//   literal := '...' with '' standing for one quote
// Keywords are case-insensitive; field names are the seven record fields
// (recid, level, time, pid, app, tag, text), case-insensitive. LIKE uses
// TLikePattern; '=' and '<>' compare whole values. The case option applies to
// LIKE, '=' and '<>' alike.
//
// Parsing throws EFilterExpression. Evaluation reads the stored UTF-8 bytes
// (TRecordRef::Utf8) and builds no string per record. Immutable after
// parsing; evaluate on the store's thread, or on threads it waits for.
class TFilterExpression
{
public:
    // An empty or blank expression is not valid here; callers switch the
    // filter off instead.
    static TFilterExpression Parse(const QString& expression, TLikePattern::CaseMode mode);

    // One record; reads its block through the store's cache. For many
    // records read them with a TRecordCursor and pass each here:
    bool Matches(const TRecordStore& store, TRecordIndex record) const;
    bool Matches(const TRecordRef& record) const;
    // Whether a block's sketch can rule the expression out for every record
    // of the block: it needs some literal in [text] or [time], the fields
    // stored in the blocks. MayMatchIn() is false only for a block none of
    // whose records can match.
    bool UsesSketches() const;
    bool MayMatchIn(const TTrigramSketch& sketch) const;
    QString Text() const { return m_text; }
    TLikePattern::CaseMode Mode() const { return m_mode; }

    struct TNode;

private:
    QString m_text;
    TLikePattern::CaseMode m_mode = TLikePattern::CaseMode::Sensitive;
    std::shared_ptr<const TNode> m_root;
};

// The text filter's expression for a search-box text, exactly as typed:
// "[text] LIKE '%<text>%'", every single quote doubled.
QString TextFilterExpression(const QString& searchText);
