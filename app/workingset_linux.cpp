#include "app/workingset.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ProcessWorkingSetSize()
{
#if defined(__GLIBC__)
    // Returns freed heap pages to the system, the closest match to a working-set trim.
    malloc_trim(0);
#endif
}
