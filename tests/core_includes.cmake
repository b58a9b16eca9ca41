# Fails when a core source includes anything but the standard library or the
# core's own headers: the core must compile without any operating-system header.
cmake_policy(SET CMP0057 NEW)  # IN_LIST, which script mode does not enable by itself
set(allowed_std
  algorithm array bit cctype cerrno cmath condition_variable cstddef cstdint cstdio cstdlib
  cstring deque exception ctime filesystem fstream functional initializer_list iterator limits memory new optional sstream
  mutex set stdexcept string
  string_view system_error thread utility vector)
# The core's own headers, found where they live: window/, tick/, settings/ and
# platform/ at its top level (posix/, x11/, wayland/ and win32/ are the
# OS-facing parts), named as the sources include them.
file(GLOB_RECURSE core_headers RELATIVE ${SRC} ${SRC}/window/*.h ${SRC}/tick/*.h ${SRC}/settings/*.h)
file(GLOB platform_headers RELATIVE ${SRC} ${SRC}/platform/*.h)
list(APPEND core_headers ${platform_headers})
file(GLOB_RECURSE sources ${SRC}/window/* ${SRC}/tick/* ${SRC}/settings/*)
file(GLOB platform_sources ${SRC}/platform/*.h ${SRC}/platform/*.cpp)
list(APPEND sources ${platform_sources})
set(bad "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" name "${line}")
    if(NOT name IN_LIST allowed_std AND NOT name IN_LIST core_headers)
      list(APPEND bad "${source}: ${name}")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "core sources include headers outside the core and the standard library:\n  ${text}")
endif()
message(STATUS "core includes: standard library and core headers only (${CMAKE_CURRENT_LIST_FILE})")
