// The Windows half of platform.h.
#include "common/platform.h"

#include "common/ctype.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// windows.h first: shellapi.h needs its types.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <vector>

// UTF-8 to UTF-16 and back; invalid UTF-8 turns into U+FFFD.
static std::wstring platform_wide(const char* text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
  wide.resize(static_cast<std::size_t>(n - 1));
  return wide;
}

static std::string platform_utf8(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(n - 1));
  return utf8;
}

// The errno of a failed Windows call, so that its message reads as the C
// library's messages do.
static int platform_errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME: return EINVAL;
    default: return EIO;
  }
}

// A command prompt passes '*' and '?' on to the program: expand them in the
// last component of an argument as a POSIX shell does, in name order, leaving
// out names that begin with '.' unless the pattern does. A pattern that
// matches nothing stays as typed. '*' and '?' cannot be in a file name here.
static void platform_expand(const wchar_t* arg, std::vector<std::string>* args) {
  std::string text = platform_utf8(arg);
  std::size_t name_at = text.find_last_of("/\\:");
  name_at = name_at == std::string::npos ? 0 : name_at + 1;
  if (text[0] == '-' || text.find_first_of("*?", name_at) == std::string::npos) {
    args->push_back(text);
    return;
  }
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(arg, &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = platform_utf8(found.cFileName);
      if (name[0] != '.' || text[name_at] == '.') names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  if (names.empty()) {
    args->push_back(text);
    return;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) args->push_back(text.substr(0, name_at) + name);
}

const char PLATFORM_FOLDER_SEPARATORS[] = "/\\:";

static UINT platform_console_cp = 0;

static void platform_restore_console() { SetConsoleOutputCP(platform_console_cp); }

namespace {
bool closed_at_start[3] = {false, false, false};
}  // namespace

bool platform_stream_was_closed(int fd) { return fd >= 0 && fd <= 2 && closed_at_start[fd]; }
static BOOL WINAPI platform_on_console_event(DWORD event);

void platform_start(int* argc, char*** argv) {
  static const char* const modes[3] = {"rb", "wb", "wb"};
  std::FILE* const streams[3] = {stdin, stdout, stderr};
  for (int fd = 0; fd <= 2; fd++) {
    if (_get_osfhandle(fd) < 0) {
      closed_at_start[fd] = true;
      std::freopen("NUL", modes[fd], streams[fd]);
    }
    _setmode(_fileno(streams[fd]), _O_BINARY);
  }
  // Paths in messages are UTF-8, as in the arguments: a console shows them so.
  platform_console_cp = GetConsoleOutputCP();
  if (platform_console_cp != 0 && platform_console_cp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
    std::atexit(platform_restore_console);
  SetConsoleCtrlHandler(platform_on_console_event, TRUE);

  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;
  args.clear();
  for (int i = 0; i < count; i++) {
    if (i == 0) args.push_back(platform_utf8(wide[i]));
    else platform_expand(wide[i], &args);
  }
  LocalFree(wide);
  pointers.clear();
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
}

std::FILE* platform_fopen(const char* path, const char* mode) {
  std::wstring wide_mode = platform_wide(mode);
  if (wide_mode.find(L'b') == std::wstring::npos) wide_mode += L'b';
  std::wstring wide_path = platform_wide(path);
  std::FILE* stream = _wfopen(wide_path.c_str(), wide_mode.c_str());
  // Windows refuses a directory with "Permission denied"; name the reason.
  if (stream == nullptr && errno == EACCES) {
    DWORD attributes = GetFileAttributesW(wide_path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) errno = EISDIR;
  }
  return stream;
}

const char* platform_file_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; p++) {
    if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
  }
  return name;
}

// A handle to what is at `path` (file, folder or device) that may neither
// read nor write it, and keeps no one else from doing either.
static HANDLE platform_open_existing(const char* path) {
  return CreateFileW(platform_wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Opened, not read: a device such as NUL or CON is found as one, where a
// look at the name alone would take it for a missing file.
PlatformFileInfo platform_file_info(const char* path) {
  PlatformFileInfo info;
  HANDLE handle = platform_open_existing(path);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD attributes = GetFileAttributesW(platform_wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return info;
    info.exists = true;
    info.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.regular = !info.directory;
  } else {
    info.exists = true;
    BY_HANDLE_FILE_INFORMATION about;
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &about)) {
      info.directory = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      info.regular = !info.directory;
    }
    CloseHandle(handle);
  }
  info.mode = 0666;
  return info;
}

