// What platform_posix.cpp and platform_windows.cpp share.
#include "common/platform.h"

std::string platform_temp_pattern(const std::string& target, std::size_t name_max) {
  static const char suffix[] = ".tmp-XXXXXX";
  std::size_t separator = target.find_last_of(PLATFORM_FOLDER_SEPARATORS);
  std::size_t name_at = separator == std::string::npos ? 0 : separator + 1;
  std::string name = target.substr(name_at);
  // The leading '.' and the suffix.
  const std::size_t added = 1 + sizeof suffix - 1;
  if (name.size() + added > name_max) {
    // Room for the '~'; never inside a character of UTF-8.
    std::size_t keep = name_max > added + 1 ? name_max - added - 1 : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) keep--;
    name = name.substr(0, keep) + "~";
  }
  return target.substr(0, name_at) + "." + name + suffix;
}

bool platform_same_file(const PlatformFileId& a, const PlatformFileId& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}
