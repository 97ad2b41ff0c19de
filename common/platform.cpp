// What platform_posix.cpp and platform_windows.cpp share.
#include "common/platform.h"

std::string platform_temp_pattern(const std::string& target) {
  std::size_t separator = target.find_last_of(PLATFORM_FOLDER_SEPARATORS);
  std::size_t name_at = separator == std::string::npos ? 0 : separator + 1;
  return target.substr(0, name_at) + "." + target.substr(name_at) + ".tmp-XXXXXX";
}

bool platform_same_file(const PlatformFileId& a, const PlatformFileId& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}
