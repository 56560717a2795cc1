#pragma once

#include <QList>
#include <QStringView>

// The lines of an editor document: CR LF, LF and a lone CR each end a line.
// A text that ends with a line end has an empty last line, as the editor
// shows it; an empty text is one empty line. The views point into `text`,
// which must outlive them. Any thread; O(length).
QList<QStringView> DocumentLines(QStringView text);
