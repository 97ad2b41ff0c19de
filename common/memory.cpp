/*
 * Builds allocation, resizing and release from realloc and free in one function, with size 0 as
 * the sign for release, and routes the global new and delete operators through it.
 */
#include "common/memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/diag.h"

void* mem_resize(void* pointer, std::size_t size) {
  if (size == 0) {
    std::free(pointer);
    return nullptr;
  }
  // realloc on null acts as malloc, so a first allocation needs no branch. Size 0 is handled above
  // because realloc's answer to it varies, and null must mean failure here.
  void* result = std::realloc(pointer, size);
  if (result == nullptr) {
    error("Out of memory (need %llu bytes)", static_cast<unsigned long long>(size));
    std::abort();
  }
  return result;
}

// Every standard container allocates through mem_resize, so running out of
// memory anywhere ends the program the same way.
void* operator new(std::size_t size) { return mem_resize(nullptr, size == 0 ? 1 : size); }
// Zero bytes are raised to 1, since new must return a non-null pointer and size 0 would release
// instead.
void* operator new[](std::size_t size) { return mem_resize(nullptr, size == 0 ? 1 : size); }
// Exhaustion aborts here too; nothrow callers get no null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return mem_resize(nullptr, size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return mem_resize(nullptr, size == 0 ? 1 : size);
}
void operator delete(void* pointer) noexcept { mem_resize(pointer, 0); }
void operator delete[](void* pointer) noexcept { mem_resize(pointer, 0); }
void operator delete(void* pointer, std::size_t) noexcept { mem_resize(pointer, 0); }
void operator delete[](void* pointer, std::size_t) noexcept { mem_resize(pointer, 0); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { mem_resize(pointer, 0); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { mem_resize(pointer, 0); }
