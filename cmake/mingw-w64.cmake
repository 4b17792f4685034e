# Cross-compiles for Windows with Debian's MinGW-w64 (the posix-thread
# compilers of g++-mingw-w64-ARCH-posix). Included by the per-target files
# beside it, which set CMAKE_SYSTEM_PROCESSOR and VELT_MINGW_TRIPLE. Programs
# built with it run here under Wine: CMake prefixes every test command with
# scripts/wine-run.sh (with VELT_WINE32, the loader of a 32-bit Wine, for
# 32-bit programs).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VELT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELT_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VELT_MINGW_TRIPLE}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${VELT_MINGW_TRIPLE}-ranlib CACHE FILEPATH "Ranlib")
set(CMAKE_OBJDUMP ${VELT_MINGW_TRIPLE}-objdump CACHE FILEPATH "Object dumper")
set(CMAKE_OBJCOPY ${VELT_MINGW_TRIPLE}-objcopy CACHE FILEPATH "Object copier")

# Headers and libraries come from the MinGW sysroot, never from the host. The
# cross-built LibTomMath is named directly (LIBTOMMATH_INCLUDE_DIR,
# LIBTOMMATH_LIBRARY and LIBTOMMATH_STATIC_LIBRARY, set by the windows preset).
set(CMAKE_FIND_ROOT_PATH /usr/${VELT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs are self-contained: the compiler's runtime (libstdc++, libgcc,
# winpthread) is linked in, so they run beside Velt_Crypt.dll and nothing else.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
if(VELT_WINE32)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR --wine32 ${VELT_WINE32})
endif()
