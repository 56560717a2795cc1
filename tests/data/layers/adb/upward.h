// The bridge layer reaching up into the log layer.
#include "logcat/logparser.h"
#include "base/text.h"
