#include "common/prompt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool confirm_overwrite(const char* path) {
  if (path == nullptr || std::strcmp(path, "-") == 0) return true;
  std::FILE* existing = std::fopen(path, "rb");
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

void guard_standard_streams() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open, so open gives `fd` itself.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened > fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}
