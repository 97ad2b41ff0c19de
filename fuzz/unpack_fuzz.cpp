// srcunpack's reading and printing of a whole .8xv image.
#include <cstdlib>

#include "fuzz/fuzz_io.h"
#include "unpack/driver.h"

static std::FILE* sink;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sink = fuzz_quiet_stderr();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* in = fuzz_open_bytes(data, size);
  if (in == nullptr) std::abort();
  bool found = false;
  unpack_stream(in, sink, "fuzz.8xv", &found);
  std::fclose(in);
  return 0;
}
