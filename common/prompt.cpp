#include "common/prompt.h"

#include <cstdio>
#include <cstring>

#include "common/platform.h"

bool confirm_overwrite(const char* path) {
  if (path == nullptr || std::strcmp(path, "-") == 0) return true;
  std::FILE* existing = platform_fopen(path, "rb");
  if (existing == nullptr) return true;
  std::fclose(existing);
  std::fprintf(stderr, "The file %s already exists.  Overwrite? ", path);
  for (;;) {
    int c = std::getc(stdin);
    if (c == EOF) {
      // No answer will come: end the prompt line and keep the file.
      std::fputs("\n", stderr);
      return false;
    }
    if (c == 'y' || c == 'Y') return true;
    if (c == 'n' || c == 'N') return false;
  }
}
