# Cross build of the whole program for 64-bit Windows against the Qt that
# scripts/setup-windows-qt.sh builds. Pass its prefix as TARVIK_WINDOWS_QT:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-qt.cmake -DTARVIK_WINDOWS_QT=<prefix> ...
# That Qt is built with the posix-thread compilers, so ours are the same, and
# mingw's runtime DLLs come from the Qt prefix's bin/ like Qt's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVIK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVIK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVIK_MINGW_PREFIX}-windres)

# try_compile projects see the same variables.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVIK_WINDOWS_QT)
if(NOT TARVIK_WINDOWS_QT)
    message(FATAL_ERROR "TARVIK_WINDOWS_QT must name the prefix printed by scripts/setup-windows-qt.sh")
endif()

set(CMAKE_FIND_ROOT_PATH ${TARVIK_WINDOWS_QT} /usr/${TARVIK_MINGW_PREFIX})
set(CMAKE_PREFIX_PATH ${TARVIK_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest starts the programs through scripts/wine-run.sh, which finds the DLLs.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
