/*
 * Builds one shared table of LIKE cases. Each row pairs a pattern with a UTF-8 text that may be
 * malformed, and gives the expected match with and without case folding. The rows cover % and _ on
 * empty and short texts, ASCII and Unicode folding, characters of two to four bytes, malformed
 * bytes, and long patterns and texts.
 */
#pragma once

// One table of LIKE cases with the expected result for case-sensitive and
// case-insensitive matching. The record store's text filter and the table's
// filter criteria both use TLikePattern; their tests run this same table.

#include <QByteArray>
#include <QString>

#include <vector>

// When `sensitive` and `insensitive` differ, the row is testing case folding rather than plain
// matching.
struct TLikeCase
{
    const char* name;
    QString pattern;
    QByteArray text; // UTF-8, may be malformed
    bool sensitive;
    bool insensitive;
};

// Returns a new vector by value on each call, so a test may change its copy freely.
inline std::vector<TLikeCase> LikeCases()
{
    // The pattern is 10,000 'x' wrapped in %. It must match 'a', 10,000 'x', 'b', and fail when
    // the text holds only 9,999 'x', so a match has to check the whole run.
    const QString longRun(10000, QLatin1Char('x'));
    const QByteArray longText = "a" + QByteArray(10000, 'x') + "b";
    // 10,000 characters of words with the needle at the very end.
    QByteArray longWords;
    // Appends the 11-byte "binder trx " until there are at least 9,990 bytes: 908 appends give
    // only 9,988 bytes, so 909 appends give 9,999.
    while (longWords.size() < 9990)
        longWords += "binder trx ";
    // Cutting to 9,990 bytes keeps 908 whole copies plus "bi", so the text ends "...bi Timeout!"
    // with 9,999 ASCII bytes. Only a case-folding suffix match of "%timeout!" finds it.
    longWords = longWords.first(9990) + " Timeout!";

    // Rules the rows hold: an empty pattern matches only an empty text, and _ takes one character
    // whatever its UTF-8 length. Each malformed or truncated byte counts as one character and is
    // not U+FFFD. Folding covers Latin, Greek, Cyrillic, KELVIN SIGN and LONG S, and ẞ folds to ß,
    // but ß never matches ss.
    return {
        {"empty pattern, empty text", "", "", true, true},
        {"empty pattern, some text", "", "a", false, false},
        {"% on empty text", "%", "", true, true},
        {"% on any text", "%", "anything at all", true, true},
        {"%% on empty text", "%%", "", true, true},
        {"_ on empty text", "_", "", false, false},
        {"_ one character", "_", "a", true, true},
        {"_ not two", "_", "ab", false, false},
        {"%_% needs one", "%_%", "", false, false},
        {"whole text", "abc", "abc", true, true},
        {"whole text, other case", "abc", "ABC", false, true},
        {"whole text, longer text", "abc", "abcd", false, false},
        {"a_c", "a_c", "abc", true, true},
        {"a_c without the middle", "a_c", "ac", false, false},
        {"contains, other case", "%abc%", "xABCx", false, true},
        {"contains, same case", "%abc%", "xabcx", true, true},
        {"contains, missing", "%abc%", "xabx", false, false},
        {"prefix", "abc%", "abcdef", true, true},
        {"prefix not at start", "abc%", "xabc", false, false},
        {"suffix", "%def", "abcdef", true, true},
        {"suffix not at end", "%def", "defx", false, false},
        {"suffix, other case", "%DEF", "abcdef", false, true},
        {"pieces in order", "a%b%c", "aXXbYYc", true, true},
        {"pieces out of order", "a%b%c", "acb", false, false},
        {"a later candidate", "%a_c%", "aab abc", true, true},
        {"overlapping candidate", "%aab%", "aaab", true, true},
        {"_ before the end", "%a_", "xxab", true, true},
        {"_ before the end, too short", "%a_", "xxa", false, false},
        {"__ after %", "%__", "a", false, false},
        {"mixed wildcards", "_b%d_", "abcdef", false, false},
        {"mixed wildcards match", "_b%e_", "abcdef", true, true},
        {"spaces are characters", "% a %", "x a y", true, true},
        {"spaces are needed", "% a %", "xay", false, false},
        {"quote", "%it's%", "yes it's here", true, true},
        {"quote alone", "'", "'", true, true},
        {"no case for digits and signs", "%[1]%", "x[1]x", true, true},
        {"@ is not `", "@", "`", false, false},
        {"[ is not {", "[", "{", false, false},
        {"needle upper case", "%TIMEOUT%", "binder timeout returned", false, true},
        {"Korean", "%연결%", "네트워크 연결 실패", true, true},
        {"Korean missing", "%연결%", "네트워크 실패", false, false},
        {"Korean and ASCII", "%error 연결%", "ERROR 연결", false, true},
        {"_ is one Korean character", "_", "가", true, true},
        {"__ is not one Korean character", "__", "가", false, false},
        {"_ between Korean words", "네트워크_연결", "네트워크 연결", true, true},
        {"_ over a 2-byte character", "a_b", "aéb", true, true},
        {"_ over a 4-byte character", "a_b", "a\xF0\x9F\x98\x80" "b", true, true},
        {"malformed byte is one character", "_", "\xFF", true, true},
        {"two malformed bytes are two", "_", "\xFF\xFE", false, false},
        {"two malformed bytes, __", "__", "\xFF\xFE", true, true},
        {"truncated sequence, one per byte", "__", "\xE4\xB8", true, true},
        {"malformed lead before ASCII", "a_b", "a\xE0" "b", true, true},
        {"search past a malformed byte", "%b%", "\xE0\xFF" "b", true, true},
        {"malformed byte is not U+FFFD", "%\uFFFD%", "\xFF", false, false},
        {"stray continuation byte", "a_c", "a\x80" "c", true, true},
        {"Latin-1 letter", "%ärger%", "ÄRGER", false, true},
        {"Greek", "%σοφία%", "ΣΟΦΊΑ", false, true},
        {"Cyrillic", "привет", "ПРИВЕТ", false, true},
        {"é found again after a miss", "%ééx%", "ÉÉÉX", false, true},
        {"KELVIN SIGN folds to k", "%k%", "\u212A", false, true},
        {"KELVIN SIGN within ASCII", "%ok!%", "O\u212A!", false, true},
        {"LONG S folds to s", "%s%", "\u017F", false, true},
        {"ẞ folds to ß", "%ß%", "ẞ", false, true},
        {"ß is not ss", "%ss%", "ß", false, false},
        {"10,000 x", "%" + longRun + "%", longText, true, true},
        {"10,000 x, one short in the text", "%" + longRun + "%", "a" + QByteArray(9999, 'x') + "b", false, false},
        {"10,000-character text, needle at the end", "%timeout!", longWords, false, true},
        {"10,000-character text, missing needle", "%timeouts%", longWords, false, false},
        {"10,000-character pattern of _", QString(10000, QLatin1Char('_')), QByteArray(10000, 'y'), true, true},
    };
}
