// incpack's reading of an include file, and srcunpack's reading of the
// constants library built from it.
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/varfile.h"
#include "fuzz/fuzz_io.h"
#include "incpack/incpack.h"
#include "unpack/driver.h"

static std::FILE* sink;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sink = fuzz_quiet_stderr();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* in = fuzz_open_bytes(data, size);
  if (in == nullptr) std::abort();
  std::vector<IncDefinition> definitions;
  bool syntax_error = false;
  bool read_ok = incpack_read(in, "fuzz.inc", &definitions, &syntax_error);
  std::fclose(in);
  if (!read_ok) std::abort();
  if (definitions.empty()) return 0;

  incpack_sort(&definitions);
  for (std::size_t i = 1; i < definitions.size(); i++) {
    if (incpack_compare_labels(definitions[i - 1].label, definitions[i].label) > 0) std::abort();
  }
  std::unique_ptr<VarFile> file = incpack_build(definitions, "FUZZ", "fuzz.8xv");
  char* image = nullptr;
  std::size_t image_size = 0;
  std::FILE* out = open_memstream(&image, &image_size);
  if (out == nullptr) std::abort();
  bool written = varfile_write(out, file.get()) == 0;
  std::fclose(out);
  if (written) {
    std::FILE* back = fmemopen(image, image_size, "rb");
    if (back == nullptr) std::abort();
    bool found = false;
    if (unpack_stream(back, sink, &found) != UNPACK_OK || !found) std::abort();
    std::fclose(back);
  }
  std::free(image);
  varfile_free(std::move(file));
  return 0;
}
