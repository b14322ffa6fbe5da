// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/huge_page_allocator.h"

#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace huge_pages {
namespace {

// The size alone decides which allocator is used, from 1 MiB upwards on Linux. release() asks the
// same question, so it must get the byte count given to allocate(), or the memory goes back
// through the wrong function.
bool inHugePages(std::size_t bytes) {
#ifdef __linux__
    return bytes >= blockBytes / 2;
#else
    (void)bytes;
    return false;
#endif
}

} // namespace

void* allocate(std::size_t bytes) {
#ifdef __linux__
    if (inHugePages(bytes)) {
        // Rounded up to whole blocks, as aligned_alloc expects a multiple of the alignment: 3 MiB
        // takes 4 MiB.
        const std::size_t rounded = (bytes + blockBytes - 1) / blockBytes * blockBytes;
        void* memory = std::aligned_alloc(blockBytes, rounded);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        // Only advice: without transparent huge pages the memory works as any other.
        ::madvise(memory, rounded, MADV_HUGEPAGE);
        return memory;
    }
#endif
    return ::operator new(bytes);
}

void adviseUntouched(void* memory, std::size_t bytes) noexcept {
#ifdef __linux__
    if (!inHugePages(bytes)) {
        return;
    }
    constexpr std::uintptr_t pageBytes = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    // madvise needs a start on a page boundary. The start is rounded up and the end down, so the
    // advice never reaches neighbouring memory: a start of 5000 becomes 8192.
    const std::uintptr_t first = (start + pageBytes - 1) / pageBytes * pageBytes;
    const std::uintptr_t end = (start + bytes) / pageBytes * pageBytes;
    if (end > first) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#else
    (void)memory;
    (void)bytes;
#endif
}

void release(void* memory, std::size_t bytes) noexcept {
    if (inHugePages(bytes)) {
        std::free(memory);
    } else {
        ::operator delete(memory);
    }
}

} // namespace huge_pages
