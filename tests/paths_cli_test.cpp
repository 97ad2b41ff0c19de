// Outputs that are not plain files, run as processes: devices, FIFOs and
// names of open descriptors are written as they are and never replaced, a
// directory is refused, a dangling link gets its target, long names and
// file size limits are handled, and a file replaced keeps its owner, mode
// and attributes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

const std::string SOURCE = "start:\tld a, 1\n\tret\n";
const std::string INCLUDE = "kEnter equ 5\nkClear equ 15\n";
const std::string OLD = "old contents\n";

#ifndef _WIN32
bool have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}
#endif

// Names of the folder's entries that look like temporaries.
// A source of `lines` lines, each with its own label.
std::string long_source(int lines) {
  std::string source;
  for (int i = 0; i < lines; i++) {
    source += 'l';
    source += std::to_string(i);
    source += ":\tld hl, ";
    source += std::to_string(i * 7 % 65536);
    source += '\n';
  }
  return source;
}

std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const std::string& name : file_names(dir)) {
    if (name.find(".tmp-") != std::string::npos) found.push_back(name);
  }
  return found;
}

class PathsCli : public testing::Test {
 protected:
  TempDir dir;
  // The variable A, as srcpack makes it of a.asm.
  std::string image;
  // What srcunpack prints of `image` into a file of another name than A (the
  // variable's name comes first), and what incpack makes of INCLUDE.
  std::string text;
  std::string library;

  void SetUp() override {
    write_file(dir / "a.asm", SOURCE);
    RunResult packed = run_command(run("srcpack", "-F a.asm"), dir);
    ASSERT_EQ(packed.status, 0) << packed.err;
    image = read_file(dir / "a.8xv");
    write_file(dir / "k.inc", INCLUDE);
    RunResult printed = run_command(run("srcunpack", "-o other.asm a.8xv"), dir);
    ASSERT_EQ(printed.status, 0) << printed.err;
    text = read_file(dir / "other.asm");
    fs::remove(dir / "other.asm");
    ASSERT_EQ(text.rfind(";#VARIABLE \"A\"\n", 0), 0u) << text;
    RunResult made = run_command(run("incpack", "-o - k.inc"), dir);
    ASSERT_EQ(made.status, 0) << made.err;
    library = made.out;
    ASSERT_EQ(library.rfind("**TI83F*", 0), 0u);
  }

  // (Appended piece by piece: GCC 12 warns of a false overlap in "'" + string.)
  static std::string run(const char* name, const std::string& args) {
    std::string command = "'";
    command += program(name);
    command += "' ";
    command += args;
    return command;
  }
};

#ifndef _WIN32
// A name of standard output adds to what the shell opened, in place: the
// file that standard output is appended to keeps its first line, and no
// question is asked (there is nothing to replace).
TEST_F(PathsCli, NamesOfStandardOutputAreWrittenInPlace) {
  struct Case {
    const char* program;
    const char* args;
    const std::string& written;
  };
  const Case cases[] = {
      {"srcunpack", "-o /dev/stdout a.8xv", text},       {"srcunpack", "-F -o /proc/self/fd/1 a.8xv", text},
      {"srcunpack", "-o /dev/fd/1 a.8xv", text},         {"srcpack", "-o /dev/stdout a.asm", image},
      {"srcpack", "-F -o /proc/self/fd/1 a.asm", image}, {"incpack", "-o /dev/stdout k.inc", library},
  };
  for (const Case& c : cases) {
    if (std::string(c.args).find("/proc/") != std::string::npos && !fs::exists("/proc/self/fd")) continue;
    write_file(dir / "log.txt", "line 1\n");
    RunResult r = run_command("(" + run(c.program, c.args) + " >>log.txt)", dir, "n\n");
    EXPECT_EQ(r.status, 0) << c.program << " " << c.args << "\n" << r.err;
    EXPECT_EQ(r.err, "") << c.program << " " << c.args;
    EXPECT_EQ(read_file(dir / "log.txt"), "line 1\n" + c.written) << c.program << " " << c.args;
    EXPECT_TRUE(temporaries(dir).empty()) << c.program << " " << c.args;
  }
  // A name of standard output when it is closed: as for -o -.
  RunResult closed = run_command("(" + run("srcunpack", "-o /dev/stdout a.8xv") + " >&-)", dir);
  EXPECT_EQ(closed.status, 4);
  EXPECT_EQ(closed.err, "cannot write /dev/stdout: Bad file descriptor (it is closed)\n");
  // Another descriptor the shell opened: the same.
  write_file(dir / "log.txt", "line 1\n");
  RunResult three = run_command("(" + run("srcunpack", "-o /dev/fd/3 a.8xv") + " 3>>log.txt)", dir);
  EXPECT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(read_file(dir / "log.txt"), "line 1\n" + text);
}

