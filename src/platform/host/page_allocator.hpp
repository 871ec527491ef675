#pragma once
// An allocator that takes whole pages from the system for each block and gives them back when
// the block is freed, for large blocks made and freed in any order by many threads: memory
// then holds just the blocks alive (a general-purpose heap may keep what was freed, and the
// scattered room of blocks of varying sizes, for later).

#include <cstddef>
#include <new>

namespace pexa::host {

// Whole pages holding `bytes` bytes, or nullptr when the system has none.
void* allocate_pages(std::size_t bytes) noexcept;
void free_pages(void* p, std::size_t bytes) noexcept;

template <class T>
struct PageAllocator {
  using value_type = T;
  PageAllocator() = default;
  template <class U>
  PageAllocator(const PageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* p = allocate_pages(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept { free_pages(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const PageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace pexa::host
