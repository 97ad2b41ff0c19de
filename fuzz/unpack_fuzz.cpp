// The whole of srcunpack (command line, reading, printing, writing) over an
// input in memory: the bytes are standard input and the text goes to a stream
// that only counts it. The text must stay within 64 times the input.
#include <cstdlib>

#include "fuzz/fuzz_io.h"
#include "unpack/driver.h"

namespace {

std::size_t printed = 0;

ssize_t count_bytes(void*, const char*, std::size_t n) {
  printed += n;
  return static_cast<ssize_t>(n);
}

ssize_t drop_bytes(void*, const char*, std::size_t n) { return static_cast<ssize_t>(n); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Only the streams are replaced: file descriptors 1 and 2 stay open, so
  // sanitizer and libFuzzer reports still appear. Messages are dropped
  // without a system call.
  cookie_io_functions_t counting = {nullptr, count_bytes, nullptr, nullptr};
  cookie_io_functions_t dropping = {nullptr, drop_bytes, nullptr, nullptr};
  stdout = fopencookie(nullptr, "w", counting);
  stderr = fopencookie(nullptr, "w", dropping);
  if (stdout == nullptr || stderr == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* in = fuzz_open_bytes(data, size);
  if (in == nullptr) std::abort();
  std::FILE* saved_stdin = stdin;
  stdin = in;
  printed = 0;
  char program[] = "srcunpack", output[] = "-o", dash[] = "-", input[] = "-";
  char* argv[] = {program, output, dash, input, nullptr};
  srcunpack_main(4, argv);
  std::fflush(stdout);
  stdin = saved_stdin;
  std::fclose(in);
  if (printed > 64 * size) std::abort();
  return 0;
}
