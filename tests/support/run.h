// End-to-end tests: the programs run as processes, their output and status.
#pragma once
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;  // standard output
  std::string err;  // standard error
};

/// Path of a built program, e.g. program("srcpack").
inline std::string program(const char* name) { return std::string(QRN_BIN_DIR) + "/" + name; }

// Read what a run wrote to its standard output and error, and remove the files
// of its three standard streams.
inline void take_output(RunResult* result, const std::filesystem::path& in, const std::filesystem::path& out,
                        const std::filesystem::path& err) {
  result->out = read_file(out);
  result->err = read_file(err);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
}

#ifdef _WIN32

/// The words of a command in the shell's quoting ('...', "...", \x). Other
/// shell syntax (redirections, pipes, subshells) fails the test: such tests
/// need a POSIX shell and are skipped on Windows. Wildcards are passed on:
/// the programs expand them on Windows.
inline bool shell_words(const std::string& command, std::vector<std::string>* words) {
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < command.size(); i++) {
    char c = command[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words->push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      std::size_t end = command.find('\'', i + 1);
      if (end == std::string::npos) return false;
      word += command.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '"') {
      for (i++; i < command.size() && command[i] != '"'; i++) {
        if (command[i] == '\\' && i + 1 < command.size() &&
            std::string("\"\\$`").find(command[i + 1]) != std::string::npos) {
          i++;
        }
        word += command[i];
      }
      if (i >= command.size()) return false;
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
    } else if (std::string("|&;<>()$`").find(c) != std::string::npos || (word.empty() && (c == '#' || c == '~'))) {
      return false;
    } else {
      word += c;
    }
  }
  if (in_word) words->push_back(word);
  return !words->empty();
}

/// One argument of a Windows command line, quoted as the C library and
/// CommandLineToArgvW read it back.
inline std::wstring windows_quote(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      backslashes++;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

inline std::wstring utf8_to_wide(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

/// Run `command` (a program and its arguments, quoted as for the shell) in
/// `dir`, with `input` on standard input. The one shell form understood
/// besides is "(exec 0<&- 2>&-; command)": the child starts without those
/// standard handles.
inline RunResult run_command(const std::string& command, const std::filesystem::path& dir,
                             const std::string& input = "") {
  RunResult result;
  std::vector<std::string> words;
  bool closed[3] = {false, false, false};
  std::string simple = command;
  if (simple.rfind("(exec ", 0) == 0 && simple.back() == ')' && simple.find("; ") != std::string::npos) {
    std::size_t end = simple.find("; ");
    for (std::size_t at = simple.find("&-"); at < end; at = simple.find("&-", at + 1)) {
      if (at >= 2 && simple[at - 2] >= '0' && simple[at - 2] <= '2') closed[simple[at - 2] - '0'] = true;
    }
    simple = simple.substr(end + 2, simple.size() - end - 3);
  }
  if (!shell_words(simple, &words)) {
    ADD_FAILURE() << "needs a POSIX shell: " << command;
    return result;
  }
  std::wstring line;
  for (const std::string& word : words) line += (line.empty() ? L"" : L" ") + windows_quote(utf8_to_wide(word));
  std::filesystem::path in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
  write_file(in, input);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE handles[3] = {
      CreateFileW(in.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr),
      CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr),
      CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr)};
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = closed[0] ? nullptr : handles[0];
  startup.hStdOutput = closed[1] ? nullptr : handles[1];
  startup.hStdError = closed[2] ? nullptr : handles[2];
  PROCESS_INFORMATION process = {};
  // Wine under load now and then fails to start a process (ERROR_INTERNAL_ERROR):
  // the start is tried again a few times before the test fails.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; attempt++) {
    if (attempt > 0) Sleep(200);
    started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &startup, &process);
  }
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "cannot start " << words[0] << " (error " << GetLastError() << ")";
  }
  for (HANDLE handle : handles) CloseHandle(handle);
  take_output(&result, in, out, err);
  return result;
}

#else

/// Run `command` through the shell in `dir`, with `input` on standard input.
inline RunResult run_command(const std::string& command, const std::filesystem::path& dir,
                             const std::string& input = "") {
  std::filesystem::path in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
  write_file(in, input);
  std::string full = "cd '" + dir.string() + "' && " + command + " <'" + in.string() + "' >'" + out.string() +
                     "' 2>'" + err.string() + "'";
  int raw = std::system(full.c_str());
  RunResult result;
  if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw)) result.status = 128 + WTERMSIG(raw);
  take_output(&result, in, out, err);
  return result;
}

#endif

/// The image srcpack makes of `source` packed as STEM.asm in `dir` (the
/// variable is named after STEM); the source and its image are removed again.
inline std::string packed_image(const std::filesystem::path& dir, const std::string& stem,
                                const std::string& source) {
  write_file(dir / (stem + ".asm"), source);
  RunResult r = run_command("'" + program("srcpack") + "' -F " + stem + ".asm", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string image = read_file(dir / (stem + ".8xv"));
  std::filesystem::remove(dir / (stem + ".asm"));
  std::filesystem::remove(dir / (stem + ".8xv"));
  return image;
}
