// The composition root may use every layer.
#include "logcat/ui/capture.h"
#include "adb/ui/devicelist.h"
#include "shell/alertmanager.h"
