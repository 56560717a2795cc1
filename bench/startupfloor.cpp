// The floor of the start-up benchmark: a bare Qt Widgets program that shows
// one empty window of the main window's size and reports it the way the
// program does. What the program costs above it is its own.

#include "shell/shownprobe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(1223, 706); // the main window's designed size
    window.show();
    TShownProbe::WatchIfAsked(&window);
    return app.exec();
}
