// The POSIX half of platform.h.
#include "common/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

const char PLATFORM_FOLDER_SEPARATORS[] = "/";

namespace {
bool closed_at_start[3] = {false, false, false};
}  // namespace

bool platform_stream_was_closed(int fd) { return fd >= 0 && fd <= 2 && closed_at_start[fd]; }

void platform_start(int*, char***) {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed_at_start[fd] = true;
    // The lower descriptors are open, so open gives `fd` itself.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened > fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

std::FILE* platform_fopen(const char* path, const char* mode) { return std::fopen(path, mode); }

const char* platform_file_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) slash = std::strrchr(path, '\\');
  return slash != nullptr ? slash + 1 : path;
}

PlatformFileInfo platform_file_info(const char* path) {
  PlatformFileInfo info;
  struct stat about;
  if (stat(path, &about) != 0) return info;
  info.exists = true;
  info.regular = S_ISREG(about.st_mode);
  info.directory = S_ISDIR(about.st_mode);
  info.mode = about.st_mode & 07777;
  return info;
}

bool platform_link_target(const char* path, std::string* target, bool* is_link) {
  struct stat info;
  *is_link = lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
  if (!*is_link) return false;
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) return false;
  *target = resolved;
  std::free(resolved);
  return true;
}

PlatformFileId platform_file_id(const char* path) {
  PlatformFileId id;
  struct stat about;
  if (stat(path, &about) != 0) return id;
  id.exists = true;
  id.device = static_cast<unsigned long long>(about.st_dev);
  id.inode = static_cast<unsigned long long>(about.st_ino);
  return id;
}

PlatformFileId platform_stdin_file_id() {
  PlatformFileId id;
  struct stat about;
  if (platform_stream_was_closed(0) || fstat(0, &about) != 0 || !S_ISREG(about.st_mode)) return id;
  id.exists = true;
  id.device = static_cast<unsigned long long>(about.st_dev);
  id.inode = static_cast<unsigned long long>(about.st_ino);
  return id;
}

bool platform_is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool platform_may_write(const char* path) { return access(path, W_OK) == 0; }

unsigned platform_new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

namespace {

// The temporaries that exist now, for the signal handler: fixed buffers, as
// it may use nothing that allocates.
constexpr int PLATFORM_TEMP_SLOTS = 4;
constexpr std::size_t PLATFORM_TEMP_PATH = 4096;
char platform_temp_paths[PLATFORM_TEMP_SLOTS][PLATFORM_TEMP_PATH];
volatile sig_atomic_t platform_temp_used[PLATFORM_TEMP_SLOTS];
const int platform_cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Remove the temporaries, then die of the signal as without the handler
// (which SA_RESETHAND has already put back; the signal is delivered once this
// returns). unlink and raise are safe in a handler.
extern "C" void platform_on_signal(int signal_number) {
  for (int slot = 0; slot < PLATFORM_TEMP_SLOTS; slot++) {
    if (platform_temp_used[slot]) unlink(platform_temp_paths[slot]);
  }
  raise(signal_number);
}

void platform_install_cleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal_number : platform_cleanup_signals) {
    struct sigaction old_action;
    if (sigaction(signal_number, nullptr, &old_action) != 0) continue;
    // A signal the program was started to ignore (nohup) stays ignored.
    if (old_action.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = platform_on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal_number, &action, nullptr);
  }
}

// The signals blocked while the record of temporaries and the files agree
// not, so that no signal comes between creating a file and recording it.
struct PlatformSignalsHeld {
  sigset_t old_mask;
  PlatformSignalsHeld() {
    sigset_t mask;
    sigemptyset(&mask);
    for (int signal_number : platform_cleanup_signals) sigaddset(&mask, signal_number);
    sigprocmask(SIG_BLOCK, &mask, &old_mask);
  }
  ~PlatformSignalsHeld() { sigprocmask(SIG_SETMASK, &old_mask, nullptr); }
};

void platform_record_temp(const char* path) {
  if (std::strlen(path) >= PLATFORM_TEMP_PATH) return;
  for (int slot = 0; slot < PLATFORM_TEMP_SLOTS; slot++) {
    if (platform_temp_used[slot]) continue;
    std::strcpy(platform_temp_paths[slot], path);
    platform_temp_used[slot] = 1;
    return;
  }
}

void platform_forget_temp(const char* path) {
  for (int slot = 0; slot < PLATFORM_TEMP_SLOTS; slot++) {
    if (platform_temp_used[slot] && std::strcmp(platform_temp_paths[slot], path) == 0) {
      platform_temp_used[slot] = 0;
    }
  }
}

}  // namespace

std::FILE* platform_open_temp(const std::string& target, unsigned mode, bool need_mode, const char* stdio_mode,
                              std::string* temp) {
  platform_install_cleanup();
  *temp = platform_temp_pattern(target);
  PlatformSignalsHeld held;
  int fd = mkstemp(temp->data());
  if (fd < 0) return nullptr;
  platform_record_temp(temp->c_str());
  std::FILE* stream = nullptr;
  // Permission bits only: a setuid or setgid bit of the file replaced is
  // never given to the new one.
  if (fchmod(fd, static_cast<mode_t>(mode & 0777)) == 0 || !need_mode) stream = fdopen(fd, stdio_mode);
  if (stream == nullptr) {
    int saved = errno;
    close(fd);
    unlink(temp->c_str());
    platform_forget_temp(temp->c_str());
    errno = saved;
  }
  return stream;
}

bool platform_replace(const char* from, const char* to) {
  PlatformSignalsHeld held;
  if (std::rename(from, to) != 0) return false;
  platform_forget_temp(from);
  return true;
}

void platform_remove(const char* path) {
  PlatformSignalsHeld held;
  int saved = errno;
  unlink(path);
  platform_forget_temp(path);
  errno = saved;
}

bool platform_is_link(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool platform_make_folder(const char* path) { return mkdir(path, 0777) == 0; }

std::FILE* platform_scratch_stream() { return std::tmpfile(); }
