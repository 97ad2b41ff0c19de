// Files of the tests: whole files read and written, UTF-8 paths, and
// temporary directories that are removed however the test ends.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

/// Whether the tests run on Windows, where paths and some behaviours differ.
#ifdef _WIN32
inline constexpr bool windows = true;
#else
inline constexpr bool windows = false;
#endif

/// The whole file, or "" when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

/// The names of the entries of `dir`, sorted.
inline std::vector<std::string> file_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

/// A path from its UTF-8 spelling, and the UTF-8 spelling of a path, so that
/// file names that are not ASCII mean the same on every system.
inline std::filesystem::path utf8_path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string path_utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

/// A fresh empty directory under the system's temporary directory, removed
/// with all it holds when the TempDir goes out of scope: also when a failed
/// assertion has left the test early. `dir / "name"` is a path inside it.
struct TempDir {
  std::filesystem::path path;  // empty when no directory could be made

  TempDir() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path.empty(); attempt++) {
      std::filesystem::path dir = base / ("qrn_test_" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(dir, error)) path = dir;
    }
    if (path.empty()) ADD_FAILURE() << "cannot make a temporary directory in " << base;
  }
  ~TempDir() {
    std::error_code error;
    if (!path.empty()) std::filesystem::remove_all(path, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  operator const std::filesystem::path&() const { return path; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path / name; }
  std::string string() const { return path.string(); }
};
