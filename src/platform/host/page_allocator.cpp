#include "platform/host/page_allocator.hpp"

#include <sys/mman.h>

namespace pexa::host {

void* allocate_pages(std::size_t bytes) noexcept {
  if (bytes == 0) bytes = 1;
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void free_pages(void* p, std::size_t bytes) noexcept {
  if (p) ::munmap(p, bytes == 0 ? 1 : bytes);
}

}  // namespace pexa::host
