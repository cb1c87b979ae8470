# Checks that run as scripts, registered with the main build's CTest:
# - windows_wine: the Qt-free core cross-built with mingw-w64 and its Windows
#   checks run under wine (scripts/test-windows.sh);
# - fuzz_exportfile: a short libFuzzer run of the export-file reader
#   (scripts/fuzz.sh);
# - platform_names: a misnamed source in platform/ fails configuration.
# The two scripts exit 77 when the machine lacks wine or clang's fuzzer runtime, and
# CTest then lists them as skipped, never as passed.
add_test(NAME platform_names
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/platform-names
        -P ${PROJECT_SOURCE_DIR}/cmake/CheckPlatformNames.cmake)

set(TARVIK_FUZZ_SECONDS 60 CACHE STRING "Length of the fuzzing run under CTest in seconds; 0 leaves it out")

find_program(TARVIK_BASH bash)
if(NOT TARVIK_BASH)
    message(WARNING "bash not found: the wine and fuzzing checks are not registered")
    return()
endif()

add_test(NAME windows_wine
    COMMAND ${TARVIK_BASH} ${PROJECT_SOURCE_DIR}/scripts/test-windows.sh ${CMAKE_BINARY_DIR}/windows-cross)
set_tests_properties(windows_wine PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)

if(TARVIK_FUZZ_SECONDS GREATER 0)
    math(EXPR TARVIK_FUZZ_TIMEOUT "${TARVIK_FUZZ_SECONDS} + 600")
    add_test(NAME fuzz_exportfile
        COMMAND ${TARVIK_BASH} ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh ${TARVIK_FUZZ_SECONDS} ${CMAKE_BINARY_DIR}/fuzz)
    set_tests_properties(fuzz_exportfile PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${TARVIK_FUZZ_TIMEOUT})
endif()
