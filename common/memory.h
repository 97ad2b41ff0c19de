// The one allocator of the tool chain: every allocation, standard containers
// included, goes through mem_resize, which never returns null.
#pragma once
#include <cstddef>

/// Resize `pointer` to `size` bytes (allocate when null); size 0 releases and
/// returns null. On exhaustion prints "Out of memory (need %lu bytes)" and aborts.
void* mem_resize(void* pointer, std::size_t size);
