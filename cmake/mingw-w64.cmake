# Cross build of the Windows programs (64-bit) with the MinGW-w64 compilers:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# Tests then run under Wine when it is installed: ctest --test-dir build-win
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QRN_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix thread model first: GoogleTest needs std::mutex and threads.
find_program(CMAKE_CXX_COMPILER NAMES ${QRN_MINGW_TRIPLE}-g++-posix ${QRN_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${QRN_MINGW_TRIPLE}-gcc-posix ${QRN_MINGW_TRIPLE}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${QRN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QRN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs and tests run under Wine, with a prefix of their own (WINEPREFIX,
# created on first use) and without Wine's debug chatter.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QRN_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
  if(QRN_WINE)
    set(QRN_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Wine prefix for running the tests")
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${QRN_WINEPREFIX} WINEDEBUG=-all ${QRN_WINE})
  endif()
endif()
