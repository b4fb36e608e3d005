# Included by toolchain-mingw-x86_64.cmake and toolchain-mingw-i686.cmake,
# which set VOLTRANE_MINGW_TRIPLET first: cross-building for Windows with
# Debian's MinGW-w64 compilers, the posix-threads flavour (std::thread and
# std::mutex need it).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VOLTRANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VOLTRANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VOLTRANE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VOLTRANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file that runs on a bare Windows: the C++ runtime, libgcc and
# winpthread linked in, only system DLLs imported.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
