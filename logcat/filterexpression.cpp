/*
 * Parses a textual filter such as "[tag] = 'Foo' AND NOT ([text] LIKE '%x%')" into a tree of TNode
 * and evaluates it on records. TParser is a recursive-descent parser: Expr handles OR, Term
 * handles AND, and Factor handles NOT, brackets and comparisons, so AND binds tighter than OR and
 * NOT tighter than both. Any error throws EFilterExpression naming the character position. Each
 * comparison becomes a TLikePattern, an exact one for = and <>, built in the case mode given to
 * Parse. Nodes can also tell whether a block's trigram sketch rules them out.
 */
#include "logcat/filterexpression.h"

#include "base/trigramsketch.h"
#include "logcat/recordstore.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

struct TFilterExpression::TNode
{
    enum class Kind
    {
        Or,
        And,
        Not,
        Compare,
    };
    Kind kind = Kind::Compare;
    // The parser builds AND and OR nodes only for two or more operands, so no group here is empty.
    std::vector<TNode> children; // Or, And: two or more; Not: one
    LogField field = LogField::Text;
    bool negated = false; // NOT LIKE, <>
    TLikePattern pattern;

    // AND and OR stop at the first child that decides the result, so later children are not
    // evaluated.
    bool Matches(const TRecordRef& record) const
    {
        switch (kind) {
        case Kind::Or:
            for (const TNode& child : children) {
                if (child.Matches(record))
                    return true;
            }
            return false;
        case Kind::And:
            for (const TNode& child : children) {
                if (!child.Matches(record))
                    return false;
            }
            return true;
        case Kind::Not:
            return !children.front().Matches(record);
        case Kind::Compare:
            break;
        }
        if (field == LogField::RecId) {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, record.RecId()).ptr;
            // Comparing with negated flips the result for <> and NOT LIKE.
            return pattern.Matches(QByteArrayView(digits, end - digits)) != negated;
        }
        return pattern.Matches(record.Utf8(field)) != negated;
    }

    // A comparison that holds only for texts with its literals in them.
    bool NeedsBytes() const
    {
        // A negated comparison can pass in a block lacking the bytes, and a pattern with no
        // literal such as '%' requires no bytes, so neither can exclude a block.
        return kind == Kind::Compare && !negated && TRecordStore::InBlocks(field) &&
               !pattern.RequiredBytes().empty();
    }

    bool CanRuleOut() const
    {
        switch (kind) {
        case Kind::Or:
            return std::all_of(children.begin(), children.end(), [](const TNode& c) { return c.CanRuleOut(); });
        case Kind::And:
            return std::any_of(children.begin(), children.end(), [](const TNode& c) { return c.CanRuleOut(); });
        // A block lacking the child's bytes makes the child fail and the NOT pass, so a NOT is
        // never ruled out.
        case Kind::Not:
            return false;
        case Kind::Compare:
            break;
        }
        return NeedsBytes();
    }

    bool MayMatchIn(const TTrigramSketch& sketch) const
    {
        switch (kind) {
        case Kind::Or:
            return std::any_of(children.begin(), children.end(),
                               [&](const TNode& c) { return c.MayMatchIn(sketch); });
        case Kind::And:
            return std::all_of(children.begin(), children.end(),
                               [&](const TNode& c) { return c.MayMatchIn(sketch); });
        case Kind::Not:
            // For the same reason, a NOT always may match.
            return true;
        case Kind::Compare:
            break;
        }
        if (!NeedsBytes())
            return true;
        for (const QByteArray& bytes : pattern.RequiredBytes()) {
            if (!sketch.MayContain(bytes))
                return false;
        }
        return true;
    }
};

namespace {

using TNode = TFilterExpression::TNode;

// Deep enough for anything a person or a program writes; bounds the recursion.
constexpr int MaxDepth = 100;

// Holds a reference to the text; Parse's expression outlives the parser, which is used for a
// single call.
class TParser
{
public:
    TParser(const QString& text, TLikePattern::CaseMode mode) : m_text(text), m_mode(mode) {}

    TNode Parse()
    {
        SkipSpace();
        // A blank expression gets its own message instead of one about a missing condition.
        if (AtEnd())
            throw EFilterExpression("filter expression is empty");
        TNode root = Expr(0);
        SkipSpace();
        // Input left over after a complete expression is an error, not ignored.
        if (!AtEnd())
            Fail(QStringLiteral("unexpected %1; AND, OR or the end was expected").arg(Describe()));
        return root;
    }

private:
    enum class Word
    {
        None,
        And,
        Or,
        Not,
        Like,
    };