PlatformTarget platform_output_target(const char* path) {
  PlatformTarget target;
  target.file = path;
  PlatformFileInfo info = platform_file_info(path);
  if (!info.exists) target.kind = PLATFORM_TARGET_NEW;
  else if (info.directory) target.kind = PLATFORM_TARGET_DIRECTORY;
  else if (!info.regular) target.kind = PLATFORM_TARGET_STREAM;
  else target.kind = PLATFORM_TARGET_FILE;
  target.info = info;
  return target;
}

std::FILE* platform_open_stream(const char* path, const PlatformTarget&, const char* stdio_mode) {
  return platform_fopen(path, stdio_mode);
}

// A name that Windows takes for a device in every folder: the last
// component up to its first '.' or ':', less trailing blanks, in any case.
std::string platform_device_name(const char* path) {
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
  std::string text = path;
  for (char& c : text) c = c == '/' ? '\\' : c;
  // \\.\NAME and \\?\NAME mean what they name.
  if (text.rfind("\\\\.\\", 0) == 0 || text.rfind("\\\\?\\", 0) == 0) return "";
  std::size_t separator = text.find_last_of('\\');
  std::string name = separator == std::string::npos ? text : text.substr(separator + 1);
  if (separator == std::string::npos && name.size() >= 2 && name[1] == ':') name = name.substr(2);
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) c = ctype_upper(c);
  for (const char* device : devices) {
    if (name == device) return name;
  }
  bool numbered = name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0);
  return numbered && name[3] >= '1' && name[3] <= '9' ? name : "";
}

PlatformFileId platform_file_id(const char* path) {
  PlatformFileId id;
  HANDLE handle = platform_open_existing(path);
  if (handle == INVALID_HANDLE_VALUE) return id;
  BY_HANDLE_FILE_INFORMATION about;
  if (GetFileInformationByHandle(handle, &about)) {
    id.exists = true;
    id.device = about.dwVolumeSerialNumber;
    id.inode = static_cast<unsigned long long>(about.nFileIndexHigh) << 32 | about.nFileIndexLow;
  }
  CloseHandle(handle);
  return id;
}

static PlatformFileId stream_file_id(int descriptor) {
  PlatformFileId id;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  BY_HANDLE_FILE_INFORMATION about;
  if (platform_stream_was_closed(descriptor) || handle == INVALID_HANDLE_VALUE ||
      GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &about))
    return id;
  id.exists = true;
  id.device = about.dwVolumeSerialNumber;
  id.inode = static_cast<unsigned long long>(about.nFileIndexHigh) << 32 | about.nFileIndexLow;
  return id;
}

PlatformFileId platform_stdin_file_id() { return stream_file_id(0); }

PlatformFileId platform_stdout_file_id() { return stream_file_id(1); }

bool platform_names_terminal(const char*) { return false; }

// A console, not any character device: _isatty is true for NUL as well.
bool platform_is_terminal(std::FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool platform_may_write(const char* path) { return _waccess(platform_wide(path).c_str(), 2) == 0; }

// The temporaries that exist now, for the console's interrupt handler, which
// runs on a thread of its own: fixed buffers and flags.
constexpr int PLATFORM_TEMP_SLOTS = 4;
static wchar_t platform_temp_paths[PLATFORM_TEMP_SLOTS][MAX_PATH + 1];
static volatile LONG platform_temp_used[PLATFORM_TEMP_SLOTS];

// The temporaries removed (they are open to deletion) and the console as it
// was, the process ends at once with `status`: it is not flushed or cleaned
// up further, as another thread may be in the middle of a write.
static void platform_end_now(UINT status) {
  for (int slot = 0; slot < PLATFORM_TEMP_SLOTS; slot++) {
    if (platform_temp_used[slot]) DeleteFileW(platform_temp_paths[slot]);
  }
  if (platform_console_cp != 0) SetConsoleOutputCP(platform_console_cp);
  TerminateProcess(GetCurrentProcess(), status);
}

// Ctrl-C, Ctrl-Break or a closed console window end the program with the
// status of an interrupted program.
static BOOL WINAPI platform_on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)
    platform_end_now(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return FALSE;
}

