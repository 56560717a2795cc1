#pragma once

#include <QApplication>
#include <QTest>

// main() of a shell test: a widgets application at 96 dpi, so that sizes
// measured in pixels match the designed ones on any screen.
#define TESSAVIEW_SHELL_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char** argv)                                                                    \
    {                                                                                                  \
        QApplication app(argc, argv);                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                       \
        TestClass test;                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                     \
        return QTest::qExec(&test, argc, argv);                                                        \
    }
