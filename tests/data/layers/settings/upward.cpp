// A core file that pulls in a widget helper.
#include "shell/trace.h"
