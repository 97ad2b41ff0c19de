// Whole-process comparison: srcpack, srcunpack, an independent Z80 assembler
// (when installed) and cat on one generated source, run alternately, with
// the median wall time of each, the ratios between them and peak memory.
//
//   compare [--lines N] [--runs N] [--bin DIR] [--assembler PROGRAM] [--keep DIR]
//
// --bin: where srcpack and srcunpack are (default: the build's bin/).
// --assembler: the assembler to compare with (default: pasmo on the PATH);
// it is run as `PROGRAM gen.asm gen.bin`. --keep: write the files into DIR
// and leave them there. The source is made of blocks of a comment, a label,
// a dozen instructions of different forms, data and an equate, which both
// srcpack and the assembler accept.
//
// Batch use: srcpack packs one file of BATCH_BLOCKS blocks, and then 100 such
// files into one output with -o. The difference of the two, over the 99 more
// files, gives the cost of a line in a batch, which for linear cost equals the
// cost of a line in the one large source packed to standard output (both past
// start-up). Batch and large-source runs write to standard output (/dev/null),
// so that writing an output file is not counted as work of the inputs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int BATCH_FILES = 100;
// Blocks of each batch file: small enough that 100 variables fit one file.
constexpr int BATCH_BLOCKS = 3;

/// Write the generated source of at least `lines` lines (whole blocks); the
/// number of lines written, or -1 on a write error.
int write_source(const std::string& path, int lines) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return -1;
  std::fprintf(out, "; generated for the whole-process comparison\nbuffer\tequ\t0C000h\n\n");
  int written = 3;
  for (int i = 1; written < lines; i++) {
    std::fprintf(out,
                 "; block %d: copy a table, then count down\n"
                 "loop%d:\n"
                 "\tld\thl,table%d\n"
                 "\tld\tde,buffer+%d\n"
                 "\tld\tbc,size%d\n"
                 "\tldir\n"
                 "\tld\ta,(ix+%d)\n"
                 "\tadd\ta,%d\n"
                 "\tcp\t20h\n"
                 "\tjr\tnz,loop%d\n"
                 "\tpush\thl\n"
                 "\tpop\tde\n"
                 "\tinc\t(hl)\n"
                 "\tres\t2,(iy+5)\n"
                 "\tcall\tloop%d\n"
                 "\tdjnz\tloop%d\n"
                 "\tret\n"
                 "table%d:\n"
                 "\tdb\t1,2,3,%d,\"text\",0\n"
                 "\tdw\tloop%d,table%d+2\n"
                 "size%d\tequ\t16\n",
                 i, i, i, i % 256, i, i % 100, i % 200, i, i, i, i, i % 256, i, i, i);
    written += 21;
  }
  return std::fclose(out) == 0 ? written : -1;
}

/// One command to time, with what its runs measured.
struct Command {
  std::string label;
  std::vector<std::string> argv;
  std::vector<double> wall_ms;
  std::vector<double> cpu_ms;
  long peak_kib = 0;
  bool failed = false;
};

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// Run the command once in the current directory, standard input and output
/// on /dev/null; false when it could not start or did not exit with 0.
bool run_once(Command* command, bool record) {
  std::vector<char*> argv;
  for (std::string& word : command->argv) argv.push_back(word.data());
  argv.push_back(nullptr);
  // fork, not posix_spawn: a child made with vfork counts this program's
  // pages into its peak memory, a forked one only the few it has touched.
  double start = now_ms();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int null_in = open("/dev/null", O_RDONLY);
    int null_out = open("/dev/null", O_WRONLY);
    if (null_in < 0 || null_out < 0 || dup2(null_in, 0) < 0 || dup2(null_out, 1) < 0) _exit(127);
    close(null_in);
    close(null_out);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  double wall = now_ms() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  if (record) {
    command->wall_ms.push_back(wall);
    double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    command->cpu_ms.push_back(cpu);
    command->peak_kib = std::max(command->peak_kib, usage.ru_maxrss);
  }
  return true;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool on_path(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  std::size_t from = 0;
  for (;;) {
    std::size_t colon = dirs.find(':', from);
    std::string dir = dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) return false;
    from = colon + 1;
  }
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return path;
  return std::string(here) + "/" + path;
}

