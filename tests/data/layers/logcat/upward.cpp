// A core file that reaches into the main window.
#include "app/mainform.h"
#include "logcat/recordstore.h"
