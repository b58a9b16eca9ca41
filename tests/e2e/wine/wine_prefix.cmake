# The Wine prefix the Wine end-to-end suite runs in, made once per test run
# (wineboot -i is slow) and removed at its end. CTest runs this as the
# suite's fixture:
#   cmake -DACTION=create|remove -DPREFIX=<directory> -P wine_prefix.cmake
cmake_minimum_required(VERSION 3.20)

find_program(WINEBOOT wineboot)
find_program(WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine /usr/lib/wine64 /opt/wine-stable/bin)
set(wine_environment WINEPREFIX=${PREFIX} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")

if(ACTION STREQUAL "create")
  if(NOT WINEBOOT OR NOT WINESERVER)
    message(FATAL_ERROR "Wine is missing: install it with `apt-get install wine wine64` "
                        "(scripts/install-deps test does)")
  endif()
  file(REMOVE_RECURSE "${PREFIX}")
  # No display: the prefix is made without windows, before any test's Xvfb.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${wine_environment}
                          ${WINEBOOT} -i RESULT_VARIABLE result)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_environment} ${WINESERVER} -w)
  if(NOT result EQUAL 0 OR NOT EXISTS "${PREFIX}/system.reg")
    message(FATAL_ERROR "wineboot -i did not make a Wine prefix in ${PREFIX} (status ${result})")
  endif()
  message(STATUS "Wine prefix ready: ${PREFIX}")
elseif(ACTION STREQUAL "remove")
  if(WINESERVER AND EXISTS "${PREFIX}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_environment} ${WINESERVER} -k
                    ERROR_QUIET)
  endif()
  file(REMOVE_RECURSE "${PREFIX}")
else()
  message(FATAL_ERROR "wine_prefix.cmake: ACTION must be create or remove")
endif()
