# Cross-building for 64-bit Windows with MinGW-w64 on Linux; Wine runs the binaries that come out
# (CTest uses it for the tests).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TREVANI_MINGW_HOST x86_64-w64-mingw32)
# The posix thread model: the default win32 one lacks std::mutex and std::thread.
set(CMAKE_C_COMPILER ${TREVANI_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TREVANI_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${TREVANI_MINGW_HOST}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TREVANI_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# Both: the Windows headers and libraries come from the MinGW-w64 root, but also from wherever
# wxMSW was installed (the find module looks for its headers and each library wx-config names).
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# One self-contained .exe: the C and C++ run-times and winpthread linked in, no extra DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine's 64-bit loader runs the Windows binaries here.
find_program(TREVANI_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT TREVANI_WINE64)
  find_program(TREVANI_WINE64 NAMES wine NO_CMAKE_FIND_ROOT_PATH)
endif()
if(TREVANI_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TREVANI_WINE64})
endif()
