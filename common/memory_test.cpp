#include "common/memory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Let sanitizer builds hand a failed allocation back to the program, so that
// the program's own out-of-memory path is what the tests see.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// How abort() ends a process: SIGABRT, or exit status 3 on Windows.
#ifdef _WIN32
const testing::ExitedWithCode aborted(3);
#else
const testing::KilledBySignal aborted(SIGABRT);
#endif

// Keeps an allocation observable so the compiler cannot leave it out.
char* volatile escaped = nullptr;

TEST(MemResize, ResizeKeepsContentsAndZeroReleases) {
  char* p = static_cast<char*>(mem_resize(nullptr, 4));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abc", 4);
  p = static_cast<char*>(mem_resize(p, 100000));
  EXPECT_STREQ(p, "abc");
  EXPECT_EQ(mem_resize(p, 0), nullptr);
  EXPECT_EQ(mem_resize(nullptr, 0), nullptr);
}

TEST(MemResizeDeathTest, ExhaustionReportsTheSizeAndAborts) {
  volatile std::size_t huge = SIZE_MAX / 2;
  const std::string message = "Out of memory \\(need " + std::to_string(huge) + " bytes\\)\n$";
  EXPECT_EXIT(mem_resize(nullptr, huge), aborted, message);
  // Standard containers and new expressions take the same path.
  EXPECT_EXIT(::operator delete(::operator new(huge)), aborted, message);
  EXPECT_EXIT(
      {
        std::vector<char> big(huge);
        escaped = big.data();
      },
      aborted, message);
}

}  // namespace