// What a POSIX shell reports for a program ended by SIGPIPE (128 + 13).
constexpr UINT PLATFORM_READER_GONE_STATUS = 141;

// The reason the C library gave (EINVAL) tells nothing: the system's last
// error, from the failed write just before, does.
void platform_end_if_reader_gone(std::FILE* stream, int code) {
  DWORD error = GetLastError();
  if (stream == nullptr || (code != EINVAL && code != EPIPE)) return;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) return;
  if (code == EPIPE || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)
    platform_end_now(PLATFORM_READER_GONE_STATUS);
}

static void platform_record_temp(const std::wstring& path) {
  if (path.size() > MAX_PATH) return;
  for (int slot = 0; slot < PLATFORM_TEMP_SLOTS; slot++) {
    if (platform_temp_used[slot]) continue;
    std::wcscpy(platform_temp_paths[slot], path.c_str());
    platform_temp_used[slot] = 1;
    return;
  }
}

static void platform_forget_temp(const char* path) {
  std::wstring wide = platform_wide(path);
  for (int slot = 0; slot < PLATFORM_TEMP_SLOTS; slot++) {
    if (platform_temp_used[slot] && wide == platform_temp_paths[slot]) platform_temp_used[slot] = 0;
  }
}

// Windows keeps no POSIX permission bits: an existing read-only file is
// refused before this, and the new file gets the folder's rights. The file
// is opened to deletion, so that an interrupt can remove it while it is open.
std::FILE* platform_open_temp(const std::string& target, const PlatformFileInfo*, const char* stdio_mode,
                              std::string* temp, PlatformTempTrouble* trouble) {
  static unsigned counter = 0;
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  *trouble = PlatformTempTrouble();
  std::string pattern = platform_temp_pattern(target);
  pattern.resize(pattern.size() - 6);
  unsigned seed = static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u ^ GetTickCount();
  for (int attempt = 0; attempt < 100; attempt++) {
    unsigned bits = seed + 7919u * ++counter;
    std::string suffix;
    for (int i = 0; i < 6; i++, bits /= 36) suffix += letters[bits % 36];
    *temp = pattern + suffix;
    std::wstring wide = platform_wide(temp->c_str());
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      errno = platform_errno_of(error);
      return nullptr;
    }
    platform_record_temp(wide);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    std::string mode = stdio_mode;
    if (mode.find('b') == std::string::npos) mode += 'b';
    std::FILE* stream = fd < 0 ? nullptr : _fdopen(fd, mode.c_str());
    if (stream == nullptr) {
      int saved = errno;
      if (fd < 0) CloseHandle(handle);
      else _close(fd);
      platform_remove(temp->c_str());
      errno = saved;
    }
    return stream;
  }
  errno = EEXIST;
  return nullptr;
}

bool platform_replace(const char* from, const char* to, bool must_be_new) {
  DWORD flags = MOVEFILE_WRITE_THROUGH | (must_be_new ? 0 : MOVEFILE_REPLACE_EXISTING);
  if (MoveFileExW(platform_wide(from).c_str(), platform_wide(to).c_str(), flags)) {
    platform_forget_temp(from);
    return true;
  }
  errno = platform_errno_of(GetLastError());
  return false;
}

bool platform_remove(const char* path) {
  bool removed = DeleteFileW(platform_wide(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
  if (!removed) errno = platform_errno_of(GetLastError());
  platform_forget_temp(path);
  return removed;
}

bool platform_is_link(const char* path) {
  DWORD attributes = GetFileAttributesW(platform_wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool platform_make_folder(const char* path) {
  if (CreateDirectoryW(platform_wide(path).c_str(), nullptr)) return true;
  errno = platform_errno_of(GetLastError());
  return false;
}

// The C library's tmpfile() makes its file in the root of the drive, which a
// user may not write to: this one goes into the user's folder for temporaries.
std::FILE* platform_scratch_stream() {
  wchar_t folder[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) {
    errno = ENOENT;
    return nullptr;
  }
  wchar_t name[MAX_PATH + 1];
  if (GetTempFileNameW(folder, L"qrn", 0, name) == 0) {
    errno = platform_errno_of(GetLastError());
    return nullptr;
  }
  int fd = _wopen(name, _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_TRUNC);
  if (fd < 0) {
    _wremove(name);
    return nullptr;
  }
  return _fdopen(fd, "w+b");
}
