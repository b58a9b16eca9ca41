# wayland-scanner's client header and glue code for a Wayland protocol, the
# one recipe the backend and the tests use:
#   lorvex_wayland_protocol(<protocol xml> <output folder>)
# makes <folder>/<name>-client-protocol.h and <folder>/<name>-protocol.c
# (the file names wayland-scanner's own documentation uses).
if(NOT LORVEX_WAYLAND_SCANNER)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_get_variable(LORVEX_WAYLAND_SCANNER wayland-scanner wayland_scanner)
  endif()
  if(NOT LORVEX_WAYLAND_SCANNER)
    find_program(LORVEX_WAYLAND_SCANNER wayland-scanner)
  endif()
endif()

function(lorvex_wayland_protocol xml folder)
  get_filename_component(name ${xml} NAME_WE)
  add_custom_command(
    OUTPUT ${folder}/${name}-client-protocol.h ${folder}/${name}-protocol.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${LORVEX_WAYLAND_SCANNER} client-header ${xml} ${folder}/${name}-client-protocol.h
    COMMAND ${LORVEX_WAYLAND_SCANNER} private-code ${xml} ${folder}/${name}-protocol.c
    DEPENDS ${xml} VERBATIM)
endfunction()
