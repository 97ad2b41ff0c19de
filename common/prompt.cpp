#include "common/prompt.h"

#include <cstdio>
#include <cstring>

#include "common/files.h"
#include "common/platform.h"

bool confirm_overwrite(const char* path) {
  if (path == nullptr || std::strcmp(path, "-") == 0) return true;
  std::FILE* existing = platform_fopen(path, "rb");
  if (existing == nullptr) return true;
  std::fclose(existing);
  std::fprintf(stderr, "The file %s already exists.  Overwrite? ", display_name(path).c_str());
  int first = 0;  // the first character of the answer that is not blank
  int c;
  while ((c = std::getc(stdin)) != EOF && c != '\n') {
    if (first == 0 && c != ' ' && c != '\t' && c != '\r') first = c;
  }
  // No answer will come: end the prompt line.
  if (c == EOF) std::fputs("\n", stderr);
  return first == 'y' || first == 'Y';
}
