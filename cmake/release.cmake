# The release this tree makes. The version is the project's (project() in
# CMakeLists.txt); its date is the one CHANGELOG.md gives that version, so the
# two are written once and every file that shows them is made from these:
#   LORVEX_RELEASE_DATE         2026-12-13 (AppStream)
#   LORVEX_RELEASE_DATE_RFC2822 Sun, 13 Dec 2026 00:00:00 +0000 (Debian changelog)
#   LORVEX_RELEASE_MONTH        December 2026 (manual page)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_heading
  REGEX "^## \\[${PROJECT_VERSION}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
if(NOT release_heading)
  message(FATAL_ERROR
    "CHANGELOG.md has no heading \"## [${PROJECT_VERSION}] - YYYY-MM-DD\" for the project's version")
endif()
list(GET release_heading 0 release_heading)
string(REGEX REPLACE ".* - " "" LORVEX_RELEASE_DATE "${release_heading}")
string(SUBSTRING ${LORVEX_RELEASE_DATE} 0 4 year)
string(SUBSTRING ${LORVEX_RELEASE_DATE} 5 2 month)
string(SUBSTRING ${LORVEX_RELEASE_DATE} 8 2 day)
math(EXPR month "${month}")
math(EXPR day "${day}")

# The weekday by Zeller's congruence (0 = Saturday), January and February
# counted as months 13 and 14 of the year before.
set(z_month ${month})
set(z_year ${year})
if(month LESS 3)
  math(EXPR z_month "${month} + 12")
  math(EXPR z_year "${year} - 1")
endif()
math(EXPR weekday
  "(${day} + (13 * (${z_month} + 1)) / 5 + ${z_year} % 100 + (${z_year} % 100) / 4 + (${z_year} / 100) / 4 + 5 * (${z_year} / 100)) % 7")
set(weekdays Sat Sun Mon Tue Wed Thu Fri)
list(GET weekdays ${weekday} weekday_name)
set(months January February March April May June July August September October November December)
math(EXPR month_index "${month} - 1")
list(GET months ${month_index} month_name)
string(SUBSTRING ${month_name} 0 3 month_short)
if(day LESS 10)
  set(day "0${day}")
endif()
set(LORVEX_RELEASE_DATE_RFC2822 "${weekday_name}, ${day} ${month_short} ${year} 00:00:00 +0000")
set(LORVEX_RELEASE_MONTH "${month_name} ${year}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
