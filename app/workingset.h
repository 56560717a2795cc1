#pragma once

// Asks the system to give back memory the process no longer uses
// (`ProcessWorkingSetSize`). Errors are ignored.
void ProcessWorkingSetSize();
