# Installing and packaging. On Linux `cmake --install` puts bin/lorvex (the
# launcher), bin/lorvex-x11, bin/lorvex-wayland (when built) and
# the files of data/ under the prefix, and CPack makes a Debian package
# (lorvex_<version>_amd64.deb) with its dependencies computed from the binary
# by dpkg-shlibdeps. The Windows build installs lorvex.exe and the README, and
# CPack makes a .zip of them.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME lorvex)
set(CPACK_PACKAGE_VENDOR "Lorvex")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "magnify the desktop around the pointer and move it pixel by pixel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# There is no project address yet: the placeholder is a valid address form
# that reaches nobody. Set the real one with -DLORVEX_MAINTAINER="Name <address>".
set(LORVEX_MAINTAINER "Lorvex developers <lorvex@example.invalid>" CACHE STRING
  "The package's maintainer, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${LORVEX_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# Reproducible archives: file times from SOURCE_DATE_EPOCH or the last commit.
set(CPACK_LORVEX_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_source_date.cmake)

if(WIN32)
  install(TARGETS lorvex RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME lorvex-${PROJECT_VERSION}-windows-x64)
  # The zip opens to a folder of its own, named like the zip.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # The launcher and the backends it starts from its own folder.
  install(TARGETS lorvex lorvex_x11 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(TARGET lorvex_wayland)
    install(TARGETS lorvex_wayland RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # lorvex_<version>_<arch>.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Loaded when needed (dlopen), so not found by the step above.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxft2, libpng16-16t64 | libpng16-16")
  # The first line is CPACK_PACKAGE_DESCRIPTION_SUMMARY.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lorvex is a tiny always-on-top window that shows the desktop around the\n\
mouse pointer, magnified so that every screen pixel is a block of pixels.\n\
The keyboard moves the pointer one pixel (or sixteen) at a time and clicks\n\
with it, so an exact pixel can be hit.")
endif()
if(NOT WIN32)
  add_subdirectory(${PROJECT_SOURCE_DIR}/data ${PROJECT_BINARY_DIR}/data)
endif()
include(CPack)
