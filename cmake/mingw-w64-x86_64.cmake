# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix thread model: the win32 model
# has no std::thread or std::mutex).
#
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DKV_WINDOWS_DEPS_PREFIX="$(bash tools/build-windows-deps.sh)"
#
# KV_WINDOWS_DEPS_PREFIX holds the static libraries that Debian lacks for MinGW (libpng,
# libjpeg, GoogleTest); the build of those libraries itself uses this file without it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KV_MINGW_TRIPLE}-windres)

# try_compile projects read the toolchain file again and only see the variables listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KV_WINDOWS_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${KV_MINGW_TRIPLE})
if(KV_WINDOWS_DEPS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${KV_WINDOWS_DEPS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# JUCE's package configuration and its native juceaide live in the build machine's tree; it is
# named exactly, so no other package of the build machine is found for the target by mistake.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(NOT JUCE_DIR)
    file(GLOB KV_JUCE_CONFIG_DIRS /usr/lib/*/cmake/JUCE-*)
    list(GET KV_JUCE_CONFIG_DIRS 0 JUCE_DIR)
endif()

# Every program and module links the C and C++ runtimes and winpthreads in, so the plug-in and
# the test programs need no MinGW DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# A released plug-in carries no symbol table (about a third of the DLL).
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")

# ctest and gtest_discover_tests run the .exe files under wine, in a prefix of the build tree.
if(CMAKE_BINARY_DIR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh;${CMAKE_BINARY_DIR}/wine")
endif()
