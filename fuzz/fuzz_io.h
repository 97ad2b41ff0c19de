// Streams shared by the fuzz targets: a sink for printed text and diagnostics,
// and a read stream over the input bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

/// Send the programs' diagnostics to /dev/null. Only the `stderr` stream is
/// replaced: file descriptor 2 stays open, so sanitizer and libFuzzer reports
/// still appear.
inline std::FILE* fuzz_quiet_stderr() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  stderr = sink;
  return sink;
}

/// A stream that reads `size` bytes from `data` (an empty stream for size 0).
inline std::FILE* fuzz_open_bytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::fopen("/dev/null", "rb");
  return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}
