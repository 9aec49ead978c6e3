# Cross-compiles the library as a 64-bit Windows DLL with MinGW-w64 (Debian:
# g++-mingw-w64-x86-64-posix) and runs its test programs under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QVN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QVN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QVN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QVN_MINGW_PREFIX}-windres)
set(CMAKE_NM ${QVN_MINGW_PREFIX}-nm)
set(CMAKE_OBJDUMP ${QVN_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${QVN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Windows x64 stack is only 16-byte aligned and GCC cannot realign it
# for 32- and 64-byte vector spills, yet it spills with aligned moves. The
# assembler turns every aligned vector move into its unaligned twin, which is
# as fast on aligned data: AVX and AVX-512 code would otherwise fault at
# random on a spilled register.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# Everything the compiler's runtime brings (libgcc, libstdc++, winpthread)
# goes into each binary: the DLL and the programs need no DLL beside them
# other than the system's.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under wine.
find_program(QVN_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
if(QVN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QVN_WINE})
endif()
