/*
 * Empties the current process's working set; -1 for both sizes asks Windows to remove all it can.
 */
#include "app/workingset.h"

#include <windows.h>

void ProcessWorkingSetSize()
{
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
    if (!process)
        return;
    SetProcessWorkingSetSize(process, static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    CloseHandle(process);
}
