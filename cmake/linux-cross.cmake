# Cross-compiles for another Linux CPU with Debian's cross compilers
# (g++-TRIPLE). Included by the per-target files beside it, which set
# VELT_CROSS_TRIPLE, CMAKE_SYSTEM_PROCESSOR and, where the target's programs
# cannot run here directly, VELT_CROSS_EMULATOR (qemu-user). CMake prefixes
# every test command with the emulator.
#
# Headers and libraries come from the cross compiler's own folder
# (/usr/TRIPLE) and from VELT_CROSS_SYSROOT: the target's OpenSSL, unpacked
# from Debian's packages by scripts/cross.sh. The cross-built LibTomMath is
# named directly (LIBTOMMATH_* in the presets).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${VELT_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VELT_CROSS_TRIPLE}-g++)
set(CMAKE_AR ${VELT_CROSS_TRIPLE}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${VELT_CROSS_TRIPLE}-ranlib CACHE FILEPATH "Ranlib")
set(CMAKE_NM ${VELT_CROSS_TRIPLE}-nm CACHE FILEPATH "Symbol lister")
set(CMAKE_OBJCOPY ${VELT_CROSS_TRIPLE}-objcopy CACHE FILEPATH "Object copier")

set(CMAKE_FIND_ROOT_PATH /usr/${VELT_CROSS_TRIPLE} ${VELT_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(VELT_CROSS_EMULATOR)
  # The target's dynamic loader and C library come from the cross compiler's
  # folder; the unpacked OpenSSL is found through the build tree's RPATH.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELT_CROSS_EMULATOR} -L /usr/${VELT_CROSS_TRIPLE})
  if(VELT_CROSS_EMULATOR_CPU)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu ${VELT_CROSS_EMULATOR_CPU})
  endif()
endif()
