// Reads srcpack's output back with the system's TI file library, which checks
// the variable file container independently of our own writer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/run.h"

#ifdef QRN_HAVE_TIFILES
// The library's headers are C and use C's restrict qualifier.
#define restrict __restrict
#include <tifiles.h>
#undef restrict
#endif

namespace {

namespace fs = std::filesystem;

TEST(TifilesReadBack, PackedFileLoadsWithAMatchingChecksum) {
#if defined(_WIN32)
  GTEST_SKIP() << "the tifiles2 library is one of the build machine's; the native build runs this check";
#elif !defined(QRN_HAVE_TIFILES)
  GTEST_SKIP() << "the tifiles2 library (Debian libtifiles-dev) is not installed";
#else
  TempDir dir;
  write_file(dir / "empty.asm", "");
  std::string example = std::string(QRN_SOURCE_DIR) + "/examples/hello.asm";
  RunResult r = run_command(program("srcpack") + " -a -o both.8xv empty.asm '" + example + "'", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string file = read_file(dir / "both.8xv");
  ASSERT_GT(file.size(), 57u);

  tifiles_library_init();
  const std::string path = (dir / "both.8xv").string();
  EXPECT_EQ(tifiles_file_get_model(path.c_str()), CALC_TI83P);
  FileContent* content = tifiles_content_create_regular(CALC_TI83P);
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(tifiles_file_read_regular(path.c_str(), content), 0);
  EXPECT_EQ(content->checksum, content->stored_checksum);
  ASSERT_EQ(content->num_entries, 2u);

  // Each entry as the library sees it against the bytes of our entry headers.
  const char* names[] = {"EMPTY", "HELLO"};
  std::size_t at = 55;
  for (unsigned i = 0; i < content->num_entries; i++) {
    ASSERT_LE(at + 17, file.size());
    const VarEntry* entry = content->entries[i];
    std::size_t n = static_cast<unsigned char>(file[at + 2]) | static_cast<unsigned char>(file[at + 3]) << 8;
    EXPECT_STREQ(entry->name, names[i]);
    EXPECT_EQ(entry->type, 0x15);
    EXPECT_EQ(entry->attr, ATTRB_ARCHIVED);
    ASSERT_EQ(entry->size, n);
    EXPECT_EQ(std::memcmp(entry->data, file.data() + at + 17, n), 0);
    at += 17 + n;
  }
  tifiles_content_delete_regular(content);
  tifiles_library_exit();
#endif
}

}  // namespace
