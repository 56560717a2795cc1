#pragma once

#include "tools/texttree.h"

#include <QString>
#include <QStringView>

#include <vector>

// The filters of the text tools: over the lines of a text view (the JSON and
// XML text, the split output) and over the JSON and XML trees. Pure
// functions, any thread.

// The filter text as both filters use it: only the ASCII letters A to Z
// turned into lower case.
QString FilterKey(QStringView filter);

// The lines of `text` (see DocumentLines) that contain FilterKey(filter) as
// an exact substring (the lines are not lower-cased, so a filter in capitals
// matches only lower-case letters), in order, joined by `lineBreak`. With an
// empty key every line is kept; the window then shows the full document
// instead. O(length of the text).
QString FilterLines(QStringView text, QStringView filter, QStringView lineBreak = u"\r\n");

// Which nodes of `tree` stay visible under `filter` (one flag per node):
// - an empty key shows everything;
// - a leaf, and a top-level node, is visible when its name or value, with
//   A-Z lower-cased, contains the key, or (a top-level node) when one of its
//   children is visible;
// - a node in between is visible exactly when one of its children is; its
//   own name and value are not tested.
// O(number of nodes × key length); no recursion.
std::vector<bool> FilterTree(const TTextTree& tree, QStringView filter);
