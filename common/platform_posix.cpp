// The POSIX half of platform.h.
#include "common/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#define PLATFORM_HAS_XATTR 1
#endif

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
  // A write past the file size limit then fails with EFBIG, which is
  // reported as any write error is, and the temporary is removed.
  signal(SIGXFSZ, SIG_IGN);
}

std::FILE* platform_fopen(const char* path, const char* mode) { return std::fopen(path, mode); }

const char* platform_file_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) slash = std::strrchr(path, '\\');
  return slash != nullptr ? slash + 1 : path;
}

std::string platform_device_name(const char*) { return ""; }

static PlatformFileInfo platform_info_of(const struct stat& about) {
  PlatformFileInfo info;
  info.exists = true;
  info.regular = S_ISREG(about.st_mode);
  info.directory = S_ISDIR(about.st_mode);
  info.mode = about.st_mode & 07777;
  info.owner = static_cast<long long>(about.st_uid);
  info.group = static_cast<long long>(about.st_gid);
  return info;
}

PlatformFileInfo platform_file_info(const char* path) {
  struct stat about;
  if (stat(path, &about) != 0) return PlatformFileInfo();
  return platform_info_of(about);
}

// The descriptor that the link `link` stands for when it is an entry of a
// process's descriptor folder (/proc/PID/fd/N, /dev/fd/N): N when the process
// is this one, -1 for another's; -2 when it is no such entry.
static int platform_descriptor_named(const std::string& link) {
  std::size_t slash = link.find_last_of('/');
  std::string number = slash == std::string::npos ? link : link.substr(slash + 1);
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
    return -2;
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
  char* resolved = realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) return -2;
  std::string real = resolved;
  std::free(resolved);
  int descriptor = std::atoi(number.c_str());
  if (real == "/dev/fd") return descriptor;
  if (real.rfind("/proc/", 0) != 0 || real.size() < 9 || real.compare(real.size() - 3, 3, "/fd") != 0) return -2;
  // /proc/PID/fd or /proc/PID/task/TID/fd
  std::string process = real.substr(6, real.find('/', 6) - 6);
  std::string rest = real.substr(6 + process.size(), real.size() - 3 - 6 - process.size());
  if (process.find_first_not_of("0123456789") != std::string::npos) return -2;
  if (!rest.empty() && (rest.rfind("/task/", 0) != 0 || rest.size() == 6 ||
                        rest.find_first_not_of("0123456789", 6) != std::string::npos)) {
    return -2;
  }
  return std::atol(process.c_str()) == static_cast<long>(getpid()) ? descriptor : -1;
}

PlatformTarget platform_output_target(const char* path) {
  PlatformTarget target;
  std::string current = path;
  // As many links as the system follows in one path.
  for (int hop = 0; hop < 40; hop++) {
    struct stat about;
    if (lstat(current.c_str(), &about) != 0) {
      if (errno == ENOENT) {
        target.kind = PLATFORM_TARGET_NEW;
        target.file = current;
      } else {
        target.error = errno;
      }
      return target;
    }
    if (!S_ISLNK(about.st_mode)) {
      target.file = current;
      if (S_ISREG(about.st_mode)) {
        target.kind = PLATFORM_TARGET_FILE;
        target.info = platform_info_of(about);
      } else {
        target.kind = S_ISDIR(about.st_mode) ? PLATFORM_TARGET_DIRECTORY : PLATFORM_TARGET_STREAM;
      }
      return target;
    }
    int descriptor = platform_descriptor_named(current);
    if (descriptor != -2) {
      target.kind = PLATFORM_TARGET_DESCRIPTOR;
      target.file = current;
      target.descriptor = descriptor;
      return target;
    }
    std::vector<char> text(static_cast<std::size_t>(about.st_size > 0 ? about.st_size : 255) + 2);
    ssize_t length = readlink(current.c_str(), text.data(), text.size());
    if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
      target.error = length < 0 ? errno : ENAMETOOLONG;
      return target;
    }
    std::string next(text.data(), static_cast<std::size_t>(length));
    std::size_t slash = current.find_last_of('/');
    // A relative link is read from the link's folder.
    current = next[0] == '/' || slash == std::string::npos ? next : current.substr(0, slash + 1) + next;
  }
  target.error = ELOOP;
  return target;
}

