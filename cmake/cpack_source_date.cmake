# Read by CPack before it packs (CPACK_PROJECT_CONFIG_FILE): the archives'
# file times come from SOURCE_DATE_EPOCH, which CPack honours; when it is
# unset, the time of the last commit of the source tree.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  find_program(LORVEX_GIT git)
  set(commit_time "")
  if(LORVEX_GIT)
    execute_process(COMMAND ${LORVEX_GIT} -C ${CPACK_LORVEX_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  else()
    message(WARNING "No SOURCE_DATE_EPOCH and no git history in ${CPACK_LORVEX_SOURCE_DIR}: "
                    "the package's file times are the build's, so it is not reproducible")
  endif()
endif()
