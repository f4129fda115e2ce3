# Rules the program's own sources keep, checked on every test run:
# - the only outside program it starts is the desktop's URL handler, through Qt,
#   from the logo link alone: no QProcess, system(), popen() or exec*() in src/,
#   but for the display guard's start of this same program (/proc/self/exe);
# - no comparison depends on the locale's letter case (Turkish dotted and
#   dotless i): no case-insensitive or locale-aware comparisons, no case mapping;
# - each library includes only the libraries below it: none runs back up.
cmake_policy(VERSION 3.25)
file(GLOB_RECURSE sources "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h")
set(forbidden
    "QProcess" "std::system\\(" "(^|[^:A-Za-z_.>])system\\(" "popen\\(" "execv" "execl"
    "ShellExecute"
    "toUpper" "toLower" "toCaseFolded" "CaseInsensitive" "localeAwareCompare" "strcasecmp"
    "toupper" "tolower")
set(libraries sale print scan pictures screen app)
set(below_sale "")
set(below_print sale)
set(below_scan sale)
set(below_pictures "")
set(below_screen sale scan pictures)
set(below_app sale print scan pictures screen)
set(failures "")
foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines)
    string(REGEX REPLACE "^${SOURCE_DIR}/src/([a-z]+)/.*$" "\\1" library "${source}")
    set(allowed ${below_${library}})
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "QDesktopServices" AND NOT source MATCHES "/src/app/logolink\\.cpp$")
            string(APPEND failures "${source}:${number}: only the logo link opens addresses\n")
        endif()
        if(line MATCHES "^#include \"([a-z]+)/")
            set(used "${CMAKE_MATCH_1}")
            if(used IN_LIST libraries AND NOT used STREQUAL library AND NOT used IN_LIST allowed)
                string(APPEND failures "${source}:${number}: ${library} may not use ${used}: ${line}\n")
            endif()
        endif()
        if(line MATCHES "execv\\(\"/proc/self/exe\"" AND source MATCHES "/src/app/displayguard\\.cpp$")
            continue()
        endif()
        foreach(pattern IN LISTS forbidden)
            if(line MATCHES "${pattern}")
                string(APPEND failures "${source}:${number}: ${pattern}: ${line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
    message(FATAL_ERROR "no sources found under ${SOURCE_DIR}/src")
endif()
if(failures)
    message(FATAL_ERROR "forbidden in the program's sources:\n${failures}")
endif()
message(STATUS "${count} source files follow the rules")
