// One feature's widgets using another feature's widgets.
#include "logcat/ui/logtable.h"
#include "adb/devicelisting.h"
#include "shell/waitcursor.h"
