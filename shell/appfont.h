#pragma once

#include <QFont>
#include <QString>

// The program's face: "돋움체" where it is installed, else NanumGothicCoding,
// else NanumGothic, else the system's default family. The choice is made once
// (the first call) and kept. Main thread only (needs a QGuiApplication).
QString AppFontFamily();

// The program's face at the given pixel size.
QFont AppFont(int pixelSize);