    [[noreturn]] void Fail(const QString& what) const { FailAt(what, m_pos); }

    // Positions are shown counting from 1. Example: a 100-character expression is quoted as its
    // first 57 characters and "...".
    [[noreturn]] void FailAt(const QString& what, qsizetype pos) const
    {
        // A long expression is quoted by its start only; the position says where.
        const QString quoted = m_text.size() > 60 ? m_text.left(57) + QStringLiteral("...") : m_text;
        throw EFilterExpression(QStringLiteral("filter expression \"%1\": %2 at character %3")
                                    .arg(quoted, what, QString::number(pos + 1))
                                    .toStdString());
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }

    void SkipSpace()
    {
        while (!AtEnd() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    static bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // What stands at the current position, for a message.
    QString Describe() const
    {
        if (AtEnd())
            return QStringLiteral("end of the expression");
        qsizetype end = m_pos;
        while (end < m_text.size() && IsWordChar(m_text.at(end)))
            ++end;
        // A character that is not part of a word is described alone, e.g. '='.
        if (end == m_pos)
            ++end;
        return QStringLiteral("'%1'").arg(m_text.mid(m_pos, end - m_pos));
    }

    // The keyword at the current position (after spaces), without taking it.
    Word PeekWord()
    {
        // Skips spaces for real but only records where the word ends; TakeWord must follow the
        // PeekWord it belongs to.
        SkipSpace();
        qsizetype end = m_pos;
        while (end < m_text.size() && IsWordChar(m_text.at(end)))
            ++end;
        const QStringView word = QStringView(m_text).mid(m_pos, end - m_pos);
        m_wordEnd = end;
        // The word runs to its last word character, so "ANDROID" is not AND; keywords match in any
        // case.
        if (word.compare(u"AND", Qt::CaseInsensitive) == 0)
            return Word::And;
        if (word.compare(u"OR", Qt::CaseInsensitive) == 0)
            return Word::Or;
        if (word.compare(u"NOT", Qt::CaseInsensitive) == 0)
            return Word::Not;
        if (word.compare(u"LIKE", Qt::CaseInsensitive) == 0)
            return Word::Like;
        return Word::None;
    }

    void TakeWord() { m_pos = m_wordEnd; }

    TNode Join(TNode::Kind kind, TNode first, Word separator, int depth)
    {
        // A single operand is returned as it is, which keeps every AND and OR node at two or more
        // children.
        if (PeekWord() != separator)
            return first;
        TNode node;
        node.kind = kind;
        node.children.push_back(std::move(first));
        while (PeekWord() == separator) {
            TakeWord();
            // OR operands are parsed as Terms and AND operands as Factors, which gives AND the
            // higher precedence. Example: "A OR B AND C" becomes OR(A, AND(B, C)).
            node.children.push_back(kind == TNode::Kind::Or ? Term(depth) : Factor(depth));
        }
        return node;
    }

    TNode Expr(int depth) { return Join(TNode::Kind::Or, Term(depth), Word::Or, depth); }

    TNode Term(int depth) { return Join(TNode::Kind::And, Factor(depth), Word::And, depth); }

    TNode Factor(int depth)
    {
        // Depth grows only through NOT and brackets, so long flat chains of AND and OR do not
        // count towards it.
        if (depth > MaxDepth)
            Fail(QStringLiteral("nesting deeper than %1 levels").arg(MaxDepth));
        SkipSpace();
        if (AtEnd())
            Fail(QStringLiteral("a condition is missing"));
        if (PeekWord() == Word::Not) {
            TakeWord();
            TNode node;
            node.kind = TNode::Kind::Not;
            node.children.push_back(Factor(depth + 1));
            return node;
        }
        if (m_text.at(m_pos) == QLatin1Char('(')) {
            // The opening position is kept so an unclosed bracket is reported where it opened.
            const qsizetype open = m_pos++;
            TNode inner = Expr(depth + 1);
            SkipSpace();
            if (AtEnd())
                FailAt(QStringLiteral("'(' is not closed"), open);
            if (m_text.at(m_pos) != QLatin1Char(')'))
                Fail(QStringLiteral("unexpected %1; ')' was expected").arg(Describe()));
            ++m_pos;
            return inner;
        }
        if (m_text.at(m_pos) == QLatin1Char('['))
            return Compare();
        Fail(QStringLiteral("unexpected %1; a condition such as [text] LIKE '...' was expected")
                 .arg(Describe()));
    }

    TNode Compare()
    {
        TNode node;
        node.field = Field();

        SkipSpace();
        // Kept so an unknown operator is reported where it starts, after the spaces.
        const qsizetype opPos = m_pos;
        bool like = false;
        if (const Word word = PeekWord(); word == Word::Like) {
            TakeWord();
            like = true;
        } else if (word == Word::Not) {
            TakeWord();
            if (PeekWord() != Word::Like)
                Fail(QStringLiteral("unexpected %1; LIKE was expected after NOT").arg(Describe()));
            TakeWord();
            like = true;
            node.negated = true;
        } else if (QStringView(m_text).mid(m_pos).startsWith(u"<>")) {
            m_pos += 2;
            node.negated = true;
        } else if (!AtEnd() && m_text.at(m_pos) == QLatin1Char('=')) {
            ++m_pos;
        } else {
            FailAt(
                QStringLiteral("unknown operator %1; LIKE, NOT LIKE, = or <> was expected").arg(Describe()),
                opPos);
        }

        const QString value = Literal();
        // = and <> compare whole values through an exact pattern, so wildcard characters in them
        // stay literal.
        node.pattern = like ? TLikePattern(value, m_mode) : TLikePattern::Exact(value, m_mode);
        return node;
    }

    LogField Field()
    {
        const qsizetype open = m_pos++;
        const qsizetype close = m_text.indexOf(QLatin1Char(']'), m_pos);
        if (close < 0)
            FailAt(QStringLiteral("'[' is not closed"), open);
        // Matches LogFieldName ignoring case and surrounding spaces; the first field in
        // enumeration order that matches wins.
        const QString name = m_text.mid(m_pos, close - m_pos).trimmed();
        for (int i = 0; i < LogFieldCount; ++i) {
            if (name.compare(QLatin1String(LogFieldName(LogField(i))), Qt::CaseInsensitive) == 0) {
                m_pos = close + 1;
                return LogField(i);
            }
        }
        FailAt(QStringLiteral("unknown field [%1]; recid, level, time, pid, app, tag or text was expected")
                   .arg(name),
               open);
    }

    QString Literal()
    {
        SkipSpace();
        if (AtEnd() || m_text.at(m_pos) != QLatin1Char('\''))
            Fail(QStringLiteral("unexpected %1; a quoted value was expected").arg(Describe()));
        const qsizetype open = m_pos++;
        QString value;
        for (;;) {
            const qsizetype quote = m_text.indexOf(QLatin1Char('\''), m_pos);
            if (quote < 0)
                FailAt(QStringLiteral("the quoted value is not closed"), open);
            value += QStringView(m_text).mid(m_pos, quote - m_pos);
            m_pos = quote + 1;
            // A doubled quote inside the value stands for one quote. Example: 'it''s' gives it's.
            if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\'')) {
                value += QLatin1Char('\'');
                ++m_pos;
                continue;
            }
            return value;
        }
    }