int usage() {
  std::fprintf(stderr, "usage: compare [--lines N] [--runs N] [--bin DIR] [--assembler PROGRAM] [--keep DIR]\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int lines = 2500;
  int runs = 15;
  std::string bin = QRN_BIN_DIR;
  std::string assembler = "pasmo";
  std::string keep;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (arg == "--lines") lines = std::atoi(value);
    else if (arg == "--runs") runs = std::atoi(value);
    else if (arg == "--bin") bin = absolute(value);
    else if (arg == "--assembler") assembler = value;
    else if (arg == "--keep") keep = value;
    else return usage();
  }
  if (lines < 1 || runs < 1) return usage();

  std::string dir = keep;
  if (dir.empty()) {
    char pattern[] = "/tmp/qrn-compare-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    dir = pattern;
  } else {
    mkdir(dir.c_str(), 0777);
    dir = absolute(dir);
  }
  lines = write_source(dir + "/gen.asm", lines);
  if (lines < 0) {
    std::fprintf(stderr, "cannot write %s/gen.asm\n", dir.c_str());
    return 1;
  }
  struct stat info;
  stat((dir + "/gen.asm").c_str(), &info);
  if (assembler.find('/') != std::string::npos) assembler = absolute(assembler);
  if (chdir(dir.c_str()) != 0) {
    std::perror(dir.c_str());
    return 1;
  }

  std::vector<Command> commands;
  auto add = [&commands](const std::string& label, std::vector<std::string> words) {
    Command command;
    command.label = label;
    command.argv = std::move(words);
    commands.push_back(std::move(command));
  };
  add("srcpack", {bin + "/srcpack", "-F", "-o", "gen.8xv", "gen.asm"});
  std::string stdout_label = "srcpack -o -";
  add(stdout_label, {bin + "/srcpack", "-o", "-", "gen.asm"});
  add("srcunpack", {bin + "/srcunpack", "-F", "-o", "back.asm", "gen.8xv"});
  bool have_assembler = on_path(assembler);
  if (have_assembler) add(assembler, {assembler, "gen.asm", "gen.bin"});
  add("cat", {"cat", "gen.asm"});
  add("srcpack --version", {bin + "/srcpack", "--version"});
  add("srcunpack --version", {bin + "/srcunpack", "--version"});
  add("/bin/true", {"/bin/true"});
  std::vector<std::string> batch = {bin + "/srcpack", "-o", "-"};
  for (int i = 0; i < BATCH_FILES; i++) {
    std::string name = "part" + std::to_string(i) + ".asm";
    if (write_source(dir + "/" + name, BATCH_BLOCKS * 21 + 3) < 0) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
    batch.push_back(name);
  }
  std::string one_label = "srcpack 1 small file";
  std::string batch_label = "srcpack 100 small files";
  add(one_label, {bin + "/srcpack", "-o", "-", "part0.asm"});
  add(batch_label, batch);

  // One untimed round first: it writes gen.8xv for srcunpack, checks that
  // every command works on the source, and warms the caches.
  for (Command& command : commands) {
    if (!run_once(&command, false)) {
      std::fprintf(stderr, "%s failed on %s/gen.asm; left out\n", command.label.c_str(), dir.c_str());
      command.failed = true;
    }
  }
  if (commands[0].failed) return 1;
  // Alternate: each round runs every command once, so that the load of other
  // work on the machine falls on all of them alike.
  for (int round = 0; round < runs; round++) {
    for (Command& command : commands) {
      if (!command.failed && !run_once(&command, true)) command.failed = true;
    }
  }

  auto find = [&](const std::string& label) -> const Command* {
    for (const Command& command : commands) {
      if (command.label == label && !command.failed) return &command;
    }
    return nullptr;
  };
  const Command* reference = have_assembler ? find(assembler) : nullptr;
  const Command* cat = find("cat");
  std::printf("Input: %d lines, %lld bytes; %d alternating runs of each command (medians)\n", lines,
              static_cast<long long>(info.st_size), runs);
  std::printf("%-24s %9s %9s %10s %9s %9s\n", "command", "wall ms", "cpu ms", "peak MiB", reference ? "/ asm" : "",
              "/ cat");
  for (const Command& command : commands) {
    if (command.failed) {
      std::printf("%-24s failed\n", command.label.c_str());
      continue;
    }
    double wall = median(command.wall_ms);
    std::printf("%-24s %9.2f %9.2f %10.2f", command.label.c_str(), wall, median(command.cpu_ms),
                static_cast<double>(command.peak_kib) / 1024.0);
    if (reference) std::printf(" %9.2f", wall / median(reference->wall_ms));
    else std::printf(" %9s", "");
    if (cat) std::printf(" %9.2f", wall / median(cat->wall_ms));
    std::printf("\n");
  }
  if (!have_assembler) std::printf("(%s is not installed: no assembler to compare with)\n", assembler.c_str());
  const Command* start_up = find("srcpack --version");
  const Command* one = find(one_label);
  const Command* all = find(batch_label);
  const Command* whole = find("srcpack");
  const Command* whole_stdout = find(stdout_label);
  if (start_up && one && all && whole && whole_stdout) {
    double base = median(start_up->wall_ms);
    int small_lines = BATCH_BLOCKS * 21 + 3;
    double large_line = (median(whole_stdout->wall_ms) - base) * 1e3 / lines;
    // The 99 files past the first: start-up and the first file cancel out.
    double batch_line = (median(all->wall_ms) - median(one->wall_ms)) * 1e3 / (small_lines * (BATCH_FILES - 1));
    std::printf(
        "Past start-up (srcpack --version): %.2f us a line for the %d lines above with the output file"
        " written, %.2f us a line to standard output\n",
        (median(whole->wall_ms) - base) * 1e3 / lines, lines, large_line);
    std::printf(
        "Batch: each of the %d files after the first costs %.2f us a line of its %d (linear: about the"
        " %.2f us a line of the large source)\n",
        BATCH_FILES - 1, batch_line, small_lines, large_line);
  }

  if (keep.empty()) {
    for (const char* name : {"gen.asm", "gen.8xv", "back.asm", "gen.bin"}) {
      std::remove(name);
    }
    for (int i = 0; i < BATCH_FILES; i++) std::remove(("part" + std::to_string(i) + ".asm").c_str());
    if (chdir("/") == 0) rmdir(dir.c_str());
  }
  return 0;
}
