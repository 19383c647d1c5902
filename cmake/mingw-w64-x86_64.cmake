# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, so std::thread and std::mutex are there):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Test programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVANTEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVANTEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVANTEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVANTEL_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross root only; the host's would be
# Linux builds. Header-only host libraries are added by cmake/windows.cmake.
set(CMAKE_FIND_ROOT_PATH /usr/${ORVANTEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ORVANTEL_WINE wine)
if(ORVANTEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANTEL_WINE})
endif()
