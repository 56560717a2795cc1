#pragma once

#include <cstddef>

// Memory for large arrays that are written front to back as they grow (a
// store's text blocks, its list of shown rows). On Linux an allocation of
// HugePageBytes or more is a mapping aligned to and marked for transparent
// huge pages: one page fault for every 2 MiB instead of one for every 4 KiB,
// which on a virtual machine is most of the cost of filling fresh memory.
// Smaller allocations, and other systems, use the heap. Throws bad_alloc.
constexpr size_t HugePageBytes = size_t(2) << 20;

void* AllocateLarge(size_t bytes);
// `bytes` as given to AllocateLarge.
void FreeLarge(void* memory, size_t bytes) noexcept;

// Gives the pages that the heap holds free back to the system, in every
// arena (glibc's malloc_trim). Freed memory stays mapped otherwise: a big
// piece of work on a worker thread leaves its arena full of holes between
// what survives it, and the next one grows the arena again. Costs a walk over
// the free chunks; main thread or any. Nothing on other systems, whose heaps
// give pages back on their own.
void ReleaseFreeHeap() noexcept;

// An allocator for std::vector that takes its memory from AllocateLarge.
template <class T> struct TLargeAllocator
{
    using value_type = T;
    TLargeAllocator() = default;
    template <class U> TLargeAllocator(const TLargeAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <class U> bool operator==(const TLargeAllocator<U>&) const noexcept { return true; }
};
