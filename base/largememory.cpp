/*
 * Allocates large arrays as huge-page-aligned anonymous mappings on Linux and from the heap
 * elsewhere or below HugePageBytes; FreeLarge picks the same path from the byte count, so callers
 * must pass the size they allocated.
 */
#include "base/largememory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

size_t MappedBytes(size_t bytes)
{
    // Rounds up to a whole huge page: 2 MiB + 1 becomes 4 MiB.
    return (bytes + HugePageBytes - 1) & ~(HugePageBytes - 1);
}

} // namespace

void* AllocateLarge(size_t bytes)
{
#ifdef __linux__
    if (bytes >= HugePageBytes) {
        // Mapped one huge page larger, then cut to an aligned start.
        const size_t size = MappedBytes(bytes);
        // One extra page ensures an aligned start with size bytes after it, whatever address mmap
        // returns.
        const size_t span = size + HugePageBytes;
        void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto base = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (base + HugePageBytes - 1) & ~uintptr_t(HugePageBytes - 1);
        if (aligned > base)
            munmap(raw, aligned - base);
        if (aligned + size < base + span)
            munmap(reinterpret_cast<void*>(aligned + size), base + span - aligned - size);
        madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
#endif
    // A zero request still asks for one byte so that a non-null pointer comes back.
    if (void* memory = std::malloc(bytes > 0 ? bytes : 1))
        return memory;
    throw std::bad_alloc();
}

void FreeLarge(void* memory, size_t bytes) noexcept
{
    if (memory == nullptr)
        return;
#ifdef __linux__
    if (bytes >= HugePageBytes) {
        munmap(memory, MappedBytes(bytes));
        return;
    }
#endif
    std::free(memory);
}

void ReleaseFreeHeap() noexcept
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
