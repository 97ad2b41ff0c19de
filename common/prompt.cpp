#include "common/prompt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/diag.h"
#include "common/files.h"
#include "common/platform.h"

// Only a file that would be replaced is asked about; a device or a FIFO is
// never opened to look.
bool overwrite_asks(const char* path) { return path != nullptr && output_replaces_file(path); }

OverwriteAnswer confirm_overwrite(const char* path) {
  if (!overwrite_asks(path)) return OVERWRITE_YES;
  std::string name = display_name(path);
  // The answer that is taken without one is shown in capitals.
  std::fprintf(stderr, "The file %s already exists.  Overwrite? [y/N] ", name.c_str());
  std::fflush(stderr);
  // A closed standard input (the null device now) gives no answer; it is no "no".
  if (platform_stream_was_closed(0)) {
    std::fputs("\n", stderr);
    error("cannot read the answer from standard input: %s (it is closed); %s is kept", std::strerror(EBADF),
          name.c_str());
    return OVERWRITE_UNREADABLE;
  }
  int first = 0;  // the first character of the answer that is not blank
  int c;
  errno = 0;
  while ((c = std::getc(stdin)) != EOF && c != '\n') {
    if (first == 0 && c != ' ' && c != '\t' && c != '\r') first = c;
  }
  // End the prompt line where no terminal did: no answer came, or it came
  // from a pipe or file, which shows no echo.
  if (c == EOF || !platform_is_terminal(stdin)) std::fputs("\n", stderr);
  if (c == EOF && std::ferror(stdin) != 0) {
    error("cannot read the answer from standard input: %s; %s is kept", std::strerror(errno != 0 ? errno : EIO),
          name.c_str());
    return OVERWRITE_UNREADABLE;
  }
  if (first == 'y' || first == 'Y') return OVERWRITE_YES;
  note_in(name.c_str(), "kept");
  return OVERWRITE_NO;
}

bool overwrite_answerable(const char* path, const std::vector<const char*>& inputs) {
  bool reads_stdin = false;
  for (const char* input : inputs) reads_stdin = reads_stdin || std::strcmp(input, "-") == 0;
  if (!reads_stdin || !overwrite_asks(path)) return true;
  error_in(display_name(path).c_str(),
           "the file exists, and standard input, read as the source, cannot also answer whether to replace it; "
           "use -F to replace it, or -o to choose another name");
  return false;
}
