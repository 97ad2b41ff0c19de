#include "common/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Length of the common prefix of `text` and `name` compared ignoring case,
// or -1 when `text` does not begin with `name`.
static int options_prefix_length(const char* text, const char* name) {
  int i = 0;
  for (; name[i] != '\0'; i++) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (a == '\0' || std::tolower(a) != std::tolower(b)) return -1;
  }
  return i;
}

bool match_option(int argc, char** argv, int* index, char short_letter,
                  const char* long_name, const char** value_out) {
  if (*index >= argc) return false;
  const char* arg = argv[*index];
  if (arg == nullptr || arg[0] != '-') return false;

  bool matched = false;
  const char* attached = nullptr;
  if (short_letter != 0 && arg[1] == short_letter) {
    matched = true;
    if (arg[2] != '\0') attached = arg + 2;
  } else if (arg[1] == '-' && long_name != nullptr) {
    const char* rest = arg + 2;
    int n = options_prefix_length(rest, long_name);
    if (n >= 0 && rest[n] == '\0') {
      matched = true;
    } else if (n >= 0 && rest[n] == '=') {
      matched = true;
      attached = rest + n + 1;
    }
  }
  if (!matched) return false;
  if (value_out == nullptr) return true;
  if (attached != nullptr) {
    *value_out = attached;
    return true;
  }
  ++*index;
  if (*index >= argc) {
    std::fprintf(stderr, "%s: %s: requires an argument\n", argv[0], arg);
    std::exit(1);
  }
  *value_out = argv[*index];
  argv[*index] = nullptr;
  return true;
}
