// Streams over memory, for code that reads or writes a FILE*. Windows has no
// memory streams; there a temporary file that is deleted when closed takes
// their place.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

// A new temporary file open for reading and writing, deleted on close.
inline std::FILE* test_stream_temp() {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path dir = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 1000; attempt++) {
    std::filesystem::path path =
        dir / ("qrn_stream_" + std::to_string(std::rand()) + "_" + std::to_string(counter++));
    int fd = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0) return _fdopen(fd, "w+b");
  }
  return nullptr;
}
#endif

#ifdef _WIN32
// Everything left in `stream`, from its start; closes it.
inline std::string test_stream_text(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  for (int c; (c = std::getc(stream)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(stream);
  return text;
}
#endif

/// A stream that reads `bytes` (which must outlive it); close it with fclose.
inline std::FILE* test_stream_reading(std::string& bytes) {
#ifdef _WIN32
  std::FILE* stream = test_stream_temp();
  if (stream == nullptr) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::rewind(stream);
  return stream;
#else
  return fmemopen(bytes.data(), bytes.size(), "r");
#endif
}

/// What `print(stream)` writes.
template <typename F>
std::string capture(F print) {
#ifdef _WIN32
  std::FILE* out = test_stream_temp();
  if (out == nullptr) return "(no temporary file)";
  print(out);
  return test_stream_text(out);
#else
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  print(out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
#endif
}

/// The bytes `run()` writes to standard output. GoogleTest's own capture reads
/// them back in text mode on Windows, where a Ctrl-Z byte ends the text.
template <typename F>
std::string capture_stdout(F run) {
#ifdef _WIN32
  std::fflush(stdout);
  std::FILE* temp = test_stream_temp();
  if (temp == nullptr) return "(no temporary file)";
  int saved = _dup(_fileno(stdout));
  _dup2(_fileno(temp), _fileno(stdout));
  int mode = _setmode(_fileno(stdout), _O_BINARY);
  run();
  std::fflush(stdout);
  _setmode(_fileno(stdout), mode);
  _dup2(saved, _fileno(stdout));
  _close(saved);
  return test_stream_text(temp);
#else
  testing::internal::CaptureStdout();
  run();
  return testing::internal::GetCapturedStdout();
#endif
}
