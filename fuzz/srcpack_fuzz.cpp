// srcpack's translation of a whole source text (or of text printed by
// srcunpack), in the dialect chosen by the first input byte, and srcunpack's
// reading of the variable file it gives.
#include <cstdlib>
#include <memory>
#include <string>

#include "common/varfile.h"
#include "format/layout.h"
#include "fuzz/fuzz_io.h"
#include "pack/comments.h"
#include "pack/complete.h"
#include "pack/context.h"
#include "pack/driver.h"
#include "pack/options.h"
#include "pack/translate.h"
#include "unpack/driver.h"

static std::FILE* sink;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sink = fuzz_quiet_stderr();
  return 0;
}

// The options of one srcpack run, read by the driver's own option reader:
// bits 0-2 of `selector` pick the format, bit 3 adds -b, bit 4 -l, bits 5-6
// a case option and bit 7 the precedence option that differs from the format's.
static PackOptions options_for(std::uint8_t selector) {
  static const char* const formats[8] = {"tasm", "spasm", "zmasm", "tpasm", "miniasm", "quarn", "t", nullptr};
  static const char* const cases[4] = {nullptr, "-s", "-i", "-I"};
  std::string words[8];
  int argc = 0;
  words[argc++] = "srcpack";
  if (const char* format = formats[selector & 7]) {
    words[argc++] = "-f";
    words[argc++] = format;
  }
  if (selector & 0x08) words[argc++] = "-b";
  if (selector & 0x10) words[argc++] = "-l";
  if (const char* option = cases[(selector >> 5) & 3]) words[argc++] = option;
  if (selector & 0x80) words[argc++] = "--normal-precedence";
  words[argc++] = "fuzz.asm";
  char* argv[8];
  for (int i = 0; i < argc; i++) argv[i] = words[i].data();
  PackOptions options;
  if (!srcpack_read_options(argc, argv, &options).go_on) std::abort();
  return options;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  PackOptions options = options_for(data[0]);
  std::FILE* in = fuzz_open_bytes(data + 1, size - 1);
  if (in == nullptr) std::abort();

  std::unique_ptr<VarFile> file = varfile_new("fuzz.8xv");
  VarEntry* entry = varfile_add(file.get(), APPVAR_TYPE, "FUZZ", false);
  varentry_append(entry, nullptr, APPVAR_SIZE_WORD + SOURCE_HEADER_SIZE);
  std::unique_ptr<PackContext> context = pack_context_new(symtab_case_for(options.flags), entry, options.comments);
  context->position.file = "fuzz.asm";
  ReadOutcome read = srcpack_translate_stream(context.get(), in, options.flags);
  std::fclose(in);
  // Reading memory never fails: only a variable file given as source is refused.
  if (read != READ_COMPLETE) {
    if (!varfile_has_signature(reinterpret_cast<const char*>(data + 1), size - 1)) std::abort();
    return 0;
  }
  translate_end(context.get());
  srcpack_complete_variable(context.get());
  context.reset();

  fuzz_check_reads_back(file.get(), sink);
  return 0;
}
