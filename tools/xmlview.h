#pragma once

#include "tools/conversion.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The XML view of the data window: readable text and name/value tree of the
// XML held by an editor. Any thread; no shared state.

// The alert caption under which the window shows a ReaderError or TooDeep
// message of ConvertXml.
inline const char* const XmlReaderErrorCaption = "변환중 오류가 발행하였습니다.";

// The reader's message for a text without any element.
inline const char* const NoRootElementText = "No root element found in xml";

// Converts an editor's whole text:
// - empty once trimmed of codes <= 32 gives NothingToConvert;
// - the untrimmed text is cut to start at its first "<" and read as UTF-8
//   (a declared encoding is not looked at);
// - a text the reader rejects gives ReaderError with its message
//   (NoRootElementText when there is no element) and the place where it
//   stopped, counted in `editorText`; text and tree are empty;
// - nesting deeper than MaxNestingDepth gives TooDeep, text and tree empty.
// Converted: `tree` starts at the root element: one node per element (name,
// text value with references resolved), with a first child "속성" holding
// its attributes (name, value) when it has any, then its child nodes in
// order; comments, CDATA and character data are nodes too, with an empty
// name and their text (so an element's text also shows as its child), and
// processing instructions with their target as name. `text` is the
// document written with two spaces of indent, every line ending in CR LF,
// and each entity and character reference in it resolved once (so it may
// no longer be well-formed). The reader's memory is about ten times the
// text; the tree's about a hundred bytes a node.
TConversion ConvertXml(QStringView editorText);

// The message for a ReaderError: "XML 오류: <line>행" and the reader's
// message, or the message alone when it names no place (NoRootElementText).
QString XmlErrorNotice(const TConversion& result);

// Resolves every reference in `text` once: &amp; &lt; &gt; &apos; &quot; and
// &#N; / &#xH; below 65535 become their characters (UTF-8); anything else
// between "&" and the next ";" is kept as it is. O(length).
QByteArray ResolveXmlReferences(QByteArrayView text);
