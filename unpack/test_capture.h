// Test helper: run a printing function on a memory stream and return its text.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

template <typename F>
std::string capture(F print) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  print(out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}
