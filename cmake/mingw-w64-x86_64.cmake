# Cross-compiling the Windows build on Linux with MinGW-w64 (Debian's
# mingw-w64 package): 64-bit Windows executables, posix thread model.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LORVEX_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${LORVEX_MINGW_TRIPLET}-gcc-posix ${LORVEX_MINGW_TRIPLET}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${LORVEX_MINGW_TRIPLET}-g++-posix ${LORVEX_MINGW_TRIPLET}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${LORVEX_MINGW_TRIPLET}-windres)
if(NOT CMAKE_CXX_COMPILER OR NOT CMAKE_RC_COMPILER)
  message(FATAL_ERROR "MinGW-w64 not found: install it with `apt-get install mingw-w64`")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${LORVEX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -O2 rather than CMake's -O3 for Release: GCC 12 at -O3 reports a false
# -Wrestrict inside std::string's operator+ (GCC bug 105651), which -Werror
# turns into a failed build.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for Release builds")
