// Streams shared by the fuzz targets: a sink for printed text and diagnostics,
// and a read stream over the input bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/varfile.h"
#include "unpack/driver.h"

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

/// Read the variable file in `in` and print every packed source variable of
/// it into `out`, as srcunpack does with one input; *found tells whether there
/// was one.
inline UnpackResult fuzz_unpack_stream(std::FILE* in, std::FILE* out, const char* input_name, bool* found) {
  VarFileRead read;
  UnpackResult result = unpack_read(in, input_name, &read, found);
  if (result != UNPACK_NOT_8XV && result != UNPACK_READ_ERROR) unpack_print(out, read);
  return result;
}

/// Whatever a packer can write, srcunpack must read back as a source
/// variable: write `file` to memory and read it back, aborting otherwise.
inline void fuzz_check_reads_back(const VarFile* file, std::FILE* sink) {
  char* image = nullptr;
  std::size_t image_size = 0;
  std::FILE* out = open_memstream(&image, &image_size);
  if (out == nullptr) std::abort();
  bool written = varfile_write(out, file) == 0;
  std::fclose(out);
  if (written) {
    std::FILE* back = fmemopen(image, image_size, "rb");
    if (back == nullptr) std::abort();
    bool found = false;
    if (fuzz_unpack_stream(back, sink, "fuzz.8xv", &found) != UNPACK_OK || !found) std::abort();
    std::fclose(back);
  }
  std::free(image);
}
