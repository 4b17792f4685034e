# 32-bit x86 Linux (Debian's g++-i686-linux-gnu). The programs run on this
# x86-64 machine directly, with the system's 32-bit C library (libc6-i386,
# lib32stdc++6): no emulator.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VELT_CROSS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
