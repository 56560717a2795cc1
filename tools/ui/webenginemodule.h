#pragma once

#include <QString>
#include <QStringList>

class IWebEngine;

// Finds and loads the browser engine module, tessaview_webengine, the first
// time it is asked for. The module sits beside the program; the environment
// variable TESSAVIEW_PLUGIN_DIR names another folder instead (the tests' build
// tree). Loading maps Qt WebEngine, tens of megabytes, which is why the program
// does not link it. A module once loaded stays loaded. Main thread only.
class TWebEngineModule
{
public:
    struct TResult
    {
        IWebEngine* engine = nullptr; // owned by the module's loader; lives until exit
        QString error;                // why there is no engine, in one line
    };

    // The engine from the folders where the module is looked for. A failure is
    // not remembered: the next call looks again.
    static TResult Load();
    // The engine from the first of `folders` that holds the module file.
    static TResult LoadFrom(const QStringList& folders);
    // The folders Load() looks in, in order.
    static QStringList SearchFolders();
    // The module's file name on this system ("tessaview_webengine.so").
    static QString FileName();
};