// A FIFO and a device are written without a question and never opened to
// be read: a FIFO that nobody writes to does not hang the program.
TEST_F(PathsCli, FifosAndDevicesAreWrittenWithoutAQuestion) {
  if (!have("mkfifo") || !have("timeout")) GTEST_SKIP() << "needs mkfifo and timeout";
  struct Case {
    const char* program;
    const char* args;
    const std::string& written;
  };
  const Case cases[] = {
      {"srcpack", "-o f a.asm", image},
      {"srcunpack", "-o f a.8xv", text},
      {"incpack", "-o f k.inc", library},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "f");
    fs::remove(dir / "got");
    ASSERT_EQ(run_command("mkfifo f", dir).status, 0);
    RunResult r = run_command(
        "(timeout 20 cat f >got & timeout 20 " + run(c.program, c.args) + "; s=$?; wait; exit $s)", dir);
    EXPECT_EQ(r.status, 0) << c.program << "\n" << r.err;
    EXPECT_EQ(r.err, "") << c.program;
    EXPECT_EQ(read_file(dir / "got"), c.written) << c.program;
    EXPECT_EQ(fs::status(dir / "f").type(), fs::file_type::fifo) << c.program;
  }
  for (const char* args : {"srcpack' -o /dev/null a.asm", "srcunpack' -o /dev/null a.8xv"}) {
    RunResult r = run_command("'" + program("") + args, dir, "n\n");
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.err, "") << args;
  }
}

// A socket is written once connected to; it stays a socket.
TEST_F(PathsCli, ASocketIsWrittenAsAStream) {
  if (!have("python3") || !have("timeout")) GTEST_SKIP() << "needs python3 and timeout";
  write_file(dir / "listen.py",
             "import socket, sys\n"
             "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
             "s.bind('sock')\n"
             "s.listen(1)\n"
             "open('ready', 'w').close()\n"
             "c, _ = s.accept()\n"
             "data = b''\n"
             "while True:\n"
             "    d = c.recv(65536)\n"
             "    if not d: break\n"
             "    data += d\n"
             "open('got', 'wb').write(data)\n");
  RunResult r = run_command(
      "(timeout 20 python3 listen.py & for i in $(seq 200); do [ -e ready ] && break; sleep 0.05; done; " +
          run("srcpack", "-o sock a.asm") + "; s=$?; wait; exit $s)",
      dir, "n\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir / "got"), image);
  EXPECT_EQ(fs::status(dir / "sock").type(), fs::file_type::socket);
}
#endif

// A directory as output is refused at once, before any question.
TEST_F(PathsCli, ADirectoryIsRefusedAtOnce) {
  fs::create_directory(dir / "adir");
  fs::create_directory(dir / "b.8xv");
  write_file(dir / "b.asm", SOURCE);
  const std::pair<const char*, std::string> cases[] = {
      {"srcpack", "-o adir a.asm"}, {"srcpack", "-F -o adir a.asm"}, {"srcunpack", "-o adir a.8xv"},
      {"incpack", "-o adir k.inc"}, {"srcpack", "a.asm b.asm"},      {"srcunpack", "-F -o adir/ a.8xv"},
  };
  for (const auto& [name, args] : cases) {
    RunResult r = run_command(run(name, args), dir, "y\n");
    std::string shown = args.find("b.asm") != std::string::npos   ? "b.8xv"
                        : args.find("adir/") != std::string::npos ? "adir/"
                                                                  : "adir";
    EXPECT_EQ(r.status, 1) << name << " " << args;
    EXPECT_EQ(r.err, shown + ": is a directory\n") << name << " " << args;
    EXPECT_TRUE(fs::is_empty(dir / "adir")) << name << " " << args;
    EXPECT_EQ(read_file(dir / "a.8xv"), image) << name << " " << args;
    EXPECT_TRUE(temporaries(dir).empty()) << name << " " << args;
  }
}

#ifndef _WIN32
// A link that leads nowhere yet: its target is made, complete, and the
// link stays a link; a target that cannot be made leaves nothing behind.
TEST_F(PathsCli, ADanglingLinkGetsItsTarget) {
  fs::create_symlink("made.8xv", dir / "link.8xv");
  RunResult r = run_command(run("srcpack", "-o link.8xv a.asm"), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_symlink(dir / "link.8xv"));
  EXPECT_EQ(read_file(dir / "made.8xv"), image);

  fs::create_symlink("nowhere/x.asm", dir / "far.asm");
  r = run_command(run("srcunpack", "-F -o far.asm a.8xv"), dir);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "cannot write far.asm: No such file or directory\n");
  EXPECT_TRUE(fs::is_symlink(dir / "far.asm"));
  EXPECT_TRUE(temporaries(dir).empty());
}

