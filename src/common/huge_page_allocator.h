// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <new>

// Allocates a megabyte or more in whole, aligned 2 MiB blocks and asks Linux to back them with
// huge pages; less as usual. Meant for containers of hundreds of megabytes filled once: at 4 KiB
// per page, the page faults of first touching such memory cost as much as reading the rows that
// fill it.
namespace huge_pages {
constexpr std::size_t blockBytes = std::size_t{2} << 20;

void* allocate(std::size_t bytes);
void release(void* memory, std::size_t bytes) noexcept;
// The same advice for memory allocated as usual and not touched yet (a list just reserved):
// the whole pages within it that can be, are backed with huge pages.
void adviseUntouched(void* memory, std::size_t bytes) noexcept;
} // namespace huge_pages

template <typename T> struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U> HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(huge_pages::allocate(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t count) noexcept {
        huge_pages::release(memory, count * sizeof(T));
    }

    template <typename U> bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }
};
