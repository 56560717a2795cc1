#pragma once

#include "tools/texttree.h"

#include <QString>

// The result of turning an editor's text into the readable text and the tree
// of the JSON or XML view. Owned by value; built on any thread.

enum class ConversionStatus
{
    Converted,
    NothingToConvert, // the text is empty once trimmed of codes <= 32
    ReaderError,      // the reader rejected the text; see `error`
    TooDeep,          // nested deeper than MaxNestingDepth; see `error`
};

struct TConversion
{
    ConversionStatus status = ConversionStatus::NothingToConvert;
    QString text;    // the readable text, lines ending in CR LF
    TTextTree tree;  // empty unless Converted
    QString error;   // the reader's message for ReaderError and TooDeep
    // For ReaderError, where the reader stopped in the editor's text (see
    // TTextPlace); 0 when the reader names no place.
    qsizetype errorLine = 0;
    qsizetype errorColumn = 0;
};

// Deeper documents are refused rather than shown: every level indents its
// lines by two more spaces, and the text of 10,000 levels alone would take
// hundreds of megabytes.
constexpr int MaxNestingDepth = 1000;

// The message for NothingToConvert (an alert with caption "오류").
inline const char* const NothingToConvertText = "변환할 문자열이 없습니다.";