// A socket is written once connected to it.
static int platform_connect(const char* path) {
  struct sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::strcpy(address.sun_path, path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

std::FILE* platform_open_stream(const char* path, const PlatformTarget& target, const char* stdio_mode) {
  int fd = -1;
  if (target.kind == PLATFORM_TARGET_DESCRIPTOR && target.descriptor == STDOUT_FILENO) return stdout;
  if (target.kind == PLATFORM_TARGET_DESCRIPTOR && target.descriptor >= 0) {
    fd = fcntl(target.descriptor, F_DUPFD_CLOEXEC, 3);
  } else if (target.kind == PLATFORM_TARGET_DESCRIPTOR) {
    // Another process's descriptor opens its file anew: added to, never emptied.
    fd = open(path, O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  } else {
    struct stat about;
    if (stat(target.file.c_str(), &about) == 0 && S_ISSOCK(about.st_mode)) {
      fd = platform_connect(target.file.c_str());
    } else {
      // Without O_CREAT and O_TRUNC: what is there is written, nothing made.
      fd = open(target.file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
  }
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, stdio_mode);
  if (stream == nullptr) {
    int saved = errno;
    close(fd);
    errno = saved;
  }
  return stream;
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

static PlatformFileId stream_file_id(int descriptor) {
  PlatformFileId id;
  struct stat about;
  if (platform_stream_was_closed(descriptor) || fstat(descriptor, &about) != 0 || !S_ISREG(about.st_mode))
    return id;
  id.exists = true;
  id.device = static_cast<unsigned long long>(about.st_dev);
  id.inode = static_cast<unsigned long long>(about.st_ino);
  return id;
}

PlatformFileId platform_stdin_file_id() { return stream_file_id(0); }

PlatformFileId platform_stdout_file_id() { return stream_file_id(1); }

bool platform_is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool platform_names_terminal(const char* path) {
  PlatformTarget target = platform_output_target(path);
  if (target.kind == PLATFORM_TARGET_DESCRIPTOR)
    return target.descriptor >= 0 && !platform_stream_was_closed(target.descriptor) &&
           isatty(target.descriptor) != 0;
  struct stat about;
  if (target.kind != PLATFORM_TARGET_STREAM || stat(path, &about) != 0 || !S_ISCHR(about.st_mode)) return false;
  int descriptor = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  bool terminal = isatty(descriptor) != 0;
  close(descriptor);
  return terminal;
}

bool platform_may_write(const char* path) { return access(path, W_OK) == 0; }

namespace {

// The temporaries that exist now, for the signal handler: fixed buffers, as
// it may use nothing that allocates.
constexpr int PLATFORM_TEMP_SLOTS = 4;
constexpr std::size_t PLATFORM_TEMP_PATH = 4096;
char platform_temp_paths[PLATFORM_TEMP_SLOTS][PLATFORM_TEMP_PATH];
volatile sig_atomic_t platform_temp_used[PLATFORM_TEMP_SLOTS];

// The signals whose default action ends the process (SIGXFSZ is ignored,
// SIGKILL cannot be caught): those that another process or the terminal
// sends, which are held while a temporary is made, renamed or removed ...
const int platform_sent_signals[] = {
    SIGHUP,    SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};
// ... and those of a fault in the program itself, which cannot wait.
const int platform_fault_signals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

#ifdef NSIG
constexpr int PLATFORM_SIGNALS_END = NSIG;
#else
constexpr int PLATFORM_SIGNALS_END = 65;
#endif

sigset_t platform_sent_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : platform_sent_signals) sigaddset(&set, signal_number);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; signal_number++) sigaddset(&set, signal_number);
#endif
  return set;
}

// The handlers found in place (a sanitizer's), which are called after the
// temporaries are removed.
struct sigaction platform_previous[PLATFORM_SIGNALS_END];

// Remove the temporaries, then hand the signal on: to the handler found in
// place, or to the default action (which SA_RESETHAND has already put back;
// the signal is delivered once this returns). unlink and raise are safe in a
// handler.
extern "C" void platform_on_signal(int signal_number, siginfo_t* info, void* context) {
  for (int slot = 0; slot < PLATFORM_TEMP_SLOTS; slot++) {
    if (platform_temp_used[slot]) unlink(platform_temp_paths[slot]);
  }
  const struct sigaction& previous = platform_previous[signal_number];
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signal_number, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal_number);
  } else {
    raise(signal_number);
  }
}

// Called with the signals held, so that none comes between the two calls
// that put back a disposition found.
void platform_catch(int signal_number, const sigset_t& held) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = platform_on_signal;
  action.sa_mask = held;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  struct sigaction old_action;
  if (sigaction(signal_number, &action, &old_action) != 0) return;
  bool handled = (old_action.sa_flags & SA_SIGINFO) != 0 || old_action.sa_handler != SIG_DFL;
  if (!handled) return;
  // A signal the program was started to ignore (nohup) stays ignored.
  if ((old_action.sa_flags & SA_SIGINFO) == 0 && old_action.sa_handler == SIG_IGN) {
    sigaction(signal_number, &old_action, nullptr);
    return;
  }
  // A handler in place stays, called after this one, on its own stack if it had one.
  platform_previous[signal_number] = old_action;
  for (int other = 1; other < PLATFORM_SIGNALS_END; other++) {
    if (sigismember(&old_action.sa_mask, other) == 1) sigaddset(&action.sa_mask, other);
  }
  action.sa_flags = SA_SIGINFO | (old_action.sa_flags & (SA_ONSTACK | SA_NODEFER | SA_RESTART));
  sigaction(signal_number, &action, nullptr);
}

