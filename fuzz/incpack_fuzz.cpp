// incpack's reading of an include file, in full and by the simple line
// rules, and srcunpack's reading of the constants library built from it.
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/exit_status.h"
#include "common/varfile.h"
#include "fuzz/fuzz_io.h"
#include "incpack/incpack.h"
#include "unpack/driver.h"

static std::FILE* sink;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sink = fuzz_quiet_stderr();
  return 0;
}

/// Read the bytes in full or by the simple line rules, then sort, build and read back.
static void check_reading(const std::uint8_t* data, std::size_t size, bool strict) {
  std::FILE* in = fuzz_open_bytes(data, size);
  if (in == nullptr) std::abort();
  std::vector<IncDefinition> definitions;
  int status = incpack_read(in, "fuzz.inc", strict, &definitions);
  std::fclose(in);
  if (status != STATUS_DONE) std::abort();
  if (definitions.empty()) return;

  incpack_sort(&definitions);
  for (std::size_t i = 1; i < definitions.size(); i++) {
    if (incpack_compare_labels(definitions[i - 1].label, definitions[i].label) > 0) std::abort();
  }
  std::unique_ptr<VarFile> file = incpack_build(definitions, "FUZZ", "fuzz.8xv");
  fuzz_check_reads_back(file.get(), sink);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_reading(data, size, false);
  check_reading(data, size, true);
  return 0;
}
