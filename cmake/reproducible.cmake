# Two builds of one commit give the same bytes, wherever and whenever they
# run: no build folder in the objects (the compilers' file prefix map), no
# link time in lorvex.exe's header, and the packages' file times taken from
# SOURCE_DATE_EPOCH (cmake/cpack_source_date.cmake sets it for CPack from the
# last commit when it is unset). Nothing in the sources uses __DATE__ or
# __TIME__.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()
if(MINGW)
  # Without it, ld writes the link time into the PE header.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