// A file grown past the size limit is a write error like any other: the
// old file stays, the temporary goes, and the program says why.
TEST_F(PathsCli, TheFileSizeLimitIsAWriteError) {
  write_file(dir / "big.asm", long_source(1500));
  ASSERT_EQ(run_command(run("srcpack", "-F big.asm"), dir).status, 0);
  struct Case {
    const char* program;
    const char* args;
    const char* output;
  };
  const Case cases[] = {
      {"srcunpack", "-F -o out.asm big.8xv", "out.asm"},
      {"srcpack", "-F -o out.8xv big.asm", "out.8xv"},
      {"srcunpack", "-o - big.8xv >out.asm", "standard output"},
  };
  for (const Case& c : cases) {
    for (bool existing : {true, false}) {
      fs::remove(dir / "out.asm");
      fs::remove(dir / "out.8xv");
      if (existing) write_file(dir / (std::string(c.output) == "out.8xv" ? "out.8xv" : "out.asm"), OLD);
      // 8 blocks (of 512 or 1024 bytes): less than either output.
      RunResult r = run_command("(ulimit -f 8; " + run(c.program, c.args) + ")", dir);
      EXPECT_EQ(r.status, 4) << c.args;
      EXPECT_EQ(r.err, "Error writing " + std::string(c.output) + ": File too large\n") << c.args;
      if (std::string(c.output) != "standard output") {
        if (existing) {
          EXPECT_EQ(read_file(dir / c.output), OLD) << c.args;
        } else {
          EXPECT_FALSE(fs::exists(dir / c.output)) << c.args;
        }
      }
      EXPECT_TRUE(temporaries(dir).empty()) << c.args;
    }
  }
}
#endif

// Every name that a file may have can be written: the temporary's name,
// 12 bytes longer, is cut to fit.
TEST_F(PathsCli, LongNamesCanBeWritten) {
  // "é" is two bytes: a cut must not fall inside it.
  std::string accents;
  for (int i = 0; i < 124; i++) accents += "\xC3\xA9";
  struct Name {
    std::string name;
    bool on_windows;  // short enough for a whole path there (260 UTF-16 units)
  };
  const Name names[] = {
      {std::string(240, 'a') + ".asm", false},
      {std::string(246, 'b') + ".8xv", false},
      {std::string(251, 'c') + ".asm", false},
      {accents + ".asm", true},
      {accents + "x.asm", true},
  };
  const std::pair<const char*, const char*> programs[] = {
      {"srcpack", "-F -o '%' a.asm"}, {"srcunpack", "-F -o '%' a.8xv"}, {"incpack", "-o '%' k.inc"}};
  for (const auto& [name, on_windows] : names) {
    if (windows && !on_windows) continue;
    for (const auto& [program, pattern] : programs) {
      fs::path path = dir / utf8_path(name);
      std::string args = pattern;
      args.replace(args.find('%'), 1, name);
      for (int round = 0; round < 2; round++) {  // new, then replaced
        RunResult r = run_command(run(program, args), dir);
        EXPECT_EQ(r.status, 0) << program << " " << name.size() << "\n" << r.err;
        EXPECT_EQ(r.err, "") << program << " " << name.size();
        EXPECT_TRUE(fs::exists(path)) << program << " " << name.size();
      }
      EXPECT_TRUE(temporaries(dir).empty()) << program << " " << name.size();
      fs::remove(path);
    }
  }
}

#ifndef _WIN32
// Replacing a file keeps who may read it: owner and group (as root), mode,
// extended attributes and the ACL.
TEST_F(PathsCli, AReplacedFileKeepsOwnerModeAndAttributes) {
  fs::path kept = dir / "kept.8xv";
  write_file(kept, OLD);
  ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
  bool as_root = geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(chown(kept.c_str(), 65534, 65534), 0);
  }
#ifdef __linux__
  bool attributes = setxattr(kept.c_str(), "user.origin", "class", 5, 0) == 0;
#else
  bool attributes = false;