    const QString& m_text;
    TLikePattern::CaseMode m_mode;
    qsizetype m_pos = 0;
    qsizetype m_wordEnd = 0;
};

} // namespace

TFilterExpression TFilterExpression::Parse(const QString& expression, TLikePattern::CaseMode mode)
{
    TFilterExpression result;
    result.m_text = expression;
    result.m_mode = mode;
    // Parse's exception leaves the call without a result, so a returned expression always has a
    // root.
    result.m_root = std::make_shared<const TNode>(TParser(expression, mode).Parse());
    return result;
}

bool TFilterExpression::Matches(const TRecordStore& store, TRecordIndex record) const
{
    // A null root, as in a default-constructed expression, passes every record.
    return !m_root || m_root->Matches(store.Read(record));
}

bool TFilterExpression::Matches(const TRecordRef& record) const
{
    return !m_root || m_root->Matches(record);
}

bool TFilterExpression::UsesSketches() const
{
    return m_root && m_root->CanRuleOut();
}

bool TFilterExpression::MayMatchIn(const TTrigramSketch& sketch) const
{
    return !m_root || m_root->MayMatchIn(sketch);
}

QString TextFilterExpression(const QString& searchText)
{
    QString quoted = searchText;
    // Doubling quotes keeps the search text inside the literal. Example: O'Neil gives [text] LIKE
    // '%O''Neil%'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("[text] LIKE '%") + quoted + QStringLiteral("%'");
}
