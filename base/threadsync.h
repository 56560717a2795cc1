#pragma once

// Hand-over points that ThreadSanitizer builds must be told about.
//
// The Qt we build against is not compiled for ThreadSanitizer: the ordering
// its own mutexes, semaphores and queued events give (a QThread that has
// finished before wait() is called, a blocking queued call, a job handed to a
// QThreadPool) happens inside libQt6Core, out of the sanitizer's sight, and
// what it orders would be reported as racing. At each such point the side
// that hands data over calls SyncRelease(key) and the side that takes it calls
// SyncAcquire(key) with the same key. Outside sanitizer builds both are empty.

class QThread;

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
inline void SyncRelease(const void* key)
{
    __tsan_release(const_cast<void*>(key));
}
inline void SyncAcquire(const void* key)
{
    __tsan_acquire(const_cast<void*>(key));
}
#else
inline void SyncRelease(const void*) {}
inline void SyncAcquire(const void*) {}
#endif

// Main thread, before start(): the end of `thread` is released on the thread
// itself, as late as QThread allows, so that SyncAcquire(thread) after wait()
// sees all that the thread did, run() and finished() included.
void SyncOnThreadEnd(QThread* thread);