// Once, with the signals held.
void platform_install_cleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  sigset_t held = platform_sent_set();
  for (int signal_number = 1; signal_number < PLATFORM_SIGNALS_END; signal_number++) {
    if (sigismember(&held, signal_number) == 1) platform_catch(signal_number, held);
  }
  for (int signal_number : platform_fault_signals) platform_catch(signal_number, held);
}

// The signals blocked while the record of temporaries and the files agree
// not, so that no signal comes between creating a file and recording it.
struct PlatformSignalsHeld {
  sigset_t old_mask;
  PlatformSignalsHeld() {
    sigset_t mask = platform_sent_set();
    // A fault signal sent by another process waits too; one of a fault in
    // these few calls would end the process at once all the same.
    for (int signal_number : platform_fault_signals) sigaddset(&mask, signal_number);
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

#ifdef PLATFORM_HAS_XATTR
const char PLATFORM_ACL[] = "system.posix_acl_access";

// An attribute list or value of `path` (`name` null: the list), read again
// while it grows between asking its size and reading it.
bool platform_read_attribute(const char* path, const char* name, std::vector<char>* bytes) {
  for (int attempt = 0; attempt < 3; attempt++) {
    ssize_t size = name == nullptr ? listxattr(path, nullptr, 0) : getxattr(path, name, nullptr, 0);
    if (size < 0) return false;
    bytes->resize(static_cast<std::size_t>(size));
    if (size == 0) return true;
    size = name == nullptr ? listxattr(path, bytes->data(), bytes->size())
                           : getxattr(path, name, bytes->data(), bytes->size());
    if (size >= 0) {
      bytes->resize(static_cast<std::size_t>(size));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

// Give the new file `fd` the extended attributes of `from`, its ACL among
// them; false with errno set when one cannot be kept (its name in `trouble`)
// or they cannot be read.
bool platform_copy_attributes(const char* from, int fd, PlatformTempTrouble* trouble) {
  std::vector<char> names;
  if (!platform_read_attribute(from, nullptr, &names)) return errno == ENOTSUP;
  bool has_acl = false;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    bool acl = std::strcmp(name, PLATFORM_ACL) == 0;
    has_acl = has_acl || acl;
    std::vector<char> value;
    int code = 0;
    if (!platform_read_attribute(from, name, &value)) {
      code = errno;
    } else if (fsetxattr(fd, name, value.data(), value.size(), 0) != 0) {
      code = errno;
      // One that every new file gets (a security label) may be there already.
      std::vector<char> present(value.size() + 1);
      ssize_t size = fgetxattr(fd, name, present.data(), present.size());
      if (size == static_cast<ssize_t>(value.size()) &&
          std::memcmp(present.data(), value.data(), value.size()) == 0)
        code = 0;
    }
    if (code == 0) continue;
    if (code == ENODATA) continue;  // removed since it was listed
    trouble->attribute = name;
    errno = code;
    return false;
  }
  // A default ACL of the folder gave the new file entries that the old one lacks.
  if (!has_acl && fremovexattr(fd, PLATFORM_ACL) != 0 && errno != ENODATA && errno != ENOTSUP) {
    trouble->attribute = PLATFORM_ACL;
    return false;
  }
  return true;
}
#else
bool platform_copy_attributes(const char*, int, PlatformTempTrouble*) { return true; }
#endif

// Six characters that make a temporary's name one of its own.
void platform_fill_name(std::string* name) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned long long state = 0;
  if (state == 0) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<unsigned long long>(now.tv_nsec) ^ static_cast<unsigned long long>(now.tv_sec) << 20 ^
            static_cast<unsigned long long>(getpid()) << 40;
  }
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  unsigned long long bits = state >> 16;
  for (std::size_t i = name->size() - 6; i < name->size(); i++, bits /= 62) (*name)[i] = letters[bits % 62];
}

}  // namespace

std::FILE* platform_open_temp(const std::string& target, const PlatformFileInfo* old, const char* stdio_mode,
                              std::string* temp, PlatformTempTrouble* trouble) {
  *trouble = PlatformTempTrouble();
  int fd = -1;
  {
    PlatformSignalsHeld held;
    platform_install_cleanup();
    std::size_t name_max = PLATFORM_NAME_MAX;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
      *temp = platform_temp_pattern(target, name_max);
      platform_fill_name(temp);
      // A new file is made as any other would be; one in place of an old
      // file is the user's alone until it has the old file's rights.
      fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, old != nullptr ? 0600 : 0666);
      if (fd >= 0 || errno == EEXIST) continue;
      // A file system of shorter names: the name shorter, while it can be.
      std::size_t length = std::strlen(platform_file_name(temp->c_str()));
      if (errno != ENAMETOOLONG || length <= 20) return nullptr;
      name_max = length - 8;
    }
    if (fd < 0) return nullptr;
    platform_record_temp(temp->c_str());
  }
  bool made = true;
  if (old != nullptr) {
    // Owner first: a change of owner may clear permission bits and
    // capabilities. An owner the process may not give (EPERM) is not kept,
    // any other failure fails the call. Then the permission bits only: a
    // setuid or setgid bit of the file replaced is never given to the new one.
    if (fchown(fd, static_cast<uid_t>(old->owner), static_cast<gid_t>(old->group)) != 0 &&
        (errno != EPERM ||
         (fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(old->group)) != 0 && errno != EPERM))) {
      trouble->step = PLATFORM_TEMP_OWNER;
      made = false;
    } else if (fchmod(fd, static_cast<mode_t>(old->mode & 0777)) != 0) {
      trouble->step = PLATFORM_TEMP_MODE;
      made = false;
    } else if (!platform_copy_attributes(target.c_str(), fd, trouble)) {
      trouble->step = PLATFORM_TEMP_ATTRIBUTES;
      made = false;
    }
  }
  std::FILE* stream = made ? fdopen(fd, stdio_mode) : nullptr;
  if (stream == nullptr) {
    int saved = errno;
    close(fd);
    platform_remove(temp->c_str());
    errno = saved;
  }
  return stream;
}

bool platform_replace(const char* from, const char* to, bool must_be_new) {
  PlatformSignalsHeld held;
  bool moved = false;
  if (must_be_new) {
#ifdef RENAME_NOREPLACE
    moved = renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
    // A file system that cannot do so: a second name, then the first removed.
    if (!moved && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
#endif
      moved = link(from, to) == 0;
      if (moved) unlink(from);
      // No second names on this file system (Emscripten's says EMLINK): renamed as before.
      if (!moved && (errno == EPERM || errno == ENOTSUP || errno == EMLINK)) moved = std::rename(from, to) == 0;
#ifdef RENAME_NOREPLACE
    }
#endif
  } else {
    moved = std::rename(from, to) == 0;
  }
  if (moved) platform_forget_temp(from);
  return moved;
}

bool platform_remove(const char* path) {
  PlatformSignalsHeld held;
  bool removed = unlink(path) == 0 || errno == ENOENT;
  int saved = errno;
  platform_forget_temp(path);
  errno = saved;
  return removed;
}

bool platform_is_link(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool platform_make_folder(const char* path) { return mkdir(path, 0777) == 0; }

std::FILE* platform_scratch_stream() { return std::tmpfile(); }
void platform_end_if_reader_gone(std::FILE*, int) {}