#endif
  bool acl =
      have("setfacl") && have("getfacl") && run_command("setfacl -m u:65534:r,m::rw kept.8xv", dir).status == 0;
  std::string acl_before = acl ? run_command("getfacl -cn kept.8xv", dir).out : "";
  RunResult r = run_command(run("srcpack", "-F -o kept.8xv a.asm"), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(kept), image);
  struct stat info;
  ASSERT_EQ(stat(kept.c_str(), &info), 0);
  // With an ACL the group bits show its mask (rw).
  EXPECT_EQ(info.st_mode & 07777, acl ? 0660u : 0600u);
  if (as_root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
#ifdef __linux__
  if (attributes) {
    char value[16] = {};
    EXPECT_EQ(getxattr(kept.c_str(), "user.origin", value, sizeof value), 5);
    EXPECT_STREQ(value, "class");
  }
#endif
  if (acl) {
    std::string acl_after = run_command("getfacl -cn kept.8xv", dir).out;
    EXPECT_EQ(acl_after, acl_before);
    EXPECT_NE(acl_after.find("user:65534:r--"), std::string::npos) << acl_after;
  }
}
#endif

// A reader that stops early (its end of the pipe closed) ends the program
// as SIGPIPE does on POSIX systems: status 141 on Windows too, no message.
TEST_F(PathsCli, AReaderThatGoesAwayIsNoWriteError) {
  write_file(dir / "big.asm", long_source(3000));
  ASSERT_EQ(run_command(run("srcpack", "-F big.asm"), dir).status, 0);
  std::string err_path = (dir / "err.txt").string();
#ifdef _WIN32
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  CloseHandle(read_end);
  HANDLE err =
      CreateFileW((dir / "err.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = write_end;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  std::wstring line = L"\"" + utf8_to_wide(program("srcunpack")) + L"\" -o - big.8xv";
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.path.c_str(), &startup,
                             &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(write_end);
  CloseHandle(err);
  int status = static_cast<int>(code);
#else
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(ends[1], 1);
    FILE* err = std::fopen(err_path.c_str(), "w");
    if (err != nullptr) dup2(fileno(err), 2);
    if (chdir(dir.path.c_str()) == 0)
      execl(program("srcunpack").c_str(), "srcunpack", "-o", "-", "big.8xv", nullptr);
    _exit(127);
  }
  close(ends[1]);
  int raw = 0;
  waitpid(child, &raw, 0);
  int status = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
#endif
  EXPECT_EQ(status, 141);
  EXPECT_EQ(read_file(dir / "err.txt"), "");
}

// Windows takes some names for devices wherever they are: such a name is
// refused unless it is written as a device's (\\.\NUL). Elsewhere they are
// names like any other.
TEST_F(PathsCli, WindowsDeviceNames) {
  write_file(dir / "aux.asm", SOURCE);
  struct Case {
    const char* program;
    const char* args;
    const char* name;    // the name refused
    const char* device;  // the device it stands for
    int status;          // on Windows: 2 for an input, 1 for an output
  };
  const Case cases[] = {
      {"srcpack", "-F -o x.8xv aux.asm", "aux.asm", "AUX", 2},
      {"srcpack", "-F -o NUL a.asm", "NUL", "NUL", 1},
      {"srcunpack", "-F -o Con.Txt a.8xv", "Con.Txt", "CON", 1},
      {"srcunpack", "-F -o sub/com1.asm a.8xv", "sub/com1.asm", "COM1", 1},
      {"incpack", "-o lpt9.x.8xv k.inc", "lpt9.x.8xv", "LPT9", 1},
      {"incpack", "-o 'prn .8xv' k.inc", "prn .8xv", "PRN", 1},
  };
  fs::create_directory(dir / "sub");
  for (const Case& c : cases) {
    RunResult r = run_command(run(c.program, c.args), dir);
    if (!windows) {
      EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
      continue;
    }
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, std::string(c.name) + ": Windows takes this name for the device " + c.device +
                         "; rename the file, or write \\\\.\\" + c.device + " for the device\n")
        << c.args;
  }
  // Names that only look like one.
  for (const char* name : {"com10.asm", "auxiliary.asm", "nul1"}) {
    RunResult r = run_command(run("srcunpack", std::string("-F -o ") + name + " a.8xv"), dir);
    EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
    EXPECT_EQ(read_file(dir / name), text) << name;
  }
  if (windows) {
    RunResult r = run_command(run("srcunpack", "-F -o \\\\\\\\.\\\\NUL a.8xv"), dir);
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

}  // namespace
